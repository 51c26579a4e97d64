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

// Even and odd coefficients of the 9-7 synthesis filters in convolution form.
constexpr double kC0 = 1.115087054;
constexpr double kC1 = 0.266864129;
constexpr double kC2 = 0.0575435256;
constexpr double kC3 = 0.0168641183;
constexpr double kD0 = 1.449513703;
constexpr double kD1 = 1.086134341;
constexpr double kD2 = 0.318310319;
constexpr double kD3 = 1.586134342;

float even97(const float* e) {
  return static_cast<float>(kC0 * e[0] - kC1 * static_cast<double>(e[-1] + e[1]) -
                            kC2 * static_cast<double>(e[-2] + e[2]) +
                            kC3 * static_cast<double>(e[-3] + e[3]));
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
  const float* y = scratch + kPad;
  for (int32_t k = 0; k < length; ++k) {
    if (((origin + k) & 1) == 0) {
      line[k] = even97(y + k);
    } else {
      const float neighbours = even97(y + k - 1) + even97(y + k + 1);
      line[k] = static_cast<float>(kD0 * y[k] - kD1 * static_cast<double>(y[k - 1] + y[k + 1]) +
                                   kD2 * static_cast<double>(y[k - 2] + y[k + 2]) +
                                   kD3 * static_cast<double>(neighbours));
    }
  }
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
