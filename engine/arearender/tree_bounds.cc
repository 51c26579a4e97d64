// The "layout" operation of the renderer: the device boxes of the elements
// that changed since the last pass, repaint requests for their old and new
// boxes, and boxes cached on expensive nodes.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "arearender/area_attributes.h"
#include "arearender/area_renderer.h"
#include "arearender/element_bounds.h"
#include "arearender/glyph_runs.h"
#include "arearender/paint_dispatch.h"
#include "arearender/paint_state.h"
#include "arearender/path_data.h"
#include "arearender/style_scope.h"
#include "dom/traversal.h"
#include "foundation/struct_descriptor.h"
#include "raster/path.h"
#include "render/render_records.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"
#include "vocabulary/attribute_configs.h"

namespace mrend {

namespace {

namespace imaging = quorrin::imaging;
using quorrin::FloatRect;

constexpr uint32_t kCacheCost = 10000;  // a node is cached when its cost exceeds this
constexpr uint32_t kPageSetShare = 21;
// Already above kCacheCost, so a changed page set that had no cached box gets one wherever caching
// is allowed.
constexpr uint32_t kChangedPageSetShare = 10020;
constexpr int32_t kMaxNesting = 256;
constexpr float kMax = 3.4028235e38f;
// The edges are reversed, so the box counts as empty and the first real box passed to `widen`
// replaces it instead of being joined with a false origin.
constexpr FloatRect kStartBox{1, 1, -1, -1};
constexpr FloatRect kWholePlane{-kMax, -kMax, kMax, kMax};

// The comparisons are negated so that a box with a NaN edge also counts as empty. A box with equal
// edges, such as a single point, is not empty.
bool emptyBox(const FloatRect& r) { return !(r.x0 <= r.x1) || !(r.y0 <= r.y1); }

// Widens `b` by `e`; an empty box adds nothing.
void widen(FloatRect& b, const FloatRect& e) {
  if (emptyBox(e)) return;
  if (emptyBox(b)) {
    b = e;
    return;
  }
  b = FloatRect{std::min(b.x0, e.x0), std::min(b.y0, e.y0), std::max(b.x1, e.x1), std::max(b.y1, e.y1)};
}

// NaN becomes 0. The clamp comes before the cast because converting a double outside the int32
// range is undefined in C++.
int32_t saturated(double v) {
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::clamp(v, double{INT32_MIN}, double{INT32_MAX}));
}

// The sum is formed in 64 bits and capped, so a very costly subtree stays at UINT32_MAX instead of
// wrapping round to a small cost that would prevent caching.
uint32_t addCost(uint32_t a, uint64_t b) { return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{a} + b, UINT32_MAX)); }

// The token is made once and kept, because a box stored under it in one layout must be found under
// the same key in the next.
const uft::Value& cacheKey() {
  static const uft::Value key = uft::Token::create();
  return key;
}

// Recursion alternates between `childBounds`, which opens the style scope, and `nodeBounds`, which
// picks the work by kind. Boxes travel up through the reference parameter, widened on the way, and
// the return value is an estimate of the cost of computing them again. `full` travels down and
// forces a repaint request for each node reached.
class BoundsPass {
 public:
  BoundsPass(Renderer& renderer, RendererHost* host) : m_renderer(renderer), m_host(host), m_pass(renderer, false) {}

  uint32_t childBounds(FloatRect& b, TransformContext& context, bool full, const mdom::Node& node, bool cacheable) {
    // At the limit the subtree adds no box and only the base cost of 21, which bounds the
    // recursion.
    if (m_pass.depth >= kMaxNesting) return 21;
    ++m_pass.depth;
    StyleScope scope(m_pass, node);
    uint32_t cost = 21;
    forEachChild(node, [&](const mdom::Node& child) { cost = addCost(cost, nodeBounds(b, context, full, child, cacheable)); });
    --m_pass.depth;
    return cost;
  }

 private:
  template <typename Visit>
  static void forEachChild(const mdom::Node& node, Visit&& visit) {
    mdom::Node child = node;
    child.traversal()->moveToChild(child, 0, true);
    for (; !child.isNull(); child.traversal()->moveToSibling(child, 1, true)) visit(child);
  }

