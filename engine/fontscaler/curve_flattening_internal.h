#pragma once

// Flattening of the outline producers' curves into line segments, for the
// path sinks of this area. A template over the sink: the rasteriser's and
// the recorder's lineTo are then direct calls, and a curve's points stay in
// registers from the quadratic's conversion through the subdivision.

#include <algorithm>
#include <cstdlib>

#include "fontscaler/path_sink.h"

namespace mtext::cts {

namespace flattening {

constexpr int32_t kSplitSpan = 0x7F0000;  // 127 pixels
constexpr int32_t kMaxDepth = 10;
constexpr int32_t kFlatness = 150;  // in 1/256 pixel
constexpr int kStackPieces = 6;

// A cubic piece in 16-bit units of 1/256 pixel, relative to a corner.
struct Piece {
  int32_t x[4], y[4];
};

// Midpoint subdivision of the piece on top into two halves, first half on top.
inline void halve(const Piece& p, Piece* first, Piece* second) {
  auto split = [](const int32_t* c, int32_t* a, int32_t* b) {
    int32_t p01 = (c[0] + c[1]) >> 1, p12 = (c[1] + c[2]) >> 1, p23 = (c[2] + c[3]) >> 1;
    int32_t p012 = (p01 + p12) >> 1, p123 = (p12 + p23) >> 1, mid = (p012 + p123) >> 1;
    // The two halves share the middle point.
    const int32_t points[7] = {c[0], p01, p012, mid, p123, p23, c[3]};
    std::copy(points, points + 4, a);
    std::copy(points + 3, points + 7, b);
  };
  split(p.x, first->x, second->x);
  split(p.y, first->y, second->y);
}

inline bool monotonic(const int32_t* c) {
  return (c[0] <= c[1] && c[1] <= c[2] && c[2] <= c[3]) || (c[0] >= c[1] && c[1] >= c[2] && c[2] >= c[3]);
}

inline bool flatAxis(const int32_t* c) {
  if (!monotonic(c)) return false;
  int32_t d1 = std::abs(c[1] - c[0]), d2 = std::abs(c[2] - c[0]), d3 = std::abs(c[3] - c[0]);
  return std::abs(d3 - 3 * d1) <= kFlatness && std::abs(2 * d3 - 3 * d2) <= kFlatness;
}

inline bool isFlat(const Piece& p) { return flatAxis(p.x) && flatAxis(p.y); }

inline int32_t lowest(int32_t a, int32_t b, int32_t c, int32_t d) {
  int32_t m = a < b ? a : b;
  m = m < c ? m : c;
  return m < d ? m : d;
}

inline int32_t highest(int32_t a, int32_t b, int32_t c, int32_t d) {
  int32_t m = a > b ? a : b;
  m = m > c ? m : c;
  return m > d ? m : d;
}

}  // namespace flattening

// The cubic equivalent of a quadratic segment (kind becomes cubic).
inline PathSegment quadraticToCubic(const PathSegment& s) {
  PathSegment c = s;
  c.kind = PathSegment::kCubic;
  c.x1 = s.x1 + (s.x0 - s.x1) / 3;
  c.y1 = s.y1 + (s.y0 - s.y1) / 3;
  c.x2 = s.x1 + (s.x2 - s.x1) / 3;
  c.y2 = s.y1 + (s.y2 - s.y1) / 3;
  c.x3 = s.x2;
  c.y3 = s.y2;
  return c;
}

// Emits line segments approximating the cubic `s` into `sink` (curves
// spanning 127 pixels or more are halved first, at most 10 times); false
// when the depth limit is passed.
template <typename Sink>
bool flattenCubic(Sink* sink, const PathSegment& s, int32_t depth) {
  if (depth > flattening::kMaxDepth) return false;
  int32_t minX = flattening::lowest(s.x0, s.x1, s.x2, s.x3), minY = flattening::lowest(s.y0, s.y1, s.y2, s.y3);
  int64_t spanX = int64_t(flattening::highest(s.x0, s.x1, s.x2, s.x3)) - minX;
  int64_t spanY = int64_t(flattening::highest(s.y0, s.y1, s.y2, s.y3)) - minY;
  if (spanX >= flattening::kSplitSpan || spanY >= flattening::kSplitSpan) {
    // Midpoint subdivision in 16.16 (64-bit sums: no overflow).
    auto mid = [](int32_t a, int32_t b) { return int32_t((int64_t(a) + b) >> 1); };
    int32_t x01 = mid(s.x0, s.x1), y01 = mid(s.y0, s.y1), x12 = mid(s.x1, s.x2), y12 = mid(s.y1, s.y2);
    int32_t x23 = mid(s.x2, s.x3), y23 = mid(s.y2, s.y3);
    int32_t x012 = mid(x01, x12), y012 = mid(y01, y12), x123 = mid(x12, x23), y123 = mid(y12, y23);
    int32_t xm = mid(x012, x123), ym = mid(y012, y123);
    PathSegment first{s.x0, s.y0, x01, y01, x012, y012, xm, ym, PathSegment::kCubic};
    PathSegment second{xm, ym, x123, y123, x23, y23, s.x3, s.y3, PathSegment::kCubic};
    return flattenCubic(sink, first, depth + 1) && flattenCubic(sink, second, depth + 1);
  }
  flattening::Piece stack[flattening::kStackPieces + 1];
  int count = 1;
  const int32_t xs[4] = {s.x0, s.x1, s.x2, s.x3}, ys[4] = {s.y0, s.y1, s.y2, s.y3};
  for (int i = 0; i < 4; ++i) {
    stack[0].x[i] = (xs[i] - minX) >> 8;
    stack[0].y[i] = (ys[i] - minY) >> 8;
  }
  PathSegment line{};
  line.kind = PathSegment::kLine;
  int32_t currentX = s.x0, currentY = s.y0;
  while (count > 0) {
    flattening::Piece& top = stack[count - 1];
    if (count == flattening::kStackPieces || flattening::isFlat(top)) {
      line.x0 = currentX;
      line.y0 = currentY;
      bool last = count == 1;
      line.x1 = last ? s.x3 : minX + (top.x[3] << 8);
      line.y1 = last ? s.y3 : minY + (top.y[3] << 8);
      sink->lineTo(line);
      currentX = line.x1;
      currentY = line.y1;
      --count;
      continue;
    }
    flattening::Piece first, second;
    flattening::halve(top, &first, &second);
    stack[count - 1] = second;
    stack[count] = first;
    ++count;
  }
  return true;
}

}  // namespace mtext::cts
