#include "codecs/jbig2/jbig2_bitmap.h"

#include <algorithm>
#include <cstring>

#include "codecs/jbig2/jbig2_internal.h"
#include "runtime/error_record.h"

namespace quorrin::jbig2 {

namespace {

constexpr int kBorderRows = 2;

// The mask of the bits of a row's last byte that lie inside the width.
uint8_t lastByteMask(int64_t width) {
  int used = static_cast<int>(width & 7);
  return used == 0 ? 0xFF : static_cast<uint8_t>(0xFF << (8 - used));
}

// Eight source pixels starting at column `column` (> -8) of a row; columns
// before 0 read as 0. Reads at most one byte past the last column's byte,
// which the right margin covers.
uint8_t sourceByteAt(const uint8_t* row, int64_t column) {
  if (column < 0) return static_cast<uint8_t>(row[0] >> -column);
  const uint8_t* p = row + (column >> 3);
  int shift = static_cast<int>(column & 7);
  if (shift == 0) return p[0];
  return static_cast<uint8_t>((p[0] << shift) | (p[1] >> (8 - shift)));
}

template <int Op>
uint8_t combine(uint8_t target, uint8_t source, uint8_t mask) {
  if constexpr (Op == kComposeOr) return target | (source & mask);
  if constexpr (Op == kComposeAnd) return target & (source | ~mask);
  if constexpr (Op == kComposeXor) return target ^ (source & mask);
  if constexpr (Op == kComposeXnor) return target ^ (~source & mask);
  if constexpr (Op == kComposeReplace) return static_cast<uint8_t>((target & ~mask) | (source & mask));
}

// Combines target bytes [first, last] of every row y0..y1 with the source
// pixels whose column 0 lies at target column x, source row 0 at row y. Only
// the end bytes carry a mask; the bytes between them read the source at one
// bit offset for the whole row, so they need neither masks nor edge tests.
template <int Op>
void composeRows(uint8_t* target, size_t targetStride, const uint8_t* source, size_t sourceStride,
                 int64_t x, int64_t first, int64_t last, int64_t rows, uint8_t firstMask,
                 uint8_t lastMask) {
  const int64_t firstColumn = first * 8 - x;
  if (first == last) {
    const uint8_t mask = firstMask & lastMask;
    for (int64_t r = 0; r < rows; ++r, target += targetStride, source += sourceStride) {
      target[first] = combine<Op>(target[first], sourceByteAt(source, firstColumn), mask);
    }
    return;
  }
  // The second target byte's source column is >= 0 since x < (first + 1) * 8.
  const int64_t middleColumn = firstColumn + 8;
  const int shift = static_cast<int>(middleColumn & 7);
  const int64_t middleBytes = last - first - 1;
  for (int64_t r = 0; r < rows; ++r, target += targetStride, source += sourceStride) {
    target[first] = combine<Op>(target[first], sourceByteAt(source, firstColumn), firstMask);
    const uint8_t* from = source + (middleColumn >> 3);
    uint8_t* to = target + first + 1;
    if (shift == 0) {
      for (int64_t b = 0; b < middleBytes; ++b) to[b] = combine<Op>(to[b], from[b], 0xFF);
    } else {
      for (int64_t b = 0; b < middleBytes; ++b) {
        const auto bits = static_cast<uint8_t>((from[b] << shift) | (from[b + 1] >> (8 - shift)));
        to[b] = combine<Op>(to[b], bits, 0xFF);
      }
    }
    target[last] = combine<Op>(target[last], sourceByteAt(source, firstColumn + (last - first) * 8), lastMask);
  }
}

}  // namespace

void JBIG2Bitmap::create(int64_t width, int64_t height, int defaultPixel) {
  release();
  if (width < 0 || height < 0) fail(kStatusBadValue);
  if (width > INT32_MAX || height > INT32_MAX) fail(kStatusNoMemory);
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > static_cast<uint64_t>(kMaxDecodedPixels)) {
    fail(kStatusNoMemory);
  }
  uint64_t rowBytes = (static_cast<uint64_t>(width) + 7) / 8;
  uint64_t margin = rowBytes > 4 ? 4 : 8 - rowBytes;
  uint64_t stride = (rowBytes + margin + 3) & ~uint64_t{3};
  uint64_t size = (static_cast<uint64_t>(height) + kBorderRows) * stride + 3;
  if (defaultPixel != 0 && rowBytes == 0 && height > 0) fail(kStatusInvalid);
  m_buffer = static_cast<uint8_t*>(JBIG2Alloc(static_cast<size_t>(size)));
  m_bufferSize = static_cast<size_t>(size);
  std::memset(m_buffer, 0, m_bufferSize);
  m_stride = static_cast<size_t>(stride);
  m_rowBytes = static_cast<size_t>(rowBytes);
  m_data = m_buffer + kBorderRows * m_stride;
  m_width = static_cast<int32_t>(width);
  m_height = static_cast<int32_t>(height);
  m_defaultPixel = defaultPixel != 0;
  if (m_defaultPixel) fill(1);
}