  void invalidate(const FloatRect& r) {
    if (m_host == nullptr || emptyBox(r)) return;
    // A box covering the whole plane is sent as the integer extremes. Other boxes are rounded
    // outward below, so edges 1.2 and 3.1 become 1 and 4 and partly covered pixels are included.
    if (r.x0 <= -kMax && r.y0 <= -kMax && r.x1 >= kMax && r.y1 >= kMax) {
      m_host->invalidate(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
      return;
    }
    m_host->invalidate(saturated(std::floor(r.x0)), saturated(std::floor(r.y0)), saturated(std::ceil(r.x1)),
                       saturated(std::ceil(r.y1)));
  }

  // The pointer is the payload of `holder`, so the caller has to keep `holder` alive while using
  // it. A missing property or one of another type gives null.
  static BoundingBox* cachedBox(const mdom::Node& node, uft::Value& holder) {
    node.traversal()->getNodeProperty(&holder, node, cacheKey());
    return holder.isStructOf(BoundingBox::descriptor()) ? BoundingBox::payload(holder) : nullptr;
  }

  // A changed node without a box of its own: the nearest cached ancestor's
  // box must be repainted, or the whole plane.
  void invalidateCachedAncestor(const mdom::Node& node) {
    mdom::Node at = node;
    for (at.traversal()->moveToParent(at); !at.isNull(); at.traversal()->moveToParent(at)) {
      uft::Value holder;
      if (const BoundingBox* box = cachedBox(at, holder)) {
        invalidate(FloatRect{box->x0, box->y0, box->x1, box->y1});
        return;
      }
    }
    invalidate(kWholePlane);
  }

  uint32_t nodeBounds(FloatRect& b, TransformContext& parent, bool full, const mdom::Node& node, bool cacheable) {
    uft::Value holder;
    BoundingBox* cached = cachedBox(node, holder);
    uint32_t cost = 1;
    uint32_t pageSetShare = kPageSetShare;
    if (!full) {
      const int state = node.traversal()->changeFlags(node);
      // An unchanged node with a cached box ends the descent here; without one its box is worked
      // out again, but no repaint is requested for it.
      if (state == 0 && cached != nullptr) {
        widen(b, FloatRect{cached->x0, cached->y0, cached->x1, cached->y1});
        return 1;
      }
      if (state >= 2) {
        full = true;
        if (cached != nullptr) {
          // The old box has to be sent now, because the cached record is overwritten with the new
          // box further down.
          invalidate(FloatRect{cached->x0, cached->y0, cached->x1, cached->y1});
        } else {
          invalidateCachedAncestor(node);
          // Starting at the threshold makes nearly any further cost exceed it: a changed shape
          // that adds 21 reaches 10021 and is cached if allowed, so its next change can repaint
          // just its old box.
          cost = kCacheCost;
          pageSetShare = kChangedPageSetShare;
        }
      }
    }
    TransformContext context(parent, node);
    FloatRect e = kStartBox;
    switch (kindOf(node)) {
      case kDocumentKind: cost = addCost(cost, childBounds(e, context, full, node, false)); break;
      case kGroupKind:
      case kContainerKind: cost = addCost(cost, childBounds(e, context, full, node, cacheable)); break;
      // Caching is switched on below a page, while the document node switches it off for its
      // direct children; groups and containers pass on what they were given.
      case kPageKind: cost = addCost(cost, childBounds(e, context, full, node, true)); break;
      case kPageSetKind:
        if (m_renderer.paginated() == 0) {
          cost = addCost(cost, childBounds(e, context, full, node, cacheable));
        } else if (static_cast<int32_t>(numberValue(attributeOf(node, kPageSetNumberAttribute), 0)) ==
                   m_renderer.pageSetNumber()) {
          int32_t counter = 0;
          // The share replaces the starting cost here. An unchanged set whose pages cost 500
          // returns 521, a changed one without a box 10520, which is over the threshold.
          cost = addCost(pageSetShare, pageSetBounds(e, context, full, node, counter));
        } else {
          cost = pageSetShare;
        }
        break;
      case kShapeKind: cost = addCost(cost, shapeBounds(e, context, node)); break;
      case kTextKind: cost = addCost(cost, textBounds(e, context, node)); break;
      case kEmbedKind:
        cost = addCost(cost, embeddedBounds(e, context, node));
        break;
      default: break;
    }
    widen(b, e);
    if (full) invalidate(e);
    // A node that already has a box keeps it up to date whatever its cost is now. The small return
    // value of 5 tells the ancestors that this subtree is cheap to ask again, so they are not
    // cached on its account.
    if (cached != nullptr) {
      *cached = BoundingBox{e.x0, e.y0, e.x1, e.y1};
      return 5;
    }
    if (cacheable && cost > kCacheCost) {
      node.traversal()->setNodeProperty(node, cacheKey(), BoundingBox::create(BoundingBox{e.x0, e.y0, e.x1, e.y1}));
      return 5;
    }
    return cost;
  }

  // Groups and containers share the counter by reference, so pages are numbered through the whole
  // set, as in ShownPageWalk::pageChildren. Other kinds of child are skipped.
  uint32_t pageSetBounds(FloatRect& b, TransformContext& context, bool full, const mdom::Node& node, int32_t& counter) {
    uint32_t cost = 1;
    const int32_t shown = m_renderer.pageIndex();
    mdom::Node child = node;
    child.traversal()->moveToChild(child, 0, true);
    for (; !child.isNull() && counter <= shown; child.traversal()->moveToSibling(child, 1, true)) {
      switch (kindOf(child)) {
        case kGroupKind:
        case kContainerKind: {
          if (m_pass.depth >= kMaxNesting) break;
          ++m_pass.depth;
          StyleScope scope(m_pass, child);
          TransformContext inner(context, child);
          cost = addCost(cost, addCost(pageSetBounds(b, inner, full, child, counter), 20));
          --m_pass.depth;
          break;
        }
        case kPageKind:
          // The counter advances for each page, but only the shown one is measured; a page passed
          // over costs 1.
          cost = addCost(cost, counter++ == shown ? nodeBounds(b, context, full, child, true) : 1);
          break;
        default:
          break;
      }
    }
    return cost;
  }

  uint32_t shapeBounds(FloatRect& b, TransformContext& context, const mdom::Node& shape) {
    StyleScope scope(m_pass, shape);
    if (scope.hidden() || (scope.fill() == nullptr && scope.stroke() == nullptr)) return 21;
    const uft::Value data = attributeOf(shape, kPathAttribute);
    if (data.isNull()) return 21;
    quorrin::TransientHeap& heap = m_pass.app->transientHeap();
    quorrin::TransientHeapMark mark(heap);
    imaging::Path path = buildPathFromData(heap, data);
    uint64_t perPoint = 10;
    if (scope.stroke() != nullptr) {
      const int32_t* v = m_renderer.viewport();
      const imaging::Path outline = strokeOutline(m_pass, quorrin::IntRect{v[0], v[1], v[2], v[3]},
                                                  context.matrix(), scope, path);
      // The outline is added to the path itself, so the box covers fill and stroke together and
      // the point count used for the cost includes both.
      outline.forEach([&](const imaging::PathPoint& p) { path.append(p); });
      perPoint = 50;
    }
    FloatRect box = kEmptyBox;
    if (!context.isIdentity()) {
      imaging::Path moved(heap);
      path.transformInto(moved, context.matrix());
      pathBounds(box, moved);
      perPoint += 40;
    } else {
      pathBounds(box, path);
    }
    widen(b, box);
    // A stroked shape under a transform costs 50 + 40 per point: 100 points give 9021 and stay
    // uncached, 120 give 10821 and pass the threshold.
    return addCost(21, perPoint * static_cast<uint64_t>(path.count()));
  }

  // A shown embed: its box, which is worth caching.
  uint32_t embeddedBounds(FloatRect& b, TransformContext& context, const mdom::Node& embed) {
    StyleScope scope(m_pass, embed);
    const float w = numberAttribute(embed, kWidthAttribute, 0);
    const float h = numberAttribute(embed, kHeightAttribute, 0);
    if (scope.hidden() || !(w > 0 && h > 0)) return 21;
    FloatRect box = kEmptyBox;
    embedBounds(box, context.matrix(), w, h);
    widen(b, box);
    // Above kCacheCost by itself, so a shown embed is cached wherever caching is allowed.
    return 10021;
  }

  uint32_t textBounds(FloatRect& b, TransformContext& context, const mdom::Node& text) {
    const uft::Value glyphs = attributeOf(text, kGlyphsAttribute);
    if (glyphs.isNull()) return 21;
    StyleScope scope(m_pass, text);
    FloatRect box = kEmptyBox;
    addGlyphRunBounds(box, glyphs, context.matrix());
    uint64_t glyphCount = 0;
    for (GlyphRunIterator runs(glyphs, context.matrix()); runs.valid(); runs.next()) {
      glyphCount += static_cast<uint64_t>(std::max(runs.glyphCount(), 0));
    }
    uint64_t perGlyph = 200;
    if (scope.stroke() != nullptr && !emptyBox(box)) {
      const float w = scope.paint().strokeWidth;
      const float d = scope.fillStroke().lineJoin == imaging::kJoinMiter ? w * std::max(scope.fillStroke().miterLimit, 0.5f)
                                                                          : w * 0.5f;
      box = FloatRect{box.x0 - d, box.y0 - d, box.x1 + d, box.y1 + d};
      perGlyph = 400;
    }
    widen(b, box);
    // Unstroked text passes the threshold at 50 glyphs, 200 × 50 + 21 = 10021; stroked text with a
    // box that is not empty does so at 25.
    return addCost(21, perGlyph * glyphCount);
  }

  Renderer& m_renderer;
  RendererHost* m_host;
  RenderPass m_pass;
};

}  // namespace

void Renderer::layout(uintptr_t word) {
  if (m_treeSource == nullptr) return;
  const mdom::Node root = m_treeSource->rootNode(word);
  if (root.isNull()) return;
  quorrin::AppContext& context = m_context;
  quorrin::TransientHeapMark mark(context.transientHeap());
  try {
    BoundsPass pass(*this, m_host);
    // After a change of tree the whole pass runs in full mode, where change flags are not
    // consulted and no cached box is reused.
    const bool full = m_treeChanged;
    m_treeChanged = false;
    TransformContext rootContext(m_matrix);
    FloatRect box = kStartBox;
    (void)pass.childBounds(box, rootContext, full, root, false);
  } catch (const quorrin::ErrorRecord& error) {
    // Errors end here as a report and do not reach the caller of layout; an exception of another
    // type is reported with an empty record.
    reportError("layout", error);
  } catch (...) {
    reportError("layout", quorrin::ErrorRecord{nullptr, 0, 0, nullptr});
  }
}

}  // namespace mrend
