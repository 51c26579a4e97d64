#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace quorrin::pdf::store {
class Array;
class Dictionary;
class Object;
}

namespace quorrin::pdf::text {

// The index of a standard font (0 Courier ... 13 ZapfDingbats) for a
// BaseFont name, by whole names and the alias spellings producers write
// ("Arial,Bold", "TimesNewRomanPSMT", "Courier New"); kNotStandardFont for
// any other name (a subset prefix included).
inline constexpr int32_t kNotStandardFont = 14;
[[nodiscard]] int32_t standardFontIndex(std::string_view baseFont);

// What a simple font (Type1, MMType1, TrueType, Type3) keeps per one-byte
// code: the glyph of the font program and the advance in text-space units.
struct SimpleGlyphTable {
  uint32_t glyphs[256] = {};
  float advances[256] = {};

  // Fills the advances from the font dictionary's Widths, FirstChar and
  // LastChar: codes outside FirstChar..LastChar (LastChar lowered to the
  // array's length) get `missing`; a width is multiplied by `scale`, after
  // rounding down to whole units when the scale is 0.001. Raises runtime
  // code 2 for missing or mistyped entries and for FirstChar or LastChar
  // outside 0-255 or out of order.
  void loadWidths(const store::Dictionary& font, float missing, float scale);

  // Fills the advances of standard font `index` (0 to 13) from its
  // built-in width table, by the glyph name of each code in
  // `encodingNames`: codes without a name, or with one outside the font's
  // glyph set, get 0. Raises runtime code 2 for another index.
  void loadStandardWidths(int32_t index, const char* const* encodingNames);

  // Fills the glyphs: each code's glyph name (null for none) in
  // `encodingNames` selects the glyph of that name among the `glyphCount`
  // names of `glyphNames` (null: none; null entries skipped, a later equal name winning);
  // codes without a glyph get the glyph named ".notdef", else 0.
  void selectGlyphsByName(const char* const* glyphNames, uint32_t glyphCount,
                          const char* const* encodingNames);
};

// Walks a Differences array: an integer sets the base code, the k-th name
// after it goes to code base + k, and `visit(code, name)` runs for the codes
// 0 to 255. Raises runtime code 2 for an element of another type.
void forEachDifference(const store::Array& differences,
                       const std::function<void(uint32_t, std::string_view)>& visit);

// The encodings whose names select glyph names of their own (see
// encodingGlyphNames): the index of `name` among MacRomanEncoding,
// MacExpertEncoding, WinAnsiEncoding and PDFDocEncoding, or
// kNamedEncodingCount for any other name.
inline constexpr uint32_t kNamedEncodingCount = 4;
[[nodiscard]] uint32_t namedEncodingIndex(std::string_view name);

// The 256 glyph names a simple font's Encoding selects, for
// selectGlyphsByName. `builtinEncoding` is the font program's own encoding
// (null when it has none or there is no program); `hasProgram` tells whether
// the font has a program at all. A named encoding gives its names; a
// dictionary starts from BaseEncoding, else the built-in encoding, else no
// names for a symbolic font, else StandardEncoding, and applies Differences;
// no Encoding (or another name) gives the built-in encoding, else
// StandardEncoding for a non-symbolic font. The names of a dictionary are
// written to `scratch` (256 entries), which the answer may point at, with
// name texts that live as long as `encoding`. Raises runtime code 2 for a
// malformed Encoding, and for a symbolic font without Encoding or program.
[[nodiscard]] const char* const* encodingGlyphNames(const store::Object& encoding,
                                                    const char* const* builtinEncoding,
                                                    bool hasProgram, bool symbolic,
                                                    const char* (&scratch)[256]);

}  // namespace quorrin::pdf::text
