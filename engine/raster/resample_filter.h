#pragma once

#include <cstdint>

namespace quorrin {
class TransientHeap;
}

namespace quorrin::imaging {

// Reconstruction filters: value at x (distance from the centre in source
// pixels), zero outside the support. `params` holds Mitchell's B and C or the
// Keys parameter a; the others read none.
using FilterFunction = float (*)(float x, const float* params);
float BSplineFilter(float x, const float* params);
float MitchellFilter(float x, const float* params);
float KeysCubicFilter(float x, const float* params);
float TriangleFilter(float x, const float* params);
float BoxFilter(float x, const float* params);
float Lanczos2Filter(float x, const float* params);
float Lanczos3Filter(float x, const float* params);
float Lanczos4Filter(float x, const float* params);

// Weight stores: a filter value as kept in a weight table.
inline float storeWeightRaw(float v) { return v; }
// Fixed point with 2048 = 1.0, rounded.
int16_t storeWeightFixed(float v);
float storeWeightFixedFloat(float v);

// A sample weighed along and across rows by fixed-point weights (2048 =
// 1.0 each way), rounded to the byte it stands for and clamped to 0..255.
[[nodiscard]] inline uint8_t weighedByte(int64_t sum) {
  const int64_t v = (sum + (int64_t{1} << 21)) >> 22;
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// One output sample of a row kernel: the byte offset of the footprint's
// top-left source sample and the weight sets applied along and across rows.
struct SampleRecord {
  int32_t sourceOffset;
  int16_t horizontalSet;
  int16_t verticalSet;
};

// The weight table the kernels read: `taps` weights per set, sets `setStride`
// weights apart.
struct KernelDescription {
  int32_t taps;
  int32_t setStride;
  const int16_t* weights;
};

// Where the kernels read and write: source taps `sourceStep` bytes apart
// along a row and rows `rowStride` apart; `count` outputs `destinationStep`
// bytes apart. One sample per call (a plane, or one channel of interleaved
// pixels).
struct RowKernelArgs {
  int32_t count;
  const uint8_t* source;
  int32_t rowStride;
  int32_t sourceStep;
  const SampleRecord* records;
  const KernelDescription* kernel;
  uint8_t* destination;
  int32_t destinationStep;
};

// Separable filtering of N × N footprints (N = the kernel's taps): row sums
// with the horizontal set, their sum with the vertical set, rounded from the
// 2^22 scale and saturated to 0..255. Accumulates in 64 bits, so any weights
// and tap counts are safe. filterRow2..8 are the fixed sizes.
void filterRow2(const RowKernelArgs& a);
void filterRow3(const RowKernelArgs& a);
void filterRow4(const RowKernelArgs& a);
void filterRow5(const RowKernelArgs& a);
void filterRow6(const RowKernelArgs& a);
void filterRow7(const RowKernelArgs& a);
void filterRow8(const RowKernelArgs& a);
void filterRowN(const RowKernelArgs& a);
// The average of N × N blocks rounded to nearest (halves up); N = 1 copies.
void boxAverageRow(const RowKernelArgs& a);
// The kernel for the description's tap count.
using RowKernel = void (*)(const RowKernelArgs& a);
[[nodiscard]] RowKernel rowKernelFor(int32_t taps);

// Limits a sample position to the source indices lo..hi: clamped (the index to
// the nearer bound, the coordinate to lo or hi + 1), or with `repeat` first
// wrapped into the pattern period from `origin`.
void limitSourceCoordinate(float& coordinate, int32_t& index, int32_t lo, int32_t hi, bool repeat,
                           float origin, float period);

// A resampling filter chosen for a filter kind, preset and scale, with its
// phase table of fixed-point weights (16-bit, 2048 = 1.0).
struct ResampleFilter {
  FilterFunction function = &BoxFilter;
  float params[2] = {0, 0};
  float radius = 0.5f;       // of the kernel at scale 1
  float support = 1;         // twice the radius
  float effectiveRadius = 0.5f;
  int32_t first = 0;         // tap range, relative to the footprint's anchor
  int32_t last = 0;
  int32_t taps = 1;
  float weightScale = 1;     // kernel argument per source pixel: min(1, scale)
  int32_t phases = 32;
  int16_t* table = nullptr;  // (phases + 1) sets of `taps` weights
  bool box = false;          // plain box: average the footprint

  // Chooses the kernel and the taps for kind 0..9 (0, 1 box; 2 triangle;
  // 3..6 cubic by preset; 7..9 Lanczos) at `scale` (output pixels per source
  // pixel; below 1 the filter widens by 1/scale, within the kind's tap limit).
  static ResampleFilter choose(int32_t kind, int32_t preset, float scale);
  // Fills the phase table in `heap`: phase p for a fraction p / phases of a
  // source pixel; each set sums to 2048 (the rounding remainder goes to the
  // largest weight). Raises runtime code 2 when the size overflows.
  void buildPhaseTable(TransientHeap& heap);
  // The phase and the anchor index of a source coordinate (pixel centres at
  // i + 0.5): the footprint covers anchor + first .. anchor + last.
  void locate(float coordinate, int32_t& anchor, int32_t& phase) const;
  // Whether a position on a sample's centre takes that sample alone, as it
  // is (after buildPhaseTable).
  [[nodiscard]] bool keepsCentredSamples() const;
};

// The cubic family of kinds 3..6: Keys (a = -0.5) for preset 0, Mitchell
// (1/3, 1/3) for 1, the B-spline for 2 and above; radius 2.
void chooseCubicFilter(ResampleFilter& filter, int32_t preset);

}  // namespace quorrin::imaging
