#include "pdf/content/text_range_sink.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "pdf/store/range_lookup.h"

namespace quorrin::pdf::text {

namespace {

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

constexpr std::array<uint32_t, 17> kSpaceSeparators = {0x00A0, 0x1680, 0x180E, 0x2000, 0x2001, 0x2002,
                                                       0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                                                       0x2009, 0x200A, 0x202F, 0x205F, 0x3000};

bool isControl(int32_t c) { return c <= 31 || (c >= 127 && c <= 159); }

bool sameKey(const ContentLocation& a, const ContentLocation& b) { return compareContentLocations(a, b) == 0; }

}  // namespace

ContentLocation nextLocation(const ContentLocation& location) {
  ContentLocation next = location;
  if (location.after != 0) {
    next.part = static_cast<uint8_t>(location.part + 1);
  } else {
    next.after = 1;
  }
  return next;
}

int isNonSpaceChar(uint32_t codePoint) {
  return std::binary_search(kSpaceSeparators.begin(), kSpaceSeparators.end(), codePoint) ? 0 : 1;
}

bool isDashChar(uint32_t codePoint) {
  return codePoint == 0x2D ||
         (codePoint > 0x589 && std::binary_search(kDashCodePoints.begin(), kDashCodePoints.end(), codePoint));
}

bool isBulletChar(uint32_t codePoint) {
  return containsInRanges(std::begin(kBulletRanges), std::end(kBulletRanges), codePoint) != 0;
}

bool isNoSpaceChar(uint32_t codePoint) {
  return containsInRanges(std::begin(kNoSpaceRanges), std::end(kNoSpaceRanges), codePoint) != 0;
}

void CharCollector::add(int32_t codePoint, const ContentLocation& location) {
  m_records.push(CharRecord{location, codePoint});
  if (m_done) return;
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
  if (isControl(codePoint)) return;
  uint32_t ch = static_cast<uint32_t>(codePoint);
  if (isDashChar(ch)) {
    if (m_pending) {
      emit(m_previous, m_saved);
    } else if (lineEnd) {
      // Held back: dropped if the next line continues the word.
      m_pending = true;
      m_previous = codePoint;
      m_saved = location;
      return;
    }
  } else if (!m_break) {
    if (m_pending) emit(m_previous, m_saved);
  } else if (!m_pending) {
    uint32_t p = static_cast<uint32_t>(m_previous);
    if (m_previous > 32 && !isControl(m_previous) && isNonSpaceChar(p) && !isNoSpaceChar(p) && !isNoSpaceChar(ch)) {
      emit(0x20, location);
    }
  }
  emit(codePoint, location);
  m_pending = false;
  m_previous = codePoint;
  m_saved = location;
}

int TextRangeSink::markBreak(const ContentLocation& location) {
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
