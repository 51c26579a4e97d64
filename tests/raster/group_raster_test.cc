#include "raster/group_raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "raster/blend_mode.h"
#include "raster/mask_layer.h"
#include "runtime/app_context.h"

namespace quorrin::imaging {
namespace {

// An opaque RGB row of four pixels, the backdrop a group composites into.
constexpr int32_t kWidth = 4;
constexpr uint8_t kBackdrop[kWidth][3] = {{200, 100, 30}, {255, 255, 255}, {0, 0, 0}, {90, 180, 250}};
// The paint inside the group: one colour, a coverage a pixel.
constexpr uint8_t kPaint[3] = {100, 220, 10};
constexpr uint8_t kCoverage[kWidth] = {255, 128, 40, 200};

struct Parent {
  std::vector<uint8_t> pixels;
  PageTarget target;

  Parent() : pixels(kWidth * 3), target{pixels.data(), kWidth * 3, kWidth, 1, 3, {0, 1, 2}, false} {
    for (int32_t i = 0; i < kWidth; ++i) {
      for (int32_t k = 0; k < 3; ++k) pixels[size_t(i * 3 + k)] = kBackdrop[i][k];
    }
  }
};

PaintArea areaOf(const PageTarget& target, int32_t mode = kBlendNormal) {
  return PaintArea{&target, target.bounds(), nullptr, nullptr, false, blendKernelFor(mode, false), mode};
}

// The group of `kind` over the parent's row with kPaint painted into it,
// composited into the parent by blend mode `mode` at constant alpha `alpha`.
void paintGroup(Parent& parent, GroupKind kind, int32_t mode, float alpha) {
  const GroupRaster group(parent.target, nullptr, parent.target.bounds(), kind);
  PaintCompositor(areaOf(group.target())).compositeRow(0, 0, kWidth, kCoverage, kPaint, 0, 1.0f);
  group.compositeInto(defaultAppContext(), areaOf(parent.target, mode), alpha);
}

// The composite of one sample: the group's own colour s at alpha a (the
// coverage times `alpha`) blended with the opaque backdrop b by `mode` and
// composited over it.
double expected(double b, double s, double a, int32_t mode) {
  const double blended = mode == kBlendMultiply ? b * s / 255.0 : s;
  return b + (blended - b) * a;
}

struct Case {
  const char* name;
  GroupKind kind;
  int32_t mode;
  float alpha;
};

// Whichever way the group composites (a plain non-isolated group moving
// its parent towards its pixels, one under a blend mode freed of its
// backdrop first, an isolated one as a source of its own), the parent ends
// as the group's paint composited onto it alone, the backdrop counted once.
TEST(GroupRasterTest, CompositesItsOwnPaintOnceOverTheBackdrop) {
  const Case cases[] = {
      {"non-isolated, normal", GroupKind{false, false}, kBlendNormal, 1.0f},
      {"non-isolated, multiply", GroupKind{false, false}, kBlendMultiply, 1.0f},
      {"non-isolated, multiply, half alpha", GroupKind{false, false}, kBlendMultiply, 0.5f},
      {"isolated, normal, half alpha", GroupKind{true, false}, kBlendNormal, 0.5f},
      {"isolated, multiply", GroupKind{true, false}, kBlendMultiply, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parent parent;
    paintGroup(parent, c.kind, c.mode, c.alpha);
    for (int32_t i = 0; i < kWidth; ++i) {
      for (int32_t k = 0; k < 3; ++k) {
        const double want = expected(kBackdrop[i][k], kPaint[k], kCoverage[i] / 255.0 * c.alpha, c.mode);
        EXPECT_NEAR(parent.pixels[size_t(i * 3 + k)], want, 1.5) << "pixel " << i << " channel " << k;
      }
    }
  }
}

// Under a soft mask the group composites by the mask's values (a mask
// layer over the first three pixels, its outside value beyond), as it does
// by its constant alpha.
TEST(GroupRasterTest, CompositesUnderASoftMask) {
  MaskLayer mask(IntRect{0, 0, 3, 1}, 60);
  const uint8_t values[3] = {255, 128, 0};
  std::copy(values, values + 3, mask.values());
  const uint8_t expectedMask[kWidth] = {255, 128, 0, 60};
  for (bool isolated : {true, false}) {
    SCOPED_TRACE(isolated ? "isolated" : "non-isolated");
    Parent parent;
    const GroupRaster group(parent.target, nullptr, parent.target.bounds(), GroupKind{isolated, false});
    PaintCompositor(areaOf(group.target())).compositeRow(0, 0, kWidth, kCoverage, kPaint, 0, 1.0f);
    PaintArea area = areaOf(parent.target);
    area.softMask = &mask;
    group.compositeInto(defaultAppContext(), area, 0.5f);
    for (int32_t i = 0; i < kWidth; ++i) {
      for (int32_t k = 0; k < 3; ++k) {
        const double a = kCoverage[i] / 255.0 * expectedMask[i] / 255.0 * 0.5;
        EXPECT_NEAR(parent.pixels[size_t(i * 3 + k)], expected(kBackdrop[i][k], kPaint[k], a, kBlendNormal), 1.5)
            << "pixel " << i << " channel " << k;
      }
    }
  }
}

// In a knockout group a group is one of its paints, isolated or not: it
// composites over the knockout group's initial backdrop by its weight and
// replaces what the knockout group painted before in proportion to its
// shape (its coverage; the constant alpha weighs, it does not shape). A
// non-isolated group there starts from that initial backdrop too, so what
// it paints under a blend mode blends with the initial backdrop, never
// with the knockout group's earlier paint; an isolated one blends with
// nothing.
TEST(GroupRasterTest, IntoAKnockoutGroupReplacesTheEarlierPaint) {
  constexpr uint8_t kEarlier[3] = {20, 40, 240};
  constexpr uint8_t kFull[kWidth] = {255, 255, 255, 255};
  for (int32_t mode : {kBlendNormal, kBlendMultiply}) {
    for (bool isolated : {true, false}) {
      for (float alpha : {1.0f, 0.5f}) {
        SCOPED_TRACE(testing::Message() << (isolated ? "isolated" : "non-isolated") << " at " << alpha << ", mode "
                                        << mode);
        Parent page;
        const GroupRaster knockout(page.target, nullptr, page.target.bounds(), GroupKind{false, true});
        PaintArea inKnockout = areaOf(knockout.target());
        inKnockout.knockout = knockout.knockoutBase();
        PaintCompositor(inKnockout).compositeRow(0, 0, kWidth, kFull, kEarlier, 0, 1.0f);
        const GroupRaster group(knockout.target(), inKnockout.knockout, knockout.target().bounds(),
                                GroupKind{isolated, false});
        PaintCompositor(areaOf(group.target(), mode)).compositeRow(0, 0, kWidth, kCoverage, kPaint, 0, 1.0f);
        group.compositeInto(defaultAppContext(), inKnockout, alpha);
        knockout.compositeInto(defaultAppContext(), areaOf(page.target), 1.0f);
        for (int32_t i = 0; i < kWidth; ++i) {
          const double f = kCoverage[i] / 255.0, a = f * alpha;
          for (int32_t k = 0; k < 3; ++k) {
            const double b = kBackdrop[i][k];
            const double own = isolated ? kPaint[k] : expected(b, kPaint[k], 1.0, mode);
            const double want = kEarlier[k] * (1 - f) + b * (f - a) + own * a;
            EXPECT_NEAR(page.pixels[size_t(i * 3 + k)], want, 1.5) << "pixel " << i << " channel " << k;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace quorrin::imaging
