#pragma once

#include <cstdint>

#include "raster/arena.h"
#include "raster/coverage_outputs.h"
#include "raster/path_rasterizer.h"
#include "raster/pixel_stage.h"

namespace quorrin {
class CooperativeScheduler;
}

namespace quorrin::imaging {

class Path;

// A crossing of the outline with a sample line: its x in sub-pixels and the
// direction of the edge crossed.
struct EdgeCrossing {
  double x;
  int32_t direction;
};

// Brings a path's edges to one sub-pixel sample line after another: the
// edges whose span [y0, y1) holds the line's sample y (line + 0.5) are
// active, and their crossings at that y come out sorted by x. Lines may be
// asked in any order; an earlier line than the last restarts the walk.
class EdgeStepper {
 public:
  // `edges` must outlive the stepper; they are sorted by their upper end.
  EdgeStepper(ArenaVector<RasterEdge>& edges, CooperativeScheduler& scheduler);

  // Makes `line` the current line and fills crossings(). Charges 100 work
  // units per active edge.
  void advanceTo(int32_t line);
  [[nodiscard]] const ArenaVector<EdgeCrossing>& crossings() const { return m_crossings; }

 private:
  ArenaVector<RasterEdge>* m_edges;
  CooperativeScheduler* m_scheduler;
  ArenaVector<int32_t> m_active;  // indices of active edges
  ArenaVector<EdgeCrossing> m_crossings;
  size_t m_next = 0;              // first edge not yet taken up
  int32_t m_line = INT32_MIN;
};

// The coverage of a filled path sampled on a 4 × 4 grid in every pixel, as a
// pixel stage: sample (i, j) of pixel (x, y) is the point (x + (2i + 1) / 8,
// y + (2j + 1) / 8), inside by the non-zero or the even-odd rule. Output
// kinds are those of CoverageOutputs: 0 no sample inside, 1 all sixteen, 2
// partial, whose coverage byte is 16 x the samples inside. The bounds are the
// clip's rows and span columns reached by the path. Rows may come in any
// order. Everything lives in the heap given.
class PathCoverageSource final : public PixelStage {
 public:
  static constexpr int32_t kSubsamples = 4;

  // Fills the points [first, end) of `path` (to its end when end < 0) under
  // `matrix` within `clip`, coverage for the columns spanX0..spanX1. Raises
  // runtime code 2 for 2^30 or more columns, and the heap's errors.
  PathCoverageSource(TransientHeap& heap, const RasterBounds& clip, const Path& path, const Matrix& matrix,
                     bool evenOdd, int32_t first = 0, int32_t end = -1);

  void setRow(int32_t y) override;
  void nextRow() override { setRow(m_row + 1); }
  int32_t run(int32_t x, int32_t xLimit) override;

  [[nodiscard]] bool isEmpty() const { return m_empty; }
  // The runs of the current row over spanX0..spanX1, then an empty run to
  // INT32_MAX; the bytes of its partial pixels from spanX0 on.
  [[nodiscard]] const ArenaVector<CoverageRun>& runs() const { return m_runs; }
  [[nodiscard]] const uint8_t* coverageBytes() const { return m_bytes; }
  [[nodiscard]] int32_t spanX0() const { return m_spanX0; }
  // The coverage bytes (0 to 255) of columns x0 .. x1-1 of the current row,
  // x0 not left of spanX0.
  void coverageRow(int32_t x0, int32_t x1, uint8_t* out) const;

 private:
  // Adds the samples of one sample line inside the fill to the row's counts.
  void addLineSamples();
  void addSampleSpan(int64_t first, int64_t end);
  void finishRow();

  ArenaVector<RasterEdge> m_edges;
  EdgeStepper m_stepper;
  bool m_evenOdd;
  bool m_empty = true;
  int32_t m_spanX0;
  int32_t m_spanX1;
  int32_t m_row = 0;
  // Per column of the span: samples in pixels cut by a span end, and the
  // steps of the samples of whole pixels (+4 a sample line where a run of
  // them starts, -4 after it).
  int32_t* m_samples = nullptr;
  int32_t* m_steps = nullptr;
  // A bit per column whose counts the row changed (columns between them all
  // have the samples of the whole pixels so far), within the words of
  // m_touchedLow..m_touchedHigh.
  uint64_t* m_touchedBits = nullptr;
  int32_t m_touchedLow = 0;
  int32_t m_touchedHigh = -1;
  uint8_t* m_bytes = nullptr;
  ArenaVector<CoverageRun> m_runs;
  CoverageOutputs m_outputs;
};

}  // namespace quorrin::imaging
