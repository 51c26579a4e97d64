#include "raster/paint_row_compositor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "raster/blend_mode.h"
#include "raster/mask_layer.h"

namespace quorrin::imaging {
namespace {

// A row of `width` RGB pixels with an alpha plane and an own-alpha plane,
// its colour samples laid out either packed (RGB) or as BGRx (four bytes a
// pixel, the samples reversed from byte 2), the initial backdrop of a
// knockout in the same layout.
struct Raster {
  int32_t width;
  bool bgrx;
  std::vector<uint8_t> colour, alpha, own, initialColour, initialAlpha;

  Raster(int32_t w, bool reversed)
      : width(w),
        bgrx(reversed),
        colour(size_t(w) * pixelBytes()),
        alpha(size_t(w)),
        own(size_t(w)),
        initialColour(size_t(w) * pixelBytes()),
        initialAlpha(size_t(w)) {
    for (int32_t i = 0; i < w; ++i) {
      for (int32_t k = 0; k < 3; ++k) {
        sample(colour, i, k) = uint8_t((i * 37 + k * 91) % 200);
        sample(initialColour, i, k) = uint8_t((i * 53 + k * 17) % 220);
      }
      alpha[size_t(i)] = uint8_t(200 + i % 56);
      own[size_t(i)] = uint8_t(i % 90);
      initialAlpha[size_t(i)] = 255;
    }
  }
  [[nodiscard]] size_t pixelBytes() const { return bgrx ? 4 : 3; }
  uint8_t& sample(std::vector<uint8_t>& plane, int32_t i, int32_t k) const {
    return plane[size_t(i) * pixelBytes() + size_t(bgrx ? 2 - k : k)];
  }
  [[nodiscard]] RasterView colourView(std::vector<uint8_t>& plane) const {
    const int32_t bytes = int32_t(pixelBytes());
    return RasterView{plane.data(), IntRect{0, 0, width, 1},
                      PixelLayout{3, bgrx ? 2 : 0, bgrx ? -1 : 1, bytes, bytes * width, uint8_t(bgrx ? 0 : 1)}};
  }
  [[nodiscard]] PaintPlanes planes(bool knockout) {
    PaintPlanes p;
    p.colour = colourView(colour);
    p.alpha = bytePlaneView(alpha.data(), IntRect{0, 0, width, 1});
    p.ownAlpha = bytePlaneView(own.data(), IntRect{0, 0, width, 1});
    if (knockout) {
      p.initialColour = colourView(initialColour);
      p.initialAlpha = bytePlaneView(initialAlpha.data(), IntRect{0, 0, width, 1});
      p.knockout = true;
    }
    return p;
  }
};

// A paint of `width` pixels, each with its own coverage, clip and colour.
struct Paint {
  std::vector<uint8_t> coverage, clip, colour;
  explicit Paint(int32_t width) : coverage(size_t(width)), clip(size_t(width)), colour(size_t(width) * 3) {
    for (int32_t i = 0; i < width; ++i) {
      coverage[size_t(i)] = uint8_t(i % 7 == 0 ? 0 : (i * 29) % 256);
      clip[size_t(i)] = uint8_t(255 - (i * 11) % 128);
      for (int32_t k = 0; k < 3; ++k) colour[size_t(i * 3 + k)] = uint8_t((i * 71 + k * 43) % 256);
    }
  }
  [[nodiscard]] PaintRow row(int32_t width, float alpha) const {
    return PaintRow{0, 0, width, coverage.data(), clip.data(), colour.data(), 3, alpha};
  }
};

struct Rule {
  const char* name;
  int32_t mode;
  bool knockout;
};
constexpr Rule kRules[] = {
    {"normal", kBlendNormal, false},
    {"multiply", kBlendMultiply, false},
    {"normal knockout", kBlendNormal, true},
    {"multiply knockout", kBlendMultiply, true},
};

// A row longer than the compositor's spans, under a soft mask over part of
// it, lands alike on packed RGB and on BGRx planes, colour, alpha and own
// alpha: the rule reads the planes through their layouts only.
TEST(PaintRowCompositorTest, CompositesAlikeOnEveryPlaneLayout) {
  constexpr int32_t kWidth = 300;
  MaskLayer mask(IntRect{40, 0, 280, 1}, 90);
  for (int32_t i = 0; i < 240; ++i) mask.values()[i] = uint8_t(255 - i);
  const Paint paint(kWidth);
  for (const Rule& rule : kRules) {
    SCOPED_TRACE(rule.name);
    Raster packed(kWidth, false), reversed(kWidth, true);
    for (Raster* r : {&packed, &reversed}) {
      const PaintRowCompositor compositor(r->planes(rule.knockout), &mask, chooseBlendKernel(rule.mode, false, 3));
      compositor.composite(paint.row(kWidth, 0.7f));
    }
    for (int32_t i = 0; i < kWidth; ++i) {
      for (int32_t k = 0; k < 3; ++k) {
        ASSERT_EQ(packed.sample(packed.colour, i, k), reversed.sample(reversed.colour, i, k)) << i << "." << k;
      }
      ASSERT_EQ(packed.alpha[size_t(i)], reversed.alpha[size_t(i)]) << i;
      ASSERT_EQ(packed.own[size_t(i)], reversed.own[size_t(i)]) << i;
    }
  }
}

// Over an opaque backdrop d, each rule gives, by the paint's shape f
// (coverage times clip) and weight a (f times the constant alpha):
// Normal d + (s - d)·a; Multiply the same with s·d for s; a knockout over
// the initial backdrop i d + (i - d)·f + (B(i, s) - i)·a. A non-isolated
// group's own alpha o unites with a, or in a knockout becomes
// o + (0 - o)·f + 255·a.
TEST(PaintRowCompositorTest, FollowsTheCompositingRule) {
  constexpr int32_t kWidth = 40;
  constexpr float kAlpha = 0.6f;
  const Paint paint(kWidth);
  for (const Rule& rule : kRules) {
    SCOPED_TRACE(rule.name);
    Raster raster(kWidth, false);
    std::fill(raster.alpha.begin(), raster.alpha.end(), 255);
    const Raster before = raster;
    const PaintRowCompositor compositor(raster.planes(rule.knockout), nullptr, chooseBlendKernel(rule.mode, false, 3));
    compositor.composite(paint.row(kWidth, kAlpha));
    for (int32_t i = 0; i < kWidth; ++i) {
      const double f = paint.coverage[size_t(i)] / 255.0 * paint.clip[size_t(i)] / 255.0;
      const double a = f * kAlpha;
      for (int32_t k = 0; k < 3; ++k) {
        const double d = before.colour[size_t(i * 3 + k)];
        const double s = paint.colour[size_t(i * 3 + k)];
        const double b = rule.knockout ? before.initialColour[size_t(i * 3 + k)] : d;
        const double blended = rule.mode == kBlendMultiply ? s * b / 255.0 : s;
        const double want = d + (b - d) * f + (blended - b) * a;
        EXPECT_NEAR(raster.colour[size_t(i * 3 + k)], want, 1.5) << "pixel " << i << " sample " << k;
      }
      const double o = before.own[size_t(i)];
      const double ownWant = rule.knockout ? o - o * f + 255 * a : o + (255 - o) * a;
      EXPECT_NEAR(raster.own[size_t(i)], ownWant, 1.5) << "pixel " << i;
      EXPECT_EQ(raster.alpha[size_t(i)], 255) << "pixel " << i;
    }
  }
}

}  // namespace
}  // namespace quorrin::imaging
