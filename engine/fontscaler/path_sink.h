#pragma once

#include <cstdint>

namespace mtext::cts {

// One path segment in 16.16 device pixels.
struct PathSegment {
  enum Kind : int32_t { kMove = 1, kLine = 2, kQuadratic = 3, kCubic = 4 };
  int32_t x0, y0;  // the current point before the segment
  int32_t x1, y1;  // move: the new point; line: the end; curves: first control
  int32_t x2, y2;  // quadratic: the end; cubic: second control
  int32_t x3, y3;  // cubic: the end
  int32_t kind;
};

// The interface glyph outline producers write into: the rasteriser and the
// outline recorder implement it. Producers close every contour with a
// segment back to its first point.
class PathSink {
 public:
  virtual void moveTo(const PathSegment& s) = 0;
  virtual void lineTo(const PathSegment& s) = 0;
  virtual void quadTo(const PathSegment& s) = 0;
  virtual void curveTo(const PathSegment& s) = 0;

 protected:
  ~PathSink() = default;
};

}  // namespace mtext::cts
