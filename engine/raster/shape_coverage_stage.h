#pragma once

#include <cstdint>

#include "raster/coverage_outputs.h"
#include "raster/pixel_stage.h"
#include "raster/rasterizer.h"
#include "raster/span_operations.h"

namespace quorrin::imaging {

// The coverage of a shape (a clip path) sampled on 4 × 4 sub-pixels: four
// sub-scanlines per row at the sub-pixel centres, each cut into inside spans
// by the fill rule, the spans counted per pixel (0..16). Output kinds: 0
// empty (ZERO), 1 full (FULL), 2 partial (coverage × 16, 16..240, in a row
// buffer); the coverage goes in the colour group. Rows in any order. Raises
// runtime code 1 when spanX1 < spanX0. A matrix that is singular, or under
// which the clip box's path-space image leaves the 32-bit range, gives a
// shape that covers nothing.
class ShapeCoverageStage final : public PixelStage {
 public:
  ShapeCoverageStage(TransientHeap& heap, const RasterBounds& bounds, const Path& path,
                     const Matrix& matrix, bool evenOdd);

  void setRow(int32_t y) override;
  void nextRow() override { setRow(m_row + 1); }
  int32_t run(int32_t x, int32_t xLimit) override;

  // The sub-sample count (0..16) of column x of the current row (0 on a row
  // outside the shape's rows).
  [[nodiscard]] int32_t coverage(int32_t x) const { return m_rowActive ? m_counts[x - m_spanX0] : 0; }

 private:
  void addSpan(int32_t from, int32_t to);
  static bool usableMatrix(const RasterBounds& bounds, const Matrix& matrix);

  bool m_usable;  // the matrix maps the clip box to path space
  Rasterizer m_shape;
  int32_t m_spanX0;
  int32_t m_spanX1;
  int32_t m_row = 0;
  bool m_rowActive = false;
  int32_t* m_counts;
  int32_t* m_steps;
  uint8_t* m_bytes;
  ArenaVector<Rasterizer::LineCrossing> m_crossings;
  ArenaVector<CoverageRun> m_runs;
  CoverageOutputs m_outputs;
};

// Confines a source to a shape: the coverage stage runs, and the span
// operation its run kind selects (the assembler's table: typically pass for
// full, drop for empty, a masked combination for partial) works over the run;
// the stage adopts that operation's output kind and ends where the operation
// ended. The inner stages (and `planes`, a stage holding the planes the
// operations write, when given) are attached with it.
class MaskedSourceStage final : public PixelStage {
 public:
  MaskedSourceStage(PixelStage& coverage, PixelStage& source, SpanOperation* const operations[3],
                    CursorTriple* outputTriples, int32_t outputTripleCount, PixelStage* planes = nullptr);

  void setRow(int32_t) override {}
  void nextRow() override {}
  int32_t run(int32_t x, int32_t xLimit) override;
  void attach(RasterPipeline& pipeline) override;
  void detach() override;

 private:
  PixelStage* m_coverage;
  PixelStage* m_source;
  PixelStage* m_planes;
  SpanOperation* m_operations[3];
};

}  // namespace quorrin::imaging
