#pragma once

#include <cstdint>

#include "base/matrix.h"

namespace quorrin::imaging {

// One colour stop: its offset along the gradient, up to three colour
// components (a gray stop uses c[0]) and its opacity.
struct GradientStop {
  float offset;
  float c[3];
  int32_t componentCount;
  float opacity;
};

// The stops of a gradient: eight inline, more in storage from the system
// allocator (doubling). Appending raises runtime code 0 when that storage is
// refused; the list is then unchanged.
class StopList {
 public:
  StopList() = default;
  StopList(const StopList&) = delete;
  StopList& operator=(const StopList&) = delete;
  ~StopList();

  void append(const GradientStop& stop);
  [[nodiscard]] int32_t count() const { return m_count; }
  [[nodiscard]] int32_t capacity() const { return m_capacity; }
  [[nodiscard]] const GradientStop& operator[](int32_t i) const { return m_stops[i]; }
  [[nodiscard]] const GradientStop& last() const { return m_stops[m_count - 1]; }

 private:
  static constexpr int32_t kInline = 8;
  GradientStop m_inline[kInline]{};
  GradientStop* m_stops = m_inline;
  int32_t m_count = 0;
  int32_t m_capacity = kInline;
};

// Spread codes: what a gradient paints beyond its ends.
enum SpreadCode : int32_t { kSpreadNone = 0, kSpreadPad = 1, kSpreadRepeat = 2, kSpreadReflect = 3 };

// The axis of a linear gradient, its parameter domain and extend codes.
struct LinearGeometry {
  float x1, y1, x2, y2;
  float t0, t1;
  int32_t startExtend, endExtend;
};

// Circle 0 (fx, fy, fr) and circle 1 (cx, cy, r) of a radial gradient.
struct RadialGeometry {
  float fx, fy, fr;
  float cx, cy, r;
  float t0, t1;
  int32_t startExtend, endExtend;
};

inline constexpr LinearGeometry kDefaultLinearGeometry{0, 0, 1, 0, 0, 1, kSpreadPad, kSpreadNone};
inline constexpr RadialGeometry kDefaultRadialGeometry{0.5f, 0.5f, 0, 0.5f, 0.5f, 0.5f, 0, 1, kSpreadPad, kSpreadNone};

// Found-flags of the gradient attributes.
enum GradientFlag : int32_t {
  kGradientStops = 0x1,
  kGradientTransform = 0x2,
  kGradientUnits = 0x4,
  kGradientSpread = 0x8,
  kGradientFx = 0x800,
  kGradientFy = 0x1000,
};

// Everything a gradient paint server describes, as read from its element and
// the elements it refers to.
struct GradientAttributes {
  StopList stops;
  Matrix transform;
  bool objectBoundingBox = true;
  int32_t spreadCode = kSpreadPad;
  LinearGeometry linear = kDefaultLinearGeometry;
  RadialGeometry radial = kDefaultRadialGeometry;
  int32_t flags = 0;

  // Appends a stop read in document order: its offset is raised to the
  // previous one's and limited to 1. Returns false when the stored offset is
  // 1, after which later stops are not read.
  bool addStop(float offset, const float* colour, int32_t componentCount, float opacity);
};

}  // namespace quorrin::imaging
