/*
 * Measures the geometry of elements as tight boxes. A stored reference box wins; otherwise the
 * element's subtree is walked, and each path, glyph run and embed extends one accumulating
 * rectangle. Transforms are resolved lazily through a chain of contexts that mirrors the
 * recursion, so a branch without geometry never computes its matrix. Rectangles start out
 * inverted, and one that is still inverted at the end means that nothing was found.
 */
#include "arearender/area_attributes.h"
#include "arearender/element_bounds.h"

#include <algorithm>
#include <cmath>

#include "arearender/glyph_runs.h"
#include "arearender/paint_state.h"
#include "arearender/path_data.h"
#include "arearender/style_scope.h"
#include "dom/traversal.h"
#include "raster/path.h"
#include "runtime/transient_heap.h"
#include "style/svg_rect.h"
#include "vocabulary/attribute_configs.h"

namespace mrend {

namespace {

namespace imaging = quorrin::imaging;
using quorrin::FloatRect;


// The current side is the first argument on purpose: a NaN coordinate compares false and leaves
// the side as it was.
void addPoint(FloatRect& r, float x, float y) {
  r.x0 = std::min(r.x0, x);
  r.x1 = std::max(r.x1, x);
  r.y0 = std::min(r.y0, y);
  r.y1 = std::max(r.y1, y);
}

}  // namespace

void cubicExtrema(float p0, float p1, float p2, float p3, float& lo, float& hi) {
  // Requires [lo, hi] to hold both end points already. A cubic stays within the hull of its four
  // points, so with both control points inside too there is nothing to extend.
  if (lo <= p1 && p1 <= hi && lo <= p2 && p2 <= hi) return;
  // Coefficients of the derivative k2*t^2 + k1*t + k0, whose roots are the extrema.
  const float k2 = 3 * (p3 - 3 * p2 + 3 * p1 - p0);
  const float k1 = 6 * (p2 - 2 * p1 + p0);
  const float k0 = 3 * (p1 - p0);
  const float eps = std::max({std::fabs(k2), std::fabs(k1), std::fabs(k0)}) * 1.1920929e-7f;
  float roots[2];
  int count = 0;
  // The derivative is practically linear here. For 0, 10, 10, 0 the coefficients are k2 = 0, k1 =
  // -60 and k0 = 30, so t = 0.5 and the value is 7.5, well short of the control points' 10.
  if (std::fabs(k2) <= eps) {
    if (std::fabs(k1) <= eps) return;
    const float t = -k0 / k1;
    if (t > 0 && t < 1) roots[count++] = t;
  } else {
    const float disc = k1 * k1 - 4 * k2 * k0;
    if (disc < 0) return;
    // Giving s the sign of k2 makes the first quotient below the smaller root.
    const float s = std::copysign(std::sqrt(disc), 2 * k2);
    for (float t : {(-k1 - s) / (2 * k2), (s - k1) / (2 * k2)}) {
      if (t > 16 * eps && t < 1 - 16 * eps) roots[count++] = t;
    }
  }
  for (int i = 0; i < count; ++i) {
    const float t = roots[i];
    // The integrated derivative in Horner form, which is the cubic itself.
    const float x = p0 + t * (k0 + t * (k1 / 2 + t * k2 / 3));
    if (x < lo) {
      lo = x;
    } else if (x > hi) {
      hi = x;
    }
  }
}

void pathBounds(FloatRect& rect, const imaging::Path& path) {
  const int32_t n = path.count();
  // A moveto counts only once something is drawn from it: moves to (500, 500) and then (0, 0),
  // followed by a line to (10, 10), measure 0 to 10.
  bool pending = false;
  imaging::PathPoint move{};
  imaging::PathPoint previous{};
  // The points are walked with a cursor: reading them by index would walk
  // the point chunks from the first one for every point.
  auto cursor = path.cursorAt(0);
  for (int32_t i = 0; i < n; ++i, ++cursor) {
    const imaging::PathPoint p = *cursor;
    switch (p.kind) {
      case imaging::kMoveTo:
        move = p;
        pending = true;
        break;
      case imaging::kLineTo:
        if (pending) addPoint(rect, move.x, move.y);
        pending = false;
        addPoint(rect, p.x, p.y);
        break;
      case imaging::kCurve: {
        if (pending) addPoint(rect, move.x, move.y);
        pending = false;
        // A curve takes three consecutive points and needs a point before it. An incomplete one is
        // not measured.
        if (i == 0 || i + 2 >= n) break;
        auto second = cursor;
        ++second;
        auto end = second;
        ++end;
        if (second->kind != imaging::kCurve || end->kind != imaging::kCurve) break;
        const imaging::PathPoint& c2 = *second;
        const imaging::PathPoint& e = *end;
        // The end point goes in first because cubicExtrema relies on it; the start point came in
        // with the pending move or the previous segment.
        addPoint(rect, e.x, e.y);
        cubicExtrema(previous.x, p.x, c2.x, e.x, rect.x0, rect.x1);
        cubicExtrema(previous.y, p.y, c2.y, e.y, rect.y0, rect.y1);
        // Index and cursor must advance together; the loop header adds the third step.
        i += 2;
        cursor = end;
        break;
      }
      default:
        break;
    }
    // After a curve the cursor stands on its end point, which is where the next segment starts.
    previous = *cursor;
  }
}

TransformContext::TransformContext(const imaging::Matrix& matrix)
    : m_matrix(matrix), m_computed(true), m_identity(matrix == imaging::Matrix{}) {}

// The cast is needed because asking a parent for its matrix fills the parent's cache. The parent
// must outlive this context.
TransformContext::TransformContext(const TransformContext& parent, const mdom::Node& element)
    : m_parent(const_cast<TransformContext*>(&parent)), m_element(element), m_computed(false), m_identity(false) {}

const imaging::Matrix& TransformContext::matrix() {
  if (m_computed) return m_matrix;
  m_computed = true;
  imaging::Matrix own;
  if (!elementTransform(m_element, own)) {
    m_matrix = m_parent->matrix();
    m_identity = m_parent->isIdentity();
  } else {
    imaging::concatMatrix(m_matrix, own, m_parent->matrix());
    // Set for any element with a transform of its own, even one equal to the identity; that costs
    // only a needless path copy.
    m_identity = false;
  }
  return m_matrix;
}

bool TransformContext::isIdentity() {
  (void)matrix();
  // The flag means nothing until matrix() has run.
  return m_identity;
}

void embedBounds(FloatRect& rect, const imaging::Matrix& m, float w, float h) {
  rect.x0 = std::min(rect.x0, m.e);
  rect.y0 = std::min(rect.y0, m.f);
  rect.x1 = std::max(rect.x1, m.a * w + m.c * h + m.e);
  rect.y1 = std::max(rect.y1, m.b * w + m.d * h + m.f);
}

void subtreeBounds(quorrin::TransientHeap& heap, FloatRect& rect, const mdom::Node& element,
                   TransformContext& context) {
  switch (kindOf(element)) {
    case kTextKind: {
      const uft::Value glyphs = attributeOf(element, kGlyphsAttribute);
      if (!glyphs.isNull()) addGlyphRunBounds(rect, glyphs, context.matrix());
      break;
    }
    case kEmbedKind:
      embedBounds(rect, context.matrix(), numberValue(attributeOf(element, kWidthAttribute), 0),
                  numberValue(attributeOf(element, kHeightAttribute), 0));
      break;
    default: {
      const uft::Value data = attributeOf(element, kPathAttribute);
      if (data.isNull()) break;
      // Gives back the path memory before the children are visited, so heap use does not grow with
      // the size of the tree.
      quorrin::TransientHeapMark mark(heap);
      imaging::Path path = buildPathFromData(heap, data);
      if (context.isIdentity()) {
        pathBounds(rect, path);
      } else {
        imaging::Path moved(heap);
        // Points are transformed before measuring, since transforming a finished box would give a
        // loose result under rotation.
        path.transformInto(moved, context.matrix());
        pathBounds(rect, moved);
      }
      break;
    }
  }
  mdom::Node child = element;
  child.traversal()->moveToChild(child, 0, true);
  for (; !child.isNull(); child.traversal()->moveToSibling(child, 1, true)) {
    TransformContext inner(context, child);
    subtreeBounds(heap, rect, child, inner);
  }
}

bool readReferenceBox(const mdom::Node& element, FloatRect& out) {
  if (element.isNull()) return false;
  const svg::RealRect* box = svg::RealRect::fromValue(attributeOf(element, kReferenceBoxAttribute));
  if (box == nullptr) return false;
  // From origin and size to corners: (10, 20) sized 30 by 40 becomes (10, 20, 40, 60). On failure
  // `out` keeps its value, which the callers rely on.
  out = FloatRect{box->x, box->y, box->x + box->width, box->y + box->height};
  return true;
}

FloatRect objectBoundingBox(quorrin::TransientHeap& heap, const mdom::Node& element) {
  FloatRect box = kEmptyBox;
  if (readReferenceBox(element, box)) return box;
  // The element is measured under the identity, so its own transform is left out while those of
  // its descendants apply.
  TransformContext root{imaging::Matrix{}};
  subtreeBounds(heap, box, element, root);
  return box;
}

FloatRect GeometryBounds::bounds() {
  if (m_computed) return m_rect;
  m_computed = true;
  if (readReferenceBox(m_element, m_rect)) return m_rect;
  if (m_path != nullptr) {
    // Extends m_rect from its initial empty box, so it must run only once, which m_computed
    // ensures.
    pathBounds(m_rect, *m_path);
  } else {
    m_rect = objectBoundingBox(m_heap, m_element);
  }
  return m_rect;
}

}  // namespace mrend
