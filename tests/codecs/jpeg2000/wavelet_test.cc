/*
 * Checks the inverse wavelet transforms against arithmetic written out here. For 5-3, random
 * samples go through forward2d53() and the engine's inverse has to return them exactly; for 9-7,
 * random coefficients go through both the engine and lifting97(), and the results have to agree
 * within a tolerance. Throughout, the parity of a sample's coordinate, not of its array index,
 * decides whether it is low or high, so regions starting at odd positions are covered too.
 */
#include "codecs/jpeg2000/jp2k_wavelet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "codecs/jpeg2000/jp2k_component_transform.h"
#include "test_support.h"

namespace quorrin::jp2k {
namespace {

// Whole-sample symmetric extension, written independently of the engine.
int reflect(int i, int i0, int i1) {
  // With a single sample both mirrors coincide and the loop below would bounce between i0 - 1 and
  // i0 + 1 without end. Otherwise, in the range 0 to 4, index -1 maps to 1 and 4 maps to 2.
  if (i1 - i0 == 1) return i0;
  while (i < i0 || i >= i1) i = i < i0 ? 2 * i0 - i : 2 * (i1 - 1) - i;
  return i;
}

// Forward 5-3 of ITU-T T.800 F.4.8.1 on samples x[i0..i1) (x indexed by
// coordinate - i0), interleaved output.
void forward53(std::vector<int>& x, int i0) {
  const int n = static_cast<int>(x.size());
  const int i1 = i0 + n;
  if (n == 1) {
    // A lone sample at an odd coordinate is a high coefficient and is stored doubled; the inverse
    // halves it.
    if (i0 & 1) x[0] *= 2;
    return;
  }
  auto at = [&](const std::vector<int>& v, int i) { return v[reflect(i, i0, i1) - i0]; };
  std::vector<int> y = x;
  // The high step reads the even input samples. From 1 4 3 8 at coordinate 0 it makes 2 and 5 of
  // the 4 and the 8. Integer division would round negative sums towards zero, hence floor().
  for (int i = i0; i < i1; ++i)
    if (i & 1) y[i - i0] = x[i - i0] - static_cast<int>(std::floor((at(x, i - 1) + at(x, i + 1)) / 2.0));
  std::vector<int> z = y;
  // The low step has to run second, since it uses the finished high coefficients: the 1 and the 3
  // become 2 and 5, so the line ends as 2 2 5 5.
  for (int i = i0; i < i1; ++i)
    if (!(i & 1)) z[i - i0] = x[i - i0] + static_cast<int>(std::floor((at(y, i - 1) + at(y, i + 1) + 2) / 4.0));
  x = z;
}

// Interleaved samples to low then high coefficients.
template <typename T>
void deinterleave(std::vector<T>& x, int i0) {
  std::vector<T> lo, hi;
  // Starting at coordinate 1, the samples a b c become b a c, because only b sits at an even
  // coordinate.
  for (size_t k = 0; k < x.size(); ++k) ((i0 + static_cast<int>(k)) & 1 ? hi : lo).push_back(x[k]);
  lo.insert(lo.end(), hi.begin(), hi.end());
  x = lo;
}

// Multi-level forward transform into the quadrant layout.
void forward2d53(std::vector<int>& buf, int stride, const JP2KRect& r0, int levels) {
  for (int step = 0; step < levels; ++step) {
    // Each step works on the low quadrant left by the step before, in the top left corner of the
    // buffer.
    const JP2KRect r = r0.atResolution(step);
    const int w = r.width();
    const int h = r.height();
    // A lone sample at an odd coordinate has no low part, so deeper steps can be empty.
    if (w <= 0 || h <= 0) continue;
    // Columns go first and rows second. The rounding makes the order matter: an inverse has to
    // undo the rows first to get the samples back exactly.
    for (int x = 0; x < w; ++x) {
      std::vector<int> col(static_cast<size_t>(h));
      for (int y = 0; y < h; ++y) col[static_cast<size_t>(y)] = buf[static_cast<size_t>(y * stride + x)];
      forward53(col, r.y0);
      deinterleave(col, r.y0);
      for (int y = 0; y < h; ++y) buf[static_cast<size_t>(y * stride + x)] = col[static_cast<size_t>(y)];
    }
    for (int y = 0; y < h; ++y) {
      std::vector<int> row(buf.begin() + y * stride, buf.begin() + y * stride + w);
      forward53(row, r.x0);
      deinterleave(row, r.x0);
      std::copy(row.begin(), row.end(), buf.begin() + y * stride);
    }
  }
}

TEST(WaveletTest, Inverse53UndoesIndependentForwardTransform) {
  test::Random random(5);
  for (int x0 : {0, 1, 2, 7}) {
    for (int y0 : {0, 3}) {
      for (int w = 1; w <= 5; ++w) {
        for (int h = 1; h <= 5; ++h) {
          for (int levels = 1; levels <= 3; ++levels) {
            SCOPED_TRACE(::testing::Message() << x0 << "," << y0 << " " << w << "x" << h << " L" << levels);
            const JP2KRect region{x0, y0, x0 + w, y0 + h};
            // A stride wider than the region exposes code that confuses the two.
            const int stride = w + 3;
            std::vector<int> samples(static_cast<size_t>(stride * h), 0);
            for (int y = 0; y < h; ++y)
              for (int x = 0; x < w; ++x) samples[static_cast<size_t>(y * stride + x)] = random.below(512) - 256;
            std::vector<int> coefficients = samples;
            forward2d53(coefficients, stride, region, levels);
            std::vector<int32_t> buffer(coefficients.begin(), coefficients.end());
            JP2KInverseDWT53(buffer.data(), stride, region, levels);
            for (int y = 0; y < h; ++y)
              for (int x = 0; x < w; ++x)
                ASSERT_EQ(buffer[static_cast<size_t>(y * stride + x)], samples[static_cast<size_t>(y * stride + x)]);
          }
        }
      }
    }
  }
}

TEST(WaveletTest, SingleSamplesAreCopiedOrHalved) {
  // Each case holds start coordinate, input and expected output. Halving rounds towards zero: -7
  // gives -3, where a shift would give -4.
  const int32_t cases[][3] = {{0, -7, -7}, {1, -7, -3}, {1, 9, 4}, {2, 5, 5}};
  for (const auto& c : cases) {
    int32_t line = c[1];
    int32_t scratch[16];
    JP2KSynthesize53(&line, 1, c[0], scratch);
    EXPECT_EQ(line, c[2]);
  }
  float f = -7.0f;
  float scratch[16];
  JP2KSynthesize97(&f, 1, 3, scratch);
  EXPECT_EQ(f, -3.5f);
}

// Damaged code-streams give coefficients whose lifting sums leave 32 bits:
// the results wrap instead of overflowing (the sanitizer build checks it).
TEST(WaveletTest, HugeCoefficientsWrapInsteadOfOverflowing) {
  int32_t line[4] = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MAX};
  int32_t scratch[32];
  // The output is not compared; this call is there to run the lifting sums on extreme input.
  JP2KSynthesize53(line, 4, 0, scratch);
  int32_t y[1] = {INT32_MAX}, u[1] = {INT32_MAX}, v[1] = {INT32_MAX};
  JP2KInverseRCT(y, u, v, 1);
  // G = Y - floor((U + V) / 4) and R = V + G, B = U + G, taken modulo 2^32.
  const int64_t g = int64_t{INT32_MAX} - ((int64_t{INT32_MAX} * 2) >> 2);
  // The transform works in place and leaves red in y and green in u. Here green is 2147483647 -
  // 1073741823 = 1073741824, and red, the sum of v and green, wraps to -1073741825.
  EXPECT_EQ(u[0], static_cast<int32_t>(g));
  EXPECT_EQ(y[0], static_cast<int32_t>(static_cast<uint32_t>(INT32_MAX + g)));
}

// Inverse 9-7 by the lifting steps of ITU-T T.800 F.3.8.2, interleaved in,
// interleaved out.
void lifting97(std::vector<double>& y, int i0) {
  const int n = static_cast<int>(y.size());
  const int i1 = i0 + n;
  // Deeper levels of a small region can be empty.
  if (n == 0) return;
  if (n == 1) {
    if (i0 & 1) y[0] /= 2;
    return;
  }
  const double alpha = -1.586134342059924, beta = -0.052980118572961, gamma = 0.882911075530934,
               delta = 0.443506852043971, k = 1.230174104914001;
  // Work on an extended copy wide enough for four lifting steps.
  const int pad = 6;
  // The outermost entries lack a neighbour and go stale, and each of the four steps carries that
  // one entry further inwards. A margin of 6 keeps it away from the samples that are copied back.
  std::vector<double> e(static_cast<size_t>(n + 2 * pad));
  for (int i = i0 - pad; i < i1 + pad; ++i) e[static_cast<size_t>(i - i0 + pad)] = y[static_cast<size_t>(reflect(i, i0, i1) - i0)];
  auto at = [&](int i) -> double& { return e[static_cast<size_t>(i - i0 + pad)]; };
  // Undoes the scaling first: low coefficients at even coordinates are multiplied by k, high ones
  // divided by it. The parity test also holds for the negative coordinates of the margin.
  for (int i = i0 - pad; i < i1 + pad; ++i) at(i) *= (i & 1) ? 1 / k : k;
  const double coef[4] = {delta, gamma, beta, alpha};
  for (int s = 0; s < 4; ++s) {
    // Delta and beta change the even entries, gamma and alpha the odd ones, each from neighbours
    // of the other parity, so updating in place is sound.
    const int parity = s % 2 == 0 ? 0 : 1;
    for (int i = i0 - pad + 1; i < i1 + pad - 1; ++i)
      if ((i & 1) == parity) at(i) -= coef[s] * (at(i - 1) + at(i + 1));
  }
  for (int i = i0; i < i1; ++i) y[static_cast<size_t>(i - i0)] = at(i);
}

TEST(WaveletTest, Inverse97MatchesLiftingReference) {
  test::Random random(11);
  for (int x0 : {0, 1, 6}) {
    for (int w : {1, 2, 3, 4, 5, 9, 16}) {
      for (int levels = 1; levels <= 3; ++levels) {
        const int h = w;
        // Makes the two directions start with opposite parity.
        const int y0 = x0 + 1;
        const JP2KRect region{x0, y0, x0 + w, y0 + h};
        const int stride = w;
        std::vector<float> buffer(static_cast<size_t>(w * h));
        for (float& v : buffer) v = static_cast<float>(random.below(2001) - 1000) / 1000.0f;
        std::vector<double> reference(buffer.begin(), buffer.end());
        JP2KInverseDWT97(buffer.data(), stride, region, levels);
        for (int step = 0; step < levels; ++step) {
          // Runs from the smallest region to the full one: with 3 levels the reductions are 2, 1
          // and 0.
          const JP2KRect r = region.atResolution(levels - 1 - step);
          const int rw = r.width(), rh = r.height();
          for (int y = 0; y < rh; ++y) {
            std::vector<double> row(static_cast<size_t>(rw));
            // Counts the even coordinates in the range: 4 samples from coordinate 1 on include 2
            // and 4, so the high coefficients start at index 2.
            const int lowCount = (r.x0 + rw + 1) / 2 - (r.x0 + 1) / 2;
            // low then high coefficients into coordinate order
            int lo = 0, hi = lowCount;
            for (int k = 0; k < rw; ++k) row[static_cast<size_t>(k)] = reference[static_cast<size_t>(y * stride + (((r.x0 + k) & 1) ? hi++ : lo++))];
            lifting97(row, r.x0);
            for (int k = 0; k < rw; ++k) reference[static_cast<size_t>(y * stride + k)] = row[static_cast<size_t>(k)];
          }
          // Columns have to wait until all rows of the level are done, because they read the rows'
          // results.
          for (int x = 0; x < rw; ++x) {
            std::vector<double> col(static_cast<size_t>(rh));
            const int lowCount = (r.y0 + rh + 1) / 2 - (r.y0 + 1) / 2;
            int lo = 0, hi = lowCount;
            for (int k = 0; k < rh; ++k) col[static_cast<size_t>(k)] = reference[static_cast<size_t>((((r.y0 + k) & 1) ? hi++ : lo++) * stride + x)];
            lifting97(col, r.y0);
            for (int k = 0; k < rh; ++k) reference[static_cast<size_t>(k * stride + x)] = col[static_cast<size_t>(k)];
          }
        }
        // The engine computes in float and the reference in double, so equality is checked within
        // a tolerance.
        for (size_t i = 0; i < buffer.size(); ++i)
          ASSERT_NEAR(buffer[i], reference[i], 1e-4) << "x0 " << x0 << " w " << w << " L" << levels << " at " << i;
      }
    }
  }
}

}  // namespace
}  // namespace quorrin::jp2k
