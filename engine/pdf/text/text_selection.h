#pragma once

// Selection over a page's characters: the text and the boxes of a range,
// the character under a point (or the nearest one) and the word around a
// character.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/rect.h"
#include "pdf/text/page_characters.h"

namespace quorrin::pdf::text {

// Appends the text of the characters [from, to) as UTF-8: a line end
// inside the range gives "\n", a block end one more; a dash joined to the
// next line's word is left out with its line end (as PageLines::utf8).
void appendRangeText(const PageCharacters& chars, uint32_t from, uint32_t to, std::string& out);

// The box of a character: its baseline and one font size above it, in
// default user space.
[[nodiscard]] FloatRect characterBox(const PageCharacters& chars, uint32_t ordinal);

// The boxes of the characters [from, to), one per line piece (the union
// of its characters' boxes), in reading order, adjacent ones merged.
[[nodiscard]] std::vector<FloatRect> rangeBoxes(const PageCharacters& chars, uint32_t from, uint32_t to);

// Merges each box into the one before it where it continues it: it starts
// where that one ends across at the same height and bottom, or above it
// at the same left and right edges (within a 32nd of its own start, so a
// box starting at 0 or before never merges).
void mergeAdjacentBoxes(std::vector<FloatRect>& boxes);

// A character under a point.
struct CharacterHit {
  uint32_t ordinal = 0;
  // The point lies nearer the character's trailing edge (at equal
  // distances too).
  bool trailing = false;
  // The character's box holds the point (else it is the nearest one).
  bool inside = false;
  // Its leading and trailing edges stand at one horizontal coordinate.
  bool vertical = false;
  // The position the hit names: before the character, or after it when
  // the point is nearer its trailing edge.
  [[nodiscard]] uint32_t position() const { return trailing ? ordinal + 1 : ordinal; }
};

// The first character (reading order) whose box holds (x, y); otherwise,
// with `nearest`, the character other than a space whose box lies nearest.
[[nodiscard]] std::optional<CharacterHit> hitCharacter(const PageCharacters& chars, float x, float y, bool nearest);

// The word around character `ordinal`: the word characters of its line on
// both sides of it (the character alone when it is none), as [from, to).
struct WordRange {
  uint32_t from;
  uint32_t to;
};
[[nodiscard]] WordRange wordAround(const PageCharacters& chars, uint32_t ordinal);

}  // namespace quorrin::pdf::text
