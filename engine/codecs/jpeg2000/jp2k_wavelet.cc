#include "codecs/jpeg2000/jp2k_wavelet.h"

#include <cstring>

#include "codecs/jpeg2000/jp2k_image_data.h"
#include "codecs/jpeg2000/jp2k_memory_funcs.h"

namespace quorrin::jp2k {

namespace {

// Extension of a line on both sides, wide enough for the 9-7 filter and its
// even neighbours.
constexpr int32_t kPad = 5;

// Whole-sample symmetric extension of index i of a line of n >= 2 samples,
// reflected as often as needed for very short lines.
int32_t mirror(int32_t i, int32_t n) {
  const int32_t period = 2 * (n - 1);
  i %= period;
  if (i < 0) i += period;
  return i >= n ? period - i : i;
}

// A line of the transform holds `length` samples of W values side by side:
// W = 1 for a row, kColumnGroup for a group of neighbouring columns, which
// are transformed together so that every step runs along rows of memory.
// Sample j of the line is at line + j * step; `lanes` of its W values are
// read and written (the rest of the group past the region's last column).
constexpr int32_t kColumnGroup = 16;

// Places nL low then high coefficients of the line at their coordinates in
// `ext` (offset kPad samples) and fills the extension.
template <int32_t W, typename T>
void interleave(const T* line, int64_t step, int32_t lanes, int32_t length, int32_t origin, T* ext) {
  const int32_t lowCount = (origin + length + 1) / 2 - (origin + 1) / 2;
  const int32_t firstEven = origin & 1;  // position of the first low sample
  T* core = ext + kPad * W;
  // Lanes past the region's last column are kept at zero.
  if (lanes < W) std::memset(ext, 0, static_cast<size_t>(length + 2 * kPad) * W * sizeof(T));
  const size_t bytes = static_cast<size_t>(W == 1 ? 1 : lanes) * sizeof(T);
  for (int32_t j = 0; j < lowCount; ++j) std::memcpy(core + (firstEven + 2 * j) * W, line + j * step, bytes);
  for (int32_t j = 0; lowCount + j < length; ++j) {
    std::memcpy(core + (1 - firstEven + 2 * j) * W, line + (lowCount + j) * step, bytes);
  }
  for (int32_t k = 1; k <= kPad; ++k) {
    std::memcpy(core - k * W, core + mirror(-k, length) * W, W * sizeof(T));
    std::memcpy(core + (length - 1 + k) * W, core + mirror(length - 1 + k, length) * W, W * sizeof(T));
  }
}

// Writes samples [0, length) of `core` back to the line.
template <int32_t W, typename T>
void store(const T* core, T* line, int64_t step, int32_t lanes, int32_t length) {
  const size_t bytes = static_cast<size_t>(W == 1 ? 1 : lanes) * sizeof(T);
  for (int32_t i = 0; i < length; ++i) std::memcpy(line + i * step, core + i * W, bytes);
}

template <typename T>
T half(T v);
template <>
int32_t half(int32_t v) { return v / 2; }
template <>
float half(float v) { return v * 0.5f; }

// Lines of one sample: a low sample is copied, a high one halved.
template <int32_t W, typename T>
bool singleSample(T* line, int32_t lanes, int32_t length, int32_t origin) {
  if (length != 1) return length <= 0;
  if ((origin & 1) != 0) {
    for (int32_t k = 0; k < (W == 1 ? 1 : lanes); ++k) line[k] = half(line[k]);
  }
  return true;
}

// The 9-7 synthesis by its lifting steps (ITU-T T.800 F.3.8.2): the low
// samples scaled by K and the high ones by 1/K, then four updates, each of
// one parity from its two neighbours. The line is extended by kPad samples
// on each side, and each step runs one sample narrower per side than the
// one before, so that the four steps leave [0, length) exact.
constexpr float kLiftAlpha = -1.586134342059924f;
constexpr float kLiftBeta = -0.052980118572961f;
constexpr float kLiftGamma = 0.882911075530934f;
constexpr float kLiftDelta = 0.443506852043971f;
constexpr float kLiftK = 1.230174104914001f;

// c[i] -= factor * (c[i - 1] + c[i + 1]) for the i of [from, to) whose
// coordinate origin + i has the parity.
template <int32_t W>
void liftStep(float* c, int32_t from, int32_t to, int32_t origin, int32_t parity, float factor) {
  int32_t i = from + (((origin + from) & 1) != parity ? 1 : 0);
  for (; i < to; i += 2) {
    float* p = c + i * W;
    for (int32_t k = 0; k < W; ++k) p[k] -= factor * (p[k - W] + p[k + W]);
  }
}

template <int32_t W>
void synthesize97(float* line, int64_t step, int32_t lanes, int32_t length, int32_t origin, float* scratch) {
  if (singleSample<W>(line, lanes, length, origin)) return;
  interleave<W>(line, step, lanes, length, origin, scratch);
  float* c = scratch + kPad * W;
  for (int32_t i = -kPad; i < length + kPad; ++i) {
    const float scale = ((origin + i) & 1) == 0 ? kLiftK : 1.0f / kLiftK;
    for (int32_t k = 0; k < W; ++k) c[i * W + k] *= scale;
  }
  liftStep<W>(c, 1 - kPad, length + kPad - 1, origin, 0, kLiftDelta);
  liftStep<W>(c, 2 - kPad, length + kPad - 2, origin, 1, kLiftGamma);
  liftStep<W>(c, 3 - kPad, length + kPad - 3, origin, 0, kLiftBeta);
  liftStep<W>(c, 4 - kPad, length + kPad - 4, origin, 1, kLiftAlpha);
  store<W>(c, line, step, lanes, length);
}

template <int32_t W>
void synthesize53(int32_t* line, int64_t step, int32_t lanes, int32_t length, int32_t origin, int32_t* scratch) {
  if (singleSample<W>(line, lanes, length, origin)) return;
  interleave<W>(line, step, lanes, length, origin, scratch);
  int32_t* y = scratch + kPad * W;
  // Even samples first (they need only the odd inputs), over one extra
  // sample on each side so that every odd output has both neighbours.
  const int32_t first = -1;
  const int32_t last = length;
  for (int32_t k = first; k <= last; ++k) {
    if (((origin + k) & 1) == 0) {
      int32_t* p = y + k * W;
      for (int32_t l = 0; l < W; ++l) p[l] = JP2KWrapSample(int64_t{p[l]} - ((int64_t{p[l - W]} + p[l + W] + 2) >> 2));
    }
  }
  for (int32_t k = 0; k < length; ++k) {
    if (((origin + k) & 1) != 0) {
      int32_t* p = y + k * W;
      for (int32_t l = 0; l < W; ++l) p[l] = JP2KWrapSample(int64_t{p[l]} + ((int64_t{p[l - W]} + p[l + W]) >> 1));
    }
  }
  store<W>(y, line, step, lanes, length);
}

// The two filters, by line width.
struct Filter53 {
  template <int32_t W>
  static void synthesize(int32_t* line, int64_t step, int32_t lanes, int32_t length, int32_t origin,
                         int32_t* scratch) {
    synthesize53<W>(line, step, lanes, length, origin, scratch);
  }
};
struct Filter97 {
  template <int32_t W>
  static void synthesize(float* line, int64_t step, int32_t lanes, int32_t length, int32_t origin,
                         float* scratch) {
    synthesize97<W>(line, step, lanes, length, origin, scratch);
  }
};

// Rows one by one, then columns kColumnGroup at a time.
template <typename Filter, typename T>
void inverse(T* buffer, int32_t stride, const JP2KRect& region, int32_t levels, int32_t startLevel) {
  if (levels <= 0) return;
  const int32_t maxLine = (region.width() > region.height() ? region.width() : region.height());
  const int64_t lineSize = JP2KCheckedSize(static_cast<int64_t>(maxLine) + 2 * kPad + 2, sizeof(T));
  T* scratch = static_cast<T*>(JP2KMalloc(lineSize));
  T* columns = static_cast<T*>(JP2KMalloc(JP2KCheckedSize(lineSize, kColumnGroup)));
  for (int32_t step = startLevel < 0 ? 0 : startLevel; step < levels; ++step) {
    const JP2KRect r = region.atResolution(levels - 1 - step);
    const int32_t w = r.width();
    const int32_t h = r.height();
    if (w <= 0 || h <= 0) continue;
    for (int32_t y = 0; y < h; ++y) {
      Filter::template synthesize<1>(buffer + static_cast<int64_t>(y) * stride, 1, 1, w, r.x0, scratch);
    }
    for (int32_t x0 = 0; x0 < w; x0 += kColumnGroup) {
      const int32_t n = w - x0 < kColumnGroup ? w - x0 : kColumnGroup;
      Filter::template synthesize<kColumnGroup>(buffer + x0, stride, n, h, r.y0, columns);
    }
  }
  JP2KFree(columns);
  JP2KFree(scratch);
}

}  // namespace

void JP2KSynthesize53(int32_t* line, int32_t length, int32_t origin, int32_t* scratch) {
  synthesize53<1>(line, 1, 1, length, origin, scratch);
}

void JP2KSynthesize97(float* line, int32_t length, int32_t origin, float* scratch) {
  synthesize97<1>(line, 1, 1, length, origin, scratch);
}

void JP2KInverseDWT53(int32_t* buffer, int32_t stride, const JP2KRect& region, int32_t levels,
                      int32_t startLevel) {
  inverse<Filter53>(buffer, stride, region, levels, startLevel);
}

void JP2KInverseDWT97(float* buffer, int32_t stride, const JP2KRect& region, int32_t levels,
                      int32_t startLevel) {
  inverse<Filter97>(buffer, stride, region, levels, startLevel);
}

}  // namespace quorrin::jp2k
