#pragma once

#include <cstdint>

// Constant per-language records of the text core. A record is identified by its
// address: callers compare pointers, the default record in particular.
namespace mtext::cts {

struct LocaleRecord {
  char language[4];      // ISO 639 code, lower case; empty in the default record
  char region[3];        // ISO 3166 code, upper case; empty for a language-only record
  uint8_t flags;         // kLocaleRightToLeft, kLocaleTurkicCasing
  uint32_t openTypeTag;  // OpenType language-system tag, first letter in the top byte
};

constexpr uint8_t kLocaleRightToLeft = 1;
constexpr uint8_t kLocaleTurkicCasing = 2;

// The record of a language tag such as "zh-Hant-TW", "tr_TR" or "he": never
// null. Letters compare without regard to case; a tag whose region has no
// record of its own finds its language's record, and a tag whose language has
// none finds the default record.
const LocaleRecord* parseLocaleTag(const char* text);
// The language-only record of a regional record (the default record when there
// is none), the default record for a language-only record, null for the
// default record and for null.
const LocaleRecord* parentLocale(const LocaleRecord* record);
// The language code as a NUL-terminated string.
const char* localeLanguage(const LocaleRecord* record);
// The OpenType language-system tag; 'dflt' for null.
uint32_t localeOpenTypeTag(const LocaleRecord* record);
int32_t localeIsRightToLeft(const LocaleRecord* record);
int32_t localeUsesTurkicCasing(const LocaleRecord* record);
// The default record (record 0).
const LocaleRecord* defaultLocale();

}  // namespace mtext::cts
