/*
 * Sorts single code points into word and text-unit classes by fixed tests that keep no state. The
 * word test cuts the code points at two bounds: range tables answer outside them, the character
 * database between them. The four unit tests are plain comparisons whose classes do not overlap,
 * and a hyphen, for one, is in none.
 */
#include "pdf/text/text_classes.h"

#include <iterator>

#include "pdf/store/range_lookup.h"
#include "text/unicode_properties.h"

namespace quorrin::pdf::text {

namespace {

// The word characters up to U+02C5 and from U+FF3B on; between them the
// letters, marks and decimal digits of the character database.
constexpr ValueRange kLowWordRanges[] = {
    {0x0027, 0x0027}, {0x0030, 0x0039}, {0x0041, 0x005A}, {0x0061, 0x007A}, {0x00AA, 0x00AA},
    {0x00B5, 0x00B5}, {0x00BA, 0x00BA}, {0x00C0, 0x00D6}, {0x00D8, 0x00F6}, {0x00F8, 0x0236},
    {0x0250, 0x02C1},
};
constexpr ValueRange kHighWordRanges[] = {
    {0xFF41, 0xFF5A}, {0xFF66, 0xFFBE}, {0xFFC2, 0xFFC7}, {0xFFCA, 0xFFCF}, {0xFFD2, 0xFFD7}, {0xFFDA, 0xFFDC},
};
constexpr uint32_t kTableStart = 0x02C6;
constexpr uint32_t kTableEnd = 0xFF3A;

// Major classes of the general category (its upper bits).
constexpr int32_t kLetterClass = 2;
constexpr int32_t kMarkClass = 3;
constexpr int32_t kDecimalDigit = 33;

}  // namespace

int isNonWordChar(uint32_t codePoint) {
  if (codePoint < kTableStart) {
    return containsInRanges(std::begin(kLowWordRanges), std::end(kLowWordRanges), codePoint) ? 0 : 1;
  }
  // Supplementary planes land here too and match no range, so U+10400 gives 1.
  if (codePoint > kTableEnd) {
    return containsInRanges(std::begin(kHighWordRanges), std::end(kHighWordRanges), codePoint) ? 0 : 1;
  }
  const int32_t category = mtext::cts::generalCategory(static_cast<int32_t>(codePoint));
  const int32_t major = category >> 3;
  // Letters and marks match by whole class. Digits need the full category: 33 >> 3 is 4, and the
  // other categories of class 4 are no word characters.
  return major == kLetterClass || major == kMarkClass || category == kDecimalDigit ? 0 : 1;
}

bool isUnitWhiteSpace(uint32_t c) { return c == 0x20 || (c >= 9 && c <= 13); }

bool isUnitPunctuation(uint32_t c) {
  return c == '!' || c == ',' || c == '.' || c == ':' || c == ';' || c == '?' || c == 0xA1 || c == 0xBF;
}

bool isUnitDigit(uint32_t c) { return c >= '0' && c <= '9'; }

bool isUnitLetter(uint32_t c) {
  // The gaps leave out × (215), ÷ (247) and the Greek middle dot (903).
  return (c >= 65 && c <= 122) || (c >= 192 && c <= 255 && c != 215 && c != 247) ||
         (c >= 902 && c <= 1023 && c != 903) || (c >= 1024 && c <= 1153) || (c >= 1162 && c <= 1327) ||
         (c >= 7680 && c <= 7935);
}

}  // namespace quorrin::pdf::text
