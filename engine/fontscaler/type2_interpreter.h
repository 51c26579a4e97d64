#pragma once

#include <cstdint>

#include "fontscaler/cff_font.h"
#include "fontscaler/hinted_glyph_path.h"

namespace mtext::cts {

// Interpreter state the glyph renderer keeps across glyphs: master weights
// outlive a glyph; the component state, saved operands and transient array
// are cleared at the start of each glyph.
struct Type2State {
  uint32_t masterCount = 0;
  int32_t weights[32] = {};  // 16.16, masters 1 to 31
  int32_t componentX = 0, componentY = 0;
  bool componentMode = false;
  uint32_t componentDepth = 0;
  uint32_t savedCount = 0;
  int32_t saved[188] = {};
  int32_t transient[32] = {};
};

// One glyph run: where the outline goes and with which analysis.
struct CharstringRun {
  CffFont* font;
  Type2State* state;
  const GlyphGeometry* geometry;
  const HintContext* hintContext;
  PathSink* sink;
  int32_t tx, ty;  // device translation (16.16)
};

// Runs the Type 2 charstring at `charstring` through the hinted glyph path
// into the run's sink; the advance width (font units, 16.16) comes back in
// *advanceWidth. Errors go to the font's status word.
void runCharstring(const CharstringRun& run, CffRange charstring, int32_t* advanceWidth);

// Subroutine bias of an INDEX with `count` entries.
int32_t subroutineBias(uint32_t count);

}  // namespace mtext::cts
