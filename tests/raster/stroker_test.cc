/*
 * Strokes small paths and checks the outline that comes out, point by point where it is short and
 * by its properties where it is not. A test builds a Path on the fixture's heap, runs it through
 * Stroker::strokePath, and flattens the result into a list of ops to compare with a table. The
 * dash tests skip the stroker's own pipeline: they feed a sub-path to DashStage and put
 * DashRecorder where the next stage would be, so they see the cuts before any outline is built.
 * The cubic splitter is called directly, and the clip test rasterizes two outlines and compares
 * their pixels. Stage and stroker objects are built afresh per case, while heap and context are
 * shared within a test.
 */
#include "raster/stroker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "raster/rasterizer.h"
#include "raster/stroke_stages_internal.h"
#include "raster_test_support.h"

namespace quorrin::imaging {
namespace {

using RasterStrokerTest = RasterTest;

// One path point copied out of the path, so that tests can index, slice and compare outlines as
// plain vectors.
struct Op {
  int32_t kind;
  float x;
  float y;
};

std::vector<Op> opsOf(const Path& path) {
  std::vector<Op> ops;
  path.forEach([&](const PathPoint& p) { ops.push_back({p.kind, p.x, p.y}); });
  return ops;
}

// Compares within 1e-4, which suits the five decimals in the tables. The size check returns from
// this helper alone and guards the indexing; the calling test goes on after a failure.
void expectOps(const std::vector<Op>& got, const std::vector<Op>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].kind, want[i].kind) << "op " << i;
    // The coordinates of a close are not compared, so the tables write 0, 0 there whatever the
    // path holds.
    if (want[i].kind == kClose) continue;
    EXPECT_NEAR(got[i].x, want[i].x, 1e-4) << "op " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-4) << "op " << i;
  }
}

// One-letter names keep the expected tables readable. A curve is three C entries in a row: two
// controls and the end point.
constexpr int M = kMoveTo;
constexpr int L = kLineTo;
constexpr int C = kCurve;
constexpr int Z = kClose;

// Width 2.25 at scale 1 is thinned by a quarter pixel to half width 1.
StrokeParams params(int32_t cap, int32_t join, float miterLimit = 10) {
  StrokeParams p;
  // stroke() checks that this gives half width 1, and the offsets in the tables rest on it: a line
  // along y = 0 gets edges at y = 1 and y = -1.
  p.width = 2.25f;
  p.cap = cap;
  p.join = join;
  p.miterLimit = miterLimit;
  return p;
}

// Needs at least one point, since points[0] is read unconditionally. Closing adds a kClose but
// does not repeat the first point; a caller that wants an explicit closing line must list the
// start again.
Path polyline(TransientHeap& heap, const std::vector<FloatPoint>& points, bool closed) {
  Path path(heap);
  path.append(points[0].x, points[0].y, kMoveTo);
  for (size_t i = 1; i < points.size(); ++i) path.append(points[i].x, points[i].y, kLineTo);
  if (closed) path.append(0, 0, kClose);
  return path;
}

std::vector<Op> stroke(TransientHeap& heap, const StrokeParams& p, const Path& path) {
  Stroker stroker(p, IntRect{0, 0, 100, 100}, Matrix{});
  // Guards the tables: if the thinning rule changed, this fails by name instead of leaving only a
  // list of shifted coordinates.
  EXPECT_FLOAT_EQ(stroker.halfWidth(), 1);
  Path out(heap);
  stroker.strokePath(heap, path, out);
  return opsOf(out);
}

TEST_F(RasterStrokerTest, SetUp) {
  StrokeParams p;
  p.width = 1;
  p.miterLimit = 10;
  p.gridFitted = false;
  Stroker s(p, IntRect{0, 0, 100, 100}, Matrix{});
  // With width 1 and miter limit 10 the clip reaches 20 past the device rectangle: 0 - 20 = -20 on
  // the left and 100 + 20 = 120 at the far y side.
  EXPECT_EQ(s.clip().x0, -20);
  EXPECT_EQ(s.clip().y1, 120);
  EXPECT_FLOAT_EQ(s.width(), 0.75f);
  p.gridFitted = true;
  // At miter limit 25 the clip is no longer a margin around the device: its edge sits at the
  // lowest finite float, so even x = -1e30 gets outcode 0, that is, counts as inside.
  p.miterLimit = 25;
  Stroker unbounded(p, IntRect{0, 0, 100, 100}, Matrix{});
  EXPECT_EQ(unbounded.clip().x0, -3.4028235e38f);
  EXPECT_EQ(unbounded.outcode({-1e30f, 5}), 0);
  // Subtracting a quarter pixel from 0.2 would give a negative width. Such a stroke becomes a
  // hairline instead and reports a width of one pixel.
  p.width = 0.2f;
  Stroker thin(p, IntRect{0, 0, 100, 100}, Matrix{});
  EXPECT_TRUE(thin.hairline());
  EXPECT_FLOAT_EQ(thin.width(), 1);
  Path line = polyline(heap, {{0, 0}, {5, 5}}, false);
  Path out(heap);
  // A singular matrix strokes nothing.
  p.width = 4;
  // The determinant is 1 * 4 - 2 * 2 = 0, so the plane collapses onto a line although no entry is
  // zero. The all-zero matrix below is the other singular case; both write to the same path, which
  // must stay empty.
  Stroker flat(p, IntRect{0, 0, 100, 100}, Matrix{1, 2, 2, 4, 0, 0});
  flat.strokePath(heap, line, out);
  EXPECT_EQ(out.count(), 0);
  Stroker zero(p, IntRect{0, 0, 100, 100}, Matrix{0, 0, 0, 0, 0, 0});
  zero.strokePath(heap, line, out);
  EXPECT_EQ(out.count(), 0);
}

