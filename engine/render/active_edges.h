#pragma once

#include <cstdint>

#include "base/matrix.h"

namespace quorrin {
class TransientHeap;
}

namespace quorrin::imaging {

// An edge of a scan converter's active list, as the insertion of new edges
// reads it: its start and end (start.y <= end.y), and either a slope (a
// straight edge) or a cubic curve, monotone in y, whose x positions at the
// integer scanlines are tabulated as far down as they were needed.
struct ScanEdge {
  FloatPoint start;
  FloatPoint end;
  double slope = 0;       // x change per unit of y (straight edges)
  bool straight = true;
  FloatPoint curve[4]{};  // start, two controls, end (curves)
  // Curves: x at the scanlines tableFirst .. tableFirst + tableCount - 1.
  int32_t tableFirst = 0;
  int32_t tableCount = 0;
  int32_t tableCapacity = 0;
  float* table = nullptr;

  // A straight edge from `a` to `b` (ordered by y).
  [[nodiscard]] static ScanEdge line(FloatPoint a, FloatPoint b);
  // A curve edge over the cubic `p`, which runs downwards or upwards in y
  // without turning; its table of scanline positions lives in `heap`.
  [[nodiscard]] static ScanEdge cubic(TransientHeap& heap, const FloatPoint p[4]);

  // The x of the edge at y (start.y <= y <= end.y), extending a curve's
  // table down to scanline floor(y) + 1 first.
  [[nodiscard]] double xAt(double y);
};

// Finds where one or two new edges, starting at the same vertex and in the
// order they were found, go in the active list `slots[0 .. last]` (slots may
// be null: empty), which is ordered by x at the current scanline: a
// bisection comparing a new edge with the probed active edge at the new
// edge's start y (x first, then the end x: not greater goes left). The
// indices go to `out`; with two edges the second is placed at or after the
// first's index. `count` is 1 or 2.
void insertActiveEdges(ScanEdge* const* slots, int32_t last, ScanEdge* const* newEdges, int32_t* out,
                       int32_t count);

}  // namespace quorrin::imaging
