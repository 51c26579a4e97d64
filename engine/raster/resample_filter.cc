/*
 * Turns a filter choice and a scale into fixed-point weight tables and runs them over rows of
 * bytes. `ResampleFilter::choose` settles the kernel function, tap count and phase count;
 * `buildPhaseTable` then samples that function into one weight set per phase, and has to run
 * before `keepsCentredSamples` reads the table. `locate` maps a source coordinate to an anchor
 * pixel and a phase by the same convention the table was built with. The row kernels apply one set
 * across and one down for each output byte, with 2048 standing for a weight of 1.
 */
#include "raster/resample_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "raster/arena.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

constexpr float kPi = 3.1415927f;

// The limit at 0 is returned directly, since the quotient would be 0/0 there.
float sinc(float u) {
  if (u == 0) return 1;
  float a = kPi * u;
  return std::sin(a) / a;
}

// The separable kernel for N taps (N = 0: the description's count).
template <int kTaps>
void filterRow(const RowKernelArgs& a) {
  const int32_t n = kTaps != 0 ? kTaps : a.kernel->taps;
  // The fixed-count versions assume sets packed `kTaps` apart, as `buildPhaseTable` lays them out;
  // only the generic one honours `setStride`.
  const int32_t stride = kTaps != 0 ? kTaps : a.kernel->setStride;
  const int16_t* weights = a.kernel->weights;
  uint8_t* out = a.destination;
  for (int32_t i = 0; i < a.count; ++i, out += a.destinationStep) {
    const SampleRecord& r = a.records[i];
    const int16_t* h = weights + int64_t{r.horizontalSet} * stride;
    const int16_t* v = weights + int64_t{r.verticalSet} * stride;
    // No bounds are checked here: the record's offset must leave n rows of n samples readable from
    // this point.
    const uint8_t* row = a.source + r.sourceOffset;
    // Two weights of scale 2048 multiply to 2^22 per unit, and negative lobes can push partial
    // sums past the final value, hence 64 bits.
    int64_t acc = 0;
    for (int32_t y = 0; y < n; ++y, row += a.rowStride) {
      // |sum| <= taps · 32768 · 255 stays below 2^31 for up to 256 taps.
      int32_t sum = 0;
      const uint8_t* s = row;
      for (int32_t k = 0; k < n; ++k, s += a.sourceStep) sum += int32_t{h[k]} * *s;
      acc += int64_t{v[y]} * sum;
    }
    *out = weighedByte(acc);
  }
}

}  // namespace

float BSplineFilter(float x, const float*) {
  float t = std::abs(x);
  if (t < 1) return 0.5f * t * t * t - t * t + 0.6666667f;
  if (t < 2) {
    float u = 2 - t;
    return u * u * u / 6;
  }
  return 0;
}

float MitchellFilter(float x, const float* p) {
  float b = p[0], c = p[1];
  float t = std::abs(x);
  if (t < 1) return ((12 - 9 * b - 6 * c) * t * t * t + (12 * b + 6 * c - 18) * t * t + (6 - 2 * b)) / 6;
  if (t < 2) {
    return ((-b - 6 * c) * t * t * t + (6 * b + 30 * c) * t * t + (-12 * b - 48 * c) * t + (8 * b + 24 * c)) / 6;
  }
  return 0;
}

float KeysCubicFilter(float x, const float* p) {
  float a = p[0];
  float t = std::abs(x);
  if (t < 1) return (a + 2) * t * t * t - (a + 3) * t * t + 1;
  if (t < 2) return a * t * t * t - 5 * a * t * t + 8 * a * t - 4 * a;
  return 0;
}

float TriangleFilter(float x, const float*) {
  float t = std::abs(x);
  return t < 1 ? 1 - t : 0;
}

// Half open, so a sample exactly on the border of two neighbouring boxes counts in one of them
// only.
float BoxFilter(float x, const float*) { return x > -0.5f && x <= 0.5f ? 1.0f : 0.0f; }

float Lanczos2Filter(float x, const float*) {
  float t = std::abs(x);
  return t < 2 ? sinc(t) * sinc(t / 2) : 0;
}

// The constant factor cancels when `buildPhaseTable` divides by the sum of the weights.
float Lanczos3Filter(float x, const float*) {
  float t = std::abs(x);
  return t < 3 ? sinc(t) * sinc(t / 3) * 1.0030091f : 0;
}

float Lanczos4Filter(float x, const float*) {
  float t = std::abs(x);
  return t < 4 ? sinc(t) * sinc(t / 4) : 0;
}

// Rounds halves upwards, so 0.6666667 becomes 1365. Clamping comes before the cast because
// converting an out-of-range double to int16_t is undefined.
int16_t storeWeightFixed(float v) {
  double q = std::floor(2048.0 * v + 0.5);
  return static_cast<int16_t>(std::clamp(q, -32768.0, 32767.0));
}

