#pragma once

#include <cstdint>
#include <vector>

#include "foundation/value.h"

// The engine's own faces: fonts of the host's resources under
// "res:///fonts/", chosen by generic family and language group, loaded once
// and shared through the process-wide face cache.
namespace mtext {

// The face of a resource font (a FontFaceInfo Value whose face holds the
// bytes), loaded on first request and cached by URL; a URL always yields the
// face it was first cached with. Null when the resource cannot be read (and
// nothing is cached, so a later call tries again).
[[nodiscard]] uft::Value loadBuiltinFontFace(const uft::Value& url, int32_t style, int32_t weight);

// The built-in faces for a generic family in the locale's language group,
// in table order, leaving out any that cannot be loaded: four faces (regular,
// bold, italic or oblique, bold italic or oblique) of the sans-serif,
// monospace or serif family for groups 0 and 1; the group's one CJK face
// for groups 2 to 5; none for the other groups.
[[nodiscard]] std::vector<uft::Value> builtinFontFaces(int32_t family, const uft::Value& locale);

// The built-in serif face for a style and weight: italic for style 2 (the
// upright one for any other), bold from weight 550; null when it cannot be
// loaded.
[[nodiscard]] uft::Value defaultSerifFace(int32_t style, int32_t weight);

// The built-in face of Japanese text, which also covers the Chinese and
// Korean characters; null when it cannot be loaded.
[[nodiscard]] uft::Value builtinEastAsianFace();

// The built-in symbol face (style normal, weight 400), or null.
[[nodiscard]] uft::Value builtinSymbolFace();

// The first code point a script face group covers: below it (Latin-1 and
// Latin Extended-A) the serif faces hold every character.
constexpr int32_t kFirstScriptCodePoint = 0x0180;

// The groups of script faces (a bit each) that cover a code point, 0 for a
// code point none covers specially: Hebrew, Arabic, the Indic scripts, Thai,
// Lao, Tibetan and Khmer, then the symbol and mathematical blocks, the
// Latin, Greek and Cyrillic letters beyond the serif faces' and box
// drawing, whose characters the family faces rarely hold.
[[nodiscard]] uint32_t scriptFaceGroups(int32_t codePoint);

// The script faces of the groups in mask, in group order (style normal,
// weight 400), leaving out any that cannot be loaded.
[[nodiscard]] std::vector<uft::Value> scriptFaces(uint32_t groups);

}  // namespace mtext
