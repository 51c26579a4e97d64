#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../test_io.h"
#include "raster/image_sampler.h"
#include "raster/resample_filter.h"
#include "raster_test_support.h"

namespace quorrin::imaging {
namespace {

TEST(ResampleFilterTest, FilterValuesAndWeightStores) {
  const float keys[1] = {-0.5f};
  const float mitchell[2] = {1.0f / 3, 1.0f / 3};
  EXPECT_EQ(BoxFilter(0.5f, nullptr), 1.0f);
  EXPECT_EQ(BoxFilter(-0.5f, nullptr), 0.0f);
  EXPECT_EQ(KeysCubicFilter(0, keys), 1.0f);
  EXPECT_EQ(KeysCubicFilter(1, keys), 0.0f);
  EXPECT_EQ(KeysCubicFilter(2, keys), 0.0f);
  EXPECT_FLOAT_EQ(BSplineFilter(0, nullptr), 0.6666667f);
  EXPECT_FLOAT_EQ(BSplineFilter(1, nullptr), 1.0f / 6);
  EXPECT_FLOAT_EQ(MitchellFilter(0, mitchell), 8.0f / 9);
  EXPECT_EQ(TriangleFilter(1, nullptr), 0.0f);
  EXPECT_FLOAT_EQ(Lanczos2Filter(0, nullptr), 1.0f);
  EXPECT_NEAR(Lanczos3Filter(1, nullptr), 0.0f, 1e-6);
  EXPECT_EQ(Lanczos4Filter(4, nullptr), 0.0f);
  EXPECT_EQ(storeWeightFixed(0.5f), 1024);
  EXPECT_EQ(storeWeightFixed(-0.0001f), 0);
  EXPECT_EQ(storeWeightFixedFloat(0.25f), 512.0f);
}

// Runs `kernel` for one output over an N × N footprint of `src` with the
// weight set 0 along rows and set `vertical` across them.
uint8_t runOne(RowKernel kernel, const std::vector<uint8_t>& src, int32_t n, const std::vector<int16_t>& weights,
               int16_t vertical = 0) {
  KernelDescription description{n, n, weights.data()};
  SampleRecord record{0, 0, vertical};
  uint8_t out = 0;
  kernel(RowKernelArgs{1, src.data(), n, 1, &record, &description, &out, 1});
  return out;
}

TEST(ResampleFilterTest, RowKernelsRoundAndSaturate) {
  for (int32_t n = 2; n <= 9; ++n) {
    SCOPED_TRACE(n);
    std::vector<uint8_t> white(size_t(n * n), 255);
    std::vector<int16_t> even(size_t(n), int16_t(2048 / n));
    even[0] = int16_t(even[0] + 2048 - (2048 / n) * n);
    EXPECT_EQ(runOne(rowKernelFor(n), white, n, even), 255);
    std::vector<int16_t> over = even;
    over[1] = int16_t(over[1] + 3);  // weights summing above 2048 still saturate
    EXPECT_EQ(runOne(rowKernelFor(n), white, n, over), 255);
    std::vector<int16_t> negative(size_t(n), -300);  // negative lobes along rows: 0
    negative.insert(negative.end(), even.begin(), even.end());
    EXPECT_EQ(runOne(rowKernelFor(n), white, n, negative, 1), 0);
    EXPECT_EQ(runOne(&filterRowN, white, n, even), 255);
  }
  std::vector<uint8_t> block = {0, 0, 0, 0, 0, 0, 0, 0, 5};
  EXPECT_EQ(runOne(&boxAverageRow, block, 3, {}), 1);
  EXPECT_EQ(runOne(&boxAverageRow, {7}, 1, {}), 7);
}

// 66 taps of a Keys cubic with a = -2.8 give weights whose products overflow
// 32-bit accumulators; the kernel agrees with a 64-bit evaluation.
TEST(ResampleFilterTest, WideKernelsDoNotOverflow) {
  const int32_t n = 66;
  const float a[1] = {-2.8f};
  std::vector<int16_t> weights(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) {
    weights[size_t(k)] = storeWeightFixed(KeysCubicFilter(float(k - 33) / 16.5f, a) * 12);
  }
  std::vector<uint8_t> src(size_t(n * n));
  for (int32_t i = 0; i < n * n; ++i) src[size_t(i)] = uint8_t(((i / n) % 2 == (i % n) % 2) ? 255 : 0);
  double exact = 0;
  for (int32_t r = 0; r < n; ++r) {
    double row = 0;
    for (int32_t k = 0; k < n; ++k) row += double(weights[size_t(k)]) * src[size_t(r * n + k)];
    exact += double(weights[size_t(r)]) * row;
  }
  ASSERT_GT(std::abs(exact), 2147483648.0);  // the case really overflows 32 bits
  int want = exact / 4194304.0 + 0.5 < 0 ? 0 : exact / 4194304.0 + 0.5 > 255 ? 255 : int(std::floor(exact / 4194304.0 + 0.5));
  EXPECT_EQ(runOne(&filterRowN, src, n, weights), want);
}

TEST(ResampleFilterTest, LimitSourceCoordinate) {
  struct Case {
    float coordinate;
    bool repeat;
    float wantCoordinate;
    int32_t wantIndex;
  };
  const Case cases[] = {
      {3.5f, false, 3.5f, 3},   {-2.5f, false, 0.0f, 0}, {12.5f, false, 10.0f, 9},
      {12.5f, true, 2.5f, 2},   {-0.5f, true, 9.5f, 9},  {25.0f, true, 5.0f, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coordinate);
    float coordinate = c.coordinate;
    int32_t index = int32_t(std::floor(coordinate));
    limitSourceCoordinate(coordinate, index, 0, 9, c.repeat, 0, 10);
    EXPECT_EQ(index, c.wantIndex);
    EXPECT_FLOAT_EQ(coordinate, c.wantCoordinate);
  }
}

using ImageSamplerTest = RasterTest;

// A w × h gray image whose pixel (x, y) is 10·y + x.
struct GrayImage {
  int32_t w, h;
  std::vector<uint8_t> pixels;
  GrayImage(int32_t width, int32_t height) : w(width), h(height), pixels(size_t(w * h)) {
    for (int32_t i = 0; i < w * h; ++i) pixels[size_t(i)] = uint8_t(10 * (i / w) + i % w);
  }
  ImageRaster raster() const { return ImageRaster{pixels.data(), IntRect{0, 0, w, h}, 1, w, 1}; }
};

TEST_F(ImageSamplerTest, ScaleMeasureTapsAndPhases) {
  GrayImage image(8, 8);
  SamplerParameters p;
  p.image = image.raster();
  p.clip = IntRect{0, 0, 100, 100};
  p.bandX0 = 0;
  p.bandX1 = 100;
  p.matrix = Matrix{2, 0, 0, 2, 0, 0};
  ImageSampler& up = ImageSampler::create(heap, ImageSampler::kFiltered, p, 0);
  EXPECT_EQ(up.scaleMeasure(), 2.0f);
  EXPECT_EQ(up.filter().taps, 1);
  EXPECT_EQ(up.deviceRect(), (IntRect{0, 0, 16, 16}));
  EXPECT_EQ(up.rowWidth(), 112);
  p.matrix = Matrix{0.5f, 0, 0, 0.5f, 0, 0};
  ImageSampler& down = ImageSampler::create(heap, ImageSampler::kFiltered, p, 0);
  EXPECT_EQ(down.scaleMeasure(), 0.5f);
  EXPECT_EQ(down.filter().taps, 2);
  EXPECT_EQ(down.filter().phases, 16);
  // A singular matrix draws nothing instead of failing the paint.
  p.matrix = Matrix{0, 0, 0, 0, 3, 3};
  ImageSampler& none = ImageSampler::create(heap, ImageSampler::kNearest, p);
  EXPECT_TRUE(none.empty());
  none.fetchRow(0, 0, 10);
}

TEST_F(ImageSamplerTest, NearestSamplingEdgesAndTiles) {
  GrayImage image(6, 4);
  SamplerParameters p;
  p.image = image.raster();
  p.clip = IntRect{-10, -10, 30, 30};
  p.bandX0 = -4;
  p.bandX1 = 12;
  // A translation by (0.5, 0.5) samples every source pixel exactly once.
  p.matrix = Matrix{1, 0, 0, 1, 0.5f, 0.5f};
  ImageSampler& shifted = ImageSampler::create(heap, ImageSampler::kNearest, p);
  for (int32_t y = 0; y < 4; ++y) {
    shifted.fetchRow(y, 0, 6);
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(shifted.outputRaster().data[x + 4], image.pixels[size_t(y * 6 + x)]);
  }
  // Left of the image the leftmost column repeats.
  shifted.fetchRow(2, -4, 0);
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(shifted.outputRaster().data[x], image.pixels[12]);
  // Tiled with a period of 6 × 4: positions one step apart sample alike.
  const FloatPoint steps{6, 4};
  p.tileSteps = &steps;
  p.matrix = Matrix{1, 0, 0, 1, 0, 0};
  ImageSampler& tiled = ImageSampler::create(heap, ImageSampler::kNearest, p);
  tiled.fetchRow(5, -4, 12);
  const uint8_t* row = tiled.outputRaster().data;
  for (int32_t x = -4; x < 6; ++x) EXPECT_EQ(row[x + 4], row[x + 4 + 6]) << x;
  EXPECT_EQ(row[4], image.pixels[6]);  // (0, 5) wraps to (0, 1)
}

// A matrix that puts every device pixel on a sample's centre gives, for
// each filter, what the filter gives a 1/1024 pixel off (where the nearest
// phase is the same): the samples as they are for Keys and the box, the
// filter's blur for Mitchell and the B-spline.
TEST_F(ImageSamplerTest, FilteringOnSampleCentres) {
  // Not a ramp, which a symmetric blur would keep.
  GrayImage image(8, 6);
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = uint8_t(i * 97 % 256);
  const Matrix matrices[] = {{1, 0, 0, 1, 0, 0}, {1, 0, 0, -1, 0, 6}, {-1, 0, 0, 1, 8, 0}, {1, 0, 0, 1, 3, -2}};
  struct Filter {
    int32_t kind;
    int32_t preset;
    bool keepsSamples;
  };
  const Filter filters[] = {{3, 0, true}, {0, 0, true}, {3, 1, false}, {3, 2, false}};
  for (const Matrix& m : matrices) {
    for (const Filter& f : filters) {
      SCOPED_TRACE(testing::Message() << m.a << " " << m.d << " " << m.e << " " << m.f << " kind " << f.kind
                                      << " preset " << f.preset);
      TransientHeapMark caseMark(heap);
      SamplerParameters p;
      p.image = image.raster();
      p.clip = IntRect{0, 0, 8, 6};
      p.bandX0 = -2;
      p.bandX1 = 12;
      p.matrix = Matrix{m.a, 0, 0, m.d, m.e + 3, m.f + 2};
      ImageSampler& exact = ImageSampler::create(heap, ImageSampler::kFiltered, p, f.kind, f.preset);
      p.matrix.e += 1.0f / 1024;
      ImageSampler& off = ImageSampler::create(heap, ImageSampler::kFiltered, p, f.kind, f.preset);
      bool same = true;
      for (int32_t y = 0; y < 6; ++y) {
        exact.fetchRow(y, 0, 8);
        off.fetchRow(y, 0, 8);
        for (int32_t x = 0; x < 8; ++x) {
          const uint8_t got = exact.outputRaster().data[x + 2];
          EXPECT_EQ(got, off.outputRaster().data[x + 2]) << x << "," << y;
          // The sample the pixel's centre lands on.
          const int32_t sx = m.a > 0 ? x - 3 - int32_t(m.e) : int32_t(m.e) + 2 - x;
          const int32_t sy = m.d > 0 ? y - 2 - int32_t(m.f) : int32_t(m.f) + 1 - y;
          if (sx >= 0 && sx < 8 && sy >= 0 && sy < 6) same = same && got == image.pixels[size_t(sy * 8 + sx)];
        }
      }
      EXPECT_EQ(same, f.keepsSamples);
    }
  }
}

// Rows sampled over whole spans, in spans of changing extent and order,
// equal the same pixels sampled one at a time: the columns kept from one
// row's span never leak into another span. The matrices' inverses are exact
// in binary, so stepping along a span lands where a lone pixel starts.
TEST_F(ImageSamplerTest, NearestSpansEqualLonePixels) {
  GrayImage image(7, 5);
  struct Case {
    const char* name;
    Matrix matrix;
  };
  const Case cases[] = {
      {"enlarged, moved left", Matrix{2, 0, 0, 2, -3, 1}},
      {"reduced", Matrix{0.5f, 0, 0, 0.5f, 0, 0}},
      {"mirrored", Matrix{-2, 0, 0, 2, 20, 0}},
      {"turned a quarter", Matrix{0, 2, -2, 0, 12, 0}},
      {"sheared", Matrix{1, 0, 0.5f, 1, 0, 0}},
  };
  struct Span {
    int32_t x0, x1;
  };
  const Span spans[] = {{-4, 12}, {-4, 12}, {2, 9}, {0, 1}, {-4, 12}, {5, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SamplerParameters p;
    p.image = image.raster();
    p.clip = IntRect{-10, -10, 30, 30};
    p.bandX0 = -4;
    p.bandX1 = 12;
    p.matrix = c.matrix;
    ImageSampler& spanned = ImageSampler::create(heap, ImageSampler::kNearest, p);
    ImageSampler& lone = ImageSampler::create(heap, ImageSampler::kNearest, p);
    for (int32_t y = -2; y < 12; ++y) {
      const Span& span = spans[size_t(y + 2) % std::size(spans)];
      spanned.fetchRow(y, span.x0, span.x1);
      for (int32_t x = span.x0; x < span.x1; ++x) {
        lone.fetchRow(y, x, x + 1);
        EXPECT_EQ(spanned.outputRaster().data[x + 4], lone.outputRaster().data[x + 4]) << x << "," << y;
      }
    }
  }
}

TEST_F(ImageSamplerTest, BorderModeAndImageCursor) {
  // A 6 × 4 gray image inside a raster with one border pixel on every side:
  // the image is 10·y + x, the border 200 + its column + 1.
  constexpr int32_t kW = 6, kH = 4, kStride = kW + 2;
  std::vector<uint8_t> raster(size_t(kStride * (kH + 2)));
  for (int32_t y = -1; y <= kH; ++y) {
    for (int32_t x = -1; x <= kW; ++x) {
      const bool border = x < 0 || y < 0 || x >= kW || y >= kH;
      raster[size_t((y + 1) * kStride + x + 1)] = uint8_t(border ? 200 + x + 1 : 10 * y + x);
    }
  }
  SamplerParameters p;
  p.image = ImageRaster{raster.data() + kStride + 1, IntRect{0, 0, kW, kH}, 1, kStride, 1};
  p.clip = IntRect{-10, -10, 30, 30};
  p.bandX0 = -4;
  p.bandX1 = 12;
  p.matrix = Matrix{1, 0, 0, 1, 0, 0};
  struct Case {
    bool clampInside;
    int32_t noBorder;
    uint8_t left;   // device pixels left of the image, row 2
    uint8_t right;  // right of it
  };
  for (const Case& c : {Case{true, 0, 20, 25}, Case{false, 1, 20, 25}, Case{true, 1, 20, 25},
                        Case{false, 0, 200, 207}}) {
    SCOPED_TRACE(testing::Message() << c.clampInside << " " << c.noBorder);
    p.clampInside = c.clampInside;
    p.noBorder = c.noBorder;
    ImageSampler& sampler = ImageSampler::create(heap, ImageSampler::kNearest, p);
    EXPECT_EQ(sampler.usesBorder(), c.left == 200);
    sampler.fetchRow(2, -4, 12);
    const uint8_t* row = sampler.outputRaster().data;
    for (int32_t x = -4; x < 0; ++x) EXPECT_EQ(row[x + 4], c.left) << x;
    for (int32_t x = 0; x < kW; ++x) EXPECT_EQ(row[x + 4], 20 + x) << x;
    for (int32_t x = kW; x < 12; ++x) EXPECT_EQ(row[x + 4], c.right) << x;
    // Above the image the border row (or the top row) repeats.
    sampler.fetchRow(-3, 1, 2);
    EXPECT_EQ(sampler.outputRaster().data[1 + 4], c.left == 200 ? 202 : 1);
    SourceCursor cursor{nullptr, nullptr};
    setCursorToImage(cursor, sampler);
    EXPECT_EQ(cursor.position, raster.data() + kStride + 1);
    EXPECT_EQ(cursor.rowStart, cursor.position);
  }
}

// A smooth RGB test image with a few hard edges.
std::vector<uint8_t> testImage(int32_t w, int32_t h) {
  std::vector<uint8_t> img(size_t(w * h * 3));
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = &img[size_t((y * w + x) * 3)];
      p[0] = uint8_t(255.0 * x / (w - 1));
      p[1] = uint8_t(127.5 + 127.5 * std::sin(x * 0.21) * std::cos(y * 0.17));
      p[2] = ((x / 7 + y / 5) % 2) ? 230 : 20;
    }
  }
  return img;
}

// Filtered sampling along the axes keeps each source row's weighted sums for
// the device rows that read it again. Rows fetched in any order, over
// changing spans, must give what the filter's phase table gives tap by tap,
// with the taps outside the image taking the nearest edge sample.
TEST_F(ImageSamplerTest, AxisFilteringKeepsRowSumsExact) {
  const int32_t w = 23, h = 9;
  std::vector<uint8_t> img = testImage(w, h);
  struct Case {
    const char* name;
    Matrix matrix;
    int32_t kind;
  };
  // Power-of-two scales: the reference's positions are the sampler's exactly.
  const Case cases[] = {
      {"enlarged, flipped", Matrix{4, 0, 0, -4, -5, 40}, 3},
      {"enlarged, moved", Matrix{2, 0, 0, 2, -7.25f, -3.5f}, 2},
      {"mirrored, squeezed", Matrix{-2, 0, 0, 0.5f, 36, -2}, 3},
      {"reduced", Matrix{0.5f, 0, 0, 0.5f, 0.25f, 0}, 2},
  };
  struct Span {
    int32_t x0, x1;
  };
  const Span spans[] = {{-6, 60}, {-6, 60}, {-6, 60}, {3, 17}, {3, 17}, {-6, 60}, {40, 41}};
  // Rows down, then up again, then jumps: row sums kept from before must
  // match the footprints of the row asked for.
  std::vector<int32_t> rows;
  for (int32_t y = -4; y < 44; ++y) rows.push_back(y);
  for (int32_t y = 43; y >= -4; y -= 3) rows.push_back(y);
  for (int32_t y : {7, 30, 8, 2, 41, 2}) rows.push_back(y);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TransientHeapMark caseMark(heap);
    SamplerParameters p;
    p.image = ImageRaster{img.data(), IntRect{0, 0, w, h}, 3, w * 3, 3};
    p.matrix = c.matrix;
    p.clip = IntRect{-10, -10, 70, 70};
    p.bandX0 = -6;
    p.bandX1 = 60;
    ImageSampler& sampler = ImageSampler::create(heap, ImageSampler::kFiltered, p, c.kind, 0);
    const ResampleFilter& f = sampler.filter();
    ASSERT_GT(f.taps, 1);
    Matrix inverse;
    ASSERT_NE(invertMatrix(inverse, c.matrix), 0);
    auto footprint = [&](float position, int32_t n, int32_t* taps) {
      int32_t anchor, phase;
      f.locate(position, anchor, phase);
      for (int32_t t = 0; t < f.taps; ++t) taps[t] = std::clamp(anchor + f.first + t, 0, n - 1);
      return f.table + int64_t{phase} * f.taps;
    };
    for (size_t r = 0; r < rows.size(); ++r) {
      const int32_t y = rows[r];
      const Span& span = spans[r % std::size(spans)];
      sampler.fetchRow(y, span.x0, span.x1);
      for (int32_t x = span.x0; x < span.x1; ++x) {
        int32_t xs[66], ys[66];
        const int16_t* hw = footprint((float(x) + 0.5f - c.matrix.e) * inverse.a, w, xs);
        const int16_t* vw = footprint((float(y) + 0.5f - c.matrix.f) * inverse.d, h, ys);
        for (int32_t s = 0; s < 3; ++s) {
          int64_t acc = 0;
          for (int32_t j = 0; j < f.taps; ++j) {
            int64_t sum = 0;
            for (int32_t i = 0; i < f.taps; ++i) sum += hw[i] * img[size_t((ys[j] * w + xs[i]) * 3 + s)];
            acc += vw[j] * sum;
          }
          const int64_t want = std::clamp<int64_t>((acc + (int64_t{1} << 21)) >> 22, 0, 255);
          ASSERT_EQ(sampler.outputRaster().data[(x + 6) * 3 + s], want) << x << "," << y << " sample " << s;
        }
      }
    }
  }
}

