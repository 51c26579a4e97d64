/*
 * Checks three supports of rendering with small stand-alone fixtures. Group bounds are computed
 * over a tree of nodes with fixed answers, paint sources build marker stages through plain
 * function pointers, and a graphics state is copied and then written to. The stages and the
 * writable parts come from the fixture's heap, while dash arrays are set through its context.
 */
#include "raster/render_support.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <new>
#include <vector>

#include "raster/color_space.h"
#include "raster/pixel_stage.h"
#include "raster_test_support.h"

namespace quorrin::imaging {
namespace {

using RasterRenderSupportTest = RasterTest;

// A tree node with fixed answers.
struct Node final : BoundsElement {
  bool hasBounds = false;
  FloatRect bounds{0, 0, 0, 0};
  Matrix m;
  float dx = 0, dy = 0;
  std::vector<const Node*> children;  // null entries: children that are not drawn

  int32_t childCount() const override { return static_cast<int32_t>(children.size()); }
  const BoundsElement* child(int32_t i) const override { return children[size_t(i)]; }
  // Leaves `out` untouched when there are no bounds, so a caller has to test the result before
  // reading it.
  bool ownBounds(FloatRect& out) const override {
    if (hasBounds) out = bounds;
    return hasBounds;
  }
  Matrix matrix() const override { return m; }
  float offsetX() const override { return dx; }
  float offsetY() const override { return dy; }
};

Node leaf(FloatRect r, Matrix m = Matrix{}, float dx = 0, float dy = 0) {
  Node n;
  n.hasBounds = true;
  n.bounds = r;
  n.m = m;
  n.dx = dx;
  n.dy = dy;
  return n;
}

TEST_F(RasterRenderSupportTest, GroupBoundsUniteTheChildren) {
  // The offset is added after the matrix and is not scaled by it: the box doubles to {0, 0, 20,
  // 20}, then moves right by 5.
  const Node scaled = leaf({0, 0, 10, 10}, Matrix{2, 0, 0, 2, 0, 0}, 5, 0);  // {5, 0, 25, 20}
  // The matrix maps (x, y) to (-y, x), giving {-2, 0, 0, 4}; the offset then lifts it by 3.
  const Node turned = leaf({0, 0, 4, 2}, Matrix{0, 1, -1, 0, 0, 0}, 0, -3);   // {-2, -3, 0, 1}
  Node none;                                                                   // no bounds of its own
  const Node emptyBox = leaf({3, 3, 3, 9});                                    // zero width: nothing
  Node group;
  const Node* absent = nullptr;
  for (const Node* c : std::initializer_list<const Node*>{&none, &scaled, absent, &emptyBox, &turned}) {
    group.children.push_back(c);
  }
  // No child contributes a box, so the result must be kEmpty itself, not kEmpty moved by the
  // case's rotation and translation.
  Node onlyNothing;
  for (const Node* c : std::initializer_list<const Node*>{&none, absent, &emptyBox}) onlyNothing.children.push_back(c);
  // Only the calculator's scale of 2 may apply here, turning {1, 2, 3, 4} into {2, 4, 6, 8}.
  const Node single = leaf({1, 2, 3, 4}, Matrix{9, 0, 0, 9, 9, 9});  // its own matrix is the parent's business
  struct Case {
    const char* name;
    const Node* element;
    Matrix matrix;
    FloatRect want;
  };
  const Case cases[] = {
      {"children", &group, Matrix{}, {-2, -3, 25, 20}},
      {"children, then the calculator's matrix", &group, Matrix{1, 0, 0, 1, 100, 50}, {98, 47, 125, 70}},
      {"no child has bounds, under a rotation", &onlyNothing, Matrix{0, 1, -1, 0, 7, 7}, GroupBounds::kEmpty},
      {"an element without children", &single, Matrix{2, 0, 0, 2, 0, 0}, {2, 4, 6, 8}},
      {"an element with no bounds at all", &none, Matrix{0, -1, 1, 0, 0, 0}, GroupBounds::kEmpty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FloatRect out{0, 0, 0, 0};
    GroupBounds::compute(GroupBounds{c.element, c.matrix}, out);
    EXPECT_FLOAT_EQ(out.x0, c.want.x0);
    EXPECT_FLOAT_EQ(out.y0, c.want.y0);
    EXPECT_FLOAT_EQ(out.x1, c.want.x1);
    EXPECT_FLOAT_EQ(out.y1, c.want.y1);
  }
}

// Produces no pixels; `value` and `inner` only record which builder made the stage and what it was
// wrapped around.
struct MarkerStage final : PixelStage {
  explicit MarkerStage(int32_t v) : value(v) {}
  void setRow(int32_t) override {}
  void nextRow() override {}
  int32_t run(int32_t, int32_t xLimit) override { return xLimit; }
  int32_t value;
  PixelStage* inner = nullptr;
};

PixelStage& makeMarker(TransientHeap& heap, const void* parameters) {
  // `parameters` must point to an int32_t, as the void pointer carries no type. The stage is built
  // in heap memory, and nothing here deletes it.
  return *new (heap.alloc(sizeof(MarkerStage))) MarkerStage(*static_cast<const int32_t*>(parameters));
}

// Global because wrapMarker is passed as a bare function pointer and has no argument through which
// to hand the counts back.
uint32_t g_countsDuringWrap[2];

// Reads the counts while the call is still running, the only time the extra references can be
// seen. The value -1 tells this stage from the inner one, which carries the parameter.
PixelStage& wrapMarker(TransientHeap& heap, PixelStage& inner, const RCPtr<ColorSpace>& space,
                       const RCPtr<CountedObject>& shared) {
  g_countsDuringWrap[0] = space->refCount();
  g_countsDuringWrap[1] = shared->refCount();
  auto* stage = new (heap.alloc(sizeof(MarkerStage))) MarkerStage(-1);
  stage->inner = &inner;
  return *stage;
}

TEST_F(RasterRenderSupportTest, PaintSourcesBuildStagesFromTheirParameters) {
  const int32_t parameters = 42;
  PaintSource source(&makeMarker, &parameters);
  auto& plain = static_cast<MarkerStage&>(source.create(heap));
  EXPECT_EQ(plain.value, 42);
  RCPtr<ColorSpace> space = getDeviceColorSpace(context, kFamilyRgb);
  RCPtr<ColorSpace> other = getDeviceColorSpace(context, kFamilyGray);
  // Baselines are read rather than assumed to be 1, since the context may hold references of its
  // own.
  const uint32_t spaceCount = space->refCount();
  const uint32_t otherCount = other->refCount();
  // makeMarker runs first, and its stage, holding 42, is handed to wrapMarker as `inner`.
  auto& wrapped = static_cast<MarkerStage&>(source.createWithReferences(heap, &wrapMarker, space.get(), other.get()));
  ASSERT_NE(wrapped.inner, nullptr);
  EXPECT_EQ(static_cast<MarkerStage*>(wrapped.inner)->value, 42);
  // Each reference was raised for the call and dropped after it.
  EXPECT_EQ(g_countsDuringWrap[0], spaceCount + 1);
  EXPECT_EQ(g_countsDuringWrap[1], otherCount + 1);
  EXPECT_EQ(space->refCount(), spaceCount);
  EXPECT_EQ(other->refCount(), otherCount);
}

TEST_F(RasterRenderSupportTest, GraphicsStateCopiesItsPartsOnFirstWrite) {
  GraphicsState root;
  EXPECT_EQ(root.opacity, 1);
  EXPECT_EQ(root.fill().opacity, 1);
  EXPECT_EQ(root.stroke().width, 1);
  EXPECT_EQ(root.stroke().miterLimit, 4);
  EXPECT_EQ(root.stroke().dashes.count(), 0);
  std::vector<float> dashes(12, 2.5f);  // beyond the inline room: a block of its own
  root.writableStroke(heap).dashes.set(context, dashes.data(), 12);
  // The second call must return the same copy as the first; a fresh one would lose the 12 dashes
  // just set.
  root.writableStroke(heap).width = 3;
  EXPECT_TRUE(root.ownsStroke());
  // fill() was only read, and reading does not make a copy, so the root owns its stroke but not
  // its fill.
  EXPECT_FALSE(root.ownsFill());

  GraphicsState child(root);
  EXPECT_EQ(&child.fill(), &root.fill());  // shared until written
  EXPECT_EQ(&child.stroke(), &root.stroke());
  FillState& fill = child.writableFill(heap);
  EXPECT_NE(&child.fill(), &root.fill());
  EXPECT_EQ(&child.writableFill(heap), &fill);  // copied once
  fill.rule = 1;
  EXPECT_EQ(root.fill().rule, 0);
  // The child's copy starts from the root's written stroke, not from the defaults: width 3 and 12
  // dashes.
  StrokeState& stroke = child.writableStroke(heap);
  EXPECT_EQ(stroke.width, 3);
  ASSERT_EQ(stroke.dashes.count(), 12);
  EXPECT_NE(stroke.dashes.data(), root.stroke().dashes.data());
  const float one = 1;
  // Shrinking the child's dashes to one entry must leave the root's block alone, which holds only
  // if the copy duplicated the dash values instead of sharing their storage.
  stroke.dashes.set(context, &one, 1);
  EXPECT_EQ(root.stroke().dashes.count(), 12);
  EXPECT_EQ(root.stroke().dashes[11], 2.5f);
}

}  // namespace
}  // namespace quorrin::imaging
