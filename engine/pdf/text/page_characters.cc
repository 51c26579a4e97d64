#include "pdf/text/page_characters.h"

#include <algorithm>

namespace quorrin::pdf::text {

std::vector<LocationKey> sortedLocationKeys(const std::vector<TextLine>& lines) {
  std::vector<LocationKey> keys;
  uint32_t ordinal = 0;
  for (const TextLine& line : lines) {
    for (const PageChar& c : line.chars) keys.push_back(LocationKey{c.location, ordinal++, 0});
  }
  // Ordinals come in ascending order, so a stable sort keeps the lower
  // ordinal first among equal locations.
  std::stable_sort(keys.begin(), keys.end(), [](const LocationKey& a, const LocationKey& b) {
    return compareContentLocations(a.location, b.location) < 0;
  });
  uint32_t least = UINT32_MAX;
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
    least = std::min(least, it->ordinal);
    it->leastFollowing = least;
  }
  return keys;
}

PageCharacters::PageCharacters(const PageLines& lines) : m_lines(lines), m_keys(&lines.keys) {
  m_lineStarts.reserve(lines.lines.size());
  for (const TextLine& line : lines.lines) {
    m_lineStarts.push_back(m_size);
    m_size += static_cast<uint32_t>(line.chars.size());
  }
  if (lines.keys.size() != m_size) {
    m_ownKeys = sortedLocationKeys(lines.lines);
    m_keys = &m_ownKeys;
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
  // The first key at or after the place: the character there (the lowest
  // ordinal of that location), else the first in reading order of all the
  // characters after it in content order.
  const auto it = std::lower_bound(
      m_keys->begin(), m_keys->end(), place,
      [](const LocationKey& key, const ContentLocation& at) { return compareContentLocations(key.location, at) < 0; });
  if (it == m_keys->end()) return m_size;
  if (compareContentLocations(it->location, place) == 0) return location.after != 0 ? it->ordinal + 1 : it->ordinal;
  return it->leastFollowing;
}

}  // namespace quorrin::pdf::text
