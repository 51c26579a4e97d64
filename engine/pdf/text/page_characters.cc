#include "pdf/text/page_characters.h"

#include <algorithm>

namespace quorrin::pdf::text {

PageCharacters::PageCharacters(const PageLines& lines) : m_lines(lines) {
  m_lineStarts.reserve(lines.lines.size());
  for (const TextLine& line : lines.lines) {
    m_lineStarts.push_back(m_size);
    m_size += static_cast<uint32_t>(line.chars.size());
  }
}

uint32_t PageCharacters::lineIndex(uint32_t ordinal) const {
  // The last line starting at or before the ordinal that holds characters.
  auto it = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), ordinal);
  return static_cast<uint32_t>(it - m_lineStarts.begin()) - 1;
}

const PageChar& PageCharacters::at(uint32_t ordinal) const {
  const uint32_t line = lineIndex(ordinal);
  return m_lines.lines[line].chars[ordinal - m_lineStarts[line]];
}

bool PageCharacters::startsLine(uint32_t ordinal) const { return ordinal == m_lineStarts[lineIndex(ordinal)]; }

bool PageCharacters::endsLine(uint32_t ordinal) const {
  const uint32_t line = lineIndex(ordinal);
  return ordinal + 1 == m_lineStarts[line] + m_lines.lines[line].chars.size();
}

ContentLocation PageCharacters::location(uint32_t ordinal) const {
  return ordinal < m_size ? at(ordinal).location : contentEnd(0);
}

ContentLocation PageCharacters::endLocation(uint32_t ordinal) const {
  if (ordinal == 0 || m_size == 0) return ContentLocation{};
  ContentLocation end = at(std::min(ordinal, m_size) - 1).location;
  end.after = 1;
  return end;
}

uint32_t PageCharacters::ordinalOf(const ContentLocation& location) const {
  if (isContentEnd(location)) return m_size;
  ContentLocation place = location;
  place.after = 0;
  uint32_t following = m_size;
  uint32_t ordinal = 0;
  for (const TextLine& line : m_lines.lines) {
    for (const PageChar& c : line.chars) {
      const int order = compareContentLocations(c.location, place);
      if (order == 0) return location.after != 0 ? ordinal + 1 : ordinal;
      if (order > 0 && following == m_size) following = ordinal;
      ++ordinal;
    }
  }
  return following;
}

}  // namespace quorrin::pdf::text
