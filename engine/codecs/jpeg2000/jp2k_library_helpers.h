#pragma once

#include <cstdint>
#include <cstdio>

namespace quorrin::jp2k {

// Small helpers of the library's interface for clients outside the engine:
// identification texts, packed-plane helpers, a display range and debug
// writers that dump sample buffers to files.

[[nodiscard]] const char* JP2KNotAvailable();

// Bytes of `rows` rows of `width` samples of `bits` bits, each row padded to
// whole bytes (64-bit: sizes come from the caller's image).
[[nodiscard]] int64_t JP2KPackedPlaneSize(int32_t width, int32_t rows, int32_t bits);
// Stores `value` at (row, column) of a plane of `width` samples of `bits`
// (1, 2, 4, 8 or 16) bits; sub-byte samples are ORed in MSB first, so the
// plane must start zeroed. Other bit counts store nothing.
void JP2KPutPackedSample(uint32_t value, int32_t row, int32_t column, int32_t width, int32_t bits, uint8_t* plane);
// The range to show samples of `bits` bits with: low is the minimum when it
// is negative, else 0; high the maximum when it reaches 2^bits, else
// 2^bits - 1. Answers high - low.
int64_t JP2KDisplayRange(int64_t minimum, int64_t maximum, int32_t bits, int64_t* low, int64_t* high);

// Little-endian 16- and 32-bit values to a stdio stream.
void JP2KPutLE16(uint32_t value, std::FILE* stream);
void JP2KPutLE32(uint32_t value, std::FILE* stream);

// Debug writers; each creates `path` ("wb") and writes nothing when it
// cannot. Floats become bytes rounded half away from zero and clamped to
// 0..255; integers their low byte, 255 from 256 up and 0 below 0.
void JP2KDumpFloatBytes(const char* path, const float* samples, int32_t count);
void JP2KDumpIntBytes(const char* path, const int32_t* samples, int32_t count);
// A 1-bit Windows bitmap of packed rows ((width + 7) / 8 bytes each, 1 =
// black): palette white, black; rows stored bottom-up, each padded to 4
// bytes.
void JP2KDumpBilevelBMP(const char* path, const uint8_t* rows, int32_t width, int32_t height);

}  // namespace quorrin::jp2k
