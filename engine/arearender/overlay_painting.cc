/*
 * Draws page labels and highlights over content that is already painted. A label goes through the
 * normal fill path of a render pass, box first and text after it. A highlight bypasses the pass:
 * its text boxes are gathered into one path, the path is turned into coverage in device space, and
 * the surface's colour samples are multiplied in place. Both take their scratch paths from the
 * transient heap under a mark, so nothing built here may outlive the call.
 */
#include "arearender/overlay_painting.h"

#include <algorithm>
#include <cmath>

#include "arearender/area_attributes.h"
#include "arearender/area_renderer.h"
#include "arearender/element_bounds.h"
#include "arearender/glyph_runs.h"
#include "arearender/page_name.h"
#include "arearender/paint_dispatch.h"
#include "arearender/paint_state.h"
#include "arearender/range_geometry.h"
#include "arearender/style_scope.h"
#include "raster/canvas.h"
#include "raster/path.h"
#include "raster/path_fill_source.h"
#include "raster/surface.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"

namespace mrend {

namespace {

namespace imaging = quorrin::imaging;

// Solid paints need no object box.
struct NoGeometry final : imaging::BoundsProvider {
  quorrin::FloatRect bounds() override { return kEmptyBox; }
};

void appendRectangle(imaging::Path& path, float x0, float y0, float x1, float y1) {
  path.append(x0, y0, imaging::kMoveTo);
  path.append(x1, y0, imaging::kLineTo);
  path.append(x1, y1, imaging::kLineTo);
  path.append(x0, y1, imaging::kLineTo);
  path.append(x0, y0, imaging::kClose);
}

// Rounds to nearest after clamping: 0.2 gives 51, and 1.7 gives 255.
uint8_t colourByte(float c) { return static_cast<uint8_t>(std::floor(std::clamp(c, 0.0f, 1.0f) * 255 + 0.5f)); }

// x moved towards y by the weight w (0..255), rounded as all 8-bit
// compositing is.
uint8_t blend(uint32_t x, uint32_t y, uint32_t w) {
  // When y is below x the unsigned difference wraps, but the whole sum is never negative and comes
  // out right. For x 200, y 100, w 128 it is 38328, and the shifts divide by 255 to give 150.
  const uint32_t o = x * 255 + (y - x) * w + 128;
  return static_cast<uint8_t>((o + (o >> 8)) >> 8);
}

uint8_t multiply(uint32_t x, uint32_t c) {
  // A factor of 255 leaves x as it is, and an x of 0 stays 0.
  const uint32_t o = x * c + 128;
  return static_cast<uint8_t>((o + (o >> 8)) >> 8);
}

// The rectangles of a highlight's range, in the page's user space.
class HighlightRectangles final : public RangeBoxVisitor {
 public:
  explicit HighlightRectangles(imaging::Path& path) : m_path(path) {}
  bool box(const RangeBox& box) override {
    // Returning true keeps the walk going, so a skipped box does not end the highlight for the
    // text after it.
    if (!box.inColumn || isKeyword(attributeOf(box.text, kAllowHighlightAttribute), "no")) return true;
    appendRectangle(m_path, box.onPage.x0, box.onPage.y0, box.onPage.x1, box.onPage.y1);
    return true;
  }

