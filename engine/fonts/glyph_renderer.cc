/*
 * Turns glyph outlines into 8-bit coverage bitmaps for one font program and matrix. Both
 * renderGlyph() forms end in render(), which fetches the outline, shifts it by the sub-pixel
 * phase, measures its coverage inside a cell or clip and writes the rows behind a header. The
 * constructor decides once, from the font box, whether glyphs are small enough to cache; that
 * choice selects the heap and whether the run's clip applies. Outlines and coverage are built in
 * the context's transient heap, while cached bitmaps stay in the renderer's own.
 */
#include "fonts/glyph_renderer.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "fonts/coverage_source.h"
#include "raster/path.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"

namespace quorrin::fonts {

namespace {

// The longer side of the transformed font box decides, so a wide but low font also counts as
// large.
bool smallFontBox(const FontProgram& program, const imaging::Matrix& matrix) {
  FloatRect box;
  imaging::transformRect(box, program.getFontBBox(), matrix);
  return std::max(box.x1 - box.x0, box.y1 - box.y0) < 200;
}

uint32_t stepsOf(const FontProgram& program, const imaging::Matrix& matrix, bool y) {
  const SubpixelSteps steps = program.getSubpixelSteps(matrix);
  return static_cast<uint32_t>(std::max(y ? steps.y : steps.x, 1));
}

// The outline of glyph `selector` in the transient heap; empty when the
// program cannot read it: a glyph whose data is damaged is drawn empty, and
// the text around it keeps its glyphs and advances.
imaging::Path glyphOutline(FontProgram& program, uint32_t selector, const imaging::Matrix& glyphMatrix,
                           imaging::Matrix& residual) {
  TransientHeap& heap = program.context().transientHeap();
  try {
    imaging::Path path(heap);
    program.getGlyphOutline(path, residual, selector, glyphMatrix);
    return path;
  } catch (const ErrorRecord& error) {
    // Only content errors become an empty glyph; others go on to the caller. The residual is reset
    // because the failed call may already have written to it.
    if (!isContentError(error)) throw;
    residual = imaging::Matrix{};
    return imaging::Path(heap);
  }
}

}  // namespace

// The base class is initialised before any member, so its arguments come from free functions that
// use only the constructor's parameters.
GlyphRenderer::GlyphRenderer(FontProgram& program, const imaging::Matrix& matrix)
    : GlyphStrike(stepsOf(program, matrix, false), stepsOf(program, matrix, true), smallFontBox(program, matrix)),
      m_program(&program), m_matrix(matrix), m_heap(program.context(), 2048, 512),
      m_steps(program.getSubpixelSteps(matrix)),
      m_cff(program.getProgramKind() != kProgramSfnt) {
  m_smallGlyphs = cacheGlyphs();
  if (m_cff && m_smallGlyphs) {
    FloatRect box;
    // The glyph cell bound, from the box at eight times the matrix.
    imaging::Matrix eight = matrix;
    eight.a *= 8, eight.b *= 8, eight.c *= 8, eight.d *= 8, eight.e *= 8, eight.f *= 8;
    imaging::transformRect(box, program.getFontBBox(), eight);
    // A matrix that places the glyph where no integer reaches (a font size
    // or position past the float range) keeps the default cell.
    const auto inRange = [](float v) { return std::fabs(v) < 1e9f; };
    if (inRange(box.x0) && inRange(box.y0) && inRange(box.x1) && inRange(box.y1)) {
      // Rounding outward keeps the whole box inside the cell, and the 1e9 limit keeps the casts
      // within int32_t. NaN fails that comparison too.
      m_cell = IntRect{static_cast<int32_t>(std::floor(box.x0)), static_cast<int32_t>(std::floor(box.y0)),
                       static_cast<int32_t>(std::ceil(box.x1)), static_cast<int32_t>(std::ceil(box.y1))};
    }
  }
}

size_t GlyphRenderer::memoryFootprint() const {
  return m_heap.totalBytes() + (m_cff ? 200 : 184);
}

GlyphBitmap* GlyphRenderer::renderGlyph(FontProgram& program, uint32_t selector,
                                        uint32_t variant, const IntRect* clip) {
  return render(m_heap, program, selector, variant, clip);
}

imaging::GlyphImage* GlyphRenderer::renderGlyph(TransientHeap& heap, int32_t glyphId, int32_t phaseX,
                                                int32_t phaseY, const IntRect* clip) {
  // A cached bitmap may serve later runs with other clips, so it is rendered without the clip. The
  // image record goes into the same heap as the pixels it points to, which gives both one
  // lifetime.
  TransientHeap& into = cacheGlyphs() ? m_heap : heap;
  // Packs the phases as render() unpacks them: x phase 1 and y phase 2 give 1 + 2 * 256 = 513,
  // whose low byte is 1 and whose higher bits are 2. The x phase must stay below 256.
  const auto variant = static_cast<uint32_t>(phaseX + phaseY * 256);
  const GlyphBitmap* bitmap = render(into, *m_program, static_cast<uint32_t>(glyphId), variant,
                                     cacheGlyphs() ? nullptr : clip);
  auto* image = static_cast<imaging::GlyphImage*>(into.alloc(sizeof(imaging::GlyphImage)));
  *image = imaging::GlyphImage{{}, glyphId, phaseX + phaseY * 256, bitmap->x0, bitmap->y0, bitmap->x1,
                               bitmap->y1, bitmap->width(), bitmap->pixels()};
  return image;
}

GlyphBitmap* GlyphRenderer::render(TransientHeap& heap, FontProgram& program, uint32_t selector,
                                   uint32_t variant, const IntRect* clip) {
  AppContext& context = program.context();
  // The outline and coverage are scratch, unless the bitmap goes into the
  // same heap: then they stay until the caller's mark is restored.
  std::optional<TransientHeapMark> mark;
  if (&heap != &context.transientHeap()) mark.emplace(context.transientHeap());
  imaging::Matrix glyphMatrix, residual;
  imaging::concatMatrix(glyphMatrix, program.getFontMatrix(), m_matrix);
  const imaging::Path path = glyphOutline(program, selector, glyphMatrix, residual);
  // Replaces the residual's translation with the phase as a fraction of a pixel: with four steps
  // per axis, variant 513 shifts by 0.25 in x and 0.5 in y.
  residual.e = static_cast<float>(variant & 0xff) / static_cast<float>(m_steps.x);
  residual.f = static_cast<float>(variant >> 8) / static_cast<float>(m_steps.y);
  const IntRect area = clip != nullptr ? *clip : (m_cff ? m_cell : IntRect{-200, -200, 200, 200});
  CoverageSource coverage(context.transientHeap(), area, residual, path);
  const IntRect& box = coverage.bounds();
  // The product is taken in 64 bits, and the limit leaves room for the header, so the record size
  // below fits in 32 bits.
  const uint64_t pixels = uint64_t(uint32_t(box.x1 - box.x0)) * uint32_t(box.y1 - box.y0);
  if (pixels > 0xffffffffu - sizeof(GlyphBitmap)) raiseMalformedData();
  const auto size = static_cast<uint32_t>(sizeof(GlyphBitmap) + pixels);
  auto* record = static_cast<GlyphBitmap*>(heap.alloc(size));
  *record = GlyphBitmap{selector, variant, box.x0, box.y0, box.x1, box.y1, size};
  uint8_t* out = record->pixels();
  const auto width = static_cast<size_t>(box.x1 - box.x0);
  // Rows are packed without padding, so `out` advances by exactly the width; an empty box writes
  // nothing.
  for (int32_t y = box.y0; y < box.y1; ++y, out += width) coverage.writeRow(y, out);
  return record;
}

RCPtr<GlyphRenderer> createRenderer(FontProgram& program, const imaging::Matrix& matrix) {
  return newCounted<GlyphRenderer>(program.context(), program, matrix);
}

}  // namespace quorrin::fonts
