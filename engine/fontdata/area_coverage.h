#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Exact area coverage of glyph outlines, as both font engines compute it:
// every segment of an outline leaves, in the cells of each pixel row it
// crosses, the signed area right of it, so that the running sum of a row's
// cells is the winding-weighted area of each pixel. Cells hold whole units
// (kFullArea a full pixel) and add modulo 2^32, so no rounding is left over
// past a segment's last column and no sum overflows; the winding-weighted
// area of a pixel is far below 2^31 units.
//
// A wide row's cells come in blocks of kBlockColumns, each with a bit in
// the row's mask words that is set when a segment first writes into the
// block, which clears the block's cells then. The cells of a block no
// segment wrote are never cleared nor read: the running sum stays the same
// across it, so its pixels are one byte set at once. A large glyph's rows
// cost their edges and a few blocks each, not every pixel. Rows of a few
// blocks have no masks: they are cleared whole and every cell is summed,
// which costs less than keeping their bits.
namespace fontdata::coverage {

constexpr int32_t kFullArea = 65536;
constexpr int32_t kBlockShift = 4;
constexpr int32_t kBlockColumns = 1 << kBlockShift;
// Rows of more cells than this keep masks.
constexpr int32_t kMaskedRowCells = 4 * kBlockColumns;

// The cells a row of `width` pixels takes: a segment's last column also
// writes the cell after it, and the row ends on a whole block.
constexpr int32_t cellsPerRow(int32_t width) { return (width + 2 + kBlockColumns - 1) & ~(kBlockColumns - 1); }
// The mask words a row of `cells` cells takes, one bit a block; 0 for rows
// without masks.
constexpr int32_t wordsPerRow(int32_t cells) { return cells > kMaskedRowCells ? (cells / kBlockColumns + 63) / 64 : 0; }

// Rows of cells and their masks: row r's cells start at cells + r * stride,
// its mask words at touched + r * words (null when words is 0).
struct CellRows {
  uint32_t* cells;
  uint64_t* touched;
  int32_t stride;  // cellsPerRow of the width
  int32_t words;   // wordsPerRow of the stride

