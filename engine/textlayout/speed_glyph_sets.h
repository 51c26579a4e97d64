#pragma once

#include <cstdint>
#include <vector>

#include "foundation/value.h"
#include "textlayout/glyph_set.h"
#include "textlayout/speed_fonts.h"

// The speed engine's glyph sets: consecutive glyphs of one run in one face,
// one glyph per character, so a cluster is one glyph and a glyph's index in
// its run is its character's. Text offsets map to characters through a
// per-byte character map of the run's text and source map, built on first
// need. Sets and their lists are struct Values answering the glyph-set
// accessors (textlayout/glyph_set.h).
namespace mtext::min {

struct SpeedGlyphSet {
  float matrix[6] = {1, 0, 0, 1, 0, 0};  // the font's [size 0 0 size 0 0] once setFont
  std::vector<uint32_t> glyphIds;
  std::vector<float> xs;
  std::vector<float> ys;
  FontHandle font;
  float bounds[4] = {0, 0, 0, 0};  // x0, y0, x1, y1; x1 is where the set ends
  int32_t firstGlyph = 0;          // index in the run of the first glyph (= character)
  uft::Value text;                 // the run's UTF-8 text
  uft::Value runSourceMap;         // the run's source map, or null
  // Built on first need: one entry per source position, 2c + 1 on
  // character c, 2c for a position dropped before character c.
  bool charMapBuilt = false;
  int32_t sourceStart = 0;
  std::vector<int32_t> charMap;

  [[nodiscard]] int32_t glyphCount() const { return static_cast<int32_t>(glyphIds.size()); }
  void setFont(const FontHandle& handle);
  // The character index for glyph g (g = count gives the end), one more
  // when `nearest` and x lies past the middle of the glyph; -1 past the end.
  [[nodiscard]] int32_t charIndexOfGlyph(int32_t g, float x, bool nearest) const;
  // The set's glyph for a run character, count for its end, else -1.
  [[nodiscard]] int32_t glyphIndexOfChar(int32_t character) const;
  // The source offset of a run character (mode bit 1: the last dropped
  // position after it; bit 0: the first dropped one before it), or -1.
  [[nodiscard]] int32_t textOffsetOfChar(int32_t character, int32_t mode);
  // The run character at a source offset, or -1.
  [[nodiscard]] int32_t charOfTextOffset(uint32_t offset);
  // Glyph i's advance: the distance to the next glyph, the last to x1.
  [[nodiscard]] float advanceOf(int32_t i) const;

 private:
  void buildCharMap();
};

// A new set Value (identity matrix, no font).
[[nodiscard]] uft::Value makeGlyphSet();
// A set Value's record, or null.
[[nodiscard]] SpeedGlyphSet* glyphSetOf(const uft::Value& set);
// A new set with a copy of the record's glyphs, font and fields (its
// character map built again on need).
[[nodiscard]] uft::Value copyGlyphSet(const SpeedGlyphSet& source);

// A new list Value over sets, in run order.
[[nodiscard]] uft::Value makeGlyphSetList(const std::vector<uft::Value>& sets);
// The sets of a list Value (empty for anything else).
[[nodiscard]] const std::vector<uft::Value>& glyphSetsOfList(const uft::Value& list);

// One integer per source position of a run text under its source map (Null
// or a tuple: start offset, then lengths taken and gaps skipped), 2c + 1 on
// character c and 2c for a dropped position before it, ending with one past
// the last character; *firstOffset receives the source offset of byte 0.
[[nodiscard]] std::vector<int32_t> expandSourceMap(const uft::Value& text, const uft::Value& map,
                                                   int32_t* firstOffset);

}  // namespace mtext::min
