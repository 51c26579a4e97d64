#include "render/active_edges.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "raster/arena.h"
#include "raster/path.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

// The x of a cubic that runs downwards in y at height y: its parameter is
// halved down to the float resolution of y, then the point is interpolated.
double cubicXAt(const FloatPoint p[4], double y) {
  double lo = 0, hi = 1;
  for (int i = 0; i < 40; ++i) {
    const double mid = (lo + hi) / 2;
    if (cubicPointAt(p[0], p[1], p[2], p[3], static_cast<float>(mid)).y < y) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return cubicPointAt(p[0], p[1], p[2], p[3], static_cast<float>((lo + hi) / 2)).x;
}

// -1: the new edge `s` goes left of the active edge `r`; 1: right. Compared
// at s's start y; equal x sends s left when its end x is not greater.
int compareNew(ScanEdge& s, ScanEdge& r) {
  const double d = s.start.x - r.xAt(s.start.y);
  if (d < 0) return -1;
  if (d > 0) return 1;
  return s.end.x > r.end.x ? 1 : -1;
}

// The first slot from `from` whose edge lies right of `s`, or last + 1;
// probes on empty slots step left to the nearest occupied one, and an empty
// slot at the result is passed to the right.
int32_t findPosition(ScanEdge* const* slots, int32_t from, int32_t last, ScanEdge& s) {
  int32_t lo = from, hi = last + 1;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    int32_t probe = mid;
    while (probe >= lo && slots[probe] == nullptr) --probe;
    if (probe >= lo && compareNew(s, *slots[probe]) < 0) {
      hi = probe;
    } else {
      lo = mid + 1;
    }
  }
  while (lo <= last && slots[lo] == nullptr) ++lo;
  return lo;
}

}  // namespace

ScanEdge ScanEdge::line(FloatPoint a, FloatPoint b) {
  if (b.y < a.y) std::swap(a, b);
  ScanEdge edge;
  edge.start = a;
  edge.end = b;
  edge.slope = b.y > a.y ? (double{b.x} - a.x) / (double{b.y} - a.y) : 0;
  return edge;
}

ScanEdge ScanEdge::cubic(TransientHeap& heap, const FloatPoint p[4]) {
  ScanEdge edge;
  edge.straight = false;
  std::copy(p, p + 4, edge.curve);
  if (p[3].y < p[0].y) std::reverse(edge.curve, edge.curve + 4);
  edge.start = edge.curve[0];
  edge.end = edge.curve[3];
  // Scanlines floor(start.y) .. floor(end.y) + 1.
  const double first = std::floor(double{edge.start.y});
  const double span = std::floor(double{edge.end.y}) - first + 2;
  if (!(span >= 0 && span < 0x7fffffff)) raiseCountOverflow();
  edge.tableFirst = static_cast<int32_t>(first);
  edge.tableCapacity = static_cast<int32_t>(span);
  edge.table = static_cast<float*>(heap.alloc(elementBytes(static_cast<uint64_t>(edge.tableCapacity), sizeof(float))));
  return edge;
}

double ScanEdge::xAt(double y) {
  y = std::clamp(y, double{start.y}, double{end.y});
  if (y == start.y) return start.x;
  if (straight) return start.x + (y - start.y) * slope;
  if (y == end.y) return end.x;
  const double below = std::floor(y);
  const auto scanline = static_cast<int32_t>(below);
  // Tabulate down to the scanline after y.
  while (tableCount < tableCapacity && tableFirst + tableCount <= scanline + 1) {
    const double k = static_cast<double>(tableFirst) + tableCount;
    table[tableCount++] = static_cast<float>(k <= start.y ? start.x : k >= end.y ? end.x : cubicXAt(curve, k));
  }
  double y0 = below, x0, y1 = below + 1, x1;
  if (below < start.y) {
    y0 = start.y;
    x0 = start.x;
  } else {
    x0 = table[scanline - tableFirst];
  }
  if (below + 1 > end.y) {
    y1 = end.y;
    x1 = end.x;
  } else {
    x1 = table[scanline + 1 - tableFirst];
  }
  return y1 > y0 ? x0 + (y - y0) * (x1 - x0) / (y1 - y0) : x0;
}

void insertActiveEdges(ScanEdge* const* slots, int32_t last, ScanEdge* const* newEdges, int32_t* out, int32_t count) {
  out[0] = findPosition(slots, 0, last, *newEdges[0]);
  if (count < 2) return;
  if (out[0] > last || compareNew(*newEdges[1], *slots[out[0]]) < 0) {
    out[1] = out[0];
  } else {
    out[1] = findPosition(slots, out[0], last, *newEdges[1]);
  }
}

}  // namespace quorrin::imaging