TEST_F(RasterStrokerTest, SingleLineCaps) {
  Path line = polyline(heap, {{0, 0}, {10, 0}}, false);
  // A butt cap ends the box at x = 0 and x = 10. The square cap below moves both ends out by the
  // half width, to -1 and 11.
  expectOps(stroke(heap, params(kCapButt, kJoinMiter), line),
            {{M, 0, 1}, {L, 10, 1}, {L, 10, -1}, {L, 0, -1}, {Z, 0, 0}});
  expectOps(stroke(heap, params(kCapSquare, kJoinMiter), line),
            {{M, -1, 1}, {L, 11, 1}, {L, 11, -1}, {L, -1, -1}, {Z, 0, 0}});
  // Each round cap is a half circle of two cubics, with controls 0.55228 of the radius from the
  // arc ends. The outline starts at the far cap, and the close draws the edge from (0, 1) back to
  // (10, 1).
  expectOps(stroke(heap, params(kCapRound, kJoinMiter), line),
            {{M, 10, 1}, {C, 10.55228f, 1}, {C, 11, 0.55228f}, {C, 11, 0}, {C, 11, -0.55228f}, {C, 10.55228f, -1},
             {C, 10, -1}, {L, 0, -1}, {C, -0.55228f, -1}, {C, -1, -0.55228f}, {C, -1, 0}, {C, -1, 0.55228f},
             {C, -0.55228f, 1}, {C, 0, 1}, {Z, 0, 0}});
}

TEST_F(RasterStrokerTest, JoinsOfAnOpenCorner) {
  Path corner = polyline(heap, {{0, 0}, {10, 0}, {10, 10}}, false);
  // The inner offsets y = 1 and x = 9 meet at (9, 1), the outer ones at the miter tip (11, -1).
  // The outline runs up the inner side, over the end cap and back along the outer side to its
  // start.
  expectOps(stroke(heap, params(kCapButt, kJoinMiter), corner),
            {{M, 0, 1}, {L, 9, 1}, {L, 9, 10}, {L, 11, 10}, {L, 11, -1}, {L, 0, -1}, {L, 0, 1}, {Z, 0, 0}});
  // A right angle has a miter ratio of 1 / sin 45° = 1.414. That is above the limit of 1, so the
  // tip is replaced by a bevel from (11, 0) to (10, -1).
  expectOps(stroke(heap, params(kCapButt, kJoinMiter, 1), corner),
            {{M, 0, 1}, {L, 9, 1}, {L, 9, 10}, {L, 11, 10}, {L, 11, 0}, {L, 10, -1}, {L, 0, -1}, {L, 0, 1}, {Z, 0, 0}});
  std::vector<Op> round = stroke(heap, params(kCapButt, kJoinRound), corner);
  // The slice below reads up to index 10, so a shorter outline must stop the test here.
  ASSERT_GE(round.size(), 11u);
  // Ops 4 to 10 are the join alone: the arc from (11, 0) to (10, -1) around the corner (10, 0),
  // drawn as two cubics that meet at 45 degrees, at (10.70711, -0.70711).
  expectOps(std::vector<Op>(round.begin() + 4, round.begin() + 11),
            {{L, 11, 0}, {C, 11, -0.26333f}, {C, 10.89331f, -0.5209f}, {C, 10.70711f, -0.70711f},
             {C, 10.5209f, -0.89331f}, {C, 10.26333f, -1}, {C, 10, -1}});
  expectOps(stroke(heap, params(kCapSquare, kJoinMiter), corner),
            {{M, 0, 1}, {L, 9, 1}, {L, 9, 11}, {L, 11, 11}, {L, 11, -1}, {L, -1, -1}, {L, -1, 1}, {Z, 0, 0}});
}

