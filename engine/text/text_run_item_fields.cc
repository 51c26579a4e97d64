/*
 * Stores an item's trailing space and tests its locale's language, working directly on the item
 * record.
 */
#include "text/text_run_item_fields.h"

#include <cstring>

#include "text/locale_record.h"
#include "text/text_run.h"

namespace mtext::cts {

int32_t ItemFields::setItemSpaceAfter(TextRun* run, int32_t i, float value) {
  int32_t c = record(run, i).character;
  float stored = value;
  if (value != 0.0f && c >= 0x0590 && c <= 0x05CF) stored = 0.0f;
  record(run, i).spaceAfter = stored;
  // Reports on the value passed in, not the one stored: 2.0 on U+05B0 stores 0 yet returns 0.
  return value == 0.0f ? 1 : 0;
}

int32_t ItemFields::isHebrewOrArabicItem(const TextRun* run, int32_t i) {
  // Must come first: from kind 4 up, object is no locale record.
  if (itemKind(run, i) > 3) return 0;
  const auto* locale = static_cast<const LocaleRecord*>(record(run, i).object);
  if (locale == nullptr) return 0;
  const char* language = localeLanguage(locale);
  return (std::strcmp(language, "he") == 0 || std::strcmp(language, "ar") == 0) ? 1 : 0;
}

}  // namespace mtext::cts
