/*
 * Turns parsed path data into moves, lines, cubic curves and closes. One walk over the command
 * letters takes numbers from a flat coordinate list and tracks the current point, which quadratic
 * curves and arcs need as their start. An arc is solved for its centre in a frame without
 * rotation, cut into pieces of at most 90 degrees and turned back piece by piece. Separate helpers
 * give sines and cosines for degrees and the matrix that fits one rectangle onto another.
 */
#include "arearender/path_data.h"

#include <cmath>
#include <cstddef>

#include "foundation/string.h"
#include "style/svg_path.h"

namespace mrend {

namespace {

namespace imaging = quorrin::imaging;

constexpr float kQuarterFactor = 0.5522848f;  // control distance of a quarter circle of radius 1
constexpr double kRadiansPerDegree = 0.017453292;
constexpr float kDegreesPerRadian = 57.295776f;

// Angle in [0, 360).
float normalisedDegrees(float degrees) {
  float a = degrees - std::floor(degrees / 360) * 360;
  if (a < 0) a += 360;
  return a;
}

void appendCurve(imaging::Path& path, float x1, float y1, float x2, float y2, float x, float y) {
  path.append(x1, y1, imaging::kCurve);
  path.append(x2, y2, imaging::kCurve);
  path.append(x, y, imaging::kCurve);
}

struct ArcCentre {
  float cx, cy;
  float rx, ry;
  float start;  // degrees
  float delta;  // degrees swept counterclockwise from start, [0, 360)
};

// Scaling x by ry / rx makes this the ellipse's parameter angle, not the angle seen from the
// centre, so that (rx cos, ry sin) around the centre gives the point back.
float angleOf(float x, float y, const ArcCentre& c) {
  const double a = std::atan2(static_cast<double>(y - c.cy), static_cast<double>((x - c.cx) * c.ry / c.rx));
  return static_cast<float>(a) * kDegreesPerRadian;
}

void setAngles(ArcCentre& c, float x1, float y1, float x2, float y2) {
  c.start = angleOf(x1, y1, c);
  c.delta = angleOf(x2, y2, c) - c.start;
  // Start 90 and end -90 give -180, which becomes a counterclockwise sweep of 180.
  if (c.delta < 0) c.delta += 360;
}

// The centre of the arc from (x1, y1) to (x2, y2) in the frame where the
// ellipse's axes are the coordinate axes; false when none is finite.
bool arcCentre(float x1, float y1, float x2, float y2, float rx, float ry, bool large, bool sweep, ArcCentre& out) {
  const float rx2 = rx * rx;
  const float ry2 = ry * ry;
  const float dx = x1 - x2;
  const float dy = y1 - y2;
  const float l = ry2 * dx;
  const float m = rx2 * dy;
  const float h = ((x1 + x2) * dx * ry2 + (y1 + y2) * dy * rx2) / 2;
  // Every centre that is as far from both points lies on base + t·(m, -l).
  const float bx = l != 0 ? h / l : 0;
  // When l is 0 the line of centres is horizontal and h / m is used. Both l and m are 0 for
  // coinciding points, which appendArc handles before calling.
  const float by = l != 0 ? 0 : h / m;
  const float a = x1 - bx;
  const float b = y1 - by;
  const float s = ry2 * m * m + rx2 * l * l;
  const float u = ry2 * m * a - rx2 * l * b;
  const float v = ry2 * a * a + rx2 * b * b - rx2 * ry2;
  // Putting the centre base + t·(m, -l) into the ellipse equation gives s·t² - 2u·t + v = 0, and w
  // is its discriminant: positive for two centres, zero for one, negative when the ellipse cannot
  // reach both points.
  const float w = u * u - s * v;
  out.rx = rx;
  out.ry = ry;
  if (w > 0) {
    const float root = std::sqrt(w);
    // The root of larger magnitude is computed directly and the other as v / r, which avoids
    // subtracting nearly equal numbers.
    const float r = std::fabs(u - root) > std::fabs(u + root) ? u - root : u + root;
    const float t1 = r / s;
    const float t2 = v == 0 ? 0 : v / r;
    out.cx = bx + t1 * m;
    out.cy = by - t1 * l;
    setAngles(out, x1, y1, x2, y2);
    // Tries the first centre and moves to the second if the flags disagree. With sweep set and
    // large clear, a delta of 90 stays and one of 270 switches; with sweep clear the arc covers
    // 360 - delta, so the choice is reversed.
    if (((!sweep) != (out.delta <= 180)) != (!large)) {
      out.cx = bx + t2 * m;
      out.cy = by - t2 * l;
      setAngles(out, x1, y1, x2, y2);
    }
  } else {
    const float t = u / s;
    out.cx = bx + t * m;
    out.cy = by - t * l;
    if (w < 0) {
      // Radii too small for the two points: both grow by one factor.
      const float ra = ry2 * a * a + rx2 * b * b;
      // From (0, 0) to (10, 0) with both radii 1, s is 100, u is 0 and ra is 25, so k is 5: the
      // radii become 5 around (5, 0).
      const float k = std::sqrt((ra * s - u * u) / (s * rx2 * ry2));
      out.rx *= k;
      out.ry *= k;
    }
    setAngles(out, x1, y1, x2, y2);
  }
  // A zero radius ends up here as a non-finite centre, and the caller then draws a straight line.
  return std::isfinite(out.cx) && std::isfinite(out.cy) && std::isfinite(out.rx) && std::isfinite(out.ry) &&
         std::isfinite(out.start) && std::isfinite(out.delta) && out.rx > 0 && out.ry > 0;
}

}  // namespace

CosSin degreeCosSin(float degrees) {
  // Quarter turns are returned exactly, since the rounded radians would leave a small residue
  // instead of 0. Other angles, including -90, go through the library functions, so callers
  // normalise first.
  if (degrees == 0) return {1, 0};
  if (degrees == 90) return {0, 1};
  if (degrees == 180) return {-1, 0};
  if (degrees == 270) return {0, -1};
  const double radians = static_cast<double>(degrees) * kRadiansPerDegree;
  return {static_cast<float>(std::cos(radians)), static_cast<float>(std::sin(radians))};
}

namespace {

float fitScale(float destination, float source, float fallback) {
  // An empty or inverted source side uses the fallback, and a result that is not positive becomes
  // 1, so the matrix never collapses or mirrors an axis.
  const float scale = source > 0 ? destination / source : fallback;
  return scale > 0 ? scale : 1;
}

}  // namespace

imaging::Matrix fitRectMatrix(const quorrin::FloatRect& destination, const quorrin::FloatRect& source, float fallback) {
  const float sx = fitScale(destination.x1 - destination.x0, source.x1 - source.x0, fallback);
  const float sy = fitScale(destination.y1 - destination.y0, source.y1 - source.y0, fallback);
  // Fitting source 10..20 onto destination 0..50 gives scale 5 and offset -50, so 10 lands on 0
  // and 20 on 50.
  return imaging::Matrix{sx, 0, 0, sy, destination.x0 - sx * source.x0, destination.y0 - sy * source.y0};
}

void appendArc(imaging::Path& path, float& x, float& y, const float arc[7]) {
  const float x2 = arc[5];
  const float y2 = arc[6];
  // The start is copied before x and y are overwritten, so the current point is already the arc's
  // end on each return path.
  const float x1 = x;
  const float y1 = y;
  x = x2;
  y = y2;
  if (x1 == x2 && y1 == y2) {
    appendCurve(path, x1, y1, x1, y1, x1, y1);
    return;
  }
  const float phi = std::isfinite(arc[2]) ? normalisedDegrees(arc[2]) : 0;
  const CosSin r = degreeCosSin(phi);
  ArcCentre c{};
  if (!arcCentre(x1 * r.cos + y1 * r.sin, -x1 * r.sin + y1 * r.cos, x2 * r.cos + y2 * r.sin,
                 -x2 * r.sin + y2 * r.cos, std::fabs(arc[0]), std::fabs(arc[1]), arc[3] != 0, arc[4] != 0, c)) {
    path.append(x2, y2, imaging::kLineTo);
    return;
  }
  const bool sweep = arc[4] != 0;
  const float d = sweep ? 1.0f : -1.0f;
  // Without sweep the arc runs the other way round: start 0 and delta 270 end at -90.
  const float end = sweep ? c.start + c.delta : c.start - (360 - c.delta);
  CosSin unit = degreeCosSin(normalisedDegrees(c.start));
  float angle = c.start;
  const auto place = [&](float px, float py, float& ox, float& oy) {
    ox = phi != 0 ? px * r.cos - py * r.sin : px;
    oy = phi != 0 ? px * r.sin + py * r.cos : py;
  };
  // At most four quarters and one remainder: the sweep is below 360 degrees.
  for (int segment = 0; segment < 5 && angle != end; ++segment) {
    const CosSin from = unit;
    const float remaining = d * (end - angle);
    float factor;
    if (remaining >= 90) {
      factor = kQuarterFactor * d;
      angle += 90 * d;
      // Turns the unit vector by exactly 90 degrees without trigonometry: (1, 0) becomes (0, 1),
      // or (0, -1) when d is -1.
      unit = CosSin{-d * from.sin, d * from.cos};
    } else {
      const double half = static_cast<double>(remaining) / 2 * kRadiansPerDegree;
      // For half angle h this is 4/3·tan(h/2), which at a remaining 90 degrees would equal
      // kQuarterFactor. The sign of d points the control points along the direction of travel.
      factor = remaining == 0 ? 0 : static_cast<float>(d * (4.0 / 3.0) * (1 - std::cos(half)) / std::sin(half));
      angle = end;
      unit = degreeCosSin(normalisedDegrees(end));
    }
    const float p0x = c.rx * from.cos + c.cx;
    const float p0y = c.ry * from.sin + c.cy;
    const float p1x = c.rx * unit.cos + c.cx;
    const float p1y = c.ry * unit.sin + c.cy;
    float q[6];
    place(p0x + factor * -c.rx * from.sin, p0y + factor * c.ry * from.cos, q[0], q[1]);
    place(p1x - factor * -c.rx * unit.sin, p1y - factor * c.ry * unit.cos, q[2], q[3]);
    place(p1x, p1y, q[4], q[5]);
    appendCurve(path, q[0], q[1], q[2], q[3], q[4], q[5]);
  }
}

imaging::Path buildPathFromData(quorrin::TransientHeap& heap, const uft::Value& data) {
  imaging::Path path(heap);
  const svg::Path* source = svg::Path::fromValue(data);
  if (source == nullptr || !source->commands.isString()) return path;
  const char* letters = uft::String::data(source->commands);
  const size_t letterCount = uft::String::length(source->commands);
  const std::vector<float>& f = source->coordinates;
  size_t i = 0;
  float x = 0, y = 0, startX = 0, startY = 0;
  // Advances i and returns the first of the n numbers, or returns null and leaves i alone when
  // fewer remain; the callers then return the path built so far.
  const auto take = [&](size_t n) { return i + n <= f.size() ? &f[(i += n) - n] : nullptr; };
  for (size_t k = 0; k < letterCount; ++k) {
    const float* p = nullptr;
    switch (letters[k]) {
      case 'M': case 'm':
        if ((p = take(2)) == nullptr) return path;
        path.append(p[0], p[1], imaging::kMoveTo);
        x = startX = p[0];
        y = startY = p[1];
        break;
      // Both letter cases read the same absolute points, and H and V also take a full pair, so the
      // coordinates must already be in that form.
      case 'L': case 'l': case 'H': case 'h': case 'V': case 'v':
        if ((p = take(2)) == nullptr) return path;
        path.append(p[0], p[1], imaging::kLineTo);
        x = p[0];
        y = p[1];
        break;
      case 'C': case 'c': case 'S': case 's':
        if ((p = take(6)) == nullptr) return path;
        appendCurve(path, p[0], p[1], p[2], p[3], p[4], p[5]);
        x = p[4];
        y = p[5];
        break;
      case 'Q': case 'q': case 'T': case 't':
        if ((p = take(4)) == nullptr) return path;
        // Raises the quadratic to a cubic: from (0, 0) with control (3, 6) to (6, 0), the controls
        // become (2, 4) and (4, 4).
        appendCurve(path, (x + 2 * p[0]) / 3, (y + 2 * p[1]) / 3, (p[2] + 2 * p[0]) / 3, (p[3] + 2 * p[1]) / 3,
                    p[2], p[3]);
        x = p[2];
        y = p[3];
        break;
      case 'A': case 'a':
        if ((p = take(7)) == nullptr) return path;
        appendArc(path, x, y, p);
        break;
      case 'Z': case 'z':
        path.append(0, 0, imaging::kClose);
        // Closing returns to the subpath's start, where a curve or arc that follows without a new
        // move begins.
        x = startX;
        y = startY;
        break;
      default:
        break;
    }
  }
  return path;
}

}  // namespace mrend
