// Tight bounds of paths (curve extrema, never control points) and of
// subtrees under their transforms, and the reference box that spares the
// walk.

#include "arearender/element_bounds.h"

#include <gtest/gtest.h>

#include <vector>

#include "area_document.h"
#include "raster/path.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"
#include "style/svg_rect.h"
#include "vocabulary/attribute_ordinals.h"

namespace mrend {
namespace {

namespace imaging = quorrin::imaging;
using quorrin::FloatRect;

struct P {
  float x, y;
  int32_t kind;
};

FloatRect boundsOf(const std::vector<P>& points) {
  quorrin::TransientHeap& heap = quorrin::defaultAppContext().transientHeap();
  quorrin::TransientHeapMark mark(heap);
  imaging::Path path(heap);
  for (const P& p : points) path.append(p.x, p.y, p.kind);
  FloatRect box = kEmptyBox;
  pathBounds(box, path);
  return box;
}

void expectBox(const FloatRect& got, const FloatRect& want) {
  EXPECT_NEAR(got.x0, want.x0, 1e-4);
  EXPECT_NEAR(got.y0, want.y0, 1e-4);
  EXPECT_NEAR(got.x1, want.x1, 1e-4);
  EXPECT_NEAR(got.y1, want.y1, 1e-4);
}

TEST(ElementBoundsTest, PathsAddEndPointsAndCurveExtrema) {
  // The arch's top is at 7.5, not at its controls' 10.
  expectBox(boundsOf({{0, 0, 0}, {0, 10, 2}, {10, 10, 2}, {10, 0, 2}}), FloatRect{0, 0, 10, 7.5f});
  // A lone moveto adds nothing; a line adds both its ends.
  EXPECT_TRUE(boundsOf({{5, 5, 0}}).empty());
  expectBox(boundsOf({{5, 5, 0}, {6, 6, 1}}), FloatRect{5, 5, 6, 6});
  // Controls inside the box of the end points add nothing more.
  expectBox(boundsOf({{0, 0, 0}, {2, 1, 2}, {3, 2, 2}, {4, 4, 2}}), FloatRect{0, 0, 4, 4});
  // An S curve reaches beyond its ends on both sides of x.
  const FloatRect s = boundsOf({{0, 0, 0}, {10, 3, 2}, {-10, 6, 2}, {0, 9, 2}});
  EXPECT_GT(s.x1, 2.8f);
  EXPECT_LT(s.x0, -2.8f);
}

TEST(ElementBoundsTest, SubtreesUnderTheirTransformsAndReferenceBoxes) {
  test::AreaDocument document(
      "<rvt:group xmlns:rvt='http://ns.trelvik.com/2004/rvt'>"
      "<rvt:group transform='translate(10 20)'><rvt:shape d='M0 0 L1 1'/></rvt:group>"
      "<rvt:group id='boxed' transform='scale(2)'><rvt:shape d='M10 20 L100 100'/></rvt:group></rvt:group>");
  ASSERT_TRUE(document.ok);
  mdom::Node root = document.root();
  root.traversal()->moveToChild(root, 0, true);
  mdom::Node first = root;
  first.traversal()->moveToChild(first, 0, true);
  // The parent of the two groups: each group's own transform counts.
  TransformContext identity{imaging::Matrix{}};
  FloatRect box = kEmptyBox;
  quorrin::TransientHeap& heap = quorrin::defaultAppContext().transientHeap();
  subtreeBounds(heap, box, root, identity);
  expectBox(box, FloatRect{10, 20, 200, 200});
  // The translated group alone, in its own space: its transform does not count.
  expectBox(objectBoundingBox(heap, first), FloatRect{0, 0, 1, 1});
  // A reference box is taken as it is.
  mdom::Node boxed = test::IdLink::find(document.root(), uft::String::fromCString("boxed"));
  boxed.traversal()->setAttribute(boxed, xda::attributeConfig(xda::kReferenceBoxOrdinal),
                                  svg::RealRect::make(2, 3, 4, 5));
  expectBox(objectBoundingBox(heap, boxed), FloatRect{2, 3, 6, 8});
}

}  // namespace
}  // namespace mrend