 private:
  imaging::Path& m_path;
};

}  // namespace

void paintPageLabel(RenderPass& pass, const PageName& label) {
  quorrin::TransientHeap& heap = pass.app->transientHeap();
  quorrin::TransientHeapMark mark(heap);
  // Puts the label's matrix over the pass's current transform; the box and the runs below both use
  // the combined result.
  PaintState state(pass, imaging::Matrix{label.a, label.b, label.c, label.d, label.x, label.y}, nullptr);
  NoGeometry geometry;
  imaging::Path box(heap);
  appendRectangle(box, label.boxX0, label.boxY0, label.boxX1, label.boxY1);
  const SolidPaint white(1, 1, 1);
  fillPath(pass, white.paint, state.transform(), box, true, label.boxOpacity, geometry);
  const SolidPaint text(label.red, label.green, label.blue);
  // Comes after the box, so the half-clear white does not veil the text.
  for (GlyphRunIterator runs(label.line, state.transform()); runs.valid(); runs.next()) {
    fillGlyphRun(pass, runs, text.paint, 1, geometry);
  }
}

void paintHighlight(const Renderer& renderer, imaging::Surface& surface, const quorrin::IntRect& view,
                    const PaintHighlight& highlight) {
  ShownRange shown;
  if (!cutToShownPage(renderer, highlight.startNode, highlight.startOffset, highlight.endNode, highlight.endOffset,
                      shown)) {
    return;
  }
  imaging::RasterView* colour = surface.planes().colour;
  if (colour == nullptr) return;
  quorrin::TransientHeap& heap = renderer.context().transientHeap();
  quorrin::TransientHeapMark mark(heap);
  imaging::Path rectangles(heap);
  HighlightRectangles collect(rectangles);
  walkRangeBoxes(shown, true, collect);
  if (rectangles.count() == 0) return;
  // The rectangles lie in the page's space: the page's own transform and its
  // ancestors', then the view's.
  imaging::Matrix device;
  imaging::concatMatrix(device, transformBelow(shown.page, mdom::Node()), renderer.matrix());
  // Non-zero: lines that touch or overlap cover their pixels once.
  imaging::PathFillSource coverage(heap, imaging::rasterBounds(view), rectangles, device, false);
  // Pixels outside the view are never touched, even where the range's boxes reach past it.
  const quorrin::IntRect rect = quorrin::IntRect::intersect(view, coverage.bounds);
  if (rect.x0 >= rect.x1 || rect.y0 >= rect.y1) return;
  const int32_t samples = colour->layout.samples();
  uint8_t factors[3] = {colourByte(highlight.red), colourByte(highlight.green), colourByte(highlight.blue)};
  if (samples == 1) {
    // A single-sample surface gets the colour's luminance as its one factor: (1, 1, 0) gives 0.89,
    // which is 227.
    factors[0] = colourByte(0.3f * highlight.red + 0.59f * highlight.green + 0.11f * highlight.blue);
  }
  coverage.setRow(rect.y0);
  for (int32_t y = rect.y0; y < rect.y1; ++y) {
    // The coverage is stepped row by row from the one set above, so no row may be skipped.
    if (y != rect.y0) coverage.nextRow();
    for (int32_t x = rect.x0; x < rect.x1;) {
      // Takes a whole stretch of like coverage at once. The clamp keeps it within the rectangle
      // and moves on by at least one pixel, so the loop ends.
      const int32_t end = std::max(x + 1, std::min(coverage.run(x, rect.x1), rect.x1));
      const imaging::CursorTriple& t = coverage.currentTriple();
      const imaging::RowCursor* plane = t.shape != nullptr ? t.shape : t.alpha != nullptr ? t.alpha : t.colour;
      // Compares addresses, not values: a plane that points at the shared zero or full sample has
      // that coverage for the whole stretch, which saves reading it per pixel.
      const bool none = plane == nullptr || plane->view.data == imaging::zeroSample();
      const bool full = !none && plane->view.data == imaging::fullSample();
      for (int32_t i = x; i < end && !none; ++i) {
        uint32_t weight = 255;
        if (!full) {
          // Works on a copy, so that placing the cursor on this row leaves the coverage's own
          // cursor where it was.
          imaging::RowCursor row = *plane;
          row.setRow(y);
          weight = *row.pixel(i);
        }
        uint8_t* pixel = colour->pixel(i, y);
        for (int32_t k = 0; k < samples; ++k) {
          uint8_t& sample = pixel[k * colour->layout.sampleStep];
          // The weight fades between the old sample and the multiplied one. A white sample of 255
          // with factor 51 becomes 51 at full weight and 153 at weight 128.
          sample = blend(sample, multiply(sample, factors[k]), weight);
        }
      }
      x = end;
    }
  }
}

}  // namespace mrend
