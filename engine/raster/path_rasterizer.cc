/*
 * Converts path outlines into the straight edges that scan conversion works on, and prepares clip
 * data for shape edges. rasterizePath maps and scales each point, then drives lineTo, curveTo and
 * closeSubpath, which share the current point, the sub-path start and the growing box. setup works
 * separately: it derives the path-space clip box and the edge origin, and classifyCurveBox tests
 * curves against that box, so setup must have succeeded first.
 */
#include "raster/path_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "raster/path.h"
#include "runtime/app_context.h"
#include "runtime/cooperative_scheduler.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

constexpr double kIntLimit = 2147483648.0;
// Curves are flattened to within this many sub-pixels.
constexpr double kEdgeFlatness = 0.03;
constexpr int32_t kMaxCurveChords = 1024;
constexpr int32_t kPointCost = 500;

// floor or ceil of v as int32, saturating beyond the 32-bit range.
int32_t saturate(double v) {
  // NaN would pass both tests and reach the cast, so callers rule it out beforehand.
  if (v >= kIntLimit) return INT32_MAX;
  if (v < -kIntLimit) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace

int32_t PathRasterizer::classifyMatrix(const Matrix& m) {
  // A zero on the diagonal in use falls through to class 0, so classes 1 to 8 always describe an
  // invertible mapping. For instance a = 2, d = -3 with b = c = 0 gives class 2.
  if (m.b == 0 && m.c == 0 && m.a != 0 && m.d != 0) {
    if (m.a > 0) return m.d > 0 ? 1 : 2;
    return m.d > 0 ? 3 : 4;
  }
  if (m.a == 0 && m.d == 0 && m.b != 0 && m.c != 0) {
    if (m.b > 0) return m.c > 0 ? 5 : 6;
    return m.c > 0 ? 7 : 8;
  }
  return 0;
}

void PathRasterizer::setup(const IntRect& deviceClip, const Matrix& m, const Matrix* inverse, bool rebase) {
  failed = false;
  matrix = m;
  clip = deviceClip;
  int32_t rebaseX = 0;
  int32_t rebaseY = 0;
  if (rebase) {
    clip = IntRect{0, 0, deviceClip.x1 - deviceClip.x0, deviceClip.y1 - deviceClip.y0};
    matrix.e -= static_cast<float>(deviceClip.x0);
    matrix.f -= static_cast<float>(deviceClip.y0);
    rebaseX = -deviceClip.x0;
    rebaseY = -deviceClip.y0;
  }
  matrixClass = classifyMatrix(matrix);
  Matrix toPath{};
  // A rebased matrix has a new translation, so the caller's inverse no longer fits and is computed
  // afresh.
  if (rebase || inverse == nullptr) {
    if (invertMatrix(toPath, matrix) == 0) {
      failed = true;
      return;
    }
  } else {
    toPath = *inverse;
  }
  const float widen = widenVertically ? 1.0f : 0.0f;
  const FloatRect box{static_cast<float>(clip.x0), static_cast<float>(clip.y0) - widen, static_cast<float>(clip.x1),
                      static_cast<float>(clip.y1) + widen};
  FloatRect mapped{};
  transformRect(mapped, box, toPath);
  // Written as a negated range test so that NaN fails as well, before any value is cast to an
  // integer.
  for (float v : {mapped.x0, mapped.y0, mapped.x1, mapped.y1}) {
    if (!(v >= -kIntLimit && v <= kIntLimit)) {
      failed = true;
      return;
    }
  }
  pathClip = IntRect{saturate(std::floor(mapped.x0)) - 1, saturate(std::floor(mapped.y0)) - 1,
                     saturate(std::ceil(mapped.x1)) + 1, saturate(std::ceil(mapped.y1)) + 1};
  pathClipFloat = pathClip.x0 < pathClip.x1 && pathClip.y0 < pathClip.y1
                      ? FloatRect{static_cast<float>(pathClip.x0), static_cast<float>(pathClip.y0),
                                  static_cast<float>(pathClip.x1), static_cast<float>(pathClip.y1)}
                      : FloatRect{0, 0, 0, 0};
  // The device clip box centre, in integers, and its path-space image.
  const int32_t cx = static_cast<int32_t>((int64_t{clip.x0} + clip.x1) / 2);
  const int32_t cy = static_cast<int32_t>((int64_t{clip.y0} + clip.y1) / 2);
  centre = transformPoint(toPath, FloatPoint{static_cast<float>(cx), static_cast<float>(cy)});
  // Edges are computed relative to the centre.
  matrix.e = 0;
  matrix.f = 0;
  // The origin is the negated centre of the device clip in sub-pixels. For a clip of x 100..300 at
  // scale 4, cx is 200 without rebase, giving -800; with rebase cx is 100 and rebaseX is -100,
  // giving -800 again.
  originX = scale * (rebaseX - cx);
  originY = scale * (rebaseY - cy);
}

int32_t PathRasterizer::classifyCurveBox(const FloatPoint& p0, const FloatPoint& p1, const FloatPoint& p2,
                                         const FloatPoint& p3) const {
  const double xs[4] = {p0.x, p1.x, p2.x, p3.x};
  const double ys[4] = {p0.y, p1.y, p2.y, p3.y};
  for (int i = 0; i < 4; ++i) {
    if (std::isnan(xs[i]) || std::isnan(ys[i])) return 2;
  }
  const int32_t ix0 = saturate(std::floor(*std::min_element(xs, xs + 4)));
  const int32_t iy0 = saturate(std::floor(*std::min_element(ys, ys + 4)));
  const int32_t ix1 = saturate(std::ceil(*std::max_element(xs, xs + 4)));
  const int32_t iy1 = saturate(std::ceil(*std::max_element(ys, ys + 4)));
  // Reached when, say, all four x values are exactly 7. Such a box counts as needing no clipping
  // even if it lies outside the clip, because this test comes first.
  if (ix0 >= ix1 || iy0 >= iy1) return 1;
  const IntRect& c = pathClip;
  if (ix0 >= c.x0 && iy0 >= c.y0 && ix1 <= c.x1 && iy1 <= c.y1) return 1;
  // A cubic stays within the box of its control points, so a box that misses the clip proves that
  // the curve does too.
  if (std::max(ix0, c.x0) >= std::min(ix1, c.x1) || std::max(iy0, c.y0) >= std::min(iy1, c.y1)) return 2;
  return 3;
}

void PathRasterizer::lineTo(double x, double y) {
  // A horizontal line only moves the current point, which also keeps the slope's divisor from
  // being zero. A line from (0, 8) up to (4, 0) is stored from (4, 0) to (0, 8) with slope -0.5
  // and direction -1.
  if (y != m_currentY) {
    const bool down = y > m_currentY;
    RasterEdge edge{down ? m_currentX : x, down ? m_currentY : y, down ? x : m_currentX, down ? y : m_currentY,
                    0, down ? 1 : -1};
    edge.slope = (edge.x1 - edge.x0) / (edge.y1 - edge.y0);
    m_edges->push(edge);
    const float xs[2] = {static_cast<float>(m_currentX), static_cast<float>(x)};
    const float ys[2] = {static_cast<float>(m_currentY), static_cast<float>(y)};
    m_box = FloatRect{std::min({m_box.x0, xs[0], xs[1]}), std::min({m_box.y0, ys[0], ys[1]}),
                      std::max({m_box.x1, xs[0], xs[1]}), std::max({m_box.y1, ys[0], ys[1]})};
  }
  m_currentX = x;
  m_currentY = y;
}

void PathRasterizer::curveTo(const double x[4], const double y[4]) {
  // The chord's start is ignored because lineTo continues from the current point, so the chords
  // must arrive in order along the curve.
  flattenCubic(x, y, kEdgeFlatness, kMaxCurveChords, [this](double, double, double qx, double qy) { lineTo(qx, qy); });
}

void PathRasterizer::closeSubpath() {
  // Leaves the current point at the sub-path's start, so a line following a close begins there.
  if (m_currentX != m_startX || m_currentY != m_startY) lineTo(m_startX, m_startY);
}

FloatRect PathRasterizer::rasterizePath(ArenaVector<RasterEdge>& edges, const Path& path, const Matrix& pathMatrix,
                                        int32_t first, int32_t end) {
  constexpr float kHuge = std::numeric_limits<float>::max();
  m_edges = &edges;
  m_box = FloatRect{kHuge, kHuge, -kHuge, -kHuge};
  const Matrix& m = pathMatrix;
  const double s = scale;
  const int32_t last = end < 0 ? path.count() : std::min(end, path.count());
  // Clamping makes a range that starts past its end an empty walk.
  first = std::min(std::max(first, 0), last);
  auto mapped = [&](const PathPoint& p, double& x, double& y) {
    const MappedPoint mappedPoint = mapPathPoint(m, p.x, p.y);
    x = s * mappedPoint.x;
    y = s * mappedPoint.y;
    return std::isfinite(x) && std::isfinite(y);
  };
  // The points are read by stepping a cursor: indexing walks the chunks.
  const ChunkedList<PathPoint>::Cursor start = path.cursorAt(first);
  ChunkedList<PathPoint>::Cursor point = start;
  // All points are checked before any edge is pushed, so one non-finite point leaves the edge list
  // untouched instead of half filled. The second walk can then ignore the result of `mapped`.
  for (int32_t i = first; i < last; ++i, ++point) {
    double x;
    double y;
    if (!mapped(*point, x, y)) return m_box;
  }
  CooperativeScheduler& scheduler = edges.heap().context().scheduler();
  bool open = false;
  point = start;
  for (int32_t i = first; i < last; ++i, ++point) {
    scheduler.chargeWork(kPointCost);
    const int32_t kind = point->kind;
    double x;
    double y;
    (void)mapped(*point, x, y);
    if (kind == kMoveTo) {
      closeSubpath();
      m_startX = m_currentX = x;
      m_startY = m_currentY = y;
      open = true;
    } else if (kind == kClose) {
      closeSubpath();
    } else if (!open) {
      break;  // a line or curve before any moveto: the rest is not drawn
    } else if (kind == kLineTo) {
      lineTo(x, y);
    } else if (i + 2 < last) {
      double cx[4] = {m_currentX, x, 0, 0};
      double cy[4] = {m_currentY, y, 0, 0};
      (void)mapped(*++point, cx[2], cy[2]);
      (void)mapped(*++point, cx[3], cy[3]);
      curveTo(cx, cy);
      i += 2;
    } else {
      break;  // a curve cut short ends the path
    }
  }
  // The last sub-path is closed here, also after an early break. Without this the winding along a
  // sample line might not return to zero.
  closeSubpath();
  m_edges = nullptr;
  return m_box;
}

}  // namespace quorrin::imaging
