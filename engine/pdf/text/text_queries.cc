/*
 * Answers both queries by walking lines and characters in stored order. The rectangle query tests
 * baselines alone and walks to the end, since a later hit may move its last character. The point
 * query tests a parallelogram over each baseline and returns at the first hit.
 */
#include "pdf/text/text_queries.h"

#include <algorithm>

namespace quorrin::pdf::text {

std::optional<CharRange> charactersInRect(const PageLines& page, const FloatRect& rect) {
  std::optional<CharRange> found;
  for (uint32_t l = 0; l < page.lines.size(); ++l) {
    const std::vector<PageChar>& chars = page.lines[l].chars;
    for (uint32_t i = 0; i < chars.size(); ++i) {
      const PageChar& c = chars[i];
      // Strict comparisons: a baseline lying exactly on the rectangle's edge misses.
      if (!(std::min(c.x0, c.x1) < rect.x1 && std::max(c.x0, c.x1) > rect.x0 && std::min(c.y0, c.y1) < rect.y1 &&
            std::max(c.y0, c.y1) > rect.y0)) {
        continue;
      }
      const CharPosition at{l, i};
      if (!found) found = CharRange{at, at};
      // Characters between `first` and `last` may themselves miss the rectangle.
      found->last = at;
    }
  }
  return found;
}

std::optional<CharPosition> characterAt(const PageLines& page, float x, float y) {
  for (uint32_t l = 0; l < page.lines.size(); ++l) {
    const TextLine& line = page.lines[l];
    // The up vector of the line, one font size long.
    const float ux = -line.dy * line.size;
    const float uy = line.dx * line.size;
    for (uint32_t i = 0; i < line.chars.size(); ++i) {
      const PageChar& c = line.chars[i];
      // (x, y) in the frame of the baseline (0..1 along) and the up vector
      // (0..1 up).
      const float bx = c.x1 - c.x0;
      const float by = c.y1 - c.y0;
      // Zero for a baseline without length or parallel to the up vector, which has no box. For a
      // baseline (100, 50) to (106, 50) at size 12 it is 72, and the point (103, 56) gives along =
      // 36 / 72 and up = 36 / 72, a hit.
      const float det = bx * uy - by * ux;
      if (det == 0) continue;
      const float px = x - c.x0;
      const float py = y - c.y0;
      const float along = (px * uy - py * ux) / det;
      const float up = (bx * py - by * px) / det;
      // Half-open, so a point on the edge two characters share belongs to the one that starts
      // there.
      if (along >= 0 && along < 1 && up >= 0 && up < 1) return CharPosition{l, i};
    }
  }
  return std::nullopt;
}

}  // namespace quorrin::pdf::text
