/*
 * Turns the characters between two locations of a page into plain text and sorts code points into
 * classes by tables. markBreak must be called before addChar for the character it concerns,
 * because addChar reads the flag it sets. addChar remembers the previous character and a dash held
 * at a line end, and from these decides whether to write a space or the dash before the new
 * character. What it writes goes through emit to a CharCollector, which stores each record but
 * counts only up to its target.
 */
#include "pdf/content/text_range_sink.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "pdf/store/range_lookup.h"

namespace quorrin::pdf::text {

namespace {

// Must stay in ascending order, because binary_search relies on it.
constexpr std::array<uint32_t, 16> kDashCodePoints = {0x058A, 0x1806, 0x2010, 0x2011, 0x2012, 0x2013,
                                                      0x2015, 0x2E17, 0x301C, 0x3030, 0x30A0, 0xFE31,
                                                      0xFE32, 0xFE58, 0xFE63, 0xFF0D};

constexpr ValueRange kNoSpaceRanges[] = {
    {0x1100, 0x11FF}, {0x2E80, 0x2FDF}, {0x2FF0, 0x4DBF}, {0x4E00, 0x9FBF},   {0xA000, 0xA4CF},   {0xAC00, 0xD7AF},
    {0xF900, 0xFAFF}, {0xFE10, 0xFE1F}, {0xFF00, 0xFFEF}, {0x20000, 0x2A6DF}, {0x2F800, 0x2FA1F},
};

constexpr ValueRange kBulletRanges[] = {
    {0x2022, 0x2023}, {0x2219, 0x2219}, {0x2460, 0x24FF}, {0x25A0, 0x25A1}, {0x25AA, 0x25AB}, {0x25B6, 0x25BB},
    {0x25C6, 0x25CF}, {0x25E6, 0x25E6}, {0x25FB, 0x25FE}, {0x2662, 0x2662}, {0x2666, 0x2666}, {0x26AA, 0x26AC},
};

// Punctuation of the scripts (the dashes aside).
constexpr ValueRange kPunctuationRanges[] = {
    {0x0021, 0x0023}, {0x0025, 0x002A}, {0x002C, 0x002C}, {0x002E, 0x002F}, {0x003A, 0x003B}, {0x003F, 0x0040},
    {0x005B, 0x005D}, {0x005F, 0x005F}, {0x007B, 0x007B}, {0x007D, 0x007D}, {0x00A1, 0x00A1}, {0x00AB, 0x00AB},
    {0x00B7, 0x00B7}, {0x00BB, 0x00BB}, {0x00BF, 0x00BF}, {0x037E, 0x037E}, {0x0387, 0x0387}, {0x055A, 0x055F},
    {0x0589, 0x0589}, {0x05BE, 0x05BE}, {0x05C0, 0x05C0}, {0x05C3, 0x05C3}, {0x05C6, 0x05C6}, {0x05F3, 0x05F4},
    {0x060C, 0x060D}, {0x061B, 0x061B}, {0x061E, 0x061F}, {0x066A, 0x066D}, {0x06D4, 0x06D4}, {0x0700, 0x070D},
    {0x07F7, 0x07F9}, {0x0964, 0x0965}, {0x0970, 0x0970}, {0x0DF4, 0x0DF4}, {0x0E4F, 0x0E4F}, {0x0E5A, 0x0E5B},
    {0x0F04, 0x0F12}, {0x0F3A, 0x0F3D}, {0x0F85, 0x0F85}, {0x0FD0, 0x0FD1}, {0x104A, 0x104F}, {0x10FB, 0x10FB},
    {0x1361, 0x1368}, {0x166D, 0x166E}, {0x169B, 0x169C}, {0x16EB, 0x16ED}, {0x1735, 0x1736}, {0x17D4, 0x17D6},
    {0x17D8, 0x17DA}, {0x1800, 0x1805}, {0x1807, 0x180A}, {0x1944, 0x1945}, {0x19DE, 0x19DF}, {0x1A1E, 0x1A1F},
    {0x1B5A, 0x1B60}, {0x2016, 0x2027}, {0x2030, 0x205E}, {0x207D, 0x207E}, {0x208D, 0x208E}, {0x2329, 0x232A},
    {0x2768, 0x27C6}, {0x27E6, 0x27EB}, {0x2983, 0x2998}, {0x29D8, 0x29DB}, {0x29FC, 0x29FD}, {0x2CF9, 0x2CFC},
    {0x2CFE, 0x2CFF}, {0x2E00, 0x2E16}, {0x2E1C, 0x2E1D}, {0x3001, 0x3003}, {0x3008, 0x3011}, {0x3014, 0x301B},
    {0x301D, 0x301F}, {0x303D, 0x303D}, {0x30FB, 0x30FB}, {0xA874, 0xA877}, {0xFD3E, 0xFD3F}, {0xFE10, 0xFE19},
    {0xFE30, 0xFE30}, {0xFE33, 0xFE52}, {0xFE54, 0xFE57}, {0xFE59, 0xFE61}, {0xFE68, 0xFE68}, {0xFE6A, 0xFE6B},
    {0xFF01, 0xFF03}, {0xFF05, 0xFF0A}, {0xFF0C, 0xFF0C}, {0xFF0E, 0xFF0F}, {0xFF1A, 0xFF1B}, {0xFF1F, 0xFF20},
    {0xFF3B, 0xFF3D}, {0xFF3F, 0xFF3F}, {0xFF5B, 0xFF5B}, {0xFF5D, 0xFF5D}, {0xFF5F, 0xFF65},
};

// The ASCII part of the dashes and the punctuation ranges, as two 64-bit
// masks (bit c, and bit c - 64).
constexpr uint64_t asciiMask(const char* marks, bool high) {
  uint64_t mask = 0;
  for (const char* m = marks; *m != 0; ++m) {
    const int c = *m;
    // The comparison keeps a character in its own half, which also holds the shift below 64. '-'
    // is 45 and sets bit 45 of the low mask; '_' is 95 and sets bit 31 of the high one.
    if ((c >= 64) == high) mask |= uint64_t{1} << (high ? c - 64 : c);
  }
  return mask;
}
constexpr const char* kAsciiMarks = "!\"#%&'()*,-./:;?@[\\]_{}";
constexpr uint64_t kAsciiPunctuation[2] = {asciiMask(kAsciiMarks, false), asciiMask(kAsciiMarks, true)};

// Ascending for binary_search. U+0020 is not listed, so isNonSpaceChar answers 1 for it and
// callers have to test it themselves.
constexpr std::array<uint32_t, 17> kSpaceSeparators = {0x00A0, 0x1680, 0x180E, 0x2000, 0x2001, 0x2002,
                                                       0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                                                       0x2009, 0x200A, 0x202F, 0x205F, 0x3000};

// Negative values count as control characters too, so code that runs after this test can convert
// to unsigned without a change of value.
bool isControl(int32_t c) { return c <= 31 || (c >= 127 && c <= 159); }

bool sameKey(const ContentLocation& a, const ContentLocation& b) { return compareContentLocations(a, b) == 0; }

}  // namespace

ContentLocation nextLocation(const ContentLocation& location) {
  ContentLocation next = location;
  // From part 4 with `after` 0, the first step gives part 4 with `after` 1 and the second gives
  // part 5. `after` stays 1 from then on.
  if (location.after != 0) {
    next.part = static_cast<uint8_t>(location.part + 1);
  } else {
    next.after = 1;
  }
  return next;
}

int isNonSpaceChar(uint32_t codePoint) {
  // The tables start above ASCII: most text never searches them.
  if (codePoint < 0xA0) return 1;
  return std::binary_search(kSpaceSeparators.begin(), kSpaceSeparators.end(), codePoint) ? 0 : 1;
}

bool isDashChar(uint32_t codePoint) {
  // The first table entry is 0x058A, so the cut-off at 0x589 skips the search without losing a
  // dash.
  return codePoint == 0x2D ||
         (codePoint > 0x589 && std::binary_search(kDashCodePoints.begin(), kDashCodePoints.end(), codePoint));
}

bool isBulletChar(uint32_t codePoint) {
  return codePoint >= 0x2022 && containsInRanges(std::begin(kBulletRanges), std::end(kBulletRanges), codePoint) != 0;
}

bool isNoSpaceChar(uint32_t codePoint) {
  return codePoint >= 0x1100 && containsInRanges(std::begin(kNoSpaceRanges), std::end(kNoSpaceRanges), codePoint) != 0;
}

bool isDashOrPunctuation(uint32_t codePoint) {
  // ',' is 44 and finds bit 44 of the first word set; '$' is 36, is not among the marks and
  // answers false.
  if (codePoint < 0x80) return codePoint < 64 ? ((kAsciiPunctuation[0] >> codePoint) & 1) != 0
                                              : ((kAsciiPunctuation[1] >> (codePoint - 64)) & 1) != 0;
  return isDashChar(codePoint) ||
         containsInRanges(std::begin(kPunctuationRanges), std::end(kPunctuationRanges), codePoint) != 0;
}

void CharCollector::add(int32_t codePoint, const ContentLocation& location) {
  // Stored before the test below, so records keep growing after the target while m_count stands
  // still.
  m_records.push(CharRecord{location, codePoint});
  if (m_done) return;
  // The target itself is not counted: with characters at A, B and C and the target at C, m_count
  // ends at 2. Without a target every character counts.
  bool reached = m_targetOn && sameKey(location, m_target);
  if (!reached) {
    if (!m_found) {
      ++m_count;
      return;
    }
    reached = true;
  }
  if (m_keepFound && !m_found) m_found = true;
  m_done = true;
}

void TextRangeSink::emit(int32_t codePoint, const ContentLocation& location) {
  m_collector->add(codePoint, location);
}

void TextRangeSink::addChar(const ContentLocation& location, int32_t codePoint, bool lineEnd) {
  // Inside when it lies before the end and its far side after the start.
  if (!isAfter(*m_page, m_end, location) || !isAfter(*m_page, nextLocation(location), m_start)) return;
  // Leaves the sink's state alone, so a control character between two others changes neither a
  // held dash nor the previous character.
  if (isControl(codePoint)) return;
  uint32_t ch = static_cast<uint32_t>(codePoint);
  if (isDashChar(ch)) {
    if (m_pending) {
      // A dash after a held dash does not continue a word, so the held one is written first and
      // the new one follows below.
      emit(m_previous, m_saved);
    } else if (lineEnd) {
      // Held back: dropped if the next line continues the word.
      m_pending = true;
      // The dash and its place are kept so that a later call can write it with its own location.
      m_previous = codePoint;
      m_saved = location;
      // Returns early because the end of the method would clear m_pending again.
      return;
    }
  } else if (!m_break) {
    // Without a line start the held dash belongs to the text and goes out first. With one, no
    // branch writes it: "exam-" at a line end and "ple" at the next line start give "example".
    if (m_pending) emit(m_previous, m_saved);
  } else if (!m_pending) {
    uint32_t p = static_cast<uint32_t>(m_previous);
    // A space is added only between two characters that need one: "one" and "two" on successive
    // lines are separated, two Han characters are not. The initial m_previous of 0 keeps a space
    // from opening the text.
    if (m_previous > 32 && !isControl(m_previous) && isNonSpaceChar(p) && !isNoSpaceChar(p) && !isNoSpaceChar(ch)) {
      // The space takes the location of the character after it. If that is the collector's target,
      // counting stops at the space.
      emit(0x20, location);
    }
  }
  emit(codePoint, location);
  m_pending = false;
  m_previous = codePoint;
  m_saved = location;
}

int TextRangeSink::markBreak(const ContentLocation& location) {
  // addChar does not clear this flag, so the answer holds until the next call.
  m_break = false;
  for (size_t i = 0; i < m_page->lineStartCount; ++i) {
    if (sameKey(location, m_page->lineStarts[i])) {
      m_break = true;
      break;
    }
  }
  return 1;
}

}  // namespace quorrin::pdf::text