void JBIG2Bitmap::release() {
  JBIG2Free(m_buffer);
  m_buffer = nullptr;
  m_data = nullptr;
  m_bufferSize = 0;
}

void JBIG2Bitmap::take(JBIG2Bitmap& other) {
  m_buffer = other.m_buffer;
  m_data = other.m_data;
  m_bufferSize = other.m_bufferSize;
  m_stride = other.m_stride;
  m_rowBytes = other.m_rowBytes;
  m_width = other.m_width;
  m_height = other.m_height;
  m_defaultPixel = other.m_defaultPixel;
  other.m_buffer = nullptr;
  other.m_data = nullptr;
  other.m_bufferSize = 0;
}

void JBIG2Bitmap::fill(int value) {
  if (m_buffer == nullptr || m_rowBytes == 0) return;
  for (int32_t y = 0; y < m_height; ++y) {
    uint8_t* r = row(y);
    std::memset(r, value ? 0xFF : 0, m_rowBytes);
    r[m_rowBytes - 1] &= lastByteMask(m_width);
  }
}

// Source pixels left of sourceX or right of its width that share a byte with
// the columns composed are read but fall outside the end bytes' masks.
void JBIG2Bitmap::composeAt(const JBIG2Bitmap& source, int64_t sourceX, int64_t width, int64_t x, int64_t y,
                            int op) {
  if (op < kComposeOr || op > kComposeReplace) return;
  int64_t x0 = std::max<int64_t>(x, 0);
  int64_t x1 = std::min<int64_t>(x + width, m_width);
  int64_t y0 = std::max<int64_t>(y, 0);
  int64_t y1 = std::min<int64_t>(y + source.height(), m_height);
  if (x0 >= x1 || y0 >= y1) return;
  int64_t firstByte = x0 >> 3;
  int64_t lastByte = (x1 - 1) >> 3;
  uint8_t firstMask = static_cast<uint8_t>(0xFF >> (x0 & 7));
  uint8_t lastMask = lastByteMask(x1);
  const uint8_t* sourceRows = source.row(y0 - y);
  uint8_t* targetRows = row(y0);
  using ComposeRows = void (*)(uint8_t*, size_t, const uint8_t*, size_t, int64_t, int64_t, int64_t, int64_t,
                               uint8_t, uint8_t);
  static constexpr ComposeRows kComposeRows[] = {composeRows<kComposeOr>, composeRows<kComposeAnd>,
                                                 composeRows<kComposeXor>, composeRows<kComposeXnor>,
                                                 composeRows<kComposeReplace>};
  kComposeRows[op](targetRows, m_stride, sourceRows, source.stride(), x - sourceX, firstByte, lastByte, y1 - y0, firstMask,
                   lastMask);
}

void JBIG2Bitmap::compose(const JBIG2Bitmap& source, uint32_t x, uint32_t y, int op) {
  if (!source.hasPixels()) JBIG2RaiseTableError();
  if (uint64_t{x} + static_cast<uint32_t>(source.width()) > UINT32_MAX ||
      uint64_t{y} + static_cast<uint32_t>(source.height()) > UINT32_MAX) {
    JBIG2RaiseTableError();
  }
  composeAt(source, 0, source.width(), x, y, op);
}

void JBIG2Bitmap::composeClipped(const JBIG2Bitmap& source, uint32_t x, uint32_t y, int op) {
  if (!source.hasPixels()) JBIG2RaiseTableError();
  // Widths stay below 2^31, so x + column modulo 2^32 is below the width
  // exactly when the signed position x + column is.
  composeAt(source, 0, source.width(), static_cast<int32_t>(x), static_cast<int32_t>(y), op);
}

void JBIG2Bitmap::composeColumnsClipped(const JBIG2Bitmap& source, uint32_t sourceX, uint32_t width, uint32_t x,
                                        uint32_t y, int op) {
  if (!source.hasPixels() || uint64_t{sourceX} + width > static_cast<uint32_t>(source.width())) {
    JBIG2RaiseTableError();
  }
  composeAt(source, sourceX, width, static_cast<int32_t>(x), static_cast<int32_t>(y), op);
}

JBIG2Bitmap JBIG2Bitmap::extract(uint32_t x, uint32_t y, int64_t width, int64_t height) const {
  JBIG2Bitmap result;
  if (width < 0 || height < 0) return result;
  if (x + static_cast<uint64_t>(width) > UINT32_MAX || y + static_cast<uint64_t>(height) > UINT32_MAX) {
    JBIG2RaiseTableError();
  }
  if (x + width > m_width || y + height > m_height) JBIG2RaiseTableError();
  // Inside this bitmap, so within every size check of create.
  result.create(width, height, 0);
  for (int64_t r = 0; r < height; ++r) {
    const uint8_t* from = row(y + r);
    uint8_t* to = result.row(r);
    for (size_t b = 0; b < result.m_rowBytes; ++b) to[b] = sourceByteAt(from, x + int64_t(b) * 8);
    if (result.m_rowBytes > 0) to[result.m_rowBytes - 1] &= lastByteMask(width);
  }
  return result;
}

}  // namespace quorrin::jbig2
