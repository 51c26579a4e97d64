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

// Places nL low then high coefficients of `line` at their coordinates in
// `ext` (offset kPad) and fills the extension.
template <typename T>
void interleave(const T* line, int32_t length, int32_t origin, T* ext) {
  const int32_t lowCount = (origin + length + 1) / 2 - (origin + 1) / 2;
  const int32_t firstEven = origin & 1;  // position of the first low sample
  T* core = ext + kPad;
  for (int32_t j = 0; j < lowCount; ++j) core[firstEven + 2 * j] = line[j];
  for (int32_t j = 0; lowCount + j < length; ++j) core[1 - firstEven + 2 * j] = line[lowCount + j];
  for (int32_t k = 1; k <= kPad; ++k) {
    core[-k] = core[mirror(-k, length)];
    core[length - 1 + k] = core[mirror(length - 1 + k, length)];
  }
}

template <typename T>
T half(T v);
template <>
int32_t half(int32_t v) { return v / 2; }
template <>
float half(float v) { return v * 0.5f; }

// Lines of one sample: a low sample is copied, a high one halved.
template <typename T>
bool singleSample(T* line, int32_t length, int32_t origin) {
  if (length != 1) return length <= 0;
  if ((origin & 1) != 0) line[0] = half(line[0]);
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
void liftStep(float* c, int32_t from, int32_t to, int32_t origin, int32_t parity, float factor) {
  int32_t i = from + (((origin + from) & 1) != parity ? 1 : 0);
  for (; i < to; i += 2) c[i] -= factor * (c[i - 1] + c[i + 1]);
}

}  // namespace

void JP2KSynthesize53(int32_t* line, int32_t length, int32_t origin, int32_t* scratch) {
  if (singleSample(line, length, origin)) return;
  interleave(line, length, origin, scratch);
  int32_t* y = scratch + kPad;
  // Even samples first (they need only the odd inputs), over one extra
  // sample on each side so that every odd output has both neighbours.
  const int32_t first = -1;
  const int32_t last = length;
  for (int32_t k = first; k <= last; ++k) {
    if (((origin + k) & 1) == 0) {
      y[k] = JP2KWrapSample(int64_t{y[k]} - ((int64_t{y[k - 1]} + y[k + 1] + 2) >> 2));
    }
  }
  for (int32_t k = 0; k < length; ++k) {
    if (((origin + k) & 1) != 0) {
      y[k] = JP2KWrapSample(int64_t{y[k]} + ((int64_t{y[k - 1]} + y[k + 1]) >> 1));
    }
  }
  std::memcpy(line, y, static_cast<size_t>(length) * sizeof(int32_t));
}

void JP2KSynthesize97(float* line, int32_t length, int32_t origin, float* scratch) {
  if (singleSample(line, length, origin)) return;
  interleave(line, length, origin, scratch);
  float* c = scratch + kPad;
  for (int32_t i = -kPad; i < length + kPad; ++i) c[i] *= ((origin + i) & 1) == 0 ? kLiftK : 1.0f / kLiftK;
  liftStep(c, 1 - kPad, length + kPad - 1, origin, 0, kLiftDelta);
  liftStep(c, 2 - kPad, length + kPad - 2, origin, 1, kLiftGamma);
  liftStep(c, 3 - kPad, length + kPad - 3, origin, 0, kLiftBeta);
  liftStep(c, 4 - kPad, length + kPad - 4, origin, 1, kLiftAlpha);
  std::memcpy(line, c, static_cast<size_t>(length) * sizeof(float));
}

namespace {

// Columns are transformed in groups that share cache lines: the group is
// copied out column by column, synthesised and copied back row by row.
constexpr int32_t kColumnGroup = 16;

template <typename T, typename Synth>
void inverse(T* buffer, int32_t stride, const JP2KRect& region, int32_t levels, int32_t startLevel,
             Synth synth) {
  if (levels <= 0) return;
  const int32_t maxLine = (region.width() > region.height() ? region.width() : region.height());
  const int64_t lineSize = JP2KCheckedSize(static_cast<int64_t>(maxLine) + 2 * kPad + 2, sizeof(T));
  T* scratch = static_cast<T*>(JP2KMalloc(lineSize));
  T* columns = static_cast<T*>(JP2KMalloc(JP2KCheckedSize(lineSize, kColumnGroup)));
  const int64_t columnStride = lineSize / static_cast<int64_t>(sizeof(T));
  for (int32_t step = startLevel < 0 ? 0 : startLevel; step < levels; ++step) {
    const JP2KRect r = region.atResolution(levels - 1 - step);
    const int32_t w = r.width();
    const int32_t h = r.height();
    if (w <= 0 || h <= 0) continue;
    for (int32_t y = 0; y < h; ++y) synth(buffer + static_cast<int64_t>(y) * stride, w, r.x0, scratch);
    for (int32_t x0 = 0; x0 < w; x0 += kColumnGroup) {
      const int32_t n = w - x0 < kColumnGroup ? w - x0 : kColumnGroup;
      for (int32_t y = 0; y < h; ++y) {
        const T* row = buffer + static_cast<int64_t>(y) * stride + x0;
        for (int32_t k = 0; k < n; ++k) columns[k * columnStride + y] = row[k];
      }
      for (int32_t k = 0; k < n; ++k) synth(columns + k * columnStride, h, r.y0, scratch);
      for (int32_t y = 0; y < h; ++y) {
        T* row = buffer + static_cast<int64_t>(y) * stride + x0;
        for (int32_t k = 0; k < n; ++k) row[k] = columns[k * columnStride + y];
      }
    }
  }
  JP2KFree(columns);
  JP2KFree(scratch);
}

}  // namespace

void JP2KInverseDWT53(int32_t* buffer, int32_t stride, const JP2KRect& region, int32_t levels,
                      int32_t startLevel) {
  inverse(buffer, stride, region, levels, startLevel, JP2KSynthesize53);
}

void JP2KInverseDWT97(float* buffer, int32_t stride, const JP2KRect& region, int32_t levels,
                      int32_t startLevel) {
  inverse(buffer, stride, region, levels, startLevel, JP2KSynthesize97);
}

}  // namespace quorrin::jp2k
