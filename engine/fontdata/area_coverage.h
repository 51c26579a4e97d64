#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

// Exact area coverage of glyph outlines, as both font engines compute it:
// every segment of an outline leaves, in the cells of each pixel row it
// crosses, the signed area right of it, so that the running sum of a row's
// cells is the winding-weighted area of each pixel. Cells hold whole units
// (kFullArea a full pixel) and add modulo 2^32, so no rounding is left over
// past a segment's last column and no sum overflows; the winding-weighted
// area of a pixel is far below 2^31 units.
namespace fontdata::coverage {

constexpr int32_t kFullArea = 65536;

// Adds a piece of segment inside one row, from xa to xb (columns from the
// cells' left side) over the signed height h in units: each column it
// crosses takes the area right of the piece within the column, the next
// column the rest of the piece's height there. The last cell takes what the
// others leave of the whole height.
template <typename Real>
inline void addToRow(uint32_t* cells, Real xa, Real xb, Real h) {
  const Real xl = std::min(xa, xb), xr = std::max(xa, xb);
  const auto c0 = static_cast<int32_t>(xl);
  const auto c1 = static_cast<int32_t>(xr);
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

// Adds the part of a segment (topY < bottomY, x from topX at the top to
// bottomX at the bottom, within 0..width from the cells' left side) inside
// the rows first..end-1, row by row; `height` is kFullArea times the winding
// sign, `cells` the cells of row `base`, `stride` cells a row (the width and
// two). Answers the rows the segment crossed.
template <typename Real>
inline int32_t addSegment(uint32_t* cells, int32_t stride, int32_t base, int32_t first, int32_t end, Real width,
                          Real topX, Real topY, Real bottomX, Real bottomY, Real height) {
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
  uint32_t* row = cells + static_cast<ptrdiff_t>(r0 - base) * stride;
  // Each row's lower x is the next row's upper one (the same product at the
  // row line between them), so it is computed once.
  Real ya = std::max(topY, static_cast<Real>(r0));
  Real xa = std::clamp(ya == topY ? topX : topX + slope * (ya - topY), Real(0), width);
  for (int32_t r = r0; r < r1; ++r, row += stride) {
    const Real yb = std::min(bottomY, static_cast<Real>(r + 1));
    const Real xb = std::clamp(yb == bottomY ? bottomX : topX + slope * (yb - topY), Real(0), width);
    addToRow(row, xa, xb, (yb - ya) * height);
    ya = yb;
    xa = xb;
  }
  return r1 - r0;
}

// Sums a row's cells into `count` coverage bytes after summing `skip` cells
// that lie left of them; `toByte` turns a covered area (0 to kFullArea, the
// magnitude capped at a full pixel) into a byte. With `clear` the cells read
// are set back to 0.
template <typename ToByte>
inline void sumRow(uint32_t* cells, int32_t skip, int32_t count, bool clear, uint8_t* out, ToByte toByte) {
  uint32_t sum = 0;
  for (int32_t x = 0; x < skip; ++x) sum += cells[x];
  uint32_t* row = cells + skip;
  // Four pixels a turn: the loop's own steps are a fifth of a pixel's.
#pragma GCC unroll 4
  for (int32_t x = 0; x < count; ++x) {
    sum += row[x];
    const auto value = static_cast<int32_t>(sum);
    const int64_t area = value < 0 ? -int64_t{value} : int64_t{value};
    out[x] = toByte(static_cast<int32_t>(std::min<int64_t>(area, kFullArea)));
  }
  if (clear) std::fill(cells, row + count + 2, 0u);
}

}  // namespace fontdata::coverage
