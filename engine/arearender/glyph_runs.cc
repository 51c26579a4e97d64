/*
 * Steps through the runs of a glyph list and turns them into boxes and outlines in a caller's
 * space. The constructor and next() both go through load(), which replaces the run, its accessor
 * and its matrix together. Glyph shapes take only the linear part of a matrix, while glyph origins
 * are mapped apart and snapped. accessor(), runMatrixFor() and deviceBox() read the run unchecked,
 * so valid() must hold first.
 */
#include "arearender/glyph_runs.h"

#include <algorithm>
#include <cmath>

#include "fonts/font_program.h"
#include "raster/path.h"
#include "textlayout/glyph_set.h"

namespace mrend {

namespace {

namespace imaging = quorrin::imaging;

imaging::Matrix linearPart(const imaging::Matrix& m) { return imaging::Matrix{m.a, m.b, m.c, m.d, 0, 0}; }

// x' = ⌊x⌋ + ⌊frac(x)·steps + 0.5⌋ / steps, in double precision.
float snapped(float v, int32_t steps) {
  // With 4 steps 10.3 becomes 10.25; -0.1 splits into -1 and 0.9, which rounds up to a full step
  // and gives 0. No steps means no snapping.
  if (steps <= 0) return v;
  const double whole = std::floor(double{v});
  return static_cast<float>(whole + std::floor((double{v} - whole) * steps + 0.5) / steps);
}

}  // namespace

GlyphRunIterator::GlyphRunIterator(const uft::Value& list, const imaging::Matrix& base)
    : m_list(list), m_listAccessor(mtext::glyphSetListAccessorOf(list)), m_base(base) {
  // The run count stays 0 here, so a later next() never reaches the null list accessor.
  if (m_listAccessor == nullptr) return;
  m_runCount = m_listAccessor->getGlyphSetCount(list);
  load();
}

bool GlyphRunIterator::next() {
  ++m_index;
  load();
  return valid();
}

void GlyphRunIterator::load() {
  m_run = m_index < m_runCount ? m_listAccessor->getGlyphSet(m_list, m_index) : uft::Value();
  m_runAccessor = m_run.isNull() ? nullptr : mtext::glyphSetAccessorOf(m_run);
  // A run without an accessor is dropped, so valid() also implies a non-null m_runAccessor; a loop
  // on valid() ends here.
  if (m_runAccessor == nullptr) {
    m_run = uft::Value();
    return;
  }
  m_runMatrix = runMatrixFor(m_base);
}

imaging::Matrix GlyphRunIterator::runMatrixFor(const imaging::Matrix& b) const {
  const float* g = m_runAccessor->getGlyphMatrix(m_run);
  // A glyph matrix (12, 0, 0, 12) under an identity base gives (12, 0, 0, -12), and orientation 1
  // turns that into (0, -12, -12, 0).
  const imaging::Matrix r{g[0] * b.a + g[1] * b.c, g[0] * b.b + g[1] * b.d, -g[2] * b.a - g[3] * b.c,
                          -g[2] * b.b - g[3] * b.d, 0, 0};
  if (m_runAccessor->getOrientation(m_run) == 1) return imaging::Matrix{r.c, r.d, -r.a, -r.b, 0, 0};
  return r;
}

int32_t GlyphRunIterator::glyphCount() const { return valid() ? m_runAccessor->getGlyphCount(m_run) : 0; }

quorrin::RCPtr<quorrin::fonts::FontProgram> GlyphRunIterator::font() const {
  return valid() ? m_runAccessor->getRenderingFont(m_run) : quorrin::RCPtr<quorrin::fonts::FontProgram>();
}

quorrin::FloatRect GlyphRunIterator::deviceBox() const {
  const float* box = m_runAccessor->getBoundingBox(m_run);
  // Starts inside out so that the first corner sets all four sides. All corners are mapped because
  // a turn or skew can make any of them the extreme one.
  quorrin::FloatRect r{3.4028235e38f, 3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
  for (const imaging::FloatPoint corner : {imaging::FloatPoint{box[0], box[1]}, imaging::FloatPoint{box[2], box[1]},
                                           imaging::FloatPoint{box[0], box[3]}, imaging::FloatPoint{box[2], box[3]}}) {
    const imaging::FloatPoint p = imaging::transformPoint(m_base, corner);
    r.x0 = std::min(r.x0, p.x);
    r.y0 = std::min(r.y0, p.y);
    r.x1 = std::max(r.x1, p.x);
    r.y1 = std::max(r.y1, p.y);
  }
  return r;
}

void appendGlyphOutlines(const GlyphRunIterator& runs, const imaging::Matrix& placement, int32_t first, int32_t end,
                         imaging::Path& out) {
  const quorrin::RCPtr<quorrin::fonts::FontProgram> program = runs.font();
  // Also leaves when the iterator has no run, since font() is null then; the unchecked calls below
  // rely on it.
  if (!program) return;
  end = std::min(end, runs.glyphCount());
  const imaging::Matrix runMatrix = runs.runMatrixFor(placement);
  imaging::Matrix glyph;
  imaging::concatMatrix(glyph, program->getFontMatrix(), runMatrix);
  const quorrin::fonts::SubpixelSteps steps = program->getSubpixelSteps(runMatrix);
  const mtext::GlyphSetAccessor& a = runs.accessor();
  for (int32_t i = first; i < end; ++i) {
    const imaging::FloatPoint origin =
        imaging::transformPoint(placement, imaging::FloatPoint{a.getGlyphX(runs.run(), i), a.getGlyphY(runs.run(), i)});
    imaging::Path outline(out.heap());
    imaging::Matrix residual;
    program->getGlyphOutline(outline, residual, a.getGlyphID(runs.run(), i), glyph);
    // Overwrites whatever translation the font left; the residual's linear part still has to be
    // applied to the outline's points.
    residual.e = snapped(origin.x, steps.x);
    residual.f = snapped(origin.y, steps.y);
    outline.forEach([&](const imaging::PathPoint& p) {
      const imaging::FloatPoint q = imaging::transformPoint(linearPart(residual), imaging::FloatPoint{p.x, p.y});
      out.append(q.x + residual.e, q.y + residual.f, p.kind);
    });
  }
}

void addGlyphRunBounds(quorrin::FloatRect& rect, const uft::Value& list, const imaging::Matrix& matrix) {
  for (GlyphRunIterator runs(list, matrix); runs.valid(); runs.next()) {
    // The box of a run without glyphs must not stretch the result.
    if (runs.glyphCount() <= 0) continue;
    const quorrin::FloatRect box = runs.deviceBox();
    rect.x0 = std::min(rect.x0, box.x0);
    rect.y0 = std::min(rect.y0, box.y0);
    rect.x1 = std::max(rect.x1, box.x1);
    rect.y1 = std::max(rect.y1, box.y1);
  }
}

}  // namespace mrend
