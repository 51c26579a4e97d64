#pragma once

#include <cstdint>

#include "codecs/jpeg2000/jp2k_memory_funcs.h"

namespace quorrin::jp2k {

// Decoded samples in a handle of the memory functions: width x height samples
// of 1, 2 or 4 bytes. Decoded components arrive as 4-byte samples centred on
// zero (integers or floats); the conversions turn them into 8- or 16-bit
// samples in place.
class JP2KImageData {
 public:
  enum SampleKind : int32_t { kInt = 0, kFloat = 1 };

  JP2KImageData() = default;
  JP2KImageData(const JP2KImageData&) = delete;
  JP2KImageData& operator=(const JP2KImageData&) = delete;
  JP2KImageData(JP2KImageData&& other) noexcept { *this = static_cast<JP2KImageData&&>(other); }
  JP2KImageData& operator=(JP2KImageData&& other) noexcept;
  ~JP2KImageData() { freeData(); }

  // A new zero-filled handle of width x height x bytesPerSample bytes (or the
  // given handle, which the record then owns). 0, or 8 for more pixels than
  // kMaxDecodedPixels (runtime/decoder_limits.h) and for sizes whose bytes
  // overflow; raises when memory runs out.
  int32_t init(int32_t width, int32_t height, int32_t bytesPerSample, int32_t kind, uintptr_t handle = 0);
  // Frees the handle.
  void freeData();
  // The samples become 1-byte integers, as many, which the caller has
  // written over the start of the buffer; the handle keeps its size.
  void narrowToBytes();
  // Gives the handle up to the caller without freeing it.
  [[nodiscard]] uintptr_t releaseHandle();

  [[nodiscard]] int32_t width() const { return m_width; }
  [[nodiscard]] int32_t height() const { return m_height; }
  [[nodiscard]] int32_t bytesPerSample() const { return m_bytesPerSample; }
  [[nodiscard]] int32_t sampleKind() const { return m_kind; }
  [[nodiscard]] bool hasData() const { return m_data != 0; }
  // Bytes of the handle (those of the samples it was made for).
  [[nodiscard]] int64_t capacity() const { return m_capacity; }
  // The samples (the handle locked for the caller; handles never move here).
  [[nodiscard]] void* samples() const { return JP2KLockHandle(m_data); }

  [[nodiscard]] bool hasRange() const { return m_minimum <= m_maximum; }
  // Smallest and largest sample, computed when unset. 15 for 4-byte samples
  // of another kind.
  int32_t getRange(float& minimum, float& maximum);
  // Keeps columns x0..x1-1 and rows y0..y1-1 of 1- and 2-byte samples.
  int32_t crop(int32_t x0, int32_t x1, int32_t y0, int32_t y1);

  // Level shift of a component of `precision` bits, clamping to its range,
  // mapping onto minimum..maximum and packing into `bits` (8 or 16) bits,
  // rotated by `angle` (0, 90, 180, 270). 0, 8, or 15 for another angle.
  int32_t convertAndRotate(int32_t precision, int32_t bits, int32_t maximum, int32_t minimum, int32_t angle);
  // Bilinear up-sampling of 1-, 2- or 4-byte samples to outWidth x
  // outHeight by the factors fx, fy.
  int32_t upsample(int32_t outWidth, int32_t outHeight, int32_t fx, int32_t fy);

 private:
  uintptr_t m_data = 0;
  float m_minimum = 1.0f;
  float m_maximum = 0.0f;
  int32_t m_width = 0;
  int32_t m_height = 0;
  int32_t m_bytesPerSample = 0;
  int32_t m_kind = kInt;
  int64_t m_capacity = 0;
};

// Interleaves `count` planes of width x height samples of bytesPerSample (1
// or 2) bytes into a new handle, or 0 with `error` set to 8.
// JP2KInterleaveInPlace does it in the first plane's own buffer, when the
// planes are distinct, of one size, and that buffer holds them all: it
// answers that buffer's handle, which the first plane gives up; 0, changing
// nothing, otherwise.
[[nodiscard]] uintptr_t JP2KPackComponents(const JP2KImageData* const* planes, int32_t count,
                                           int32_t bytesPerSample, int32_t width, int32_t height,
                                           int32_t& error);

[[nodiscard]] uintptr_t JP2KInterleaveInPlace(JP2KImageData* const* planes, int32_t count);

// Rounding of sample values: halves away from zero.
[[nodiscard]] inline int64_t JP2KRoundSample(double v) {
  return static_cast<int64_t>(v >= 0 ? v + 0.5 : v - 0.5);
}

// Integer sample arithmetic on damaged code-streams can leave the 32-bit
// range: sums are formed in 64 bits and wrapped back, so no step is undefined.
[[nodiscard]] inline int32_t JP2KWrapSample(int64_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

}  // namespace quorrin::jp2k
