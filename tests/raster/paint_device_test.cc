#include "raster/paint_device.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "raster/path.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {
namespace {

// An opaque RGB page of 8 x 4 pixels, all of one grey.
constexpr int32_t kWidth = 8;
constexpr int32_t kHeight = 4;
constexpr uint8_t kPaper = 200;
constexpr uint8_t kRed[3] = {255, 0, 0};
constexpr uint8_t kBlue[3] = {0, 0, 255};

struct Page {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kWidth * kHeight * 3, kPaper);
  PageTarget target{pixels.data(), kWidth * 3, kWidth, kHeight, 3, {0, 1, 2}, false};
};

// Fills the device rectangle `rect` in `colour` at constant alpha `alpha`.
void fillRect(PaintDevice& device, const FloatRect& rect, const uint8_t* colour, float alpha) {
  TransientHeap& heap = defaultAppContext().transientHeap();
  TransientHeapMark mark(heap);
  const Path path = Path::rectangle(heap, rect.x0, rect.y0, rect.x1 - rect.x0, rect.y1 - rect.y0);
  device.fillPath(path, Matrix{}, false, DevicePaint{colour, nullptr, PaintStyle{alpha}});
}

// Whatever a layer holds, compositing an isolated group of one opaque
// paint at an alpha gives the paint at that alpha; the device's own
// target, clip and knockout come back when the layer closes or is dropped.
TEST(PaintDeviceTest, GroupLayersCompositeTheirPaintAndGiveBackTheirParent) {
  Page direct;
  {
    PaintDevice device(defaultAppContext(), direct.target, false);
    fillRect(device, FloatRect{0, 0, 4, 4}, kRed, 0.5f);
  }
  Page grouped;
  PaintDevice device(defaultAppContext(), grouped.target, false);
  const IntRect left{0, 0, 4, 4};
  ASSERT_EQ(device.beginGroup(GroupKind{true, false}, left, PaintStyle{0.5f}), PaintDevice::GroupStart::kLayer);
  EXPECT_NE(device.target().base, grouped.target.base);
  EXPECT_EQ(device.clip().rect(), left);
  fillRect(device, FloatRect{0, 0, 8, 4}, kRed, 1.0f);  // cut to the group's bounds
  device.endGroup(PaintStyle{0.5f});
  EXPECT_EQ(device.target().base, grouped.target.base);
  EXPECT_EQ(device.clip().rect(), grouped.target.bounds());
  EXPECT_EQ(grouped.pixels, direct.pixels);

  // A group that fails is dropped: nothing of it lands.
  const std::vector<uint8_t> before = grouped.pixels;
  ASSERT_EQ(device.beginGroup(GroupKind{true, true}, grouped.target.bounds(), PaintStyle{}),
            PaintDevice::GroupStart::kLayer);
  fillRect(device, FloatRect{0, 0, 8, 4}, kBlue, 1.0f);
  device.dropGroup();
  EXPECT_EQ(grouped.pixels, before);
}

// A group opens a layer only when it changes something, and only so deep.
TEST(PaintDeviceTest, GroupsNeedingNoLayerPaintStraightThrough) {
  Page page;
  PaintDevice device(defaultAppContext(), page.target, false);
  const IntRect all = page.target.bounds();
  EXPECT_EQ(device.beginGroup(GroupKind{}, all, PaintStyle{}), PaintDevice::GroupStart::kStraight);
  EXPECT_EQ(device.beginGroup(GroupKind{true, false}, IntRect{2, 2, 2, 3}, PaintStyle{}),
            PaintDevice::GroupStart::kNothing);
  int32_t opened = 0;
  while (device.beginGroup(GroupKind{true, false}, all, PaintStyle{}) == PaintDevice::GroupStart::kLayer) ++opened;
  EXPECT_EQ(opened, 6);
  for (int32_t i = 0; i < opened; ++i) device.endGroup(PaintStyle{});
  EXPECT_EQ(device.target().base, page.target.base);
}

// In a knockout run the later of two overlapping translucent paints
// replaces the earlier where they overlap: the page shows it over the
// paper alone.
TEST(PaintDeviceTest, AKnockoutRunReplacesWhatItPaintedBefore) {
  Page alone;
  {
    PaintDevice device(defaultAppContext(), alone.target, false);
    fillRect(device, FloatRect{2, 0, 6, 4}, kBlue, 0.5f);
  }
  Page knockedOut;
  PaintDevice device(defaultAppContext(), knockedOut.target, false);
  device.beginKnockout();
  fillRect(device, FloatRect{0, 0, 4, 4}, kRed, 0.5f);
  fillRect(device, FloatRect{2, 0, 6, 4}, kBlue, 0.5f);
  device.endKnockout();
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 2; x < 6; ++x) {
      for (int32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(knockedOut.target.pixelAt(x, y)[k], alone.target.pixelAt(x, y)[k]) << x << ", " << y;
      }
    }
  }
}

// A clip path along the device's axes clips to whole pixels with no mask;
// any other path leaves a coverage mask; a saved clip put back ends both.
TEST(PaintDeviceTest, ClipsNarrowAndComeBack) {
  Page page;
  PaintDevice device(defaultAppContext(), page.target, false);
  TransientHeap& heap = defaultAppContext().transientHeap();
  TransientHeapMark mark(heap);
  const ClipStack saved = device.saveClip();
  device.clipPath(Path::rectangle(heap, 1.5f, 0.5f, 2, 2), Matrix{}, false);
  EXPECT_EQ(device.clip().rect(), (IntRect{1, 0, 4, 3}));
  EXPECT_EQ(device.clip().mask(), nullptr);
  Path triangle(heap);
  triangle.append(0, 0, kMoveTo);
  triangle.append(8, 0, kLineTo);
  triangle.append(0, 4, kLineTo);
  triangle.append(0, 0, kClose);
  device.clipPath(triangle, Matrix{}, false);
  EXPECT_NE(device.clip().mask(), nullptr);
  fillRect(device, FloatRect{0, 0, 8, 4}, kRed, 1.0f);
  EXPECT_EQ(page.target.pixelAt(0, 0)[1], kPaper);    // left of the rectangle
  EXPECT_EQ(page.target.pixelAt(1, 0)[1], 0);         // inside both
  const uint8_t edge = page.target.pixelAt(3, 2)[1];  // a quarter inside the triangle
  EXPECT_GT(edge, 0);
  EXPECT_LT(edge, kPaper);
  device.restoreClip(saved);
  EXPECT_EQ(device.clip().rect(), page.target.bounds());
  EXPECT_EQ(device.clip().mask(), nullptr);
}

}  // namespace
}  // namespace quorrin::imaging
