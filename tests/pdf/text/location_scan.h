#pragma once

// The reference answer of a location lookup, found by walking every
// character of the page in reading order: what PageCharacters::ordinalOf
// answers from its sorted key list. The tests compare the two, and the
// text benchmark measures the search against this walk.

#include <cstdint>

#include "pdf/text/page_lines.h"

namespace quorrin::pdf::text::testing {

// The first character in reading order at the location's place (after it
// when the after byte is set), else the first in reading order of those
// after it in content order, else the page's end.
inline uint32_t scannedOrdinal(const PageLines& lines, const ContentLocation& location) {
  uint32_t size = 0;
  for (const TextLine& line : lines.lines) size += static_cast<uint32_t>(line.chars.size());
  if (isContentEnd(location)) return size;
  ContentLocation place = location;
  place.after = 0;
  uint32_t following = size;
  uint32_t ordinal = 0;
  for (const TextLine& line : lines.lines) {
    for (const PageChar& c : line.chars) {
      const int order = compareContentLocations(c.location, place);
      if (order == 0) return location.after != 0 ? ordinal + 1 : ordinal;
      if (order > 0 && following == size) following = ordinal;
      ++ordinal;
    }
  }
  return following;
}

}  // namespace quorrin::pdf::text::testing
