#pragma once

#include <cstdint>

#include "raster/combine_stage.h"
#include "raster/path.h"
#include "raster/shape_coverage_stage.h"
#include "raster/span_operations.h"

namespace quorrin::imaging {

// A span operation that runs a stage of its own over the span, then the
// operation its table holds for the kind of the run that stage produced; it
// adopts that operation's output kind and ends where the stage's run ended.
class KindDispatchOp final : public SpanOperation {
 public:
  KindDispatchOp(PixelStage& source, SpanOperation* const* operations);

  int32_t run(int32_t x0, int32_t x1) override;

 private:
  KindDispatcher m_dispatcher;
};

// Confines `source` to the shape of `path` (under `matrix`, with the fill
// rule) over `bounds`: a ShapeCoverageStage on 4 × 4 sub-samples and a
// MaskedSourceStage in front of the source. Where the shape covers a pixel
// fully the source's own planes pass; where it covers nothing the run is the
// ZERO triple; partly covered pixels are the source's samples multiplied by
// the coverage (a constant shape is scaled instead), written into
// `destination`. Everything is built in `heap`. Raises runtime code 1 when
// spanX1 < spanX0.
MaskedSourceStage& buildShapeMask(TransientHeap& heap, const RasterBounds& bounds, const Path& path,
                                  const Matrix& matrix, bool evenOdd, const PlaneTriple& destination,
                                  PixelStage& source);

}  // namespace quorrin::imaging
