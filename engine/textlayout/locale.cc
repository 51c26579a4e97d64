/*
 * Turns a language tag into a locale struct and reads its fields back. parseLocale cuts the tag
 * with splitTag, rebuilds it in a small zeroed buffer with normalised case, checks the letters,
 * then hands the buffer to groupOf and makeLocale. A tag that fails a check ends in
 * makeDefaultLocale, so the caller gets a locale either way. The accessors go through localeOf and
 * fall back to group 0 or an empty string when it finds no locale.
 */
#include "textlayout/locale.h"

#include <cstring>

#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/struct_type.h"

namespace mtext {
namespace {

uft::Value localeString(const uft::StructDescriptor*, void* payload) {
  return static_cast<LocaleInternal*>(payload)->language;
}

const LocaleInternal* localeOf(const uft::Value& value) {
  return uft::structPayload<LocaleInternal>(value, LocaleInternal::descriptor());
}

// These three test ASCII ranges directly, so the process's C locale has no effect on a tag, and
// bytes from 0x80 up pass through the case mappers unchanged.
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

struct TagParts {
  size_t languageLength = 0;  // 0: unusable
  // Points into the caller's text at two bytes with no terminator after them; null when the tag
  // has no region.
  const char* region = nullptr;
};

// Splits a tag into its language letters and an optional two-byte region:
// "ll", "ll-RR...", "lll", "lll-RR...", "lll-Ssss-RR...". Whatever two bytes
// follow the hyphen of a two-letter language are its region (zh-Hant-TW is
// zh-HA).
TagParts splitTag(const char* s, size_t n) {
  TagParts parts;
  if (n < 2) return parts;
  if (n == 2 || s[2] == '-') {
    parts.languageLength = 2;
    if (n >= 5) parts.region = s + 3;
    return parts;
  }
  // A three-letter language must be followed by a hyphen or the end; "english" leaves here with
  // length 0.
  if (n > 3 && s[3] != '-') return parts;
  parts.languageLength = 3;
  // Steps over a four-letter script: in "yue-Hant-HK" s[8] is the second hyphen, so the region is
  // "HK" at s + 9, while "yue-HK" takes it from s + 4 below.
  if (n >= 9 && s[4] != '-' && s[8] == '-') {
    if (n >= 11) parts.region = s + 9;
  } else if (n >= 6) {
    parts.region = s + 4;
  }
  return parts;
}

// Needs the language in lower case and the region in upper case and NUL-terminated, as
// parseLocale's buffer holds them, because strcmp compares the whole rest. "zh-HA" matches no
// region and gets kGroupOther.
uint32_t groupOf(const char* language, size_t languageLength, const char* region) {
  if (languageLength != 2) return kGroupOther;
  struct Row {
    char language[3];
    uint32_t group;
  };
  static constexpr Row kGroups[] = {{"de", kGroupWestern},  {"en", kGroupWestern},
                                    {"fr", kGroupWestern},  {"ja", kGroupJapanese},
                                    {"ko", kGroupKorean},   {"he", kGroupHebrew},
                                    {"ar", kGroupArabic}};
  for (const Row& row : kGroups) {
    if (std::memcmp(row.language, language, 2) == 0) return row.group;
  }
  if (std::memcmp(language, "zh", 2) != 0) return kGroupOther;
  if (region == nullptr || std::strcmp(region, "CN") == 0) return kGroupSimplifiedChinese;
  for (const char* traditional : {"HK", "SG", "TW"}) {
    if (std::strcmp(region, traditional) == 0) return kGroupTraditionalChinese;
  }
  return kGroupOther;
}

uft::Value makeLocale(uint32_t group, const char* tagChars, size_t languageLength) {
  uft::Value result;
  auto* locale = static_cast<LocaleInternal*>(result.allocStruct(LocaleInternal::descriptor()));
  new (locale) LocaleInternal{uft::Value::fromInt(static_cast<int32_t>(group)), {},
                              uft::String::atomFromCString(tagChars),
                              uft::String::atomFromBytes(tagChars, languageLength)};
  // Copies at most seven bytes into the zeroed array, so the last stays NUL; the longest tag,
  // "lll-RR", takes six.
  std::strncpy(locale->tagChars, tagChars, sizeof locale->tagChars - 1);
  return result;
}

}  // namespace

const uft::StructDescriptor* LocaleInternal::descriptor() {
  static const uft::StructDescriptor kDescriptor = [] {
    uft::StructDescriptor record = uft::StructTypeOps<LocaleInternal>::make("LocaleInternal");
    record.toString = localeString;
    return record;
  }();
  return &kDescriptor;
}

uft::Value makeDefaultLocale() { return makeLocale(kGroupOther, "", 0); }

uft::Value parseLocale(const uft::Value& tag) {
  uft::Value text = tag.isString() ? tag : tag.toString();
  const char* s = uft::String::data(text);
  const size_t n = uft::String::length(text);
  const TagParts parts = splitTag(s, n);
  if (parts.languageLength == 0) return makeDefaultLocale();
  char tagChars[8] = {};
  for (size_t i = 0; i < parts.languageLength; ++i) tagChars[i] = lower(s[i]);
  size_t length = parts.languageLength;
  const char* region = nullptr;
  if (parts.region != nullptr) {
    tagChars[length] = '-';
    tagChars[length + 1] = upper(parts.region[0]);
    tagChars[length + 2] = upper(parts.region[1]);
    region = tagChars + length + 1;
    length += 3;
  }
  // Checks only the bytes kept, skipping the hyphen at index languageLength. "es-419" keeps "41"
  // as its region and so gives the default locale.
  for (size_t i = 0; i < length; ++i) {
    if (i != parts.languageLength && !isAsciiLetter(tagChars[i])) return makeDefaultLocale();
  }
  return makeLocale(groupOf(tagChars, parts.languageLength, region), tagChars,
                    parts.languageLength);
}

uint32_t localeLanguageGroup(const uft::Value& locale) {
  const LocaleInternal* record = localeOf(locale);
  return record != nullptr ? static_cast<uint32_t>(record->languageGroup.asInt()) : kGroupOther;
}

// The pointer leads into the struct's payload, so the locale must outlive its use.
const char* localeTagChars(const uft::Value& locale) {
  const LocaleInternal* record = localeOf(locale);
  return record != nullptr ? record->tagChars : "";
}

uft::Value localeLanguage(const uft::Value& locale) {
  const LocaleInternal* record = localeOf(locale);
  return record != nullptr ? record->language : uft::predefinedAtom(uft::atoms::kEmptyString);
}

uft::Value localePrimaryLanguage(const uft::Value& locale) {
  const LocaleInternal* record = localeOf(locale);
  return record != nullptr ? record->primaryLanguage
                           : uft::predefinedAtom(uft::atoms::kEmptyString);
}

}  // namespace mtext
