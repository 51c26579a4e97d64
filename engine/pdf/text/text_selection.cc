/*
 * Works on page-wide character ordinals, which it maps to lines and back through PageCharacters,
 * and keeps no state between calls. Range functions treat [from, to) as half open and cut `to`
 * down to the page's character count, so an empty or inverted range yields nothing. Boxes for
 * ranges and for nearest-character hits both come from characterBox, while a direct hit is left to
 * characterAt.
 */
#include "pdf/text/text_selection.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "pdf/text/text_classes.h"
#include "pdf/text/text_queries.h"
#include "text/text_encoding.h"

namespace quorrin::pdf::text {

void appendRangeText(const PageCharacters& chars, uint32_t from, uint32_t to, std::string& out) {
  to = std::min(to, chars.size());
  char bytes[4];
  for (uint32_t ordinal = from; ordinal < to; ++ordinal) {
    const uint32_t lineIndex = chars.lineIndex(ordinal);
    const TextLine& line = chars.lines().lines[lineIndex];
    const bool last = chars.endsLine(ordinal);
    // The joined dash is dropped even when it is the last character of the range: "exam-" followed
    // by "ple" reads "example".
    if (!(last && line.hyphenJoined)) {
      int32_t at = 0;
      if (mtext::cts::putUtf8(chars.at(ordinal).codePoint, bytes, &at, 4)) out.append(bytes, static_cast<size_t>(at));
    }
    // A range that stops at a line's last character gets no trailing newline, since the break
    // belongs between two characters of the range.
    if (last && !line.hyphenJoined && ordinal + 1 < to) {
      out += '\n';
      const std::vector<TextLine>& lines = chars.lines().lines;
      if (lineIndex + 1 < lines.size() && lines[lineIndex + 1].block != line.block) out += '\n';
    }
  }
}

FloatRect characterBox(const PageCharacters& chars, uint32_t ordinal) {
  const TextLine& line = chars.lineOf(ordinal);
  const PageChar& c = chars.at(ordinal);
  // (-dy, dx) is the line direction turned a quarter counterclockwise. With direction (1, 0) and
  // size 12 the offset is (0, 12), so a baseline from (100, 700) to (106, 700) gives the box 100,
  // 700, 106, 712.
  const float ux = -line.dy * line.size;
  const float uy = line.dx * line.size;
  return FloatRect{std::min({c.x0, c.x1, c.x0 + ux, c.x1 + ux}), std::min({c.y0, c.y1, c.y0 + uy, c.y1 + uy}),
                   std::max({c.x0, c.x1, c.x0 + ux, c.x1 + ux}), std::max({c.y0, c.y1, c.y0 + uy, c.y1 + uy})};
}

std::vector<FloatRect> rangeBoxes(const PageCharacters& chars, uint32_t from, uint32_t to) {
  std::vector<FloatRect> boxes;
  to = std::min(to, chars.size());
  bool open = false;
  for (uint32_t ordinal = from; ordinal < to; ++ordinal) {
    const FloatRect box = characterBox(chars, ordinal);
    if (open) {
      FloatRect& piece = boxes.back();
      piece = FloatRect::united(piece, box);
    } else {
      boxes.push_back(box);
    }
    // A line's last character closes the piece, so the next character starts a new box.
    open = !chars.endsLine(ordinal);
  }
  mergeAdjacentBoxes(boxes);
  return boxes;
}

void mergeAdjacentBoxes(std::vector<FloatRect>& boxes) {
  if (boxes.size() < 2) return;
  size_t kept = 0;
  for (size_t i = 1; i < boxes.size(); ++i) {
    FloatRect& p = boxes[kept];
    const FloatRect& r = boxes[i];
    // The tolerance grows with the coordinate: at r.x0 = 320 a gap or overlap below 10 merges. The
    // other two edges must match exactly.
    const bool across = std::fabs(p.x1 - r.x0) < r.x0 * 0x1p-5f && p.y0 == r.y0 && p.y1 == r.y1;
    const bool above = std::fabs(p.y1 - r.y0) < r.y0 * 0x1p-5f && p.x0 == r.x0 && p.x1 == r.x1;
    if (across || above) {
      p = FloatRect{p.x0, p.y0, r.x1, r.y1};
    } else {
      // Compacts in place; `kept` stays below `i`, so no unread box is overwritten.
      boxes[++kept] = r;
    }
  }
  boxes.resize(kept + 1);
}

namespace {

// The distance from (x, y) to a box (0 inside).
float distanceToBox(const FloatRect& box, float x, float y) {
  const float dx = std::max({box.x0 - x, 0.0f, x - box.x1});
  const float dy = std::max({box.y0 - y, 0.0f, y - box.y1});
  return std::hypot(dx, dy);
}

CharacterHit hitOf(const PageCharacters& chars, uint32_t ordinal, float x, float y, bool inside) {
  const PageChar& c = chars.at(ordinal);
  const float leading = std::hypot(x - c.x0, y - c.y0);
  const float trailing = std::hypot(x - c.x1, y - c.y1);
  // Equality also holds for a character of zero width on a horizontal line.
  return CharacterHit{ordinal, trailing <= leading, inside, c.x0 == c.x1};
}

}  // namespace

std::optional<CharacterHit> hitCharacter(const PageCharacters& chars, float x, float y, bool nearest) {
  if (const std::optional<CharPosition> at = characterAt(chars.lines(), x, y)) {
    return hitOf(chars, chars.lineStart(at->line) + at->index, x, y, true);
  }
  if (!nearest) return std::nullopt;
  std::optional<uint32_t> best;
  float bestDistance = FLT_MAX;
  for (uint32_t ordinal = 0; ordinal < chars.size(); ++ordinal) {
    if (chars.at(ordinal).codePoint == ' ') continue;
    const float distance = distanceToBox(characterBox(chars, ordinal), x, y);
    // Strict comparison keeps the earliest character in reading order on a tie.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = ordinal;
    }
  }
  if (!best) return std::nullopt;
  return hitOf(chars, *best, x, y, false);
}

WordRange wordAround(const PageCharacters& chars, uint32_t ordinal) {
  auto isWord = [&](uint32_t at) { return isNonWordChar(chars.at(at).codePoint) == 0; };
  if (!isWord(ordinal)) return WordRange{ordinal, ordinal + 1};
  const uint32_t line = chars.lineIndex(ordinal);
  // The search stays within the line, so a word hyphenated across two lines yields only the part
  // on this one.
  const uint32_t lineFrom = chars.lineStart(line);
  const auto lineTo = lineFrom + static_cast<uint32_t>(chars.lines().lines[line].chars.size());
  uint32_t from = ordinal;
  while (from > lineFrom && isWord(from - 1)) --from;
  uint32_t to = ordinal + 1;
  while (to < lineTo && isWord(to)) ++to;
  return WordRange{from, to};
}

}  // namespace quorrin::pdf::text
