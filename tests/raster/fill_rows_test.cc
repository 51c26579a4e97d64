#include "raster/fill_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "raster/path.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {
namespace {

struct Case {
  const char* name;
  std::vector<PathPoint> points;
  Matrix matrix;
  // The box of the one rectangle along the device's axes the path draws.
  std::optional<FloatRect> rectangle;
  IntRect clip;
  bool evenOdd = false;
};

std::vector<PathPoint> rectangle(float x, float y, float w, float h) {
  return {{x, y, kMoveTo}, {x, y + h, kLineTo}, {x + w, y + h, kLineTo}, {x + w, y, kLineTo}, {x, y, kClose}};
}

FloatRect box(float x, float y, float w, float h) { return FloatRect{x, y, x + w, y + h}; }

// The points of `middle` with those of `before` ahead of them and those of
// `after` behind.
std::vector<PathPoint> joined(std::vector<PathPoint> before, const std::vector<PathPoint>& middle,
                              const std::vector<PathPoint>& after) {
  before.insert(before.end(), middle.begin(), middle.end());
  before.insert(before.end(), after.begin(), after.end());
  return before;
}

constexpr float kInfinity = HUGE_VALF;

const Case kCases[] = {
    // Rectangles along the axes, whose inner rows share one coverage.
    {"rectangle between pixels in a wide clip",
     rectangle(3.3f, 2.6f, 10.4f, 9.7f),
     Matrix{},
     box(3.3f, 2.6f, 10.4f, 9.7f),
     {0, 0, 300, 40}},
    {"rectangle with its top and bottom on pixel edges",
     rectangle(2.5f, 4, 7.5f, 6),
     Matrix{},
     box(2.5f, 4, 7.5f, 6),
     {0, 0, 40, 40}},
    {"rectangle thinner than a row",
     rectangle(1.2f, 5.1f, 8, 0.6f),
     Matrix{},
     box(1.2f, 5.1f, 8, 0.6f),
     {0, 0, 40, 40}},
    {"rectangle over every side of the clip",
     rectangle(-5.5f, -3.25f, 30, 50),
     Matrix{},
     box(-5.5f, -3.25f, 30, 50),
     {2, 3, 20, 25}},
    {"rectangle turned a quarter and mirrored",
     rectangle(1.1f, 2.2f, 7.3f, 5.9f),
     Matrix{0, -2, 1.5f, 0, 30.3f, 60.7f},
     box(1.1f, 2.2f, 7.3f, 5.9f),
     {0, 0, 64, 64}},
    {"rectangle under a large translation",
     rectangle(-1.0e6f, 1.0e6f, 12.6f, 14.2f),
     Matrix{1, 0, 0, 1, 1.0e6f + 0.3f, -1.0e6f + 0.7f},
     box(-1.0e6f, 1.0e6f, 12.6f, 14.2f),
     {0, 0, 40, 40}},
    // Moves draw no edge: the rows of the rectangle beside them that share a
    // coverage are those between its own top and bottom, not the moves'.
    {"rectangle after a move below it",
     joined({{1, 1, kMoveTo}}, rectangle(3.3f, 20.5f, 10.4f, 9.7f), {}),
     Matrix{},
     box(3.3f, 20.5f, 10.4f, 9.7f),
     {0, 0, 40, 40}},
    {"rectangle before a move above it",
     joined({}, rectangle(3.3f, 2.5f, 10.4f, 9.7f), {{1, 39, kMoveTo}}),
     Matrix{},
     box(3.3f, 2.5f, 10.4f, 9.7f),
     {0, 0, 40, 40}},
    {"rectangle between moves on both sides, turned",
     joined({{-4, 3, kMoveTo}, {2, 50, kMoveTo}}, rectangle(3.3f, 2.5f, 10.4f, 9.7f), {{30, -8, kMoveTo}}),
     Matrix{0, 1, 1, 0, 0.4f, 0.6f},
     box(3.3f, 2.5f, 10.4f, 9.7f),
     {0, 0, 40, 40}},
    // A move to no finite place leaves the fill's reach unknown: the
    // rasterizer draws no edge of such a path, and no row may be shared.
    {"rectangle after a move to infinity",
     joined({{kInfinity, 5, kMoveTo}}, rectangle(3.3f, 2.5f, 10.4f, 9.7f), {}),
     Matrix{},
     box(3.3f, 2.5f, 10.4f, 9.7f),
     {0, 0, 40, 40}},
    {"triangle with a point not a number",
     {{2, 2, kMoveTo}, {30, 9, kLineTo}, {11, std::nanf(""), kLineTo}, {0, 0, kClose}},
     Matrix{},
     std::nullopt,
     {0, 0, 40, 40}},
    // Other shapes: scan converted over the columns they reach.
    {"curve whose controls pass the clip",
     {{20, 10, kMoveTo}, {60, 10, kCurve}, {60, 30, kCurve}, {20, 30, kCurve}, {20, 10, kClose}},
     Matrix{},
     std::nullopt,
     {0, 0, 45, 40}},
    {"turned triangle",
     {{2, 2, kMoveTo}, {30, 9, kLineTo}, {11, 27, kLineTo}, {0, 0, kClose}},
     Matrix{0.8f, 0.6f, -0.6f, 0.8f, 20, 1},
     std::nullopt,
     {0, 0, 64, 48}},
    {"self-crossing star by even-odd",
     {{20, 2, kMoveTo}, {31, 36, kLineTo}, {3, 14, kLineTo}, {37, 14, kLineTo}, {9, 36, kLineTo}, {0, 0, kClose}},
     Matrix{},
     std::nullopt,
     {0, 0, 300, 40},
     true},
    {"path outside the clip", rectangle(50, 50, 5, 5), Matrix{}, box(50, 50, 5, 5), {0, 0, 40, 40}},
    {"points mapped far past the clip but finite",
     {{1e30f, 1, kMoveTo}, {2e30f, 9, kLineTo}, {1, 20, kLineTo}},
     Matrix{1e30f, 0, 0, 1, 0, 0},
     std::nullopt,
     {0, 0, 40, 40}},
};

// A fill gives, row for row, the coverage the path's scan conversion gives
// over the whole clip, with its rows read from the bottom up.
TEST(FillRowsTest, RowsAreThoseOfTheFillOverTheWholeClip) {
  AppContext context;
  TransientHeap& heap = context.transientHeap();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TransientHeapMark mark(heap);
    Path path(heap);
    for (const PathPoint& p : c.points) path.append(p);
    const IntRect& k = c.clip;
    PathCoverageSource whole(heap, RasterBounds{k.x0, k.y0, k.x1, k.y1, k.x0, k.x1}, path, c.matrix, c.evenOdd);
    FillRows rows(heap, c.clip, path, c.matrix, c.evenOdd, c.rectangle ? &*c.rectangle : nullptr);
    EXPECT_EQ(rows.empty(), whole.isEmpty());
    if (rows.empty() || whole.isEmpty()) continue;
    const IntRect& b = rows.bounds();
    EXPECT_EQ(b, whole.bounds);
    if (!(b == whole.bounds)) continue;
    const auto width = static_cast<size_t>(b.x1 - b.x0);
    std::vector<uint8_t> want(width);
    std::vector<uint8_t> got(width);
    for (int32_t y = b.y1 - 1; y >= b.y0; --y) {
      whole.setRow(y);
      whole.coverageRow(b.x0, b.x1, want.data());
      rows.row(y, got.data());
      EXPECT_EQ(got, want) << "row " << y;
    }
  }
}

}  // namespace
}  // namespace quorrin::imaging
