#pragma once

#include <cstdint>

#include "raster/pixel_stage.h"
#include "raster/span_operations.h"

namespace quorrin::imaging {

// Merges two or three sources: the first source runs, and the span operation
// chosen by the kind of the run it produced combines the planes over that run;
// the stage's run kind becomes the operation's output kind. The other sources
// are read through the planes the span operations were built with (passive
// plane sources, attached with the stage so their cursors move). The
// operation table has one entry per kind of the first source; the output
// triples are the assembler's.
class MaskedCombineStage : public PixelStage {
 public:
  // `sources` holds 2 or 3 stages, the first selecting the operation;
  // `operations` one entry per output kind of the first source.
  MaskedCombineStage(PixelStage* const* sources, int32_t sourceCount, SpanOperation* const* operations,
                     CursorTriple* outputTriples, int32_t outputTripleCount);

  void setRow(int32_t) override {}
  void nextRow() override {}
  int32_t run(int32_t x, int32_t xLimit) override;
  void attach(RasterPipeline& pipeline) override;
  void detach() override;

 private:
  PixelStage* m_sources[3]{};
  int32_t m_sourceCount;
  SpanOperation* const* m_operations;
};

// A combining stage built for transparency groups (its operation is
// kCopyUnionCopy).
using LayerCombineStage = MaskedCombineStage;

// The run rule of a combining stage without row methods or attachment: a
// second level of selection above a combining stage.
class KindDispatcher {
 public:
  KindDispatcher(PixelStage& first, SpanOperation* const* operations)
      : m_first(&first), m_operations(operations) {}

  // Runs the first source, then the operation of its kind; returns the end.
  int32_t run(int32_t x, int32_t xLimit);
  [[nodiscard]] int32_t currentOutput() const { return m_currentOutput; }

 private:
  PixelStage* m_first;
  SpanOperation* const* m_operations;
  int32_t m_currentOutput = 0;
};

}  // namespace quorrin::imaging
