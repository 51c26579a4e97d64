/*
 * Walks the page being shown and reports its text elements, and what its embedded elements
 * contain, to a caller's walker. The public entry sets up a render pass as painting does, so that
 * styles and transforms are those of the view, then starts the walk at the document's root. Each
 * text element gives one item, which lives on the stack between its begin and end calls.
 */
#include "arearender/screen_walk.h"

#include <algorithm>
#include <limits>

#include "arearender/area_attributes.h"
#include "arearender/area_renderer.h"
#include "arearender/glyph_runs.h"
#include "arearender/paint_dispatch.h"
#include "arearender/paint_state.h"
#include "arearender/shown_page_walk.h"
#include "arearender/style_scope.h"
#include "dom/traversal.h"
#include "raster/canvas.h"
#include "raster/color_space.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"
#include "textlayout/glyph_set.h"

namespace mrend {

namespace {

namespace imaging = quorrin::imaging;

class Walk final : public ShownPageWalk {
 public:
  Walk(RenderPass& pass, ScreenWalker& walker, int32_t flags, LocationMaker* maker)
      : ShownPageWalk(pass), m_walker(walker), m_flags(flags), m_maker(maker) {}

 private:
  void element(const mdom::Node& node, int32_t kind) override {
    if (kind == kTextKind && (m_flags & ScreenItem::kTextRun) != 0) text(node);
    // Embedded content gets the walker and the location maker, but not the flags.
    if (kind == kEmbedKind && (m_flags & ScreenItem::kEmbedded) != 0) walkEmbedded(m_pass, node, m_walker, m_maker);
  }

  // One item for a text element: the box of its runs along the line, from
  // the upper to the lower extent widened by half the line gap.
  void text(const mdom::Node& element) {
    const uft::Value glyphs = attributeOf(element, kGlyphsAttribute);
    if (glyphs.isNull()) return;
    // The paint state reads the effects of this scope, so the scope must be opened first and
    // outlive it.
    StyleScope scope(m_pass, element);
    PaintState state(m_pass, element, scope.effects().clipPathElement, scope.effects().clipPathValue,
                     scope.effects().maskElement, scope.effects().opacity);
    // A negative width marks the box as still empty; 0 would not do, since a run of zero width is
    // accepted.
    float box[4] = {0, 0, -1, -1};  // x, y, width, height
    for (GlyphRunIterator runs(glyphs, imaging::Matrix{}); runs.valid(); runs.next()) {
      const mtext::GlyphSetAccessor& a = runs.accessor();
      if (a.getClusterCount(runs.run()) <= 0) continue;
      const float s = a.getClusterLeadingX(runs.run(), 0);
      const float e = a.getEndX(runs.run());
      // Written as a negation so that a NaN position is rejected as well.
      if (!(s <= e)) continue;
      float ascent = 0, descent = 0, gap = 0;
      a.getFontMetrics(runs.run(), &ascent, &descent, &gap);
      const float top = a.getClusterTop(runs.run(), 0) - gap / 2;
      const float bottom = a.getClusterBottom(runs.run(), 0) + gap / 2;
      if (!(top <= bottom)) continue;
      if (box[2] < 0) {
        box[0] = s, box[1] = top, box[2] = e - s, box[3] = bottom - top;
      } else {
        // The far edges are taken before x and y change, because width and height are relative to
        // the old corner. A box from 10 to 30 joined with a run from 25 to 50 becomes x 10, width
        // 40.
        const float x1 = std::max(box[0] + box[2], e), y1 = std::max(box[1] + box[3], bottom);
        box[0] = std::min(box[0], s), box[1] = std::min(box[1], top);
        box[2] = x1 - box[0], box[3] = y1 - box[1];
      }
    }
    // Reported even if no run was usable; the width is then still -1 and bounds() answers false.
    ScreenItem item(ScreenItem::kTextRun, box, state.transform(), m_maker, element);
    m_walker.beginItem(item);
    m_walker.endItem(item);
  }

  ScreenWalker& m_walker;
  int32_t m_flags;
  LocationMaker* m_maker;
};

}  // namespace

dpdoc::Location* ScreenItem::startLocation() const { return m_maker != nullptr ? m_maker->locationOf(m_node, false) : nullptr; }
dpdoc::Location* ScreenItem::endLocation() const { return m_maker != nullptr ? m_maker->locationOf(m_node, true) : nullptr; }

bool ScreenItem::bounds(double out[4]) const {
  if (!(m_bounds[2] > 0) || !(m_bounds[3] > 0)) return false;
  out[0] = m_bounds[0];
  out[1] = m_bounds[1];
  // Added in double, so the sum is not rounded to float.
  out[2] = double{m_bounds[0]} + m_bounds[2];
  out[3] = double{m_bounds[1]} + m_bounds[3];
  return true;
}

bool ScreenItem::transform(double out[6]) const {
  const imaging::Matrix& m = m_transform;
  const float values[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
  std::copy(values, values + 6, out);
  return true;
}

void Renderer::walkScreen(ScreenWalker* walker, int32_t flags, LocationMaker* maker) {
  if (walker == nullptr || m_treeSource == nullptr) return;
  quorrin::AppContext& context = m_context;
  // Declared before the canvas, the pass and the states, so it is destroyed after them.
  quorrin::TransientHeapMark mark(context.transientHeap());
  try {
    PixelCanvas pixel(context);
    RenderPass pass(*this, false);
    PaintState root(pass, m_matrix, &pixel.canvas());
    StyleScope rootScope(pass);
    const mdom::Node document = m_treeSource->rootNode(0);
    if (!document.isNull()) Walk(pass, *walker, flags, maker).node(document);
  } catch (const quorrin::ErrorRecord& error) {
    // Errors are reported and end the walk here, including those thrown by the walker; items
    // already handed out stay reported.
    reportError("walkScreen", error);
  } catch (...) {
    reportError("walkScreen", quorrin::ErrorRecord{nullptr, 0, 0, nullptr});
  }
}

}  // namespace mrend
