#include "render/active_edges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "raster/path.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {
namespace {

TEST(ActiveEdgesTest, NewEdgesFromOneVertex) {
  // The active list at y = 0: x = -10, an empty slot, a vertical edge
  // through x = 5, x = 20.
  ScanEdge left = ScanEdge::line({-10, -10}, {-10, 10});
  ScanEdge through = ScanEdge::line({5, -10}, {5, 10});
  ScanEdge right = ScanEdge::line({10, -10}, {30, 10});
  ScanEdge* slots[] = {&left, nullptr, &through, &right};
  struct Case {
    const char* name;
    FloatPoint a0, a1, b1;  // both new edges start at a0
    int32_t count;
    int32_t first, second;
  };
  const Case cases[] = {
      // Equal start x: the end x decides, not greater going left.
      {"end left of the vertical", {5, 0}, {3, 10}, {0, 0}, 1, 2, 0},
      {"end on the vertical", {5, 0}, {5, 10}, {0, 0}, 1, 2, 0},
      {"end right of the vertical", {5, 0}, {7, 10}, {0, 0}, 1, 3, 0},
      {"both from one vertex, ordered by their end x", {5, 0}, {3, 10}, {7, 10}, 2, 2, 3},
      {"the second before the first's neighbour", {5, 0}, {7, 10}, {6, 10}, 2, 3, 3},
      {"left of everything, the empty slot passed", {-20, 0}, {-20, 5}, {-30, 5}, 2, 0, 0},
      {"between the first edge and the empty slot", {0, 0}, {0, 5}, {1, 5}, 2, 2, 2},
      {"past the last slot: both there", {40, 0}, {40, 5}, {0, 5}, 2, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanEdge first = ScanEdge::line(c.a0, c.a1), second = ScanEdge::line(c.a0, c.b1);
    ScanEdge* edges[] = {&first, &second};
    int32_t out[2] = {-1, -1};
    insertActiveEdges(slots, 3, edges, out, c.count);
    EXPECT_EQ(out[0], c.first);
    if (c.count == 2) {
      EXPECT_EQ(out[1], c.second);
    }
  }
}

TEST(ActiveEdgesTest, CurveTablesGrowOnlyAsFarAsNeeded) {
  TransientHeap& heap = defaultAppContext().transientHeap();
  TransientHeapMark mark(heap);
  const FloatPoint p[4] = {{0, 10.5f}, {30, 12}, {-20, 15}, {8, 20.25f}};  // upwards: reversed
  const FloatPoint down[4] = {p[3], p[2], p[1], p[0]};
  ScanEdge curve = ScanEdge::cubic(heap, down);
  EXPECT_EQ(curve.start, p[0]);
  EXPECT_EQ(curve.end, p[3]);
  EXPECT_EQ(curve.tableCount, 0);
  EXPECT_EQ(curve.xAt(10.5), 0.0);
  EXPECT_EQ(curve.tableCount, 0);  // the start needs no table
  (void)curve.xAt(13.5);
  EXPECT_EQ(curve.tableFirst, 10);
  EXPECT_EQ(curve.tableCount, 5);  // scanlines 10 .. 14
  EXPECT_EQ(curve.xAt(20.25), 8.0);
  // At the scanlines the table holds the curve's own x there.
  for (int32_t k = 11; k <= 20; ++k) {
    (void)curve.xAt(k);
    double lo = 0, hi = 1;  // the parameter of height k, by halving
    for (int i = 0; i < 60; ++i) {
      const double t = (lo + hi) / 2;
      (cubicPointAt(p[0], p[1], p[2], p[3], float(t)).y < k ? lo : hi) = t;
    }
    EXPECT_NEAR(curve.xAt(k), cubicPointAt(p[0], p[1], p[2], p[3], float(lo)).x, 1e-3) << k;
  }
}

TEST(ActiveEdgesTest, InsertionKeepsTheListOrderedAgainstALinearScan) {
  TransientHeap& heap = defaultAppContext().transientHeap();
  TransientHeapMark mark(heap);
  std::mt19937 random(12);
  std::uniform_real_distribution<float> coordinate(-50, 50);
  for (int round = 0; round < 200; ++round) {
    // Active edges crossing y = 0, lines and curves, ordered by x there, with
    // empty slots between them.
    std::vector<ScanEdge> edges;
    for (int i = 0; i < int(random() % 9); ++i) {
      const float x0 = coordinate(random), x1 = coordinate(random);
      if (random() % 3 == 0) {
        const FloatPoint c[4] = {{x0, -20}, {coordinate(random), -5}, {coordinate(random), 5}, {x1, 20}};
        edges.push_back(ScanEdge::cubic(heap, c));
      } else {
        edges.push_back(ScanEdge::line({x0, -20}, {x1, 20}));
      }
    }
    std::sort(edges.begin(), edges.end(), [](ScanEdge& a, ScanEdge& b) { return a.xAt(0) < b.xAt(0); });
    std::vector<ScanEdge*> slots;
    for (ScanEdge& e : edges) {
      while (random() % 3 == 0) slots.push_back(nullptr);
      slots.push_back(&e);
    }
    const FloatPoint vertex{coordinate(random), 0};
    ScanEdge first = ScanEdge::line(vertex, {coordinate(random), 10});
    ScanEdge second = ScanEdge::line(vertex, {coordinate(random), 10});
    ScanEdge* fresh[] = {&first, &second};
    int32_t out[2];
    const int32_t last = int32_t(slots.size()) - 1;
    insertActiveEdges(slots.data(), last, fresh, out, 2);
    // The new edge goes left of every occupied slot from its index on and
    // right of every one before it; an index is occupied or past the end.
    for (int k = 0; k < 2; ++k) {
      ScanEdge& s = *fresh[k];
      ASSERT_TRUE(out[k] > last || slots[size_t(out[k])] != nullptr) << round;
      for (int32_t i = 0; i <= last; ++i) {
        if (slots[size_t(i)] == nullptr) continue;
        ScanEdge& r = *slots[size_t(i)];
        const double d = s.start.x - r.xAt(s.start.y);
        const bool goesLeft = d < 0 || (d == 0 && s.end.x <= r.end.x);
        ASSERT_EQ(goesLeft, i >= out[k]) << "round " << round << " edge " << k << " slot " << i;
      }
    }
    ASSERT_LE(out[0], out[1]);
  }
}

}  // namespace
}  // namespace quorrin::imaging