TEST_F(RasterStrokerTest, ClosedSquareAndDot) {
  // The start point is listed again before the close, so the closing segment has no length and
  // must not add a join. The two sides come out as one sub-path, linked through (0, 0): the inner
  // square from 1 to 9 first, then the outer one from -1 to 11 in the opposite direction.
  Path square = polyline(heap, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, true);
  expectOps(stroke(heap, params(kCapButt, kJoinMiter), square),
            {{M, 0, 0}, {L, 0, 1}, {L, 9, 1}, {L, 9, 9}, {L, 1, 9}, {L, 1, 0}, {L, 0, 0}, {L, 0, 1},
             {L, 0, 0}, {L, -1, 0}, {L, -1, 11}, {L, 11, 11}, {L, 11, -1}, {L, -1, -1}, {L, -1, 0},
             {L, 0, 0}, {Z, 0, 0}});
  // Three equal points have no direction to offset from. A round cap still marks the spot with a
  // full circle of four cubics, radius 1 around (5, 5), while a butt cap leaves nothing.
  Path dot = polyline(heap, {{5, 5}, {5, 5}, {5, 5}}, false);
  expectOps(stroke(heap, params(kCapRound, kJoinMiter), dot),
            {{M, 5, 6}, {C, 5.55228f, 6}, {C, 6, 5.55228f}, {C, 6, 5}, {C, 6, 4.44772f}, {C, 5.55228f, 4},
             {C, 5, 4}, {C, 4.44772f, 4}, {C, 4, 4.44772f}, {C, 4, 5}, {C, 4, 5.55228f}, {C, 4.44772f, 6},
             {C, 5, 6}, {Z, 0, 0}});
  EXPECT_TRUE(stroke(heap, params(kCapButt, kJoinMiter), dot).empty());
}

// A hairline is one device pixel wide, and its pieces along a device axis
// lie on pixel centres: it covers whole rows and columns of pixels. Dashed
// hairlines are drawn so as well.
TEST_F(RasterStrokerTest, HairlinesAreOnePixelOnThePixelGrid) {
  // The outline comes back in the path's own coordinates, not in device pixels, so expected values
  // under a matrix must be read through its inverse.
  const auto outline = [&](float width, const Matrix& matrix, const Path& path, bool fitted = true,
                           std::vector<float> dashes = {}) {
    StrokeParams p;
    p.width = width;
    p.gridFitted = fitted;
    p.dashes.set(context, dashes.data(), static_cast<int32_t>(dashes.size()));
    Path out(heap);
    Stroker(p, IntRect{0, 0, 100, 100}, matrix).strokePath(heap, path, out);
    return opsOf(out);
  };
  const Path line = polyline(heap, {{0.2f, 3.1f}, {10.3f, 3.1f}}, false);
  // The line at y = 3.1 lies in pixel row 3, whose centre is 3.5, so its edges become 3 and 4. The
  // ends at 0.2 and 10.3 stay, because the shift is across the line only. At scale 2 below, y =
  // 3.1 is 6.2 on the device, in row 6 to 7, which maps back to 3 and 3.5.
  expectOps(outline(0, Matrix{}, line), {{M, 0.2f, 4}, {L, 10.3f, 4}, {L, 10.3f, 3}, {L, 0.2f, 3}, {Z, 0, 0}});
  // 0.2 pixels under a scale of 2; the page's flip leaves the pixel rows.
  expectOps(outline(0.1f, Matrix{2, 0, 0, 2, 0, 0}, line),
            {{M, 0.2f, 3.5f}, {L, 10.3f, 3.5f}, {L, 10.3f, 3}, {L, 0.2f, 3}, {Z, 0, 0}});
  // The flip puts the line at 100 - 3.1 = 96.9 on the device, in row 96 to 97, which maps back to
  // the same edges 4 and 3.
  expectOps(outline(0, Matrix{1, 0, 0, -1, 0, 100}, line),
            {{M, 0.2f, 4}, {L, 10.3f, 4}, {L, 10.3f, 3}, {L, 0.2f, 3}, {Z, 0, 0}});
  // Exact vectors keep the hairline's place; wider strokes keep their place
  // and their thinning.
  expectOps(outline(0, Matrix{}, line, false),
            {{M, 0.2f, 3.6f}, {L, 10.3f, 3.6f}, {L, 10.3f, 2.6f}, {L, 0.2f, 2.6f}, {Z, 0, 0}});
  // 0.5 less the quarter pixel is 0.25, so the edges lie 0.125 either side of 3.1. Width 1 gives
  // 0.75 and edges 0.375 away.
  expectOps(outline(0.5f, Matrix{}, line),
            {{M, 0.2f, 3.225f}, {L, 10.3f, 3.225f}, {L, 10.3f, 2.975f}, {L, 0.2f, 2.975f}, {Z, 0, 0}});
  expectOps(outline(1, Matrix{}, line),
            {{M, 0.2f, 3.475f}, {L, 10.3f, 3.475f}, {L, 10.3f, 2.725f}, {L, 0.2f, 2.725f}, {Z, 0, 0}});
  // A frame: every corner moves both ways, so the outline's edges lie on
  // pixel edges (and its joins start on the centre line, on pixel centres).
  // A slanted line keeps its ends.
  for (const Op& op : outline(0, Matrix{}, polyline(heap, {{2.2f, 2.2f}, {20.7f, 2.2f}, {20.7f, 9.9f}, {2.2f, 9.9f}},
                                                      true))) {
    if (op.kind == Z) continue;
    // Doubling turns both pixel edges and pixel centres into whole numbers. Halves are exact in a
    // float, so equality needs no tolerance.
    EXPECT_EQ(op.x * 2, std::round(op.x * 2)) << op.x;
    EXPECT_EQ(op.y * 2, std::round(op.y * 2)) << op.y;
  }
  // The direction (10, 5) has unit normal (-0.4472, 0.8944). The first outline point is the
  // unmoved start (0.2, 0.2) plus half a pixel along that normal.
  const std::vector<Op> slanted = outline(0, Matrix{}, polyline(heap, {{0.2f, 0.2f}, {10.2f, 5.2f}}, false));
  ASSERT_EQ(slanted.size(), 5u);
  EXPECT_NEAR(slanted[0].x, 0.2f - 0.5f * 0.4472136f, 1e-4);
  EXPECT_NEAR(slanted[0].y, 0.2f + 0.5f * 0.8944272f, 1e-4);
  // Dashes 4 on, 2 off: two whole-pixel boxes.
  expectOps(outline(0, Matrix{}, line, true, {4, 2}),
            {{M, 0.2f, 4}, {L, 4.2f, 4}, {L, 4.2f, 3}, {L, 0.2f, 3}, {Z, 0, 0},
             {M, 6.2f, 4}, {L, 10.2f, 4}, {L, 10.2f, 3}, {L, 6.2f, 3}, {Z, 0, 0}});
}

