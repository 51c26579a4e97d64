#include "raster/paint_row_compositor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "raster/blend_mode.h"
#include "raster/blend_row.h"
#include "raster/mask_layer.h"

namespace quorrin::imaging {
namespace {

// A row of `width` gray or RGB pixels with an alpha plane and an own-alpha
// plane (or neither: an opaque raster), its colour samples laid out either
// packed or, for RGB, as BGRx (four bytes a pixel, the samples reversed
// from byte 2), the initial backdrop of a knockout in the same layout.
// Colours are premultiplied: no sample passes its alpha.
struct Raster {
  int32_t width;
  int32_t channels;
  bool bgrx;
  bool hasAlpha = true;
  std::vector<uint8_t> colour, alpha, own, initialColour, initialAlpha;

  Raster(int32_t w, bool reversed, int32_t samples = 3)
      : width(w),
        channels(samples),
        bgrx(reversed),
        colour(size_t(w) * pixelBytes()),
        alpha(size_t(w)),
        own(size_t(w)),
        initialColour(size_t(w) * pixelBytes()),
        initialAlpha(size_t(w)) {
    for (int32_t i = 0; i < w; ++i) {
      for (int32_t k = 0; k < channels; ++k) {
        sample(colour, i, k) = uint8_t((i * 37 + k * 91) % 200);
        sample(initialColour, i, k) = uint8_t((i * 53 + k * 17) % 150);
      }
      alpha[size_t(i)] = uint8_t(200 + i % 56);
      own[size_t(i)] = uint8_t(i % 90);
      initialAlpha[size_t(i)] = uint8_t(150 + i % 106);
    }
  }
  [[nodiscard]] size_t pixelBytes() const { return bgrx ? 4 : size_t(channels); }
  uint8_t& sample(std::vector<uint8_t>& plane, int32_t i, int32_t k) const {
    return plane[size_t(i) * pixelBytes() + size_t(bgrx ? 2 - k : k)];
  }
  [[nodiscard]] uint8_t sample(const std::vector<uint8_t>& plane, int32_t i, int32_t k) const {
    return plane[size_t(i) * pixelBytes() + size_t(bgrx ? 2 - k : k)];
  }
  // An opaque backdrop: every alpha full (the colours stay below it).
  void makeOpaque() {
    std::fill(alpha.begin(), alpha.end(), 255);
    std::fill(initialAlpha.begin(), initialAlpha.end(), 255);
  }
  [[nodiscard]] RasterView colourView(std::vector<uint8_t>& plane) const {
    const int32_t bytes = int32_t(pixelBytes());
    return RasterView{plane.data(), IntRect{0, 0, width, 1},
                      PixelLayout{channels == 1 ? -1 : channels, bgrx ? 2 : 0, bgrx ? -1 : 1, bytes, bytes * width,
                                  uint8_t(bgrx ? 0 : 1)}};
  }
  [[nodiscard]] PaintPlanes planes(bool knockout) {
    PaintPlanes p;
    p.colour = colourView(colour);
    if (hasAlpha) {
      p.alpha = bytePlaneView(alpha.data(), IntRect{0, 0, width, 1});
      p.ownAlpha = bytePlaneView(own.data(), IntRect{0, 0, width, 1});
    }
    if (knockout) {
      p.initialColour = colourView(initialColour);
      if (hasAlpha) p.initialAlpha = bytePlaneView(initialAlpha.data(), IntRect{0, 0, width, 1});
      p.knockout = true;
    }
    return p;
  }
};

// A paint of `width` pixels, each with its own coverage, clip and colour
// (three samples a pixel, of which a gray raster takes the first); every
// fifth pixel is fully covered and unclipped.
struct Paint {
  std::vector<uint8_t> coverage, clip, colour;
  explicit Paint(int32_t width) : coverage(size_t(width)), clip(size_t(width)), colour(size_t(width) * 3) {
    for (int32_t i = 0; i < width; ++i) {
      const bool full = i % 5 == 0;
      coverage[size_t(i)] = uint8_t(full ? 255 : i % 7 == 0 ? 0 : (i * 29) % 256);
      clip[size_t(i)] = uint8_t(full ? 255 : 255 - (i * 11) % 128);
      for (int32_t k = 0; k < 3; ++k) colour[size_t(i * 3 + k)] = uint8_t((i * 71 + k * 43) % 256);
    }
  }
  // The row of `count` pixels from pixel x.
  [[nodiscard]] PaintRow row(int32_t x, int32_t count, float alpha) const {
    return PaintRow{0, x, count, coverage.data() + x, clip.data() + x, colour.data() + x * 3, 3, alpha};
  }
};

// A soft mask over pixels 40 to 280 of row 0, 90 outside.
struct SoftMask {
  MaskLayer mask{IntRect{40, 0, 280, 1}, 90};
  SoftMask() {
    for (int32_t i = 0; i < 240; ++i) mask.values()[i] = uint8_t(255 - i);
  }
  [[nodiscard]] double at(int32_t x) const { return x >= 40 && x < 280 ? 255 - (x - 40) : 90; }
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

constexpr int32_t kWidth = 300;

void expectSamePlanes(const Raster& a, const Raster& b) {
  for (int32_t i = 0; i < a.width; ++i) {
    for (int32_t k = 0; k < a.channels; ++k) {
      ASSERT_EQ(a.sample(a.colour, i, k), b.sample(b.colour, i, k)) << i << "." << k;
    }
    ASSERT_EQ(a.alpha[size_t(i)], b.alpha[size_t(i)]) << i;
    ASSERT_EQ(a.own[size_t(i)], b.own[size_t(i)]) << i;
  }
}

// A row longer than the compositor's spans, under a soft mask over part of
// it, lands alike on packed RGB and on BGRx planes, colour, alpha and own
// alpha: the rule reads the planes through their layouts only.
TEST(PaintRowCompositorTest, CompositesAlikeOnEveryPlaneLayout) {
  const SoftMask soft;
  const Paint paint(kWidth);
  for (const Rule& rule : kRules) {
    SCOPED_TRACE(rule.name);
    Raster packed(kWidth, false), reversed(kWidth, true);
    for (Raster* r : {&packed, &reversed}) {
      const PaintRowCompositor compositor(r->planes(rule.knockout), &soft.mask, chooseBlendKernel(rule.mode, false, 3));
      compositor.composite(paint.row(0, kWidth, 0.7f));
    }
    expectSamePlanes(packed, reversed);
  }
}

// The row composited whole, in spans of the compositor's making, lands as
// the same row composited in short pieces, and weighs alike: coverage,
// clip, colour and soft mask stay in step across every span's start.
TEST(PaintRowCompositorTest, CompositesAlikeWholeAndInPieces) {
  constexpr int32_t kPiece = 37;
  const SoftMask soft;
  const Paint paint(kWidth);
  for (const Rule& rule : kRules) {
    SCOPED_TRACE(rule.name);
    Raster whole(kWidth, false), pieces(kWidth, false);
    const SpanKernel kernel = chooseBlendKernel(rule.mode, false, 3);
    const PaintRowCompositor wholeRows(whole.planes(rule.knockout), &soft.mask, kernel);
    wholeRows.composite(paint.row(0, kWidth, 0.7f));
    const PaintRowCompositor pieceRows(pieces.planes(rule.knockout), &soft.mask, kernel);
    for (int32_t x = 0; x < kWidth; x += kPiece) pieceRows.composite(paint.row(x, std::min(kPiece, kWidth - x), 0.7f));
    expectSamePlanes(whole, pieces);

    std::vector<uint8_t> wholeWeights(kWidth), pieceWeights(kWidth);
    wholeRows.weigh(paint.row(0, kWidth, 0.7f), wholeWeights.data());
    for (int32_t x = 0; x < kWidth; x += kPiece) {
      pieceRows.weigh(paint.row(x, std::min(kPiece, kWidth - x), 0.7f), pieceWeights.data() + x);
    }
    EXPECT_EQ(wholeWeights, pieceWeights);
  }
}

// Over a backdrop d of alpha α, each rule gives, by the paint's shape f
// (coverage times clip) and weight a (f times the soft mask and the
// constant alpha), in premultiplied colours: Normal d + (s - d)·a and
// alpha α + (255 - α)·a; over an opaque backdrop Multiply the same with
// s·d for s; a knockout over the initial backdrop i of alpha β
// d + (i - d)·f + (B(i, s) - i)·a and alpha α + (β - α)·f + (255 - β)·a.
// A non-isolated group's own alpha o unites with a, or in a knockout
// becomes o + (0 - o)·f + 255·a. A full weight takes the colour exactly.
TEST(PaintRowCompositorTest, FollowsTheCompositingRule) {
  struct Case {
    const char* name;
    Rule rule;
    int32_t channels;
    bool hasAlpha;     // else an opaque raster without alpha or own alpha
    bool translucent;  // the backdrop's (and initial backdrop's) alpha
    bool masked;
    float alpha;
  };
  const Case cases[] = {
      {"normal", kRules[0], 3, true, false, false, 0.6f},
      {"multiply", kRules[1], 3, true, false, false, 0.6f},
      {"normal knockout", kRules[2], 3, true, false, false, 0.6f},
      {"multiply knockout", kRules[3], 3, true, false, false, 0.6f},
      {"full weight takes the colour", kRules[0], 3, true, false, false, 1.0f},
      {"full weight knocks out to the colour", kRules[2], 3, true, false, false, 1.0f},
      {"gray", kRules[0], 1, true, false, false, 0.6f},
      {"gray multiply knockout", kRules[3], 1, true, false, true, 1.0f},
      {"raster without alpha", kRules[0], 3, false, false, false, 0.6f},
      {"raster without alpha, multiply", kRules[1], 3, false, false, true, 0.8f},
      {"raster without alpha, knockout", kRules[2], 1, false, false, false, 1.0f},
      {"translucent backdrop", kRules[0], 3, true, true, false, 0.6f},
      {"translucent initial backdrop", kRules[2], 3, true, true, true, 0.6f},
      {"soft mask", kRules[0], 3, true, false, true, 1.0f},
      {"soft mask, multiply", kRules[1], 1, true, false, true, 0.6f},
  };
  const SoftMask soft;
  const Paint paint(kWidth);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Raster raster(kWidth, false, c.channels);
    raster.hasAlpha = c.hasAlpha;
    if (!c.translucent) raster.makeOpaque();
    const Raster before = raster;
    const PaintRowCompositor compositor(raster.planes(c.rule.knockout), c.masked ? &soft.mask : nullptr,
                                        chooseBlendKernel(c.rule.mode, false, c.channels));
    compositor.composite(paint.row(0, kWidth, c.alpha));
    for (int32_t i = 0; i < kWidth; ++i) {
      const double f = paint.coverage[size_t(i)] / 255.0 * paint.clip[size_t(i)] / 255.0;
      const double a = f * (c.masked ? soft.at(i) / 255.0 : 1.0) * c.alpha;
      // The shortcut of a full weight is exact; otherwise the weights are
      // rounded to bytes on the way.
      const double tolerance = a == 1.0 && c.rule.mode == kBlendNormal ? 0.0 : 1.5;
      for (int32_t k = 0; k < c.channels; ++k) {
        const double d = before.sample(before.colour, i, k);
        const double s = paint.colour[size_t(i * 3 + k)];
        const double b = c.rule.knockout ? before.sample(before.initialColour, i, k) : d;
        const double blended = c.rule.mode == kBlendMultiply ? s * b / 255.0 : s;
        const double want = d + (b - d) * f + (blended - b) * a;
        ASSERT_NEAR(raster.sample(raster.colour, i, k), want, tolerance) << "pixel " << i << " sample " << k;
      }
      if (!c.hasAlpha) continue;
      const double alpha = before.alpha[size_t(i)];
      const double initial = c.rule.knockout ? before.initialAlpha[size_t(i)] : alpha;
      ASSERT_NEAR(raster.alpha[size_t(i)], alpha + (initial - alpha) * f + (255 - initial) * a, tolerance)
          << "pixel " << i;
      const double o = before.own[size_t(i)];
      const double ownWant = c.rule.knockout ? o - o * f + 255 * a : o + (255 - o) * a;
      ASSERT_NEAR(raster.own[size_t(i)], ownWant, 1.5) << "pixel " << i;
    }
  }
}

// Runs of full weight of every length from 1 to 24 between partial ones,
// under Normal at an opaque alpha, take the colours exactly (one colour or
// each pixel's own) with a full alpha, and the row lands as it does
// composited one pixel at a time.
TEST(PaintRowCompositorTest, RunsOfFullWeightTakeTheirColours) {
  std::vector<uint8_t> coverage;
  for (int32_t run = 1; run <= 24 && coverage.size() < size_t(kWidth); ++run) {
    coverage.insert(coverage.end(), size_t(run), 255);
    coverage.push_back(uint8_t(40 + 7 * run));
  }
  coverage.resize(size_t(kWidth), 255);
  const Paint paint(kWidth);
  for (const int32_t colourStep : {0, 3}) {
    for (const bool reversed : {false, true}) {
      SCOPED_TRACE(testing::Message() << "colour step " << colourStep << (reversed ? ", BGRx" : ", packed"));
      Raster whole(kWidth, reversed), single(kWidth, reversed);
      const Raster before = whole;
      const PaintRowCompositor wholeRows(whole.planes(false), nullptr, nullptr);
      wholeRows.composite(PaintRow{0, 0, kWidth, coverage.data(), nullptr, paint.colour.data(), colourStep, 1.0f});
      const PaintRowCompositor singleRows(single.planes(false), nullptr, nullptr);
      for (int32_t x = 0; x < kWidth; ++x) {
        singleRows.composite(PaintRow{0, x, 1, coverage.data() + x, nullptr,
                                      paint.colour.data() + ptrdiff_t{x} * colourStep, colourStep, 1.0f});
      }
      expectSamePlanes(whole, single);
      for (int32_t i = 0; i < kWidth; ++i) {
        if (coverage[size_t(i)] != 255) continue;
        for (int32_t k = 0; k < 3; ++k) {
          ASSERT_EQ(whole.sample(whole.colour, i, k), paint.colour[size_t(i * colourStep + k)]) << i << "." << k;
        }
        ASSERT_EQ(whole.alpha[size_t(i)], 255) << "pixel " << i;
      }
      EXPECT_NE(whole.colour, before.colour);
    }
  }
}

// One colour on an opaque raster of four-byte pixels (the page's layout)
// lands as it does composited one pixel at a time, at a constant alpha of
// 1 and below, and leaves every pixel's fourth byte as it was: there the
// partly covered pixels go several at a time.
TEST(PaintRowCompositorTest, OneColourOnFourBytePixelsLandsAsPixelByPixel) {
  const Paint paint(kWidth);
  for (const float alpha : {1.0f, 0.6f}) {
    SCOPED_TRACE(testing::Message() << "alpha " << alpha);
    Raster whole(kWidth, true), single(kWidth, true);
    whole.hasAlpha = single.hasAlpha = false;
    for (size_t i = 3; i < whole.colour.size(); i += 4) whole.colour[i] = single.colour[i] = uint8_t(i * 13);
    const Raster before = whole;
    const PaintRowCompositor wholeRows(whole.planes(false), nullptr, nullptr);
    wholeRows.composite(PaintRow{0, 0, kWidth, paint.coverage.data(), paint.clip.data(), paint.colour.data(), 0, alpha});
    const PaintRowCompositor singleRows(single.planes(false), nullptr, nullptr);
    for (int32_t x = 0; x < kWidth; ++x) {
      singleRows.composite(PaintRow{0, x, 1, paint.coverage.data() + x, paint.clip.data() + x, paint.colour.data(), 0,
                                    alpha});
    }
    EXPECT_EQ(whole.colour, single.colour);
    for (size_t i = 3; i < whole.colour.size(); i += 4) ASSERT_EQ(whole.colour[i], before.colour[i]) << i;
    EXPECT_NE(whole.colour, before.colour);
  }
}

// A gray row (one sample a pixel) lands on colour planes as the same row
// with each sample spread over three, under every rule, on packed planes,
// on BGRx planes with an alpha and on the page's opaque four-byte pixels,
// whose fourth byte stays as it was.
TEST(PaintRowCompositorTest, GrayRowLandsAsItsSamplesSpreadOverThree) {
  const SoftMask soft;
  const Paint paint(kWidth);
  std::vector<uint8_t> gray(kWidth), spread(size_t(kWidth) * 3);
  for (int32_t i = 0; i < kWidth; ++i) {
    gray[size_t(i)] = uint8_t((i * 89) % 256);
    for (int32_t k = 0; k < 3; ++k) spread[size_t(i * 3 + k)] = gray[size_t(i)];
  }
  struct Planes {
    const char* name;
    bool reversed;
    bool hasAlpha;
  };
  for (const Planes& planes : {Planes{"packed", false, true}, Planes{"BGRx", true, true}, Planes{"page", true, false}}) {
    for (const Rule& rule : kRules) {
      for (const float alpha : {1.0f, 0.7f}) {
        SCOPED_TRACE(testing::Message() << planes.name << ", " << rule.name << ", alpha " << alpha);
        Raster fromGray(kWidth, planes.reversed), fromSpread(kWidth, planes.reversed);
        fromGray.hasAlpha = fromSpread.hasAlpha = planes.hasAlpha;
        if (planes.reversed) {
          for (size_t i = 3; i < fromGray.colour.size(); i += 4) fromGray.colour[i] = fromSpread.colour[i] = uint8_t(i);
        }
        const Raster before = fromGray;
        const SpanKernel kernel = chooseBlendKernel(rule.mode, false, 3);
        const MaskLayer* mask = alpha < 1.0f ? &soft.mask : nullptr;
        PaintRowCompositor(fromGray.planes(rule.knockout), mask, kernel)
            .composite(PaintRow{0, 0, kWidth, paint.coverage.data(), nullptr, gray.data(), 1, alpha});
        PaintRowCompositor(fromSpread.planes(rule.knockout), mask, kernel)
            .composite(PaintRow{0, 0, kWidth, paint.coverage.data(), nullptr, spread.data(), 3, alpha});
        EXPECT_EQ(fromGray.colour, fromSpread.colour);
        expectSamePlanes(fromGray, fromSpread);
        EXPECT_NE(fromGray.colour, before.colour);
      }
    }
  }
}

// On four-byte pixels whose samples are their last three bytes (XRGB), one
// colour and a gray row land as they do composited one pixel at a time,
// and no byte past the row's last pixel is read or written: the row fills
// its memory exactly.
TEST(PaintRowCompositorTest, PaintsPixelsWhoseSamplesAreTheirLastThreeBytes) {
  const Paint paint(kWidth);
  std::vector<uint8_t> gray(kWidth);
  for (int32_t i = 0; i < kWidth; ++i) gray[size_t(i)] = uint8_t((i * 89) % 256);
  for (const int32_t colourStep : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "colour step " << colourStep);
    std::vector<uint8_t> whole(size_t(kWidth) * 4), single(size_t(kWidth) * 4);
    for (size_t i = 0; i < whole.size(); ++i) whole[i] = single[i] = uint8_t(i * 7);
    const std::vector<uint8_t> before = whole;
    const auto planes = [](std::vector<uint8_t>& pixels) {
      PaintPlanes p;
      p.colour = RasterView{pixels.data(), IntRect{0, 0, kWidth, 1}, PixelLayout{3, 1, 1, 4, 4 * kWidth, 0}};
      return p;
    };
    const uint8_t* colour = colourStep == 0 ? paint.colour.data() : gray.data();
    PaintRowCompositor(planes(whole), nullptr, nullptr)
        .composite(PaintRow{0, 0, kWidth, paint.coverage.data(), nullptr, colour, colourStep, 1.0f});
    const PaintRowCompositor singleRows(planes(single), nullptr, nullptr);
    for (int32_t x = 0; x < kWidth; ++x) {
      singleRows.composite(
          PaintRow{0, x, 1, paint.coverage.data() + x, nullptr, colour + ptrdiff_t{x} * colourStep, colourStep, 1.0f});
    }
    EXPECT_EQ(whole, single);
    for (size_t i = 0; i < whole.size(); i += 4) ASSERT_EQ(whole[i], before[i]) << i;
    EXPECT_NE(whole, before);
  }
}

// blendRow takes rows of any length, gray or RGB, landing as the same row
// blended in short pieces; blendAtFullWeight gives what blendRow leaves
// with every weight full, and leaves its backdrop as it was.
TEST(BlendRowTest, BlendsRowsOfAnyLengthAndAtFullWeight) {
  constexpr int32_t kLong = 700;
  constexpr int32_t kPiece = 100;
  for (const bool gray : {true, false}) {
    SCOPED_TRACE(gray ? "gray" : "rgb");
    const int32_t channels = gray ? 1 : 3;
    const SpanKernel kernel = chooseBlendKernel(kBlendScreen, false, channels);
    std::vector<uint8_t> weights(kLong), colour(size_t(kLong) * 3), backdrop(size_t(kLong) * 3), alpha(kLong);
    for (int32_t i = 0; i < kLong; ++i) {
      weights[size_t(i)] = uint8_t(i * 13 % 256);
      alpha[size_t(i)] = uint8_t(128 + i % 128);
      for (int32_t k = 0; k < 3; ++k) {
        colour[size_t(i * 3 + k)] = uint8_t((i * 7 + k * 50) % 256);
        backdrop[size_t(i * 3 + k)] = uint8_t((i * 11 + k * 30) % alpha[size_t(i)]);
      }
    }
    std::vector<uint8_t> whole = backdrop, pieces = backdrop, wholeAlpha = alpha, pieceAlpha = alpha;
    blendRow(kernel, gray, kLong, weights.data(), colour.data(), 3, whole.data(), 3, 1, wholeAlpha.data());
    for (int32_t x = 0; x < kLong; x += kPiece) {
      blendRow(kernel, gray, kPiece, weights.data() + x, colour.data() + x * 3, 3, pieces.data() + x * 3, 3, 1,
               pieceAlpha.data() + x);
    }
    EXPECT_EQ(whole, pieces);
    EXPECT_EQ(wholeAlpha, pieceAlpha);
    EXPECT_NE(whole, backdrop);

    std::vector<uint8_t> full(kLong, 255), atFull = backdrop, fullAlpha = alpha;
    blendRow(kernel, gray, kLong, full.data(), colour.data(), 3, atFull.data(), 3, 1, fullAlpha.data());
    std::vector<uint8_t> packed(size_t(kLong) * size_t(channels));
    const std::vector<uint8_t> unchanged = backdrop;
    blendAtFullWeight(kernel, gray, kLong, colour.data(), 3, backdrop.data(), 3, 1, alpha.data(), packed.data());
    EXPECT_EQ(backdrop, unchanged);
    for (int32_t i = 0; i < kLong; ++i) {
      for (int32_t k = 0; k < channels; ++k) {
        ASSERT_EQ(packed[size_t(i * channels + k)], atFull[size_t(i * 3 + k)]) << i << "." << k;
      }
    }
  }
}

}  // namespace
}  // namespace quorrin::imaging
