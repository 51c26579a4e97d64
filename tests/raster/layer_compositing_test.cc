#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "raster/blend_mode.h"
#include "raster/clip_region.h"
#include "raster/color_space.h"
#include "raster/layer_compositing.h"
#include "raster/span_operations.h"
#include "raster_test_support.h"

namespace quorrin::imaging {
namespace {

// Alpha and colour planes of w × h pixels with `samples` colour samples.
struct Planes {
  int32_t w, h, samples;
  std::vector<uint8_t> alpha, colour;
  RasterView alphaView{}, colourView{};

  Planes(int32_t width, int32_t height, int32_t n)
      : w(width), h(height), samples(n), alpha(size_t(w * h)), colour(size_t(w * h * n)) {
    alphaView = RasterView{alpha.data(), IntRect{0, 0, w, h}, PixelLayout{-1, 0, 0, 1, w, 1}};
    colourView = RasterView{colour.data(), IntRect{0, 0, w, h}, PixelLayout{n == 1 ? -1 : n, 0, 1, n, w * n, 1}};
  }
  PlaneTriple triple() { return PlaneTriple{nullptr, &alphaView, &colourView}; }
  // Premultiplied pixel i: alpha a, every colour sample c·a/255.
  void set(int32_t i, uint8_t a, std::vector<uint8_t> c) {
    alpha[size_t(i)] = a;
    for (int32_t k = 0; k < samples; ++k) colour[size_t(i * samples + k)] = uint8_t(bytemath::div255(uint32_t{c[size_t(k)]} * a));
  }
};

using LayerCompositingTest = RasterTest;

// Source over backdrop in premultiplied form, alphas by union; a Multiply
// function blends the source against the destination first.
TEST_F(LayerCompositingTest, OverAndUnionWithAndWithoutBlending) {
  RCPtr<ColorSpace> rgb = getDeviceColorSpace(context, kFamilyRgb);
  for (bool multiply : {false, true}) {
    SCOPED_TRACE(multiply ? "multiply" : "normal");
    Planes dst(4, 2, 3), src(4, 2, 3);
    const uint8_t alphas[] = {0, 64, 128, 255};
    for (int32_t i = 0; i < 8; ++i) {
      dst.set(i, alphas[(i + 1) % 4], {200, 100, uint8_t(30 * i)});
      src.set(i, alphas[i % 4], {50, 250, uint8_t(255 - 20 * i)});
    }
    Planes before = dst;
    PlainRasterLayer destination(context, *rgb, dst.triple());
    PlainRasterLayer layer(context, *rgb, src.triple());
    BlendMode mode(kBlendMultiply);
    compositeLayer(destination, IntRect{0, 0, 4, 2}, nullptr, nullptr, nullptr, layer, multiply ? &mode : nullptr);
    for (int32_t i = 0; i < 8; ++i) {
      uint32_t as = src.alpha[size_t(i)], ab = before.alpha[size_t(i)];
      EXPECT_EQ(dst.alpha[size_t(i)], bytemath::unite(ab, as)) << i;
      for (int32_t k = 0; k < 3; ++k) {
        uint32_t cs = src.colour[size_t(i * 3 + k)], cb = before.colour[size_t(i * 3 + k)];
        uint32_t blended = multiply ? bytemath::div255(cs * (255 - ab + cb)) : cs;
        EXPECT_EQ(dst.colour[size_t(i * 3 + k)], bytemath::over(blended, cb, as)) << i << " " << k;
      }
    }
  }
}

TEST_F(LayerCompositingTest, KernelEdgeValues) {
  Planes dst(4, 1, 1), src(4, 1, 1);
  dst.alpha = {255, 255, 0, 77};
  dst.colour = {90, 90, 0, 50};
  src.alpha = {255, 0, 200, 0};
  src.colour = {30, 0, 100, 0};
  RCPtr<ColorSpace> gray = getDeviceColorSpace(context, kFamilyGray);
  PlainRasterLayer destination(context, *gray, dst.triple());
  PlainRasterLayer layer(context, *gray, src.triple());
  compositeLayer(destination, IntRect{0, 0, 4, 1}, nullptr, nullptr, nullptr, layer, nullptr);
  // Opaque source: its colour exactly; transparent black source: the backdrop.
  EXPECT_EQ(dst.colour, (std::vector<uint8_t>{30, 90, 100, 50}));
  // Union of 255 with anything is 255, of 0 and v is v.
  EXPECT_EQ(dst.alpha, (std::vector<uint8_t>{255, 255, 200, 77}));
}

// A gray layer onto an RGB destination is converted; a constant mask of
// alpha 128 halves the source; the clip keeps the destination outside it.
TEST_F(LayerCompositingTest, ConversionMaskAndClip) {
  RCPtr<ColorSpace> rgb = getDeviceColorSpace(context, kFamilyRgb);
  RCPtr<ColorSpace> gray = getDeviceColorSpace(context, kFamilyGray);
  Planes dst(6, 3, 3), src(6, 3, 1);
  for (int32_t i = 0; i < 18; ++i) {
    dst.set(i, 255, {10, 20, 30});
    src.set(i, 255, {200});
  }
  PlainRasterLayer destination(context, *rgb, dst.triple());
  PlainRasterLayer layer(context, *gray, src.triple());
  const uint8_t white = 255;
  SolidColorSource mask(&white, 1, 128);
  ClipRegion clip(heap, IntRect{1, 1, 5, 3});
  compositeLayer(destination, IntRect{0, 0, 6, 3}, &clip, nullptr, &mask, layer, nullptr);
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 6; ++x) {
      int32_t i = y * 6 + x;
      bool inside = x >= 1 && x < 5 && y >= 1;
      for (int32_t k = 0; k < 3; ++k) {
        uint8_t before = uint8_t(10 * (k + 1));
        // 200 gray is (200, 200, 200); half of it over the opaque backdrop.
        uint8_t want = inside ? bytemath::over(bytemath::div255(200u * 128), before, 128) : before;
        EXPECT_EQ(dst.colour[size_t(i * 3 + k)], want) << x << "," << y << " " << k;
      }
    }
  }
}