// Records each dash handed on as its start and end points.
class DashRecorder final : public StrokeStage {
 public:
  // Reads the first and last segment, so the sub-path must not be empty. The writer is ignored:
  // the recorder ends the chain and no outline is produced.
  void process(StrokeSubpath& subpath, OutlineWriter&) override {
    const StrokeSegment& a = subpath.segments[0];
    const StrokeSegment& b = subpath.segments.back();
    dashes.push_back({a.pointAt(a.t0), b.pointAt(b.t1)});
    ranges.push_back({a.t0, b.t1});
    closed.push_back(subpath.closed);
    pieces.push_back(subpath.segments.size());
  }
  // The four vectors grow together, one entry for each call, so the same index names the same dash
  // in all of them. They are never cleared; a second run needs a new recorder.
  std::vector<std::pair<FloatPoint, FloatPoint>> dashes;
  std::vector<bool> closed;
  std::vector<size_t> pieces;
  std::vector<std::pair<float, float>> ranges;
};

// A closed sub-path gets the flag but no extra segment, so the points must already end where they
// began.
StrokeSubpath subpathOf(TransientHeap& heap, const std::vector<FloatPoint>& points, bool closed) {
  StrokeSubpath s(heap);
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    // A segment holds a pointer to its points, so each pair is placed on the heap, where it
    // outlives this function. Neighbouring segments carry their own copy of the shared corner.
    auto* p = static_cast<FloatPoint*>(heap.alloc(2 * sizeof(FloatPoint)));
    p[0] = points[i];
    p[1] = points[i + 1];
    s.segments.push(StrokeSegment{p, 0, 1, 2, 3});
  }
  s.closed = closed;
  return s;
}

// Runs the dash stage by itself on one sub-path. The result is a copy of the recorder's dashes;
// piece counts, closed flags and parameter ranges are read from the recorder afterwards.
std::vector<std::pair<FloatPoint, FloatPoint>> dashesOf(AppContext& context, TransientHeap& heap, std::vector<float> pattern,
                                                       float phase, const std::vector<FloatPoint>& points, bool closed,
                                                       DashRecorder& recorder) {
  StrokeParams p = params(kCapButt, kJoinMiter);
  p.dashes.set(context, pattern.data(), static_cast<int32_t>(pattern.size()));
  p.dashPhase = phase;
  Stroker stroker(p, IntRect{-100, -100, 100, 100}, Matrix{});
  DashStage stage(heap, stroker, recorder);
  StrokeSubpath subpath = subpathOf(heap, points, closed);
  Path sink(heap);
  OutlineWriter out(sink);
  stage.process(subpath, out);
  return recorder.dashes;
}

void expectDashes(const std::vector<std::pair<FloatPoint, FloatPoint>>& got, const std::vector<std::pair<FloatPoint, FloatPoint>>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].first.x, want[i].first.x, 1e-5) << i;
    EXPECT_NEAR(got[i].first.y, want[i].first.y, 1e-5) << i;
    EXPECT_NEAR(got[i].second.x, want[i].second.x, 1e-5) << i;
    EXPECT_NEAR(got[i].second.y, want[i].second.y, 1e-5) << i;
  }
}

TEST_F(RasterStrokerTest, DashesAlongAnOpenPath) {
  // The path is 11 long. With 2 on and 1 off the dashes start at 0, 3, 6 and 9, and the last one,
  // 9 to 11, turns the corner and ends at (10, 1).
  const std::vector<FloatPoint> path = {{0, 0}, {10, 0}, {10, 1}};
  DashRecorder plain;
  expectDashes(dashesOf(context, heap, {2, 1}, 0, path, false, plain),
               {{{0, 0}, {2, 0}}, {{3, 0}, {5, 0}}, {{6, 0}, {8, 0}}, {{9, 0}, {10, 1}}});
  EXPECT_EQ(plain.pieces.back(), 2u);  // the last dash spans both segments
  // Phase 2.5 starts inside the first gap with 0.5 of it left, so the first dash begins at 0.5.
  // The last would run from 9.5 to 11.5 and is cut at the path's end, 11.
  DashRecorder phased;
  expectDashes(dashesOf(context, heap, {2, 1}, 2.5f, path, false, phased),
               {{{0.5f, 0}, {2.5f, 0}}, {{3.5f, 0}, {5.5f, 0}}, {{6.5f, 0}, {8.5f, 0}}, {{9.5f, 0}, {10, 1}}});
  // A single entry serves as both dash and gap: 3 on, 3 off. The next dash would start at 12, past
  // the end.
  DashRecorder odd;
  expectDashes(dashesOf(context, heap, {3}, 0, path, false, odd), {{{0, 0}, {3, 0}}, {{6, 0}, {9, 0}}});
}

