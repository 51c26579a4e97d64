/*
 * Defaults for font programs, which hold a counted reference on their data source from
 * construction to destruction, and the choice of subpixel steps by glyph size.
 */
#include "pdf/fonts/font_program.h"

#include <algorithm>
#include <cmath>

namespace quorrin::fonts {

FontProgram::FontProgram(AppContext& context, pdf::BlockSource& source)
    : m_context(context), m_source(&source) {
  m_source->addRef();
}

FontProgram::~FontProgram() { m_source->release(m_context); }

void FontProgram::getGlyphOutline(imaging::Path&, imaging::Matrix& residual, uint32_t,
                                  const imaging::Matrix&) {
  residual = imaging::Matrix{};
}

SubpixelSteps FontProgram::getSubpixelSteps(const imaging::Matrix&) const { return {1, 1}; }

size_t FontProgram::getMemoryFootprint() const { return m_source->footprint() + 116; }

SubpixelSteps subpixelStepsForMatrix(const imaging::Matrix& m) {
  // The largest entry by magnitude decides: 12 gives 4 steps, 24 gives 2, and 32 gives 1. Rotated
  // or slanted matrices, with neither b nor a zero, get no subpixel steps.
  float largest = std::max({std::fabs(m.a), std::fabs(m.b), std::fabs(m.c), std::fabs(m.d)});
  int32_t steps = largest < 24 ? 4 : largest < 32 ? 2 : 1;
  if (m.b == 0) return {steps, 1};
  if (m.a == 0) return {1, steps};
  return {1, 1};
}

}  // namespace quorrin::fonts
