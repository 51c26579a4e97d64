#include "fonts/coverage_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "fontdata/area_coverage.h"
#include "raster/path.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::fonts {
namespace {

constexpr float kTolerance = 1.0f / 16;  // flatness, in pixels
constexpr int kMaxDepth = 15;
constexpr auto kFullArea = static_cast<float>(fontdata::coverage::kFullArea);
// Work charged to the core thread's budget, so that long paths let the other
// cooperative threads run.
constexpr int32_t kWorkPerPathStep = 500;
constexpr int32_t kWorkPerEdgeRow = 100;
// Pixel coordinates beyond this are clamped (far outside any clip).
constexpr float kPixelLimit = 1.0e9f;

int32_t pixelFloor(float x) { return static_cast<int32_t>(std::floor(std::clamp(x, -kPixelLimit, kPixelLimit))); }
int32_t pixelCeil(float x) { return static_cast<int32_t>(std::ceil(std::clamp(x, -kPixelLimit, kPixelLimit))); }

bool isFinite(imaging::FloatPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Whether the walk takes `point` as a curve point: any kind but a moveto,
// lineto or closepath.
bool isCurvePoint(const imaging::PathPoint& point) {
  return point.kind != imaging::kMoveTo && point.kind != imaging::kLineTo && point.kind != imaging::kClose;
}

}  // namespace

CoverageSource::CoverageSource(TransientHeap& heap, const IntRect& clip, const imaging::Matrix& m,
                               const imaging::Path& path)
    : m_heap(&heap), m_matrix(m), m_clip(clip), m_bounds{0, 0, 0, 0} {
  if (clip.x1 < clip.x0) raiseRuntimeError(kLimitExceeded);
  m_minX = m_minY = std::numeric_limits<float>::max();
  m_maxX = m_maxY = -std::numeric_limits<float>::max();
  if (clip.x1 <= clip.x0 || clip.y1 <= clip.y0 || path.count() == 0) return;
  findBox(path);
  if (m_box.x1 <= m_box.x0 || m_box.y1 <= m_box.y0) return;
  const int32_t stride = fontdata::coverage::cellsPerRow(m_box.x1 - m_box.x0);
  const int32_t words = fontdata::coverage::wordsPerRow(stride);
  const auto rows = size_t(m_box.y1 - m_box.y0);
  m_cells = fontdata::coverage::CellRows{
      static_cast<uint32_t*>(heap.alloc(size_t(stride) * rows * sizeof(uint32_t))),
      words == 0 ? nullptr : static_cast<uint64_t*>(heap.alloc(size_t(words) * rows * sizeof(uint64_t))), stride,
      words};
  m_cells.clear(0, m_box.y1 - m_box.y0);
  walk(path.count());
  heap.context().scheduler().chargeWork(
      static_cast<int32_t>(std::min<int64_t>(kWorkPerEdgeRow * m_edgeRows, INT32_MAX)));
  if (!m_anyEdge) return;
  const IntRect reached{pixelFloor(m_minX), pixelFloor(m_minY), pixelCeil(m_maxX), pixelCeil(m_maxY)};
  m_bounds = IntRect::intersect(m_box, reached);
  if (m_bounds.x1 <= m_bounds.x0 || m_bounds.y1 <= m_bounds.y0) {
    m_bounds = IntRect{0, 0, 0, 0};
    return;
  }
}

// The box of the path's points under the matrix (curves lie inside their
// control points), within the clip. The points are kept as mapped for the
// walk: each goes through the matrix once.
void CoverageSource::findBox(const imaging::Path& path) {
  float minX = std::numeric_limits<float>::max(), minY = minX;
  float maxX = -minX, maxY = -minX;
  // The steps are charged at once, before they are taken.
  m_heap->context().scheduler().chargeWork(
      static_cast<int32_t>(std::min<int64_t>(int64_t{kWorkPerPathStep} * path.count(), INT32_MAX)));
  imaging::PathPoint* device = m_device =
      static_cast<imaging::PathPoint*>(m_heap->alloc(size_t(path.count()) * sizeof(imaging::PathPoint)));
  path.forEach([&](const imaging::PathPoint& point) {
    imaging::PathPoint& mapped = *device++;
    mapped.kind = point.kind;
    if (point.kind == imaging::kClose) return;
    const imaging::FloatPoint p = imaging::transformPoint(m_matrix, {point.x, point.y});
    mapped.x = p.x;
    mapped.y = p.y;
    if (!isFinite(p)) return;
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  });
  if (minX > maxX) return;
  m_box = IntRect::intersect(m_clip, IntRect{pixelFloor(minX), pixelFloor(minY), pixelCeil(maxX), pixelCeil(maxY)});
}

// Walks the path in device pixels (the points findBox mapped); curves are
// flattened there.
void CoverageSource::walk(int32_t count) {
  bool open = false, seenMove = false;
  imaging::FloatPoint start{0, 0}, current{0, 0};
  imaging::FloatPoint curve[3];
  int pending = 0;
  auto close = [&] {
    if (open && (current.x != start.x || current.y != start.y)) addLine(current, start);
    open = false;
    current = start;
  };
  for (const imaging::PathPoint *point = m_device, *end = m_device + count; point != end; ++point) {
    switch (point->kind) {
      case imaging::kMoveTo:
        close();
        start = current = imaging::FloatPoint{point->x, point->y};
        open = seenMove = true;
        pending = 0;
        continue;
      case imaging::kClose:
        close();
        pending = 0;
        continue;
      default:
        break;
    }
    if (!open) {
      if (!seenMove) continue;  // nothing is drawn before the first moveto
      open = true;
    }
    const imaging::FloatPoint p{point->x, point->y};
    if (point->kind == imaging::kLineTo) {
      if (p.x != current.x || p.y != current.y) addLine(current, p);
      current = p;
      pending = 0;
      continue;
    }
    // A curve whose three points follow each other (as in every outline)
    // is taken at once: its second and third points need no steps of their
    // own.
    if (pending == 0 && end - point >= 3 && isCurvePoint(point[1]) && isCurvePoint(point[2])) {
      const imaging::FloatPoint points[4] = {current, p, {point[1].x, point[1].y}, {point[2].x, point[2].y}};
      flatten(points, 0);
      current = points[3];
      point += 2;
      continue;
    }
    curve[pending++] = p;
    if (pending == 3) {
      const imaging::FloatPoint points[4] = {current, curve[0], curve[1], curve[2]};
      flatten(points, 0);
      current = curve[2];
      pending = 0;
    }
  }
  close();
}

// Splits where a control point pokes out of the chord's box by the tolerance
// or lies farther than it from the chord.
void CoverageSource::flatten(const imaging::FloatPoint (&p)[4], int depth) {
  bool split = false;
  if (depth < kMaxDepth) {
    const float t = kTolerance;
    if (std::min(p[1].x, p[2].x) <= std::min(p[0].x, p[3].x) - t ||
        std::max(p[1].x, p[2].x) >= std::max(p[0].x, p[3].x) + t ||
        std::min(p[1].y, p[2].y) <= std::min(p[0].y, p[3].y) - t ||
        std::max(p[1].y, p[2].y) >= std::max(p[0].y, p[3].y) + t) {
      split = true;
    } else {
      float dy = p[3].y - p[0].y, dx = p[0].x - p[3].x;
      float length = std::max(std::fabs(dy), std::fabs(dx));
      if (length > t / 4) {
        split = std::fabs((p[1].x - p[0].x) * dy + (p[1].y - p[0].y) * dx) > t * length ||
                std::fabs((p[2].x - p[0].x) * dy + (p[2].y - p[0].y) * dx) > t * length;
      }
    }
  }
  if (!split) {
    addLine(p[0], p[3]);
    return;
  }
  auto mid = [](imaging::FloatPoint a, imaging::FloatPoint b) {
    return imaging::FloatPoint{(a.x + b.x) / 2, (a.y + b.y) / 2};
  };
  imaging::FloatPoint ab = mid(p[0], p[1]), bc = mid(p[1], p[2]), cd = mid(p[2], p[3]);
  imaging::FloatPoint abc = mid(ab, bc), bcd = mid(bc, cd), m = mid(abc, bcd);
  const imaging::FloatPoint left[4] = {p[0], ab, abc, m};
  const imaging::FloatPoint right[4] = {m, bcd, cd, p[3]};
  flatten(left, depth + 1);
  flatten(right, depth + 1);
}

// Adds the part of a segment inside the box's columns (x from its left side)
// to the cells.
void CoverageSource::addPiece(float topX, float topY, float bottomX, float bottomY, float height) {
  m_edgeRows +=
      fontdata::coverage::addSegment(m_cells, m_box.y0, m_box.y0, m_box.y1, static_cast<float>(m_box.x1 - m_box.x0),
                                     topX, topY, bottomX, bottomY, height);
}

// Adds a segment to the cells. Its parts left of the box run down the box's
// left side (they keep their winding for every pixel of the row), its parts
// right of the box and outside its rows cover none of its pixels.
void CoverageSource::addLine(imaging::FloatPoint p, imaging::FloatPoint q) {
  // A point that is not finite after the matrix adds nothing.
  if (!isFinite(p) || !isFinite(q)) return;
  m_minX = std::min({m_minX, p.x, q.x});
  m_maxX = std::max({m_maxX, p.x, q.x});
  m_minY = std::min({m_minY, p.y, q.y});
  m_maxY = std::max({m_maxY, p.y, q.y});
  // A horizontal segment covers no area.
  if (p.y == q.y) return;
  m_anyEdge = true;
  // +1 when the path runs up (toward smaller y). The ends are picked by
  // value: the direction is as good as random along an outline, and a
  // branch on it would mispredict half the time.
  const bool up = q.y < p.y;
  const float height = up ? kFullArea : -kFullArea;
  const imaging::FloatPoint top{up ? q.x : p.x, up ? q.y : p.y};
  const imaging::FloatPoint bottom{up ? p.x : q.x, up ? p.y : q.y};
  if (bottom.y <= static_cast<float>(m_box.y0) || top.y >= static_cast<float>(m_box.y1)) return;
  const auto left = static_cast<float>(m_box.x0);
  const auto width = static_cast<float>(m_box.x1 - m_box.x0);
  const float x0 = top.x - left, x1 = bottom.x - left;
  if (x0 >= 0 && x1 >= 0 && x0 <= width && x1 <= width) {
    addPiece(x0, top.y, x1, bottom.y, height);
    return;
  }
  // Cut where the segment crosses the left or right side, top to bottom.
  float cuts[3];
  int n = 0;
  for (const float side : {0.0f, width}) {
    if ((x0 < side) != (x1 < side)) cuts[n++] = (side - x0) / (x1 - x0);
  }
  if (n == 2 && cuts[1] < cuts[0]) std::swap(cuts[0], cuts[1]);
  cuts[n++] = 1;
  float ax = x0, ay = top.y;
  for (int k = 0; k < n; ++k) {
    const float bx = cuts[k] == 1 ? x1 : x0 + (x1 - x0) * cuts[k];
    const float by = cuts[k] == 1 ? bottom.y : top.y + (bottom.y - top.y) * cuts[k];
    if (by > ay && (ax + bx) / 2 < width) {
      addPiece(std::clamp(ax, 0.0f, width), ay, std::clamp(bx, 0.0f, width), by, height);
    }
    ax = bx;
    ay = by;
  }
}

// Sums the row's cells from the box's left side into coverage bytes.
void CoverageSource::writeRow(int32_t row, uint8_t* out) {
  fontdata::coverage::sumRow(m_cells, row - m_box.y0, m_bounds.x0 - m_box.x0, m_bounds.x1 - m_bounds.x0, out,
                             [](int32_t area) { return static_cast<uint8_t>((area * 255 + 32768) >> 16); });
}

}  // namespace quorrin::fonts
