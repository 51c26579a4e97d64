#pragma once

#include <cstdint>

// The points of a simple TrueType glyph as the 'glyf' table stores them
// after the contour ends and instructions: one flag byte per point (with
// repeat counts), then the x and the y coordinates as deltas of one or two
// bytes. Both font engines of the library decode them with this reader,
// from the glyph's bytes in one piece.
//
// Where the engines' glyph readers differ, on purpose:
// - Coordinate sums: the font scaler keeps each coordinate in 16 bits, as
//   its point records do, so a sum past 32767 wraps around; the PDF font
//   engine keeps the 32-bit sum. (`Sum` below; tests/fontdata pins both.)
// - Errors: the font scaler answers a status code and the PDF font engine
//   raises runtime code 2; both refuse points that run past the glyph's
//   bytes or a repeat count past the last point.
namespace fontdata::truetype {

// A big-endian 16-bit number at `p`.
constexpr uint32_t readU16At(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

namespace glyph_flags {
constexpr uint8_t kOnCurve = 0x01;
constexpr uint8_t kXShort = 0x02;
constexpr uint8_t kYShort = 0x04;
constexpr uint8_t kRepeat = 0x08;
constexpr uint8_t kXSameOrPositive = 0x10;
constexpr uint8_t kYSameOrPositive = 0x20;
}  // namespace glyph_flags

// Decodes one axis of `n` points whose whole flags are in `flags`: the
// byte after the axis, or null when the bytes end first. `kShift` moves the
// axis's short bit to bit 0 and its same-or-positive bit to bit 3 (1 for x,
// 2 for y).
template <class Sum, int kShift>
[[nodiscard]] const uint8_t* decodeGlyphAxis(const uint8_t* p, const uint8_t* end, uint32_t n, const uint8_t* flags,
                                             int32_t* values) {
  // By the two bits: 0 a signed word, 1 a byte subtracted, 8 nothing (the
  // same value), 9 a byte added. The bytes each kind takes, the sign of its
  // byte and a mask that keeps its word.
  static constexpr int8_t kBytes[10] = {2, 1, 0, 0, 0, 0, 0, 0, 0, 1};
  static constexpr int8_t kByteSign[10] = {0, -1, 0, 0, 0, 0, 0, 0, 0, 1};
  static constexpr int32_t kWordMask[10] = {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Sum v = 0;
  uint32_t i = 0;
  // While two bytes are left a point may read both whatever its flag takes:
  // its delta is then picked by table without branches, which the flags'
  // mix would mispredict. The last points are read with the checks below.
  for (; i < n && end - p >= 2; ++i) {
    const uint32_t kind = (flags[i] >> kShift) & 9;
    const int32_t b0 = p[0];
    const int32_t word = int16_t(b0 << 8 | p[1]);
    v = Sum(v + (kByteSign[kind] * b0 + (word & kWordMask[kind])));
    p += kBytes[kind];
    values[i] = v;
  }
  for (; i < n; ++i) {
    const uint32_t kind = (flags[i] >> kShift) & 9;
    if (end - p < kBytes[kind]) return nullptr;
    const int32_t b0 = kBytes[kind] != 0 ? p[0] : 0;
    const int32_t word = kBytes[kind] == 2 ? int16_t(readU16At(p)) : 0;
    v = Sum(v + (kByteSign[kind] * b0 + (word & kWordMask[kind])));
    p += kBytes[kind];
    values[i] = v;
  }
  return p;
}

// Decodes the flags and coordinates of `n` points from [p, end) into the
// on-curve bits and font-unit coordinates: the byte after the last
// coordinate, or null when the bytes end first or a flag repeats past the
// last point. `Sum` is int16_t or int32_t (see above).
template <class Sum>
[[nodiscard]] const uint8_t* decodeGlyphPoints(const uint8_t* p, const uint8_t* end, uint32_t n, uint8_t* onCurve,
                                               int32_t* x, int32_t* y) {
  using namespace glyph_flags;
  // The whole flags stay in `onCurve` until both axes are read.
  for (uint32_t i = 0; i < n;) {
    if (p == end) return nullptr;
    const uint8_t f = *p++;
    onCurve[i++] = f;
    if ((f & kRepeat) == 0) continue;
    if (p == end) return nullptr;
    const uint32_t repeat = *p++;
    if (repeat > n - i) return nullptr;
    for (uint32_t k = 0; k < repeat; ++k) onCurve[i++] = f;
  }
  static_assert(kXShort == 1 << 1 && kXSameOrPositive == 8 << 1 && kYShort == 1 << 2 && kYSameOrPositive == 8 << 2);
  p = decodeGlyphAxis<Sum, 1>(p, end, n, onCurve, x);
  if (p != nullptr) p = decodeGlyphAxis<Sum, 2>(p, end, n, onCurve, y);
  if (p == nullptr) return nullptr;
  for (uint32_t i = 0; i < n; ++i) onCurve[i] &= kOnCurve;
  return p;
}

}  // namespace fontdata::truetype