float storeWeightFixedFloat(float v) { return static_cast<float>(storeWeightFixed(v)); }

void filterRow2(const RowKernelArgs& a) { filterRow<2>(a); }
void filterRow3(const RowKernelArgs& a) { filterRow<3>(a); }
void filterRow4(const RowKernelArgs& a) { filterRow<4>(a); }
void filterRow5(const RowKernelArgs& a) { filterRow<5>(a); }
void filterRow6(const RowKernelArgs& a) { filterRow<6>(a); }
void filterRow7(const RowKernelArgs& a) { filterRow<7>(a); }
void filterRow8(const RowKernelArgs& a) { filterRow<8>(a); }
void filterRowN(const RowKernelArgs& a) { filterRow<0>(a); }

// Plain mean of an n by n block, ignoring the weight table and the records' set indices. Starting
// at half the area rounds to nearest: 1, 2, 2, 2 gives (2 + 7) / 4 = 2. `taps` must not be 0.
void boxAverageRow(const RowKernelArgs& a) {
  const uint32_t n = static_cast<uint32_t>(a.kernel->taps);
  const uint32_t area = n * n;
  uint8_t* out = a.destination;
  for (int32_t i = 0; i < a.count; ++i, out += a.destinationStep) {
    const uint8_t* row = a.source + a.records[i].sourceOffset;
    uint32_t sum = area / 2;
    for (uint32_t y = 0; y < n; ++y, row += a.rowStride) {
      const uint8_t* s = row;
      for (uint32_t k = 0; k < n; ++k, s += a.sourceStep) sum += *s;
    }
    *out = static_cast<uint8_t>(sum / area);
  }
}

RowKernel rowKernelFor(int32_t taps) {
  switch (taps) {
    case 2: return &filterRow2;
    case 3: return &filterRow3;
    case 4: return &filterRow4;
    case 5: return &filterRow5;
    case 6: return &filterRow6;
    case 7: return &filterRow7;
    case 8: return &filterRow8;
    default: return &filterRowN;
  }
}

void limitSourceCoordinate(float& coordinate, int32_t& index, int32_t lo, int32_t hi, bool repeat,
                           float origin, float period) {
  if (index >= lo && index <= hi) return;
  if (repeat && period > 0) {
    float rel = coordinate - origin;
    coordinate = origin + (rel - period * std::floor(rel / period));
    index = static_cast<int32_t>(std::floor(coordinate));
  }
  // Also needed after wrapping: the period may exceed the range, and float rounding can land a
  // tiny negative coordinate exactly on the far end.
  if (index > hi) {
    index = hi;
    coordinate = static_cast<float>(hi) + 1;
  } else if (index < lo) {
    index = lo;
    coordinate = static_cast<float>(lo);
  }
}

void chooseCubicFilter(ResampleFilter& filter, int32_t preset) {
  filter.radius = 2;
  if (preset <= 0) {
    filter.function = &KeysCubicFilter;
    filter.params[0] = -0.5f;
  } else if (preset == 1) {
    filter.function = &MitchellFilter;
    filter.params[0] = 1.0f / 3;
    filter.params[1] = 1.0f / 3;
  } else {
    filter.function = &BSplineFilter;
  }
}

ResampleFilter ResampleFilter::choose(int32_t kind, int32_t preset, float scale) {
  ResampleFilter f;
  int32_t limit = 66;
  auto useBox = [&](int32_t boxLimit) {
    f.function = &BoxFilter;
    f.radius = 0.5f;
    f.box = true;
    limit = boxLimit;
  };
  if (kind <= 1) {
    useBox(66);
  } else if (kind == 2 || kind > 9) {
    f.function = &TriangleFilter;
    f.radius = 1;
    // Caps the taps at 2 to 8, the counts `rowKernelFor` has fixed kernels for; stronger shrinks
    // switch to a box of up to 16.
    limit = scale >= 0.95f ? 2 : scale >= 0.67f ? 3 : scale >= 0.45f ? 4 : scale >= 0.3f ? 6 : 8;
    if (scale < 0.22f) useBox(16);
  } else if (kind <= 6) {
    chooseCubicFilter(f, preset);
    limit = 4;
    // A shrink the four cubic taps cannot cover averages boxes instead.
    if (scale < 1 && f.radius / scale > 2) useBox(16 + 4 * (kind - 3) + (kind == 6 ? 4 : 0));
  } else {
    if (kind != 9 && scale >= 0.95f) {
      f.function = &Lanczos3Filter;
      f.radius = 3;
    } else if (scale >= 0.67f) {
      f.function = &Lanczos4Filter;
      f.radius = 4;
    } else {
      useBox(66);
    }
  }
  f.support = 2 * f.radius;
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
  if (scale >= 1) {
    f.effectiveRadius = f.radius;
  } else {
    if (limit < static_cast<int32_t>(f.support)) limit = static_cast<int32_t>(f.support);
    // A shrink widens the footprint by 1/scale up to the cap: a triangle at 0.5 gets radius 2 and
    // 4 taps.
    f.effectiveRadius = std::min(f.radius / scale, limit / 2.0f);
  }
  if (f.effectiveRadius >= 33) {
    f.effectiveRadius = 33;
    f.taps = 66;
  } else {
    // The small subtraction keeps float noise, such as 4.00001, from adding a fifth tap. The
    // ceiling of 66 taps matches the buffer `w` in `buildPhaseTable`.
    f.taps = std::max(1, static_cast<int32_t>(std::ceil(2 * f.effectiveRadius - 1e-4f)));
  }
  // Tap offsets from the anchor: 4 taps cover -1..2, 3 taps cover -1..1.
  f.first = f.taps % 2 == 0 ? 1 - f.taps / 2 : -(f.taps - 1) / 2;
  f.last = f.first + f.taps - 1;
  f.weightScale = f.radius / f.effectiveRadius;
  if (scale >= 1) {
    f.phases = 32;
  } else {
    int32_t n = static_cast<int32_t>(std::floor(scale * 32 + 0.5f));
    // Kept even so that a centred sample with odd taps falls exactly on the middle phase.
    f.phases = n <= 2 ? 2 : n + (n & 1);
  }
  return f;
}