class FixedBackdrop final : public BackdropFactory {
 public:
  explicit FixedBackdrop(PixelStage& stage) : m_stage(&stage) {}
  PixelStage& makeSource(const IntRect&, const RenderingParameters&, bool flag) override {
    lastFlag = flag;
    return *m_stage;
  }
  bool lastFlag = false;

 private:
  PixelStage* m_stage;
};

TEST_F(LayerCompositingTest, GroupLayerSources) {
  RCPtr<ColorSpace> gray = getDeviceColorSpace(context, kFamilyGray);
  Planes content(4, 1, 1), back(4, 1, 1);
  content.alpha = {0, 100, 200, 255};
  content.colour = {0, 50, 60, 70};
  back.alpha = {255, 128, 0, 10};
  back.colour = {9, 8, 0, 5};
  PlaneSource backdropStage(back.triple());
  FixedBackdrop factory(backdropStage);
  GroupLayer group(context, *gray, content.triple(), IntRect{0, 0, 4, 1}, factory, true, false);
  RenderingParameters params{&context, gray.get()};

  // Same space: the content source is the plane source itself.
  PixelStage& contentStage = group.contentSource(IntRect{0, 0, 4, 1}, params);
  EXPECT_EQ(contentStage.outputs[0].colour->view.data, content.colour.data());
  EXPECT_TRUE(contentStage.flags & kFirstOutputOnly);

  // With the flag and no separate backdrop: ZERO shape and alpha, its colour.
  PixelStage& flagged = group.planesSource(IntRect{0, 0, 4, 1}, params, true);
  EXPECT_EQ(flagged.outputs[0].shape->view.data, zeroSample());
  EXPECT_EQ(flagged.outputs[0].alpha->view.data, zeroSample());

  // Without the flag: backdrop colour, united alpha.
  PixelStage& combined = group.planesSource(IntRect{0, 0, 4, 1}, params, false);
  EXPECT_TRUE(factory.lastFlag);  // the group flag
  EXPECT_EQ(combined.run(0, 4), 4);
  const CursorTriple& t = combined.currentTriple();
  std::vector<uint8_t> alpha(t.alpha->view.data, t.alpha->view.data + 4);
  std::vector<uint8_t> colour(t.colour->view.data, t.colour->view.data + 4);
  EXPECT_EQ(alpha, (std::vector<uint8_t>{255, bytemath::unite(128, 100), 200, 255}));
  EXPECT_EQ(colour, back.colour);
}

}  // namespace
}  // namespace quorrin::imaging
