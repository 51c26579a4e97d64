/*
 * Paints a text element run by run, from its glyph data to the canvas of the current paint state.
 * `paintText` sets up the scope and state, then fills each run's glyphs through `fillGlyphRun` and
 * paints its stroke as a filled outline. Fills go through glyph coverage made by a font renderer,
 * strokes through path geometry. Both read the transform from the paint state and take temporary
 * memory from the transient heap under marks.
 */
#include <algorithm>
#include <vector>

#include "arearender/area_attributes.h"
#include "arearender/element_bounds.h"
#include "arearender/glyph_runs.h"
#include "arearender/paint_dispatch.h"
#include "arearender/paint_state.h"
#include "arearender/style_scope.h"
#include "dom/traversal.h"
#include "fonts/font_program.h"
#include "fonts/glyph_renderer.h"
#include "paint/document_paint.h"
#include "raster/canvas.h"
#include "raster/clip_region.h"
#include "raster/color_space.h"
#include "raster/glyph_run_source.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"
#include "textlayout/glyph_set.h"
#include "vocabulary/attribute_configs.h"

namespace mrend {

namespace imaging = quorrin::imaging;
using quorrin::IntRect;

void fillGlyphRun(RenderPass& pass, const GlyphRunIterator& runs, const Paint& fill, float opacity,
                  imaging::BoundsProvider& geometry) {
  const quorrin::RCPtr<quorrin::fonts::FontProgram> program = runs.font();
  const int32_t count = runs.glyphCount();
  if (!program || count <= 0) return;
  quorrin::AppContext& context = *pass.app;
  quorrin::TransientHeap& heap = context.transientHeap();
  // The coverage source built below lives in this heap, so the mark has to last until
  // paintCoverage has returned; it then releases the run's temporary memory.
  quorrin::TransientHeapMark mark(heap);
  const PaintState& state = *pass.currentState;
  const IntRect canvasRect = imaging::drawableRect(state.target().bounds());
  std::vector<imaging::GlyphPosition> glyphs(static_cast<size_t>(count));
  const mtext::GlyphSetAccessor& a = runs.accessor();
  for (int32_t i = 0; i < count; ++i) {
    glyphs[size_t(i)] = imaging::GlyphPosition{a.getGlyphX(runs.run(), i), a.getGlyphY(runs.run(), i),
                                               static_cast<int32_t>(a.getGlyphID(runs.run(), i))};
  }
  const quorrin::RCPtr<quorrin::fonts::GlyphRenderer> strike = program->renderer(runs.runMatrix());
  // The source is given a pointer into `glyphs`, so the vector must stay alive and unchanged until
  // the painting is done.
  imaging::GlyphRunSource& coverage =
      *heap.make<imaging::GlyphRunSource>(heap, canvasRect, *strike, state.transform(), glyphs.data(), count);
  paintCoverage(pass, coverage, fill, state.transform(), opacity, geometry);
}

void paintText(RenderPass& pass, const mdom::Node& text) {
  const uft::Value glyphs = attributeOf(text, kGlyphsAttribute);
  if (glyphs.isNull()) return;
  StyleScope scope(pass, text);
  // Visibility is inherited, so it can be tested only after the scope has been resolved; a hidden
  // text leaves before any paint state is built.
  if (scope.hidden()) return;
  quorrin::TransientHeap& heap = pass.app->transientHeap();
  // The scope was built before this mark, so its copied records are not released by it. The paint
  // state comes after the mark and is therefore destroyed before the memory goes.
  quorrin::TransientHeapMark mark(heap);
  // A text element's opacity opens no layer: fill and stroke carry their
  // own opacities.
  PaintState state(pass, text, scope.effects().clipPathElement, scope.effects().clipPathValue,
                   scope.effects().maskElement, 1);
  const Paint* fill = scope.fill();
  const Paint* stroke = scope.stroke();
  const bool strokeOn = stroke != nullptr && scope.paint().strokeWidth > 0;
  if (fill == nullptr && !strokeOn) return;
  const FillStrokeProperties& fs = scope.fillStroke();
  GeometryBounds geometry(heap, text, nullptr);
  const IntRect deviceBounds = imaging::drawableRect(state.target().bounds());
  // Each run is filled and then stroked before the next one starts, so where runs overlap, a later
  // fill is painted over an earlier stroke.
  for (GlyphRunIterator runs(glyphs, state.transform()); runs.valid(); runs.next()) {
    if (fill != nullptr) fillGlyphRun(pass, runs, *fill, fs.fillOpacity, geometry);
    if (!strokeOn) continue;
    // Outlines are released after each run, so a text of many runs does not pile them all up in
    // the heap.
    quorrin::TransientHeapMark runMark(heap);
    // Outlines in the element's user space: the stroke width is a user length.
    imaging::Path outlines(heap);
    appendGlyphOutlines(runs, imaging::Matrix{}, 0, runs.glyphCount(), outlines);
    const imaging::Path outline = strokeOutline(pass, deviceBounds, state.transform(), scope, outlines);
    fillPath(pass, *stroke, state.transform(), outline, false, fs.strokeOpacity, geometry);
  }
}

}  // namespace mrend
