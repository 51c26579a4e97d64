#pragma once

#include "base/matrix.h"
#include "base/rect.h"
#include "raster/path.h"

namespace uft {
class Value;
}

namespace quorrin {
class TransientHeap;
}

namespace mrend {

// The cosine and sine of an angle in degrees; exact at 0, 90, 180 and 270.
struct CosSin {
  float cos;
  float sin;
};
[[nodiscard]] CosSin degreeCosSin(float degrees);

// The matrix that maps `source` onto `destination`. A source without a
// positive width (height) scales by `fallback` on that axis; a scale that
// comes out zero or negative becomes 1.
[[nodiscard]] quorrin::imaging::Matrix fitRectMatrix(const quorrin::FloatRect& destination,
                                                     const quorrin::FloatRect& source, float fallback);

// Converts a path data value (svg::Path: absolute, normalised commands) into
// an imaging path in `heap`: quadratic curves become cubics, elliptical arcs
// cubic segments of at most 90 degrees. Null or any other value gives an
// empty path; unknown command letters are skipped. Raises the heap's errors.
[[nodiscard]] quorrin::imaging::Path buildPathFromData(quorrin::TransientHeap& heap, const uft::Value& data);

// Appends the cubic segments of one SVG arc from (x, y) and moves (x, y) to
// the arc's end point. `arc` holds rx, ry, the x-axis rotation in degrees,
// the large-arc and sweep flags (non-zero: set) and the end point. Radii too
// small for the end points are scaled up; an arc without a finite centre (a
// zero radius, values that are not finite) becomes a line to its end.
void appendArc(quorrin::imaging::Path& path, float& x, float& y, const float arc[7]);

}  // namespace mrend