TEST_F(RasterStrokerTest, DashesAroundAClosedSquare) {
  // The perimeter is 40, so a distance of 36 is on the last side at (0, 4), and 24 is on the third
  // at (6, 10).
  const std::vector<FloatPoint> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  DashRecorder merged;
  auto dashes = dashesOf(context, heap, {6, 3}, 0, square, true, merged);
  ASSERT_FALSE(dashes.empty());
  // The dash 36..40 and the first dash 0..6 go on as one open sub-path.
  expectDashes({dashes.back()}, {{{0, 4}, {6, 0}}});
  EXPECT_FALSE(merged.closed.back());
  expectDashes({dashes.front()}, {{{9, 0}, {10, 5}}});  // 9..15, the first emitted
  // A dash of 50 covers the whole perimeter of 40, so the square must go on still closed, with its
  // four segments, to get a join at the start and not two caps.
  DashRecorder whole;
  dashesOf(context, heap, {50, 2}, 0, square, true, whole);
  ASSERT_EQ(whole.dashes.size(), 1u);
  EXPECT_TRUE(whole.closed[0]);
  EXPECT_EQ(whole.pieces[0], 4u);
  DashRecorder corner;
  auto atCorner = dashesOf(context, heap, {6, 2}, 0, square, true, corner);
  // 24..30 ends at (0, 10), the corner, as a zero-length piece of the next side.
  bool found = false;
  for (size_t i = 0; i < atCorner.size(); ++i) {
    // Looks the dash up by its start point, so the check does not depend on the order in which
    // dashes are handed on.
    if (std::fabs(atCorner[i].first.x - 6) < 1e-4f && atCorner[i].first.y == 10) {
      found = true;
      expectDashes({atCorner[i]}, {{{6, 10}, {0, 10}}});
      EXPECT_EQ(corner.pieces[i], 2u);
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(RasterStrokerTest, UnboundedPatternsStrokeSolid) {
  DashRecorder tiny;
  // Cutting this length of a million by a period of 2e-9 would take about 5e14 dashes. The
  // sub-path must go on whole instead, as one entry with both segments.
  dashesOf(context, heap, {1e-9f, 1e-9f}, 0, {{0, 0}, {1e6f, 0}, {1e6f, 1}}, false, tiny);
  ASSERT_EQ(tiny.dashes.size(), 1u);
  EXPECT_EQ(tiny.pieces[0], 2u);  // the whole sub-path
  DashRecorder zero;
  StrokeParams p = params(kCapButt, kJoinMiter);
  // A pattern whose entries sum to zero never advances along the path, so the stage must report
  // itself as solid.
  const float none[2] = {0, 0};
  p.dashes.set(context, none, 2);
  Stroker stroker(p, IntRect{0, 0, 100, 100}, Matrix{});
  DashStage stage(heap, stroker, zero);
  EXPECT_TRUE(stage.solid());
  // Dash vectors beyond the inline room live in context memory.
  std::vector<float> many(20, 1.5f);
  DashVector v;
  v.set(context, many.data(), 20);
  // The copy must carry the entries held outside the inline room too; index 19 is the last of the
  // 20.
  DashVector copy = v;
  EXPECT_EQ(copy.count(), 20);
  EXPECT_EQ(copy[19], 1.5f);
}

Path cubicPath(TransientHeap& heap, const FloatPoint c[4]) {
  Path path(heap);
  path.append(c[0].x, c[0].y, kMoveTo);
  for (int i = 1; i < 4; ++i) path.append(c[i].x, c[i].y, kCurve);
  return path;
}

// A sub-path of one whole cubic segment.
StrokeSubpath cubicSubpath(TransientHeap& heap, const FloatPoint c[4]) {
  // The segment keeps a pointer, so the caller's array is copied to the heap to live as long as
  // the sub-path.
  auto* points = static_cast<FloatPoint*>(heap.alloc(4 * sizeof(FloatPoint)));
  std::copy(c, c + 4, points);
  StrokeSubpath subpath(heap);
  subpath.segments.push(StrokeSegment{points, 0, 1, kStrokeCubic, 3});
  subpath.hasCurves = true;
  return subpath;
}

TEST_F(RasterStrokerTest, CurvesSplitWhereTheyTurn) {
  struct Case {
    const char* name;
    FloatPoint c[4];
    // One more than the number of distinct parameters at which x or y turns: two turns in x and
    // one in y give 4, while the symmetric bump, where both turn at t = 0.5, gives 2.
    int pieces;
  };
  const Case cases[] = {
      {"monotone", {{0, 0}, {1, 2}, {3, 4}, {6, 5}}, 1},
      {"arch: y turns once", {{0, 10}, {2, 0}, {8, 0}, {10, 10}}, 2},
      {"S: x turns twice", {{0, 0}, {10, 3}, {-4, 6}, {6, 9}}, 3},
      {"loop: x twice, y once", {{0, 0}, {12, 10}, {-12, 10}, {0, 0.5f}}, 4},
      {"symmetric bump: x and y turn together", {{0, 0}, {4, 4}, {4, 4}, {0, 0.0f}}, 2},
      {"straight line as a cubic", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FloatPoint pieces[kMaxMonotonicPieces][4];
    const int n = splitCubicMonotonic(pieces, c.c[0], c.c[1], c.c[2], c.c[3]);
    ASSERT_EQ(n, c.pieces);
    // The outer ends, and the joints checked below, must match exactly and not just closely, or
    // the outline would get tiny gaps between pieces.
    EXPECT_EQ(pieces[0][0], c.c[0]);
    EXPECT_EQ(pieces[n - 1][3], c.c[3]);
    for (int i = 0; i < n; ++i) {
      if (i > 0) {
        EXPECT_EQ(pieces[i][0], pieces[i - 1][3]);
      }
      // Holds the same condition for x and for y through a pointer to member. The 1e-5 allows for
      // rounding in the split.
      for (float FloatPoint::*axis : {&FloatPoint::x, &FloatPoint::y}) {
        // Controls never point backwards: both lie between the ends.
        const float lo = std::min(pieces[i][0].*axis, pieces[i][3].*axis);
        const float hi = std::max(pieces[i][0].*axis, pieces[i][3].*axis);
        for (int k = 1; k <= 2; ++k) {
          EXPECT_GE(pieces[i][k].*axis, lo - 1e-5f) << "piece " << i;
          EXPECT_LE(pieces[i][k].*axis, hi + 1e-5f) << "piece " << i;
        }
      }
      // The piece's middle lies on the original curve.
      const FloatPoint mid = cubicPointAt(pieces[i][0], pieces[i][1], pieces[i][2], pieces[i][3], 0.5f);
      // The splitter does not return the parameter range of a piece, so the midpoint is compared
      // with 20001 samples of the whole curve, and the nearest one counts.
      double nearest = 1e30;
      for (int k = 0; k <= 20000; ++k) {
        const FloatPoint q = cubicPointAt(c.c[0], c.c[1], c.c[2], c.c[3], k / 20000.0f);
        nearest = std::min(nearest, std::hypot(double{q.x} - mid.x, double{q.y} - mid.y));
      }
      EXPECT_LT(nearest, 0.02) << "piece " << i;
    }
  }
}

// Geometry well outside the device clip is left out of the outline (curves
// flattened into chords are tested half by half, and the halves of a curve
// inside the clip not at all), without changing a pixel inside the clip.
TEST_F(RasterStrokerTest, GeometryOutsideTheClipLeavesNoMark) {
  struct Case {
    const char* name;
    int32_t kind;
    std::vector<FloatPoint> points;
  };
  const Case cases[] = {
      {"curve out past the right edge and back", kCurve, {{10, 5}, {90, 10}, {90, 30}, {10, 35}}},
      {"curve inside, then one far below",
       kCurve,
       {{5, 5}, {15, 2}, {25, 8}, {30, 20}, {20, 200}, {40, 200}, {35, 25}}},
      {"polyline turning twice right of the clip", kLineTo, {{10, 10}, {80, 20}, {90, 30}, {85, 38}, {20, 35}}},
  };
  constexpr int32_t kSide = 40;
  StrokeParams p = params(kCapRound, kJoinRound);
  p.width = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Path path(heap);
    path.append(c.points[0].x, c.points[0].y, kMoveTo);
    for (size_t i = 1; i < c.points.size(); ++i) path.append(c.points[i].x, c.points[i].y, c.kind);
    std::vector<uint8_t> coverage[2];
    float reach[2];  // of the outline's points beyond the clip, right or down
    // The second clip is large enough to hold all the test geometry, so its outline is the uncut
    // reference. Both outlines are rasterized over the same 40 by 40 pixels.
    const IntRect clips[2] = {IntRect{0, 0, kSide, kSide}, IntRect{-1000, -1000, 1000, 1000}};
    for (int k = 0; k < 2; ++k) {
      Stroker stroker(p, clips[k], Matrix{});
      Path outline(heap);
      stroker.strokePath(heap, path, outline);
      reach[k] = 0;
      outline.forEach([&](const PathPoint& q) { reach[k] = std::max({reach[k], q.x, q.y}); });
      Rasterizer r(heap, outline, RasterBounds{0, 0, kSide, kSide, 0, kSide}, Matrix{}, false);
      for (int32_t y = 0; y < kSide; ++y) {
        r.scanRow(y);
        for (int32_t x = 0; x < kSide; ++x) coverage[k].push_back(Rasterizer::coverageByte(r.coverage(x)));
      }
    }
    // Shows that the small clip did drop something. Without this, the pixel comparison would also
    // pass if clipping did nothing.
    EXPECT_LT(reach[0], reach[1]);
    for (size_t i = 0; i < coverage[0].size(); ++i) {
      // Allows one coverage level of rounding. Pixels were stored row by row, so i % 40 is the
      // column and i / 40 the row.
      ASSERT_NEAR(coverage[0][i], coverage[1][i], 1) << "pixel " << i % kSide << ", " << i / kSide;
    }
  }
}

TEST_F(RasterStrokerTest, CurveToleranceAndTheTightInnerSide) {
  struct Case {
    float width;
    float scale;
    bool dashed;
    float tolerance;
  };
  // The tolerance is a quarter pixel divided by the scale: 0.25 / 2 = 0.125 and 0.25 / 4 = 0.0625.
  // It is 0, which keeps curves as cubics, for dashes and for width 90. Width 89 at scale 4 still
  // flattens, so that limit looks at the width before scaling.
  for (const Case& c : {Case{10, 1, false, 0.25f}, Case{10, 2, false, 0.125f}, Case{10, 1, true, 0},
                        Case{90, 1, false, 0}, Case{89, 4, false, 0.0625f}}) {
    StrokeParams p;
    p.width = c.width;
    const float dash[2] = {4, 2};
    if (c.dashed) p.dashes.set(context, dash, 2);
    Stroker s(p, IntRect{0, 0, 100, 100}, Matrix{c.scale, 0, 0, c.scale, 0, 0});
    EXPECT_FLOAT_EQ(s.curveTolerance(), c.tolerance) << c.width << " " << c.scale << " " << c.dashed;
  }
  // A quarter circle of radius 0.5 with half width 1, kept as a cubic by a
  // dash pattern whose only gap is invisible: its inner side (the first pass)
  // goes out to X, where the end normals cross, to E, back over the offset to
  // S, and out to X and E again.
  StrokeParams p = params(kCapButt, kJoinMiter);
  // The curve is only about 0.79 long, so the gap after 1000 is never reached and the dash covers
  // all of it.
  const float dash[2] = {1000, 1};
  p.dashes.set(context, dash, 2);
  const FloatPoint quarter[4] = {{0.5f, 0}, {0.5f, 0.27614f}, {0.27614f, 0.5f}, {0, 0.5f}};
  std::vector<Op> ops = stroke(heap, p, cubicPath(heap, quarter));
  ASSERT_GE(ops.size(), 9u);
  const std::vector<Op> head(ops.begin(), ops.begin() + 8);
  const std::vector<int32_t> kinds = {M, L, L, C, C, C, L, L};
  for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(head[i].kind, kinds[i]) << i;
  // Ops 3 and 4 are the controls of the offset cubic and are left out; just their kind is checked
  // above. Here S is (-0.5, 0), X is (0, 0) and E is (0, -0.5).
  expectOps({head[0], head[1], head[2], head[5], head[6], head[7]},
            {{M, -0.5f, 0}, {L, 0, 0}, {L, 0, -0.5f}, {C, -0.5f, 0}, {L, 0, 0}, {L, 0, -0.5f}});
}

TEST_F(RasterStrokerTest, DashesMeasureArcLengthAlongCubics) {
  // A quarter circle of radius 10 as one cubic; dashes [3, 2] with phase 1.
  const FloatPoint c[4] = {{10, 0}, {10, 5.5228f}, {5.5228f, 10}, {0, 10}};
  StrokeSubpath subpath = cubicSubpath(heap, c);
  StrokeParams p = params(kCapButt, kJoinMiter);
  const float pattern[2] = {3, 2};
  p.dashes.set(context, pattern, 2);
  p.dashPhase = 1;
  Stroker stroker(p, IntRect{-100, -100, 100, 100}, Matrix{});
  DashRecorder recorder;
  DashStage stage(heap, stroker, recorder);
  Path sink(heap);
  OutlineWriter out(sink);
  stage.process(subpath, out);
  // Arc length at t from a fine independent sum of chords.
  auto arcAt = [&](float t) {
    // Summed in double, because adding 20000 tiny chords in float would build up an error that
    // eats into the tolerance.
    double s = 0;
    FloatPoint prev = c[0];
    constexpr int kSteps = 20000;
    for (int k = 1; k <= kSteps; ++k) {
      const FloatPoint q = cubicPointAt(c[0], c[1], c[2], c[3], t * k / kSteps);
      s += std::hypot(double{q.x} - prev.x, double{q.y} - prev.y);
      prev = q;
    }
    return s;
  };
  const double total = arcAt(1);  // ≈ 15.71
  // Phase 1 uses up 1 of the first dash, which leaves 0 to 2. With a period of 5 the next ones are
  // 4 to 7, 9 to 12 and 14 to 15.71, the last cut at the end of the arc.
  std::vector<std::pair<double, double>> want = {{0, 2}};
  for (double start = 4; start < total; start += 5) want.push_back({start, std::min(total, start + 3)});
  // The stage integrates the speed with the trapezoid rule in steps of 1/16,
  // which is off by about 0.03% along this curve.
  constexpr double kTolerance = 6e-3;
  ASSERT_EQ(recorder.ranges.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    // The recorder gives curve parameters, not lengths. They are turned back into arc length here,
    // so the check fails if the stage spaces dashes evenly in t.
    EXPECT_NEAR(arcAt(recorder.ranges[i].first), want[i].first, kTolerance) << i;
    EXPECT_NEAR(arcAt(recorder.ranges[i].second), want[i].second, kTolerance) << i;
  }
  // A dashed hairline draws the same dashes, each a closed outline one pixel
  // wide around the arc.
  p.width = 0.2f;
  Stroker thin(p, IntRect{-100, -100, 100, 100}, Matrix{});
  Path outline(heap);
  thin.strokePath(heap, cubicPath(heap, c), outline);
  int closes = 0;
  for (const Op& op : opsOf(outline)) {
    if (op.kind == Z) {
      ++closes;
      continue;
    }
    // Outline points, curve controls included, should lie half a pixel from the radius of 10; 0.6
    // leaves a little slack for controls and approximation.
    EXPECT_NEAR(std::hypot(op.x, op.y), 10, 0.6);
  }
  EXPECT_EQ(closes, static_cast<int>(want.size()));
}

TEST_F(RasterStrokerTest, InvisibleGapsOfStraightAndCurvedSubpaths) {
  // At scale 1 (pixel 1) the effective width is the width less a quarter.
  struct Case {
    int32_t cap;
    float width;
    float straight;
    float curved;
  };
  // Worked from the rows: width 4.25 is 4 effective, and half of it passes the pixel, so the butt
  // threshold on curves is 0. Width 10.25 with round caps is 10 effective, which gives 2 * sqrt(9
  // * 1) = 6.
  const Case cases[] = {
      {kCapButt, 2.25f, 1, -1},   // butt: a pixel; on curves 0 once w/2 passes it, else p - w
      {kCapButt, 4.25f, 1, 0},
      {kCapSquare, 2.25f, 3, 3},  // square: w + p; on curves 0 once 0.207·w passes the pixel
      {kCapSquare, 8.25f, 9, 0},
      {kCapRound, 2.25f, 3, 3},   // round: w + p, or 2·sqrt((w - p)·p) once p < w/2, on both
      {kCapRound, 10.25f, 6, 6},
      {kCapRound, 0.2f, 1, 1},    // hairline: the pixel on both
  };
  const float pattern[2] = {5, 2};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cap << " " << c.width);
    StrokeParams p = params(c.cap, kJoinMiter);
    p.width = c.width;
    p.dashes.set(context, pattern, 2);
    Stroker stroker(p, IntRect{-100, -100, 100, 100}, Matrix{});
    DashRecorder recorder;
    DashStage stage(heap, stroker, recorder);
    EXPECT_FLOAT_EQ(stage.gapThreshold(false), c.straight);
    EXPECT_FLOAT_EQ(stage.gapThreshold(true), c.curved);
  }
  // A single cubic with the gap 2 at or below its threshold goes on undashed;
  // above it, it is cut.
  const FloatPoint arc[4] = {{10, 0}, {10, 5.5228f}, {5.5228f, 10}, {0, 10}};
  // With square caps the curve threshold is 3 at width 2.25, so the gap of 2 closes up and the
  // cubic goes on whole. At 8.25 it is 0 and the same gap stays visible.
  for (const auto& [width, dashed] : {std::pair<float, bool>{2.25f, false}, std::pair<float, bool>{8.25f, true}}) {
    StrokeParams p = params(kCapSquare, kJoinMiter);
    p.width = width;
    p.dashes.set(context, pattern, 2);
    Stroker stroker(p, IntRect{-100, -100, 100, 100}, Matrix{});
    DashRecorder recorder;
    DashStage stage(heap, stroker, recorder);
    StrokeSubpath subpath = cubicSubpath(heap, arc);
    Path sink(heap);
    OutlineWriter out(sink);
    stage.process(subpath, out);
    EXPECT_EQ(recorder.dashes.size() > 1, dashed) << width;
  }
}

// Makes no claim about the outlines. The test passes when each call returns, so what it catches is
// a subdivision or dash loop that never ends, or a crash, on such coordinates.
TEST_F(RasterStrokerTest, CurvesWithExtremeCoordinatesFinish) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    FloatPoint c[4];
  };
  const Case cases[] = {
      {"NaN control", {{0, 0}, {nan, 5}, {10, 5}, {10, 0}}},
      {"infinite end", {{0, 0}, {5, 5}, {10, 5}, {inf, 0}}},
      {"huge", {{-1e30f, 0}, {0, 1e30f}, {1e30f, 1e30f}, {3e38f, -3e38f}}},
      {"tiny", {{0, 0}, {1e-30f, 2e-30f}, {-1e-30f, 1e-30f}, {1e-30f, 0}}},
      {"cusp", {{0, 0}, {10, 10}, {0, 10}, {10, 0}}},
  };
  const float pattern[2] = {3, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool dashed : {false, true}) {
      // Both join kinds are run because they take different paths where curve pieces meet.
      for (const int32_t join : {kJoinMiter, kJoinRound}) {
        StrokeParams p = params(kCapRound, join);
        p.width = dashed ? 2.25f : 100;  // both keep curves as cubics
        if (dashed) p.dashes.set(context, pattern, 2);
        Stroker stroker(p, IntRect{0, 0, 100, 100}, Matrix{});
        Path out(heap);
        stroker.strokePath(heap, cubicPath(heap, c.c), out);
      }
    }
  }
}

}  // namespace
}  // namespace quorrin::imaging
