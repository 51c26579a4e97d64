/*
 * Compares the blend kernels with the standard's formulas, which the oracle functions compute in
 * floating point. The fixture's blend() wraps one row of backdrop and one of source as pixel
 * stages, lets the mode build its own stage on top, runs that across the row and returns the
 * colour bytes. Colour is stored multiplied by its alpha, so the tests divide by alpha before
 * asking the oracle and weight its answer again with isoResult. Further tests cover runs of
 * differing input kinds, shape and alpha planes, the choice of kernel and the luminosity step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <array>
#include <vector>

#include "raster/blend_mode.h"
#include "raster/color_space.h"
#include "raster/pixel_stages.h"
#include "raster/two_input_stage.h"
#include "iso_blend_oracle.h"
#include "raster_test_support.h"

namespace quorrin::imaging {
namespace {

// The blended source byte of the standard: (1 - ab)·cs + as·ab·B.
double isoResult(double cs, double as, double ab, double blend) {
  // cs is already multiplied by the source alpha and is in byte units, as are the two alphas,
  // while blend is a fraction from 0 to 1. With cs 90, as 100 and ab 0 the result is 90; with ab
  // 255 it is 100 times the blend value.
  return (1 - ab / 255) * cs + as * ab / 255 * blend;
}

// One row of `n` pixels of `samples` colour samples: alpha per pixel,
// colour per pixel and sample.
struct Row {
  std::vector<uint8_t> alpha, colour;
  RasterView alphaView{}, colourView{};

  // The views keep raw pointers into the two vectors, so these must not be reallocated afterwards.
  Row(int32_t n, int32_t samples) : alpha(size_t(n)), colour(size_t(n) * size_t(samples)) {
    alphaView = RasterView{alpha.data(), IntRect{0, 0, n, 1}, PixelLayout{-1, 0, 0, 1, 0, 1}};
    colourView = RasterView{colour.data(), IntRect{0, 0, n, 1},
                            PixelLayout{samples == 1 ? -1 : samples, 0, 1, samples, 0, 1}};
  }
  // Shape is full everywhere. The triple points at this row's own views, so the row has to outlive
  // the stages made from it.
  PlaneTriple planes() { return PlaneTriple{fullPlane(), &alphaView, &colourView}; }
};

class BlendModeTest : public RasterTest {
 protected:
  // Blends source over backdrop with the mode's kernel for the space and
  // returns the output colour samples.
  std::vector<uint8_t> blend(int mode, int32_t family, Row& backdrop, Row& source, int32_t samples) {
    RCPtr<ColorSpace> space = getDeviceColorSpace(context, family);
    TransientHeapMark callMark(heap);
    int32_t n = static_cast<int32_t>(backdrop.alpha.size());
    IntRect rect{0, 0, n, 1};
    RasterPlanesStage b(backdrop.planes());
    RasterPlanesStage s(source.planes());
    s.flags |= kFirstOutputOnly;
    BlendMode blendMode(mode);
    PlaneTriple planes = makePlaneSet(heap, samples, rect);
    PixelStage& stage = blendMode.makeStage(rect, RenderingParameters{&context, space.get()}, planes, b, s);
    // run() returns the column where its stretch ends. Both inputs have a single kind here, so one
    // call must cover the whole row.
    EXPECT_EQ(stage.run(0, n), n);
    const RowCursor& out = *stage.currentTriple().colour;
    // The stage reads from objects that are local to this call, so the samples are copied out
    // before it returns.
    std::vector<uint8_t> result(out.view.data, out.view.data + size_t(n) * size_t(samples));
    // Shape and alpha are the source's.
    for (int32_t x = 0; x < n; x += 97) EXPECT_EQ(stage.currentTriple().alpha->view.data[x], source.alpha[size_t(x)]);
    return result;
  }
};

// Normal is absent because it has no mode object, as a later test checks.
constexpr int kSeparable[] = {kBlendMultiply, kBlendScreen,    kBlendOverlay,   kBlendDarken,
                              kBlendLighten,  kBlendColorDodge, kBlendColorBurn, kBlendHardLight,
                              kBlendSoftLight, kBlendDifference, kBlendExclusion};

// Every pair of opaque 8-bit colours, in gray (plain kernels) and CMYK
// (paired and complement kernels: B' = 1 - B(1 - Cb, 1 - Cs)).
TEST_F(BlendModeTest, SeparableModesOpaqueExhaustive) {
  // 65536 pixels hold every pair of bytes: the high byte of the index is the backdrop and the low
  // byte the source. Pixel 0x4080 blends source 0x80 over backdrop 0x40.
  const int32_t n = 65536;
  Row backdrop(n, 1), source(n, 1);
  for (int32_t i = 0; i < n; ++i) {
    backdrop.alpha[size_t(i)] = source.alpha[size_t(i)] = 255;
    backdrop.colour[size_t(i)] = uint8_t(i >> 8);
    source.colour[size_t(i)] = uint8_t(i & 255);
  }
  for (int mode : kSeparable) {
    for (int32_t family : {kFamilyGray, kFamilyCmyk}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " family " << family);
      bool cmyk = family == kFamilyCmyk;
      // One sample is enough for CMYK too: these modes treat each sample by itself, and the family
      // alone decides which kernel is taken.
      std::vector<uint8_t> out = blend(mode, family, backdrop, source, 1);
      for (int32_t i = 0; i < n; ++i) {
        double cb = (i >> 8) / 255.0, cs = (i & 255) / 255.0;
        double b = cmyk ? 1 - isoSeparable(mode, 1 - cb, 1 - cs) : isoSeparable(mode, cb, cs);
        double want = 255 * b;
        double err = std::abs(out[size_t(i)] - want);
        // These three give the smaller value, the larger value or the distance of two bytes, which
        // are whole bytes, also when complemented. Nothing is rounded, so no error is allowed.
        bool exact = mode == kBlendDarken || mode == kBlendLighten || mode == kBlendDifference;
        if (exact) {
          // Adding a half and taking the floor removes the small error left by dividing by 255 and
          // multiplying back.
          ASSERT_EQ(out[size_t(i)], int(std::floor(want + 0.5))) << "cb " << (i >> 8) << " cs " << (i & 255);
        }
        ASSERT_LE(err, 1.0) << "cb " << (i >> 8) << " cs " << (i & 255);
      }
    }
  }
}

// Premultiplied inputs over a grid of alphas: the standard's blended source
// within one unit, except ColorDodge and ColorBurn (a rounded quotient
// rounded again: 1.5) and SoftLight (its byte-level D(Cb) and three rounded
// products: 2.5).
TEST_F(BlendModeTest, SeparableModesTranslucentGrid) {
  // Steps of 15 from 0 to 255 give 18 alphas; with 1 and 254, the neighbours of the two ends,
  // there are 20, and so 400 pairs.
  std::vector<int32_t> alphas;
  for (int32_t a = 0; a <= 255; a += 15) alphas.push_back(a);
  alphas.push_back(1);
  alphas.push_back(254);
  std::vector<std::array<uint8_t, 4>> cases;  // cb, ab, cs, as
  // A premultiplied colour cannot exceed its alpha, so each colour runs from 0 to its own alpha.
  // The step is 4 and drops to 1 near the top, so that colour equal to alpha is included: for
  // alpha 15 the values are 0, 4, 8, 12, 13, 14, 15.
  for (int32_t ab : alphas)
    for (int32_t as : alphas)
      for (int32_t cb = 0; cb <= ab; cb += (cb + 4 < ab ? 4 : 1))
        for (int32_t cs = 0; cs <= as; cs += (cs + 4 < as ? 4 : 1))
          cases.push_back({uint8_t(cb), uint8_t(ab), uint8_t(cs), uint8_t(as)});
  int32_t n = static_cast<int32_t>(cases.size());
  Row backdrop(n, 1), source(n, 1);
  for (int32_t i = 0; i < n; ++i) {
    backdrop.colour[size_t(i)] = cases[size_t(i)][0];
    backdrop.alpha[size_t(i)] = cases[size_t(i)][1];
    source.colour[size_t(i)] = cases[size_t(i)][2];
    source.alpha[size_t(i)] = cases[size_t(i)][3];
  }
  for (int mode : kSeparable) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    std::vector<uint8_t> out = blend(mode, kFamilyGray, backdrop, source, 1);
    double worst = 0;
    for (int32_t i = 0; i < n; ++i) {
      auto [cb, ab, cs, as] = cases[size_t(i)];
      // Without alpha there is no colour to recover, and 0 stands in to avoid a division by zero.
      // The choice has no effect, because isoResult multiplies the blend value by both alphas.
      double b = isoSeparable(mode, ab ? double(cb) / ab : 0, as ? double(cs) / as : 0);
      double want = isoResult(cs, as, ab, b);
      // Only the largest error is kept and checked after the loop, so a failure reports how far
      // off the mode is at its worst.
      worst = std::max(worst, std::abs(out[size_t(i)] - want));
      // The tolerance does not apply at either zero alpha. With no backdrop the source must come
      // through exactly, and with no source the result must be exactly 0.
      if (ab == 0) {
        ASSERT_EQ(out[size_t(i)], cs) << "backdrop alpha 0 keeps the source";
      }
      if (as == 0) {
        ASSERT_EQ(out[size_t(i)], 0) << "source alpha 0 gives 0";
      }
    }
    double limit = mode == kBlendColorDodge || mode == kBlendColorBurn ? 1.5 : mode == kBlendSoftLight ? 2.5 : 1.0;
    EXPECT_LE(worst, limit);
  }
}

// A xorshift generator that updates the caller's state in place. The state must not be 0, since it
// would then stay 0 for good.
uint32_t nextRandom(uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s;
}

// Random opaque and translucent RGB and CMYK pixels against the standard's
// SetLum / SetSat formulas: opaque within one unit, translucent within 1.5
// (the blend byte is rounded before it is weighted by the source alpha).
TEST_F(BlendModeTest, NonSeparableModesAgainstTheStandard) {
  const int32_t n = 40000;
  for (int32_t family : {kFamilyRgb, kFamilyCmyk}) {
    int32_t samples = family == kFamilyRgb ? 3 : 4;
    Row backdrop(n, samples), source(n, samples);
    // The fixed seed, set again for each family, gives the same pixels on every run.
    uint32_t seed = 0x9e3779b9u;
    for (int32_t i = 0; i < n; ++i) {
      // Half of the pixels opaque, the rest with any alpha.
      uint8_t ab = i % 2 ? 255 : uint8_t(nextRandom(seed));
      uint8_t as = i % 2 ? 255 : uint8_t(nextRandom(seed));
      backdrop.alpha[size_t(i)] = ab;
      source.alpha[size_t(i)] = as;
      for (int32_t k = 0; k < samples; ++k) {
        // The remainder keeps the colour within 0 to alpha, as premultiplied colour requires. The
        // added 1 makes alpha itself reachable and avoids a remainder by 0 when alpha is 0.
        backdrop.colour[size_t(i * samples + k)] = uint8_t(nextRandom(seed) % (ab + 1u));
        source.colour[size_t(i * samples + k)] = uint8_t(nextRandom(seed) % (as + 1u));
      }
    }
    for (int mode : {kBlendHue, kBlendSaturation, kBlendColor, kBlendLuminosity}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " family " << family);
      std::vector<uint8_t> out = blend(mode, family, backdrop, source, samples);
      double worst[2] = {0, 0};  // translucent, opaque
      for (int32_t i = 0; i < n; ++i) {
        double ab = backdrop.alpha[size_t(i)], as = source.alpha[size_t(i)];
        double cb[4], cs[4], b[3];
        for (int32_t k = 0; k < samples; ++k) {
          cb[k] = ab ? backdrop.colour[size_t(i * samples + k)] / ab : 0;
          cs[k] = as ? source.colour[size_t(i * samples + k)] / as : 0;
          // The oracle works on light, so the first three ink amounts are complemented on the way
          // in, and its results again on the way out. The fourth sample is left as it is.
          if (family == kFamilyCmyk && k < 3) {
            cb[k] = 1 - cb[k];
            cs[k] = 1 - cs[k];
          }
        }
        isoNonSeparable(mode, cb, cs, b);
        for (int32_t k = 0; k < samples; ++k) {
          // The oracle returns three values, and the fourth sample is not mixed: Luminosity takes
          // the source's, the other three modes the backdrop's.
          double v = k == 3 ? (mode == kBlendLuminosity ? cs[3] : cb[3]) : family == kFamilyCmyk ? 1 - b[k] : b[k];
          double want = isoResult(source.colour[size_t(i * samples + k)], as, ab, v);
          // Odd pixels were made opaque, so the parity of the index picks the matching entry.
          double& w = worst[i % 2];
          w = std::max(w, std::abs(out[size_t(i * samples + k)] - want));
        }
      }
      EXPECT_LE(worst[1], 1.0);
      EXPECT_LE(worst[0], 1.5);
    }
  }
}

TEST_F(BlendModeTest, EdgeCasesOfTheKernels) {
  struct Case {
    int mode;
    int32_t family;
    uint8_t cb, ab, cs, as;
    uint8_t want;
  };
  // Multiply in gray gives 128 * 128 / 255 = 64.25, so 64. In CMYK the complements are multiplied,
  // 127 * 127 / 255 = 63.25, and 255 less that rounds to 192. The dodge and burn rows meet 0 / 0
  // in their quotients and must settle on 255 and 0. One gray sample has only luminosity, so Hue,
  // Saturation and Color keep the backdrop's 77 and Luminosity takes the source's 200. The last
  // two rows have no backdrop and keep the source.
  const Case cases[] = {
      {kBlendMultiply, kFamilyGray, 128, 255, 128, 255, 64},
      {kBlendMultiply, kFamilyCmyk, 128, 255, 128, 255, 192},
      {kBlendColorDodge, kFamilyGray, 0, 255, 255, 255, 255},
      {kBlendColorBurn, kFamilyGray, 255, 255, 0, 255, 0},
      {kBlendHue, kFamilyGray, 77, 255, 200, 255, 77},
      {kBlendSaturation, kFamilyGray, 77, 255, 200, 255, 77},
      {kBlendColor, kFamilyGray, 77, 255, 200, 255, 77},
      {kBlendLuminosity, kFamilyGray, 77, 255, 200, 255, 200},
      {kBlendScreen, kFamilyGray, 0, 0, 90, 100, 90},
      {kBlendSoftLight, kFamilyGray, 0, 0, 90, 100, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " family " << c.family);
    Row backdrop(1, 1), source(1, 1);
    backdrop.colour[0] = c.cb;
    backdrop.alpha[0] = c.ab;
    source.colour[0] = c.cs;
    source.alpha[0] = c.as;
    EXPECT_EQ(blend(c.mode, c.family, backdrop, source, 1)[0], c.want);
  }
  // Hue of an achromatic source: the gray of the backdrop's luminosity.
  Row backdrop(1, 3), source(1, 3);
  backdrop.alpha[0] = source.alpha[0] = 255;
  backdrop.colour = {200, 100, 50};
  source.colour = {90, 90, 90};
  std::vector<uint8_t> out = blend(kBlendHue, kFamilyRgb, backdrop, source, 3);
  // The weighted sum is 60 + 59 + 5.5 = 124.5, right between two bytes; the tolerance of 1 below
  // accepts rounding either way.
  int lum = int(std::floor(255 * ((0.3 * 200 + 0.59 * 100 + 0.11 * 50) / 255) + 0.5));
  for (uint8_t v : out) EXPECT_NEAR(v, lum, 1);
}

// The node structure: a source with two run kinds gives one output index per
// (backdrop kind, source kind) pair; shape and alpha are copied with as many
// samples as the output planes hold.
TEST_F(BlendModeTest, StageDispatchesOnBothInputs) {
  const int32_t n = 8;
  Row bd(n, 1), inner(n, 1), outer(n, 1);
  for (int32_t i = 0; i < n; ++i) {
    bd.alpha[size_t(i)] = 255;
    bd.colour[size_t(i)] = 100;
    inner.alpha[size_t(i)] = outer.alpha[size_t(i)] = 255;
    inner.colour[size_t(i)] = 200;
    outer.colour[size_t(i)] = 50;
  }
  RasterPlanesStage backdrop(bd.planes()), in(inner.planes()), out(outer.planes());
  // Columns 2 to 4 come from the inner planes with colour 200, the others from the outer planes
  // with 50. Over a backdrop of 100, Darken gives 100 inside and 50 outside.
  RectSwitchStage source(heap, out, in, IntRect{2, 0, 5, 1});
  // The rectangle covers row 0 only, so the switch is given its row before the blend stage draws
  // runs from it.
  source.setRow(0);
  RCPtr<ColorSpace> gray = getDeviceColorSpace(context, kFamilyGray);
  BlendMode darken(kBlendDarken);
  PlaneTriple planes = makePlaneSet(heap, 1, IntRect{0, 0, n, 1});
  PixelStage& stage = darken.makeStage(IntRect{0, 0, n, 1}, RenderingParameters{&context, gray.get()}, planes,
                                       backdrop, source);
  // One backdrop kind times two source kinds.
  EXPECT_EQ(stage.outputCount, 2);
  // Each alpha byte of the source is 255, yet the stage does not report full alpha, so the answer
  // does not rest on pixel values.
  EXPECT_FALSE(alphaIsFull(stage));
  std::vector<int32_t> kinds;
  // Each call stops where the kind changes: the ends are 2, 5 and 8. The loop goes on from the
  // returned column, and currentOutput names the kind of the stretch just made.
  for (int32_t x = 0; x < n;) {
    int32_t end = stage.run(x, n);
    kinds.push_back(stage.currentOutput);
    x = end;
  }
  EXPECT_EQ(kinds, (std::vector<int32_t>{1, 0, 1}));
  std::vector<uint8_t> got(planes.colour->data, planes.colour->data + n);
  EXPECT_EQ(got, (std::vector<uint8_t>{50, 50, 100, 100, 100, 50, 50, 50}));
}

// Output shape and alpha planes of two samples take both of the source's.
TEST_F(BlendModeTest, MultiSampleShapeAndAlphaAreCopied) {
  uint8_t srcShape[4] = {10, 20, 30, 40}, srcAlpha[4] = {50, 60, 70, 80}, colour[2] = {5, 6};
  uint8_t outShape[4] = {}, outAlpha[4] = {}, outColour[2] = {};
  const IntRect rect{0, 0, 2, 1};
  // The first layout has two samples side by side in each pixel, so two pixels take four bytes;
  // the second has one sample a pixel.
  const PixelLayout two{2, 0, 1, 2, 0, 1}, one{-1, 0, 0, 1, 0, 1};
  RasterView sShape{srcShape, rect, two}, sAlpha{srcAlpha, rect, two}, sColour{colour, rect, one};
  RasterView oShape{outShape, rect, two}, oAlpha{outAlpha, rect, two}, oColour{outColour, rect, one};
  RasterPlanesStage source(PlaneTriple{&sShape, &sAlpha, &sColour});
  // Only shape and alpha are compared, so the backdrop can borrow the source's colour plane.
  RasterPlanesStage backdrop(PlaneTriple{fullPlane(), fullPlane(), &sColour});
  RCPtr<ColorSpace> gray = getDeviceColorSpace(context, kFamilyGray);
  PixelStage& stage = BlendMode(kBlendScreen).makeStage(rect, RenderingParameters{&context, gray.get()},
                                                         PlaneTriple{&oShape, &oAlpha, &oColour}, backdrop, source);
  EXPECT_EQ(stage.run(0, 2), 2);
  EXPECT_EQ(std::vector<uint8_t>(outShape, outShape + 4), std::vector<uint8_t>(srcShape, srcShape + 4));
  EXPECT_EQ(std::vector<uint8_t>(outAlpha, outAlpha + 4), std::vector<uint8_t>(srcAlpha, srcAlpha + 4));
}

TEST_F(BlendModeTest, ModeObjectsAndUnusableSpaces) {
  // Normal and the number 16 have no mode object, and the lookup answers null rather than raising.
  EXPECT_EQ(blendModeObject(heap, kBlendNormal), nullptr);
  EXPECT_EQ(blendModeObject(heap, 16), nullptr);
  ASSERT_NE(blendModeObject(heap, kBlendLuminosity), nullptr);
  EXPECT_EQ(blendModeObject(heap, kBlendScreen)->index(), kBlendScreen);
  for (int mode : {kBlendHue, kBlendSaturation, kBlendColor, kBlendLuminosity}) {
    // These modes need three colour samples to form a luminosity, so two or none are refused, and
    // CMYK with three is refused as it lacks the fourth. Four samples outside CMYK are accepted.
    EXPECT_EQ(raisedCode([&] { (void)chooseBlendKernel(mode, false, 2); }), kMalformedData);
    EXPECT_EQ(raisedCode([&] { (void)chooseBlendKernel(mode, false, 0); }), kMalformedData);
    EXPECT_EQ(raisedCode([&] { (void)chooseBlendKernel(mode, true, 3); }), kMalformedData);
    EXPECT_NE(chooseBlendKernel(mode, false, 4), nullptr);
  }
  // A separable mode handles each sample alone, so two samples are enough for it.
  EXPECT_NE(chooseBlendKernel(kBlendMultiply, false, 2), nullptr);
  // Paired modes swap in CMYK.
  EXPECT_EQ(chooseBlendKernel(kBlendMultiply, true, 4), chooseBlendKernel(kBlendScreen, false, 4));
  // Complementing the inputs and the result of Color Burn gives the Color Dodge formula, so the
  // very same kernel must be returned.
  EXPECT_EQ(chooseBlendKernel(kBlendColorBurn, true, 4), chooseBlendKernel(kBlendColorDodge, false, 4));
}

TEST(BlendSetLumTest, MovesLuminosityAndClips) {
  const float grey[3] = {0.5f, 0.5f, 0.5f};
  float out[3];
  // All three values move by 0.2 - 0.5 = -0.3 and stay in range, so nothing is clipped.
  setLum(out, grey, 0.2f);
  for (float v : out) EXPECT_FLOAT_EQ(v, 0.2f);
  const float red[3] = {1, 0, 0};
  // Red has luminosity 0.3, so reaching 0.9 adds 0.6 and gives 1.6, 0.6, 0.6. Clipping then pulls
  // the values towards 0.9 until the largest is 1, which leaves the others near 0.857.
  setLum(out, red, 0.9f);
  for (float v : out) {
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 1);
  }
  // Cutting each value at 1 on its own would leave 0.3 + 0.7 * 0.6 = 0.72, so this line checks
  // that clipping keeps the luminosity.
  EXPECT_NEAR(0.3f * out[0] + 0.59f * out[1] + 0.11f * out[2], 0.9f, 1e-5);
}

}  // namespace
}  // namespace quorrin::imaging