// Downscale and upscale of an RGB image through the filtered sampler against
// an independent numpy resampler with the same kernels (exact weights, no
// phase table): within ±2 on every sample of the shrinks, ±3 of the
// enlargements.
TEST_F(ImageSamplerTest, ResamplingMatchesAnIndependentReference) {
  const std::string python = pythonWith("numpy");
  if (python.empty()) GTEST_SKIP() << "python3 with numpy is not installed";
  const int32_t w = 96, h = 64;
  std::vector<uint8_t> img = testImage(w, h);
  struct Case {
    const char* filter;
    int32_t kind;
    float scale;
  };
  const Case cases[] = {{"triangle", 2, 0.25f}, {"triangle", 2, 0.5f}, {"keys", 3, 2.5f}, {"triangle", 2, 1.75f}};
  std::string in = testio::scratchPath("resample_in.raw"), out = testio::scratchPath("resample_out.raw");
  FILE* f = std::fopen(in.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(img.data(), 1, img.size(), f);
  std::fclose(f);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.filter << " " << c.scale);
    TransientHeapMark caseMark(heap);
    int32_t ow = int32_t(std::floor(w * c.scale)), oh = int32_t(std::floor(h * c.scale));
    std::string cmd = python + " " + BOOKENGINE_TEST_DATA + "/raster/resample_oracle.py " + in + " " + out +
                      " " + std::to_string(w) + " " + std::to_string(h) + " 3 " + std::to_string(c.scale) + " " +
                      std::to_string(c.scale) + " " + std::to_string(ow) + " " + std::to_string(oh) + " " + c.filter;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::vector<uint8_t> want(size_t(ow * oh * 3));
    f = std::fopen(out.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fread(want.data(), 1, want.size(), f), want.size());
    std::fclose(f);

    SamplerParameters p;
    p.image = ImageRaster{img.data(), IntRect{0, 0, w, h}, 3, w * 3, 3};
    p.matrix = Matrix{c.scale, 0, 0, c.scale, 0, 0};
    p.clip = IntRect{0, 0, ow, oh};
    p.bandX0 = 0;
    p.bandX1 = ow;
    ImageSampler& sampler = ImageSampler::create(heap, ImageSampler::kFiltered, p, c.kind, 0);
    int worst = 0;
    for (int32_t y = 0; y < oh; ++y) {
      sampler.fetchRow(y, 0, ow);
      for (int32_t i = 0; i < ow * 3; ++i) {
        worst = std::max(worst, std::abs(int(sampler.outputRaster().data[i]) - int(want[size_t(y * ow * 3 + i)])));
      }
    }
    // Upscaled sharp edges (210 levels in one source pixel) also carry the
    // 1/32-pixel phase step of the weight table: one level more.
    EXPECT_LE(worst, c.scale < 1 ? 2 : 3);
    RecordProperty(std::string("worst_") + std::to_string(&c - cases), worst);
  }
}

}  // namespace
}  // namespace quorrin::imaging
