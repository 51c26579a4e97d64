#pragma once

// Finding the characters of a page's text by place: those inside a
// rectangle (selection by dragging) and the one under a point (a tap).

#include <cstdint>
#include <optional>

#include "base/rect.h"
#include "pdf/text/page_lines.h"

namespace quorrin::pdf::text {

// A character of the page's lines: line index, character index.
struct CharPosition {
  uint32_t line;
  uint32_t index;
  friend bool operator==(const CharPosition& a, const CharPosition& b) {
    return a.line == b.line && a.index == b.index;
  }
};

// The first and the last character (in reading order) whose baseline
// from (x0, y0) to (x1, y1) meets `rect`: min(x0, x1) < rect.x1,
// max(x0, x1) > rect.x0, min(y0, y1) < rect.y1 and max(y0, y1) > rect.y0.
// Spaces count too.
struct CharRange {
  CharPosition first;
  CharPosition last;
};
[[nodiscard]] std::optional<CharRange> charactersInRect(const PageLines& page, const FloatRect& rect);

// The character whose box (its baseline and one font size above it, up
// from the line) holds the point (x, y), the first in reading order.
[[nodiscard]] std::optional<CharPosition> characterAt(const PageLines& page, float x, float y);

}  // namespace quorrin::pdf::text