// Even counts anchor on the pixel centre at or before the position, odd counts on the nearest one.
// With 32 phases, 10.75 gives anchor 10 either way, but phase 8 for 4 taps and 24 for 3. Phase can
// equal `phases`, which is why the table holds one extra set.
void ResampleFilter::locate(float coordinate, int32_t& anchor, int32_t& phase) const {
  float p = coordinate - 0.5f;
  float base = taps % 2 == 0 ? std::floor(p) : std::floor(p + 0.5f);
  float fraction = p - base + (taps % 2 == 0 ? 0.0f : 0.5f);  // 0..1
  anchor = static_cast<int32_t>(base);
  phase = std::clamp(static_cast<int32_t>(std::floor(fraction * static_cast<float>(phases) + 0.5f)), 0, phases);
}

// True when a sample at a pixel centre returns that pixel unchanged: weight 2048 on pixel 0 and 0
// on the rest. Keys at scale 1 passes; Mitchell and the B-spline spread weight to neighbours and
// fail.
bool ResampleFilter::keepsCentredSamples() const {
  int32_t anchor = 0;
  int32_t phase = 0;
  locate(0.5f, anchor, phase);
  const int16_t* set = table + int64_t{phase} * taps;
  for (int32_t k = 0; k < taps; ++k) {
    if (set[k] != (anchor + first + k == 0 ? 2048 : 0)) return false;
  }
  return true;
}

void ResampleFilter::buildPhaseTable(TransientHeap& heap) {
  uint32_t count = checkedProduct(uint64_t(phases) + 1, uint64_t(taps), 0x7fffffffu / 2, 2);
  table = static_cast<int16_t*>(heap.alloc(elementBytes(count, sizeof(int16_t))));
  float w[66];
  for (int32_t p = 0; p <= phases; ++p) {
    // Undoes the half-pixel shift `locate` adds for odd counts; the two must change together.
    float fraction = static_cast<float>(p) / static_cast<float>(phases) - (taps % 2 == 0 ? 0.0f : 0.5f);
    float sum = 0;
    for (int32_t k = 0; k < taps; ++k) {
      float d = static_cast<float>(first + k) - fraction;  // tap centre relative to the position
      if (box) {
        // The share of the source pixel [d - 0.5, d + 0.5] inside the footprint.
        float lo = std::max(d - 0.5f, -effectiveRadius);
        float hi = std::min(d + 0.5f, effectiveRadius);
        w[k] = std::max(0.0f, hi - lo);
      } else {
        // `weightScale` squeezes the widened footprint back to the kernel's own radius. The
        // triangle at scale 0.5, phase 0, yields 0.5, 1, 0.5, 0, stored as 512, 1024, 512, 0.
        w[k] = function(d * weightScale, params);
      }
      sum += w[k];
    }
    int16_t* set = table + int64_t{p} * taps;
    int32_t total = 0;
    int32_t largest = 0;
    for (int32_t k = 0; k < taps; ++k) {
      set[k] = storeWeightFixed(sum != 0 ? w[k] / sum : 0);
      total += set[k];
      if (set[k] > set[largest]) largest = k;
    }
    // The rounding remainder goes to the largest weight: a flat footprint
    // reproduces its value exactly.
    if (sum != 0) set[largest] = static_cast<int16_t>(set[largest] + (2048 - total));
  }
}

}  // namespace quorrin::imaging
