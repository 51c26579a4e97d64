#include "fonts/truetype_geometry.h"

#include <cmath>
#include <cstdlib>

#include "fonts/truetype_math.h"

namespace quorrin::truetype {

Vector2Dot14 normaliseVector(int32_t dx, int32_t dy) {
  if (dx == 0 && dy == 0) return {0x4000, 0};
  if (dx >= -32767 && dx <= 32766 && dy >= -32767 && dy <= 32766) {
    uint32_t s = static_cast<uint32_t>(dx * dx + dy * dy);
    int k = 15;
    while (s < (1u << 29)) {
      s *= 4;
      ++k;
    }
    const int32_t length = fracSqrt(static_cast<int32_t>(s)) >> 14;
    auto unit = [&](int32_t v) {
      int64_t scaled = int64_t{v} * (int64_t{1} << k);
      // The scaled component stays within 32 bits: |v| << k is at most the
      // length times 2^15.
      return static_cast<int16_t>((fixedDiv(static_cast<int32_t>(scaled), length) + 0x8000) >> 16);
    };
    return {unit(dx), unit(dy)};
  }
  // Large differences: the same unit vector from 64-bit arithmetic.
  const double length = std::sqrt(double(dx) * dx + double(dy) * dy);
  return {static_cast<int16_t>(std::lround(dx * 16384.0 / length)),
          static_cast<int16_t>(std::lround(dy * 16384.0 / length))};
}

Point26Dot6 intersectLines(Point26Dot6 a0, Point26Dot6 a1, Point26Dot6 b0, Point26Dot6 b1) {
  // Differences and sums are formed in 64 bits and saturated to 32 (clamp32):
  // points anywhere in the 32-bit range (near INT32_MIN included) give a
  // saturated crossing, never an overflow.
  const int32_t dax = clamp32(int64_t{a0.x} - a1.x), day = clamp32(int64_t{a0.y} - a1.y);
  const int32_t dbx = clamp32(int64_t{b0.x} - b1.x), dby = clamp32(int64_t{b0.y} - b1.y);
  if (day == 0 && dbx == 0) return {b1.x, a1.y};
  if (dax == 0 && dby == 0) return {a1.x, b1.y};
  const int32_t gapX = clamp32(int64_t{b1.x} - a1.x), gapY = clamp32(int64_t{b1.y} - a1.y);
  int64_t d, n;
  if (day == 0) {
    d = -int64_t{dby};
    n = gapY;
  } else if (dax == 0) {
    d = -int64_t{dbx};
    n = gapX;
  } else if (std::llabs(dax) < std::llabs(day)) {
    d = int64_t{dbx} - mulDiv(dby, dax, day);
    n = int64_t{mulDiv(gapY, dax, day)} - gapX;
  } else {
    d = int64_t{mulDiv(dbx, day, dax)} - dby;
    n = int64_t{gapY} - mulDiv(gapX, day, dax);
  }
  const auto d16 = static_cast<int16_t>(clamp32(d));
  const auto n16 = static_cast<int16_t>(clamp32(n));
  if (d16 != 0) {
    return {clamp32(int64_t{b1.x} + mulDiv(dbx, n16, d16)), clamp32(int64_t{b1.y} + mulDiv(dby, n16, d16))};
  }
  return {clamp32((int64_t{b1.x} + (dbx >> 1) + a1.x + (dax >> 1)) >> 1),
          clamp32((int64_t{b1.y} + (dby >> 1) + a1.y + (day >> 1)) >> 1)};
}

void interpolateUntouched(GlyphElement& e, bool xAxis, bool useOriginal) {
  int32_t* current = xAxis ? e.x : e.y;
  const int32_t* original = xAxis ? e.originalX : e.originalY;
  const int32_t* reference = useOriginal ? original : (xAxis ? e.unscaledX : e.unscaledY);
  const uint8_t bit = xAxis ? 1 : 2;
  // Sums and products are formed in 64 bits and saturated (clamp32), so that
  // no coordinate overflows whatever the instructions did before.
  for (int16_t c = 0; c < e.contourCount; ++c) {
    const int32_t start = e.contourStart[c], end = e.contourEnd[c];
    int32_t first = -1;
    for (int32_t i = start; i <= end; ++i) {
      if (e.touched[i] & bit) {
        first = i;
        break;
      }
    }
    if (first < 0) continue;
    auto next = [&](int32_t i) { return i == end ? start : i + 1; };
    int32_t t1 = first;
    do {
      int32_t t2 = next(t1);
      while (!(e.touched[t2] & bit)) t2 = next(t2);
      const bool t1Lower = reference[t1] < reference[t2];
      const int32_t lower = t1Lower ? t1 : t2, upper = t1Lower ? t2 : t1;
      // The two touched points' values, read once: the points between are
      // neither of them.
      const int64_t currentLower = current[lower], originalLower = original[lower];
      const int64_t originalUpper = original[upper], referenceLower = reference[lower];
      const int64_t deltaLower = currentLower - originalLower;
      const int64_t deltaUpper = int64_t{current[upper]} - originalUpper;
      const int64_t f = int64_t{reference[upper]} - referenceLower;
      const int64_t range = int64_t{current[upper]} - currentLower;
      const bool small = std::llabs(range) <= 0x7FFF && f <= 0x7FFF;
      const bool fits = range >= INT32_MIN && range <= INT32_MAX && f <= INT32_MAX;
      const int32_t ratio =
          f != 0 && !small && fits ? fixedDiv(static_cast<int32_t>(range), static_cast<int32_t>(f)) : 0;
      auto interpolate = [&](int32_t p) {
        const int64_t w = original[p];
        const int64_t offset = int64_t{reference[p]} - referenceLower;
        if (f == 0) {
          current[p] = clamp32(current[p] + deltaLower);
        } else if (small) {
          if (originalLower < w && w < originalUpper) {
            current[p] = clamp32(currentLower + (range * offset + (f >> 1)) / f);
          } else {
            current[p] = clamp32(w + (w >= originalUpper ? deltaUpper : deltaLower));
          }
        } else if (w <= originalLower) {
          current[p] = clamp32(w + deltaLower);
        } else if (w < originalUpper) {
          const int64_t moved = fits ? (offset * ratio) >> 16
                                     : static_cast<int64_t>(static_cast<double>(offset) * static_cast<double>(range) /
                                                            static_cast<double>(f));
          current[p] = clamp32(currentLower + moved);
        } else {
          current[p] = clamp32(w + deltaUpper);
        }
      };
      // The points after t1 up to t2, past the contour's end and round from
      // its start when t2 lies before (or is) t1.
      if (t2 > t1) {
        for (int32_t p = t1 + 1; p < t2; ++p) interpolate(p);
      } else {
        for (int32_t p = t1 + 1; p <= end; ++p) interpolate(p);
        for (int32_t p = start; p < t2; ++p) interpolate(p);
      }
      t1 = t2;
    } while (t1 != first);
  }
}

}  // namespace quorrin::truetype
