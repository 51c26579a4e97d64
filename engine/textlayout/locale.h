#pragma once

#include <cstdint>

#include "foundation/value.h"

// Locales: the parsed form of a language tag (a lang attribute, a selector's
// language, a document's declared language). A locale carries the
// normalised tag ("en-US"), the primary language ("en") and the language
// group by which fonts, line-break rules and hyphenation are chosen.
namespace mtext {

// Language groups.
enum LanguageGroup : uint32_t {
  kGroupOther = 0,
  kGroupWestern = 1,  // de, en, fr
  kGroupJapanese = 2,
  kGroupKorean = 3,
  kGroupSimplifiedChinese = 4,   // zh, zh-CN
  kGroupTraditionalChinese = 5,  // zh-HK, zh-SG, zh-TW
  kGroupHebrew = 6,
  kGroupArabic = 7,
};

// The payload of a "LocaleInternal" struct value; immutable once made.
struct LocaleInternal {
  uft::Value languageGroup;    // integer 0 to 7
  char tagChars[8];            // "ll", "lll", "ll-RR" or "lll-RR", NUL-terminated
  uft::Value language;         // atom of tagChars; the empty atom when unusable
  uft::Value primaryLanguage;  // atom of the language letters; empty when unusable

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
};

// A new locale of group 0 with empty atoms: the fallback when no language
// is given.
[[nodiscard]] uft::Value makeDefaultLocale();
// A new locale parsed from a string Value; never fails. A tag shorter than
// two bytes, a language of four or more letters ("english", "en_US"), or a
// tag whose language or region holds anything but ASCII letters gives the
// default locale: the normalised tag names resources (hyphenation
// dictionaries), so it never carries path characters.
[[nodiscard]] uft::Value parseLocale(const uft::Value& tag);
// The group of a locale (0 for a Value that is no locale).
[[nodiscard]] uint32_t localeLanguageGroup(const uft::Value& locale);
// The normalised tag atom (new reference); the empty atom for a Value that
// is no locale.
[[nodiscard]] uft::Value localeLanguage(const uft::Value& locale);
// The NUL-terminated normalised tag of a locale; "" for a Value that is no
// locale.
[[nodiscard]] const char* localeTagChars(const uft::Value& locale);
// The primary-language atom (new reference); empty for no locale.
[[nodiscard]] uft::Value localePrimaryLanguage(const uft::Value& locale);
// East Asian groups (2 to 5) take CJK fonts and matching rules.
[[nodiscard]] inline bool isEastAsianGroup(uint32_t group) {
  return group >= kGroupJapanese && group <= kGroupTraditionalChinese;
}

}  // namespace mtext
