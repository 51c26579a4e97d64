#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/value.h"

// Faces of the two fonts the library holds itself (memory_fonts.inc, made
// by generate_memory_fonts.py): one whose empty glyphs keep zero-width
// characters (U+200B and the like) from falling to a face that draws them,
// and one drawing the marks of text-emphasis.
namespace mtext {

// The face (style normal, weight 400) of font bytes held by the library,
// made once and cached under the URL `key`, which is also the URL of its
// record; null when the face cannot be made.
[[nodiscard]] uft::Value memoryFontFace(const uint8_t* bytes, size_t length, const uft::Value& key);

[[nodiscard]] uft::Value zeroWidthFace();
[[nodiscard]] uft::Value emphasisFace();

}  // namespace mtext
