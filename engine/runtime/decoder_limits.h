#pragma once

#include <cstdint>

namespace quorrin {

// The sizes the image decoders (JBIG2, JPEG 2000, JPEG) take on, in one place. They
// follow the largest page a scanner makes: an A3 sheet (297 x 420 mm) at
// 600 dpi, 7016 x 9921 pixels, in either orientation. Sizes from the input
// are checked against these before anything is allocated for them.

inline constexpr int64_t kScanPageShortSidePx = 7016;
inline constexpr int64_t kScanPageLongSidePx = 9921;

// The most pixels one decoded bitmap or image plane may have.
inline constexpr int64_t kMaxDecodedPixels = kScanPageShortSidePx * kScanPageLongSidePx;

// Bytes of such a page at one bit per pixel (whole rows).
inline constexpr int64_t kScanPageBitmapBytes = (kScanPageShortSidePx + 7) / 8 * kScanPageLongSidePx;

// The context's hard memory limit: the 15 MiB the engine works in besides a
// decode, plus the decode of one such page: the page, a region as large and
// the caller's copy at one bit per pixel, and the 32-bit values of a
// halftone grid of 4 x 4 cells (two pages' worth), about 43 MB.
inline constexpr uint32_t kEngineWorkingBytes = 15728640;
inline constexpr uint32_t kHardMemoryLimitBytes = kEngineWorkingBytes + 5 * kScanPageBitmapBytes;
static_assert(kHardMemoryLimitBytes > 58000000 && kHardMemoryLimitBytes < 60000000);

// What libjpeg may allocate for one image. A progressive or multi-scan JPEG
// keeps the coefficients of the whole image at full size, whatever scale it
// is decoded at (two bytes a sample): 128 MiB holds a 20-megapixel photo
// with 4:2:0 chroma, and a tiny file declaring a larger image fails at once
// instead of clearing gigabytes.
inline constexpr int64_t kJpegLibraryMemoryBytes = 128 * 1024 * 1024;

}  // namespace quorrin
