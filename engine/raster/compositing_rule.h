#pragma once

#include <algorithm>
#include <cstdint>

namespace quorrin::imaging {

// Byte arithmetic: 0..255 stands for 0..1; products divide by 255 exactly
// rounded.
namespace bytemath {

// (t + (t >> 8)) >> 8 of t = product + 128: the nearest integer of
// product / 255 for every product up to 255 · 255.
[[nodiscard]] constexpr uint32_t div255(uint32_t product) {
  uint32_t t = product + 128;
  return (t + (t >> 8)) >> 8;
}

// out[i] = a[i] x b[i] for `count` values (out may be a or b): a shape
// narrowed by a mask or another shape.
inline void multiplyRow(const uint8_t* a, const uint8_t* b, int32_t count, uint8_t* out) {
  for (int32_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(div255(uint32_t{a[i]} * b[i]));
}

}  // namespace bytemath

// ---- The compositing rule of layers, groups and paints.
//
// Every composite of a layer, a group or a paint is one rule per sample:
// the destination d, the initial backdrop i of the group composited into,
// the source s, the source's shape f and its weight a (a <= f; the weight
// carries the shape, masks and constant alpha) give
//     d + (i - d)·f + (s - i)·a,
// rounded once and held in 0..255: the knockout composite of
// transparency groups, of which every other composite is a case:
// - plain compositing, i = d: d moved towards s by a (`towards`); with
//   s = 255 the union of alphas and shapes (`unite`);
// - a knockout, any i: s over i replaces d in proportion to f (`knockOut`);
// - a premultiplied source s, i = 0 and a full: s plus d weakened by f
//   (`overPremultiplied`).
//
// The arithmetic is a parameter, so that every compositor shares the rule
// and keeps its own precision:
// - ByteWeights: weights are bytes (full 255) and the sum is divided by 255
//   with bytemath::div255, the rounding of the premultiplied planes;
// - FloatWeights: weights are single-precision fractions (full 1) and the
//   sum is rounded half up, for weights that carry a constant alpha finer
//   than a byte (the PDF painter's paints).
// Each arithmetic gives a running sum `start(d)`, `add(sum, x, w)` of a term
// x·w and `quotient(sum)`, the nearest integer of a sum not below 0. Each
// rule holds its result in 0..255 only where its sum can leave that range.
// With byte weights every rule gives the exactly rounded rational. Each
// arithmetic's `Colour` is the type of an unpremultiplied colour in it.

struct ByteWeights {
  using Colour = uint8_t;
  using Weight = int32_t;
  using Sum = int32_t;
  static constexpr Weight kFull = 255;
  [[nodiscard]] static constexpr Sum start(int32_t d) { return 255 * d; }
  [[nodiscard]] static constexpr Sum add(Sum sum, int32_t x, Weight w) { return sum + x * w; }
  [[nodiscard]] static constexpr int32_t quotient(Sum sum) {
    return static_cast<int32_t>(bytemath::div255(static_cast<uint32_t>(sum)));
  }
};

struct FloatWeights {
  using Colour = float;
  using Weight = float;
  using Sum = float;
  static constexpr Weight kFull = 1.0f;
  [[nodiscard]] static constexpr Sum start(int32_t d) { return static_cast<float>(d); }
  [[nodiscard]] static constexpr Sum add(Sum sum, int32_t x, Weight w) { return sum + static_cast<float>(x) * w; }
  // Truncating the sum plus a half rounds it as floor would, without a
  // library call.
  [[nodiscard]] static constexpr int32_t quotient(Sum sum) { return static_cast<int32_t>(sum + 0.5f); }
};

// d moved towards s (both 0..255) by the weight a (0..full): knockOut with
// i = d, the term that vanishes then left out. The sum stays in range.
template <typename A>
[[nodiscard]] constexpr uint8_t towards(int32_t d, int32_t s, typename A::Weight a) {
  return static_cast<uint8_t>(A::quotient(A::add(A::start(d), s - d, a)));
}

// The union of two alphas or shapes: 1 - (1 - d)(1 - a).
template <typename A>
[[nodiscard]] constexpr uint8_t unite(int32_t d, typename A::Weight a) {
  return towards<A>(d, 255, a);
}

// s over the initial backdrop i by the weight a, replacing d in proportion
// to the shape f.
template <typename A>
[[nodiscard]] constexpr uint8_t knockOut(int32_t d, int32_t i, int32_t s, typename A::Weight f, typename A::Weight a) {
  const typename A::Sum sum = A::add(A::add(A::start(d), i - d, f), s - i, a);
  const int32_t q = A::quotient(sum < 0 ? 0 : sum);
  return static_cast<uint8_t>(q < 255 ? q : 255);
}

// A premultiplied s plus d weakened by f (the source's alpha or shape):
// knockOut with i = 0 and a full, its sum gathered as s + d·(1 - f), which
// never falls below 0 (but passes 1 for an s above its alpha).
template <typename A>
[[nodiscard]] constexpr uint8_t overPremultiplied(int32_t s, int32_t d, typename A::Weight f) {
  const int32_t q = A::quotient(A::add(A::start(s), d, A::kFull - f));
  return static_cast<uint8_t>(q < 255 ? q : 255);
}

// ---- Colours freed of their alpha and of a group's backdrop.

// The colour c of a sample premultiplied by the alpha a (both 0..255)
// unpremultiplied: 0 where a is 0. ByteWeights gives the nearest byte
// (halves up), held at 255 for a c above its alpha; FloatWeights the
// single-precision fraction (c/255)/(a/255) of 1.
template <typename A>
[[nodiscard]] typename A::Colour unpremultiplied(int32_t c, int32_t a);

template <>
[[nodiscard]] constexpr uint8_t unpremultiplied<ByteWeights>(int32_t c, int32_t a) {
  return a == 0 ? 0 : static_cast<uint8_t>(std::min(255, (c * 255 + a / 2) / a));
}

template <>
[[nodiscard]] constexpr float unpremultiplied<FloatWeights>(int32_t c, int32_t a) {
  const float af = static_cast<float>(a) / 255.0f;
  return af == 0 ? 0 : (static_cast<float>(c) / 255.0f) / af;
}

// The premultiplied colour c of a non-isolated group's result, which holds
// the backdrop colour c0 under it, freed of that backdrop by the group's own
// alpha a (the union of what it painted): the colour that, composited by a
// over the backdrop, gives the result,
//     a·C = c - c0·(1 - a),
// in the byte rounding of the planes, held in 0..a.
[[nodiscard]] constexpr uint8_t removeBackdrop(uint32_t c, uint32_t c0, uint32_t a) {
  const uint32_t r = bytemath::div255(c0 * (255 - a));
  if (c < r) return 0;
  return static_cast<uint8_t>(std::min(c - r, a));
}

}  // namespace quorrin::imaging
