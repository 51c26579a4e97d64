#pragma once

#include "base/matrix.h"
#include "base/rect.h"
#include "dom/node.h"
#include "raster/gradient_source.h"

namespace quorrin {
class TransientHeap;
}
namespace quorrin::imaging {
class Path;
}

namespace mrend {

// The empty box of the bounds routines: the first point added sets all four
// sides.
inline constexpr quorrin::FloatRect kEmptyBox{3.4028235e38f, 3.4028235e38f, -3.4028235e38f, -3.4028235e38f};

// Extends `rect` by the tight bounds of `path`: end points, and the extrema
// of its cubics (never their control points). A lone moveto adds nothing.
void pathBounds(quorrin::FloatRect& rect, const quorrin::imaging::Path& path);

// Extends `rect` by an embed of w by h under `m`: the minimum side by the
// image of its origin, the maximum side by that of its far corner (only
// these two corners, also when m rotates).
void embedBounds(quorrin::FloatRect& rect, const quorrin::imaging::Matrix& m, float w, float h);

// Extends [lo, hi] by the extrema of one coordinate of the cubic p0..p3.
void cubicExtrema(float p0, float p1, float p2, float p3, float& lo, float& hi);

// The transform of one element of a measured subtree into the space of the
// measurement's root, computed on first use from the element's transform
// attribute and its parent's context.
class TransformContext {
 public:
  // A root context holding `matrix`.
  explicit TransformContext(const quorrin::imaging::Matrix& matrix);
  // The context of `element` under `parent`.
  TransformContext(const TransformContext& parent, const mdom::Node& element);
  TransformContext& operator=(const TransformContext&) = delete;

  [[nodiscard]] const quorrin::imaging::Matrix& matrix();
  [[nodiscard]] bool isIdentity();

 private:
  TransformContext* m_parent = nullptr;
  mdom::Node m_element;
  quorrin::imaging::Matrix m_matrix;
  bool m_computed;
  bool m_identity;
};

// Extends `rect` by the geometry of `element` and of its descendants
// (paths, glyph runs, embedded objects' boxes) in the root space of
// `context`, building paths in `heap`. Raises the heap's errors.
void subtreeBounds(quorrin::TransientHeap& heap, quorrin::FloatRect& rect, const mdom::Node& element,
                   TransformContext& context);

// The `referenceBox` attribute of an element as (x0, y0, x1, y1); false
// when it has none.
bool readReferenceBox(const mdom::Node& element, quorrin::FloatRect& out);

// The object bounding box of an element: its reference box, else the tight
// bounds of its subtree in its own user space (paths built in `heap`).
[[nodiscard]] quorrin::FloatRect objectBoundingBox(quorrin::TransientHeap& heap, const mdom::Node& element);

// The box a paint server in object units refers to, computed when first
// asked: the element's reference box, else (with a path) the path's tight
// bounds, else the element's subtree bounds.
class GeometryBounds final : public quorrin::imaging::BoundsProvider {
 public:
  GeometryBounds(quorrin::TransientHeap& heap, const mdom::Node& element, const quorrin::imaging::Path* path)
      : m_heap(heap), m_element(element), m_path(path) {}
  [[nodiscard]] quorrin::FloatRect bounds() override;

 private:
  quorrin::TransientHeap& m_heap;
  const mdom::Node& m_element;
  const quorrin::imaging::Path* m_path;
  quorrin::FloatRect m_rect = kEmptyBox;
  bool m_computed = false;
};

}  // namespace mrend
