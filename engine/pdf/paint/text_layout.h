#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/matrix.h"

namespace quorrin::pdf::content {
class GState;
struct TextArrayElement;
}  // namespace quorrin::pdf::content

namespace quorrin::pdf::text {
class GlyphDecoder;
}

namespace quorrin::pdf::render {

// One glyph laid out, its points in user space.
struct GlyphRecord {
  uint32_t glyph;      // the font's selector (Type 3: glyph number)
  float startX, startY;  // the glyph origin (vertical writing: the pen moved back by the position vector)
  float endX, endY;      // the pen after the glyph's own advance, without Tc and Tw
  float penX, penY;      // the pen before the glyph
  float nextX, nextY;    // the pen after the glyph, spacing included
};

// The glyphs of the strings one text-showing operator lays out, with the
// text rendering matrix they were laid out under: [Tfs x Th, 0, 0, Tfs, 0,
// Ts] x Tm (text space at the font's size 1 to user space) at the first
// string.
struct GlyphRun {
  std::vector<GlyphRecord> glyphs;
  // For each string shown, the number of glyphs before it.
  std::vector<int32_t> stringStarts;
  imaging::Matrix renderingMatrix;
  bool vertical = false;
  // A glyph other than a word-spaced single-byte space was laid out.
  bool hasNonSpace = false;
};

// The text rendering matrix of `state` under the text matrix `tm` (six
// floats).
[[nodiscard]] imaging::Matrix textRenderingMatrix(const content::GState& state, const float* tm);

// Lays out the `length` bytes of a string in the font of `decoder` with
// the text state of `state`, appending one record per character code to
// `run`, and moves the text matrix `tm` on by the string's advance, so the
// next string starts where this one ends. Raises what decoding raises.
void layoutString(GlyphRun& run, const text::GlyphDecoder& decoder, const content::GState& state, float* tm,
                  const uint8_t* bytes, size_t length);

// Lays out a TJ array: strings as layoutString, numbers moving the text
// position back by n / 1000 text-space units along the writing direction
// (a negative number moves on). Raises runtime code 2 for an element that
// is neither.
void layoutTextArray(GlyphRun& run, const text::GlyphDecoder& decoder, const content::GState& state, float* tm,
                     const content::TextArrayElement* elements, uint32_t count);

}  // namespace quorrin::pdf::render