  [[nodiscard]] uint32_t* cellsOf(int32_t row) const { return cells + static_cast<ptrdiff_t>(row) * stride; }
  [[nodiscard]] uint64_t* touchedOf(int32_t row) const {
    return touched == nullptr ? nullptr : touched + static_cast<ptrdiff_t>(row) * words;
  }
  // Readies the rows first..first+count-1 for new segments: their masks
  // say no block was written, or without masks their cells are 0.
  void clear(int32_t first, int32_t count) const {
    if (touched == nullptr) {
      std::memset(cellsOf(first), 0, static_cast<size_t>(count) * static_cast<size_t>(stride) * sizeof(uint32_t));
    } else {
      std::memset(touchedOf(first), 0, static_cast<size_t>(count) * static_cast<size_t>(words) * sizeof(uint64_t));
    }
  }
};

// Readies the cells of columns from..to (inclusive) of a row for writing:
// each block among them written for the first time is cleared.
inline void touchColumns(uint32_t* cells, uint64_t* touched, int32_t from, int32_t to) {
  for (int32_t block = from >> kBlockShift, last = to >> kBlockShift; block <= last; ++block) {
    uint64_t& word = touched[block >> 6];
    const uint64_t bit = uint64_t{1} << (block & 63);
    if ((word & bit) != 0) continue;
    word |= bit;
    std::fill_n(cells + (static_cast<ptrdiff_t>(block) << kBlockShift), kBlockColumns, 0u);
  }
}

// Adds a piece of segment inside one row, from xa to xb (columns from the
// cells' left side) over the signed height h in units: each column it
// crosses takes the area right of the piece within the column, the next
// column the rest of the piece's height there. The last cell takes what the
// others leave of the whole height.
// Rows with masks (kMasked) first ready the columns written.
template <bool kMasked, typename Real>
inline void addToRow(uint32_t* cells, uint64_t* touched, Real xa, Real xb, Real h) {
  const Real xl = std::min(xa, xb), xr = std::max(xa, xb);
  const auto c0 = static_cast<int32_t>(xl);
  const auto c1 = static_cast<int32_t>(xr);
  if (kMasked) touchColumns(cells, touched, c0, c1 + 1);
  const auto total = static_cast<int32_t>(h);
  if (c0 == c1) {
    const auto right = static_cast<int32_t>(h * (static_cast<Real>(c0 + 1) - (xl + xr) / 2));
    cells[c0] += static_cast<uint32_t>(right);
    cells[c0 + 1] += static_cast<uint32_t>(total - right);
    return;
  }
  // Running sums of what the columns take, s the height per unit of x.
  const Real s = h / (xr - xl);
  const Real w0 = static_cast<Real>(c0 + 1) - xl;
  auto previous = static_cast<int32_t>(s * w0 * w0 / 2);
  cells[c0] += static_cast<uint32_t>(previous);
  // The columns between take s each, half of it right of the piece.
  Real sum = s * (w0 + Real(0.5));
  for (int32_t c = c0 + 1; c < c1; ++c, sum += s) {
    const auto now = static_cast<int32_t>(sum);
    cells[c] += static_cast<uint32_t>(now - previous);
    previous = now;
  }
  const Real w1 = xr - static_cast<Real>(c1);
  const auto last = static_cast<int32_t>(s * (w0 + static_cast<Real>(c1 - c0 - 1) + w1 * (1 - w1 / 2)));
  cells[c1] += static_cast<uint32_t>(last - previous);
  cells[c1 + 1] += static_cast<uint32_t>(total - last);
}

// addSegment for rows with masks (kMasked) or without.
template <bool kMasked, typename Real>
inline int32_t addSegmentToRows(const CellRows& rows, int32_t base, int32_t first, int32_t end, Real width, Real topX,
                                Real topY, Real bottomX, Real bottomY, Real height) {
  const Real yTop = std::max(topY, static_cast<Real>(first));
  const Real yBottom = std::min(bottomY, static_cast<Real>(end));
  if (!(yBottom > yTop)) return 0;
  // Both lie between the rows first and end, so the integer truncation
  // corrected by one is their floor and ceiling.
  auto r0 = static_cast<int32_t>(yTop);
  if (static_cast<Real>(r0) > yTop) --r0;
  auto r1 = static_cast<int32_t>(yBottom);
  if (static_cast<Real>(r1) < yBottom) ++r1;
  const Real slope = (bottomX - topX) / (bottomY - topY);
  uint32_t* cells = rows.cellsOf(r0 - base);
  uint64_t* touched = rows.touchedOf(r0 - base);
  // Each row's lower x is the next row's upper one (the same product at the
  // row line between them), so it is computed once.
  Real ya = std::max(topY, static_cast<Real>(r0));
  Real xa = std::clamp(ya == topY ? topX : topX + slope * (ya - topY), Real(0), width);
  for (int32_t r = r0; r < r1; ++r, cells += rows.stride, touched += rows.words) {
    const Real yb = std::min(bottomY, static_cast<Real>(r + 1));
    const Real xb = std::clamp(yb == bottomY ? bottomX : topX + slope * (yb - topY), Real(0), width);
    addToRow<kMasked>(cells, touched, xa, xb, (yb - ya) * height);
    ya = yb;
    xa = xb;
  }
  return r1 - r0;
}

// Adds the part of a segment (topY < bottomY, x from topX at the top to
// bottomX at the bottom, within 0..width from the cells' left side) inside
// the rows first..end-1, row by row; `height` is kFullArea times the winding
// sign, `rows` the cells from row `base` on. Answers the rows the segment
// crossed.
template <typename Real>
inline int32_t addSegment(const CellRows& rows, int32_t base, int32_t first, int32_t end, Real width, Real topX,
                          Real topY, Real bottomX, Real bottomY, Real height) {
  return rows.touched != nullptr
             ? addSegmentToRows<true>(rows, base, first, end, width, topX, topY, bottomX, bottomY, height)
             : addSegmentToRows<false>(rows, base, first, end, width, topX, topY, bottomX, bottomY, height);
}

// The first block at or after `block` of a row's mask words that a segment
// wrote, or `blocks` (the row's count of blocks) when none did.
inline int32_t nextTouchedBlock(const uint64_t* touched, int32_t block, int32_t blocks) {
  int32_t word = block >> 6;
  uint64_t bits = touched[word] & (~uint64_t{0} << (block & 63));
  const int32_t words = (blocks + 63) >> 6;
  while (bits == 0) {
    if (++word == words) return blocks;
    bits = touched[word];
  }
  return std::min((word << 6) + __builtin_ctzll(bits), blocks);
}

// Sums row `row`'s cells into `count` coverage bytes after summing `skip`
// cells that lie left of them; `toByte` turns a covered area (0 to
// kFullArea, the magnitude capped at a full pixel) into a byte. The
// columns between the blocks written take the sum so far, one byte set at
// once.
template <typename ToByte>
inline void sumRow(const CellRows& rows, int32_t row, int32_t skip, int32_t count, uint8_t* out, ToByte toByte) {
  const uint32_t* cells = rows.cellsOf(row);
  const uint64_t* touched = rows.touchedOf(row);
  auto byteOf = [&toByte](uint32_t sum) {
    const auto value = static_cast<int32_t>(sum);
    const int64_t area = value < 0 ? -int64_t{value} : int64_t{value};
    return toByte(static_cast<int32_t>(std::min<int64_t>(area, kFullArea)));
  };
  const int32_t end = skip + count;
  uint32_t sum = 0;
  // Sums the cells x..next-1 into the bytes of those right of `skip`, in
  // locals: the bytes written could otherwise alias the sum.
  auto sumColumns = [cells, skip, out, &byteOf](int32_t x, int32_t next, uint32_t running) {
    for (; x < std::min(next, skip); ++x) running += cells[x];
    const uint32_t* cell = cells + x;
    uint8_t* byte = out + (x - skip);
    // Four pixels a turn: the loop's own steps are a fifth of a pixel's.
#pragma GCC unroll 4
    for (int32_t n = next - x; n > 0; --n) {
      running += *cell++;
      *byte++ = byteOf(running);
    }
    return running;
  };
  if (touched == nullptr) {
    sumColumns(0, end, 0);
    return;
  }
  const int32_t blocks = (end + kBlockColumns - 1) >> kBlockShift;
  for (int32_t x = 0; x < end;) {
    const int32_t written = std::min(nextTouchedBlock(touched, x >> kBlockShift, blocks) << kBlockShift, end);
    const int32_t from = std::max(x, skip);
    if (written > from) std::memset(out + (from - skip), byteOf(sum), static_cast<size_t>(written - from));
    x = std::min(written + kBlockColumns, end);
    sum = sumColumns(written, x, sum);
  }
}

}  // namespace fontdata::coverage
