#pragma once

#include <cstdint>

namespace quorrin {

// Integer rectangle; empty when x1 <= x0 or y1 <= y0.
struct IntRect {
  int32_t x0;
  int32_t y0;
  int32_t x1;
  int32_t y1;

  // The common part of `a` and `b`. An empty result collapses onto its start
  // (x1 = x0, y1 = y0) and is never inverted.
  [[nodiscard]] static IntRect intersect(const IntRect& a, const IntRect& b);

  friend bool operator==(const IntRect& a, const IntRect& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
  }
};

// Float rectangle; empty when x0 >= x1 or y0 >= y1.
struct FloatRect {
  float x0;
  float y0;
  float x1;
  float y1;

  [[nodiscard]] bool empty() const { return !(x0 < x1) || !(y0 < y1); }
  // True when `a` and `b` share an area; touching edges do not count, and an
  // empty rectangle meets nothing.
  [[nodiscard]] static bool intersects(const FloatRect& a, const FloatRect& b);
  // The smallest rectangle holding both.
  [[nodiscard]] static FloatRect united(const FloatRect& a, const FloatRect& b);
  // The part both share; empty (possibly inverted) when they share none.
  [[nodiscard]] static FloatRect common(const FloatRect& a, const FloatRect& b);
};

}  // namespace quorrin
