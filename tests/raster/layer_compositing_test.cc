#include "raster/layer_compositing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "raster/blend_mode.h"
#include "raster/clip_region.h"
#include "raster/color_space.h"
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
      EXPECT_EQ(dst.alpha[size_t(i)], unite<ByteWeights>(ab, as)) << i;
      for (int32_t k = 0; k < 3; ++k) {
        uint32_t cs = src.colour[size_t(i * 3 + k)], cb = before.colour[size_t(i * 3 + k)];
        uint32_t blended = multiply ? bytemath::div255(cs * (255 - ab + cb)) : cs;
        EXPECT_EQ(dst.colour[size_t(i * 3 + k)], overPremultiplied<ByteWeights>(blended, cb, as)) << i << " " << k;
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

// A constant alpha below 1 weighs the layer finer than a byte could: the
// colour is the layer's times the alpha plus the destination's weakened by
// the weighted alpha, shape and alpha unite with the weighted ones, each
// rounded once, halves up (half of opaque black over white is 128, where
// the byte 128 would give 127).
TEST_F(LayerCompositingTest, ConstantAlphaInSinglePrecision) {
  RCPtr<ColorSpace> rgb = getDeviceColorSpace(context, kFamilyRgb);
  for (float alpha : {0.5f, 0.25f}) {
    SCOPED_TRACE(alpha);
    Planes dst(4, 1, 3), src(4, 1, 3);
    const uint8_t alphas[] = {255, 128, 64, 0};
    for (int32_t i = 0; i < 4; ++i) {
      dst.set(i, i == 3 ? 100 : 255, {255, 255, uint8_t(40 * i)});
      src.set(i, alphas[i], {0, uint8_t(60 * i), 200});
    }
    Planes before = dst;
    PlainRasterLayer destination(context, *rgb, dst.triple());
    PlainRasterLayer layer(context, *rgb, src.triple());
    compositeLayer(destination, IntRect{0, 0, 4, 1}, nullptr, nullptr, nullptr, layer, nullptr, alpha);
    for (int32_t i = 0; i < 4; ++i) {
      const double a = src.alpha[size_t(i)] / 255.0 * alpha;
      const double ab = before.alpha[size_t(i)];
      EXPECT_EQ(dst.alpha[size_t(i)], int32_t(std::floor(ab + (255 - ab) * a + 0.5))) << i;
      for (int32_t k = 0; k < 3; ++k) {
        const double d = before.colour[size_t(i * 3 + k)];
        const double want = std::floor(d - d * a + src.colour[size_t(i * 3 + k)] * double(alpha) + 0.5);
        EXPECT_EQ(dst.colour[size_t(i * 3 + k)], int32_t(want)) << i << " " << k;
      }
    }
    if (alpha == 0.5f) EXPECT_EQ(dst.colour[0], 128);
  }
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
  ClipRegion clip(IntRect{1, 1, 5, 3});
  compositeLayer(destination, IntRect{0, 0, 6, 3}, &clip, nullptr, &mask, layer, nullptr);
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 6; ++x) {
      int32_t i = y * 6 + x;
      bool inside = x >= 1 && x < 5 && y >= 1;
      for (int32_t k = 0; k < 3; ++k) {
        uint8_t before = uint8_t(10 * (k + 1));
        // 200 gray is (200, 200, 200); half of it over the opaque backdrop.
        uint8_t want = inside ? overPremultiplied<ByteWeights>(bytemath::div255(200u * 128), before, 128) : before;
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
  EXPECT_EQ(alpha, (std::vector<uint8_t>{255, unite<ByteWeights>(128, 100), 200, 255}));
  EXPECT_EQ(colour, back.colour);
}

// A group painted over a copy of its backdrop composites, as a layer that
// holds that backdrop, like its own paint alone, blended or not: the
// backdrop is counted once. Without a backdrop the planes are the content.
TEST_F(LayerCompositingTest, BackdropHeldLayerCountsTheBackdropOnce) {
  RCPtr<ColorSpace> gray = getDeviceColorSpace(context, kFamilyGray);
  const IntRect rect{0, 0, 4, 1};
  Planes back(4, 1, 1), own(4, 1, 1), held(4, 1, 1);
  back.alpha = {255, 255, 255, 255};
  back.colour = {200, 40, 120, 255};
  const uint8_t alphas[] = {255, 128, 40, 0};
  const uint8_t colours[] = {100, 220, 10, 50};
  for (int32_t i = 0; i < 4; ++i) own.set(i, alphas[i], {colours[i]});
  // The group's raster: its paint over the backdrop's copy, its own alpha
  // (shape and alpha of the layer) kept beside.
  for (size_t i = 0; i < 4; ++i) {
    held.colour[i] = overPremultiplied<ByteWeights>(own.colour[i], back.colour[i], own.alpha[i]);
    held.alpha[i] = own.alpha[i];
  }
  const PlaneTriple heldPlanes{&held.alphaView, &held.alphaView, &held.colourView};
  BlendMode multiply(kBlendMultiply);
  for (const DestinationFunction* mode :
       {static_cast<const DestinationFunction*>(nullptr), static_cast<const DestinationFunction*>(&multiply)}) {
    SCOPED_TRACE(mode != nullptr ? "multiply" : "normal");
    Planes viaHeld = back, viaOwn = back;
    PlainRasterLayer heldDestination(context, *gray, viaHeld.triple());
    BackdropHeldLayer layer(context, *gray, heldPlanes, back.triple());
    compositeLayer(heldDestination, rect, nullptr, nullptr, nullptr, layer, mode);
    PlainRasterLayer ownDestination(context, *gray, viaOwn.triple());
    PlainRasterLayer ownLayer(context, *gray, PlaneTriple{&own.alphaView, &own.alphaView, &own.colourView});
    compositeLayer(ownDestination, rect, nullptr, nullptr, nullptr, ownLayer, mode);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_NEAR(viaHeld.colour[i], viaOwn.colour[i], 1) << i;
      EXPECT_EQ(viaHeld.alpha[i], viaOwn.alpha[i]) << i;
    }
  }
  BackdropHeldLayer alone(context, *gray, heldPlanes, PlaneTriple{nullptr, nullptr, nullptr});
  PixelStage& content = alone.contentSource(rect, RenderingParameters{&context, gray.get()});
  EXPECT_EQ(content.outputs[0].colour->view.data, held.colour.data());
}

// ---- The compositing rule d + (i - d)·f + (s - i)·a in both arithmetics.

// The rational v / 255 rounded to the nearest integer and held in 0..255
// (v / 255 is never halfway between two integers).
int32_t nearest255(int64_t v) {
  if (v <= 0) return 0;
  const int64_t q = (2 * v + 255) / 510;
  return q > 255 ? 255 : int32_t(q);
}

// With byte weights each case of the rule is the exactly rounded rational,
// as the premultiplied planes store it, over every byte combination.
TEST(CompositingRuleTest, ByteWeightsRoundTheExactValue) {
  // The first (d, s, a) that differs, checked without an assertion a case.
  std::string differs;
  for (int32_t d = 0; d < 256 && differs.empty(); ++d) {
    for (int32_t s = 0; s < 256 && differs.empty(); ++s) {
      bool same = unite<ByteWeights>(d, s) == nearest255(255 * 255 - (255 - d) * (255 - s));
      for (int32_t a = 0; a < 256 && same; ++a) {
        same = towards<ByteWeights>(d, s, a) == nearest255(255 * d + (s - d) * a) &&
               overPremultiplied<ByteWeights>(s, d, a) == nearest255(255 * s + d * (255 - a));
        if (!same) differs = std::to_string(d) + " " + std::to_string(s) + " " + std::to_string(a);
      }
      if (!same && differs.empty()) differs = std::to_string(d) + " " + std::to_string(s) + " (union)";
    }
  }
  EXPECT_EQ(differs, "");
  // Knockouts on a grid, sums below 0 and above 255 held at the ends.
  const int32_t levels[] = {0, 1, 37, 127, 128, 200, 254, 255};
  for (int32_t d : levels) {
    for (int32_t i : levels) {
      for (int32_t s : levels) {
        for (int32_t f : levels) {
          for (int32_t a : levels) {
            SCOPED_TRACE(testing::Message() << d << " " << i << " " << s << " " << f << " " << a);
            EXPECT_EQ(knockOut<ByteWeights>(d, i, s, f, a), nearest255(255 * d + (i - d) * f + (s - i) * a));
          }
        }
      }
    }
  }
}

// Float weights carry a constant alpha finer than a byte: the result is
// the nearest byte within single precision, full weight takes
// the source, no weight keeps the destination, and out-of-range sums hold
// at 0 and 255.
TEST(CompositingRuleTest, FloatWeightsRoundToTheNearestByte) {
  const float weights[] = {0.0f, 0.001f, 0.25f, 0.5f, 0.5f / 255.0f, 0.7f, 1.0f};
  for (int32_t d = 0; d < 256; d += 5) {
    for (int32_t s = 0; s < 256; s += 3) {
      EXPECT_EQ(towards<FloatWeights>(d, s, 0.0f), d);
      EXPECT_EQ(towards<FloatWeights>(d, s, 1.0f), s);
      for (float a : weights) {
        const double exact = d + (s - d) * double(a);
        EXPECT_LE(std::abs(towards<FloatWeights>(d, s, a) - exact), 0.5 + 1e-4) << d << " " << s << " " << a;
        EXPECT_EQ(knockOut<FloatWeights>(d, d, s, 1.0f, a), towards<FloatWeights>(d, s, a))
            << d << " " << s << " " << a;
      }
    }
  }
  EXPECT_EQ(knockOut<FloatWeights>(0, 255, 0, 0.0f, 1.0f), 0);
  EXPECT_EQ(knockOut<FloatWeights>(255, 0, 255, 0.0f, 1.0f), 255);
  EXPECT_EQ(knockOut<ByteWeights>(0, 255, 0, 0, 255), 0);
  EXPECT_EQ(knockOut<ByteWeights>(255, 0, 255, 0, 255), 255);
  // A knockout of full shape replaces the destination by s over i.
  EXPECT_EQ(knockOut<FloatWeights>(10, 200, 100, 1.0f, 0.5f), 150);
  EXPECT_EQ(knockOut<ByteWeights>(10, 200, 100, 255, 255), 100);
}

// ---- Colours freed of their alpha and of a group's backdrop.

// Unpremultiplying: the nearest byte (halves up) held at 255, or the
// single-precision fraction; no alpha gives 0.
TEST(CompositingRuleTest, UnpremultipliedInBothArithmetics) {
  for (int32_t a = 1; a < 256; ++a) {
    for (int32_t c = 0; c <= a; ++c) {
      ASSERT_EQ(unpremultiplied<ByteWeights>(c, a), (2 * c * 255 + a) / (2 * a)) << c << " " << a;
      ASSERT_NEAR(unpremultiplied<FloatWeights>(c, a), double(c) / a, 1e-6) << c << " " << a;
    }
  }
  EXPECT_EQ(unpremultiplied<ByteWeights>(200, 100), 255);
  EXPECT_EQ(unpremultiplied<ByteWeights>(0, 0), 0);
  EXPECT_EQ(unpremultiplied<ByteWeights>(77, 0), 0);
  EXPECT_EQ(unpremultiplied<FloatWeights>(77, 0), 0.0f);
}

// A non-isolated group's own colour C at alpha ag composited over a
// backdrop C0 at alpha a0, the result rounded to bytes as the planes hold
// it: removing the backdrop gives the own colour back, premultiplied, to
// within what the rounding of the result lets through.
TEST(CompositingRuleTest, RemoveBackdropUndoesTheGroupComposite) {
  const int32_t levels[] = {0, 1, 60, 128, 200, 255};
  for (int32_t own : levels) {
    for (int32_t backdrop : levels) {
      for (int32_t a0 : {0, 90, 255}) {
        for (int32_t ag : {128, 200, 255}) {
          SCOPED_TRACE(testing::Message() << own << " " << backdrop << " " << a0 << " " << ag);
          const double g = ag / 255.0, b = a0 / 255.0;
          const auto byte = [](double v) { return int32_t(std::lround(v * 255.0)); };
          const int32_t c0 = byte(b * backdrop / 255.0);
          const int32_t result = byte((1 - g) * b * backdrop / 255.0 + g * own / 255.0);
          EXPECT_NEAR(removeBackdrop(uint32_t(result), uint32_t(c0), uint32_t(ag)), byte(g * own / 255.0), 1);
        }
      }
    }
  }
}

// A group of full own alpha hides its backdrop: its result is its own
// colour. Results the backdrop cannot account for hold at the ends.
TEST(CompositingRuleTest, RemoveBackdropEdges) {
  for (uint32_t c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(removeBackdrop(c, 100, 255), c);
  }
  // Less colour than the backdrop's share: 0; more than the own alpha
  // allows: held at it.
  EXPECT_EQ(removeBackdrop(10, 200, 128), 0);
  EXPECT_EQ(removeBackdrop(255, 0, 128), 128);
}

}  // namespace
}  // namespace quorrin::imaging
