#pragma once

#include <cstdint>

#include "raster/raster_view.h"

namespace quorrin::imaging {

class RasterPipeline;

// A producer of pixel runs in a pipeline: a paint source, a conversion, a
// combination of sources. The pipeline pulls runs left to right, row by row;
// each run lands in one of the stage's output triples (its run kinds), named
// by currentOutput after the run. Consumers only select by kind.
//
// Stages usually live in the transient heap and are never destroyed one by
// one: concrete stages keep only plain members. A stage is attached to at most
// one pipeline at a time (through `owner`); detaching clears the owner so that
// a later pipeline can attach it again.
class PixelStage {
 public:
  // Flag: the stage takes no row notifications from the pipeline.
  static constexpr uint32_t kNoRowNotifications = 2;

  PixelStage() = default;
  PixelStage(const PixelStage&) = delete;
  PixelStage& operator=(const PixelStage&) = delete;
  virtual ~PixelStage() = default;

  // Prepares row y.
  virtual void setRow(int32_t y) = 0;
  // Moves to the following row.
  virtual void nextRow() = 0;
  // Produces pixels x .. result-1 of the current row, x < result <= xLimit,
  // into the output triple it then names in currentOutput. A run ends where
  // the output changes its nature or at xLimit.
  virtual int32_t run(int32_t x, int32_t xLimit) = 0;
  // Registers with a pipeline. The plain form registers the stage for row
  // notifications unless its flags forbid it.
  virtual void attach(RasterPipeline& pipeline);
  // Detaches the stage's inputs; the plain form does nothing.
  virtual void detach() {}

  [[nodiscard]] const CursorTriple& currentTriple() const { return outputs[currentOutput]; }

  RasterPipeline* owner = nullptr;
  int32_t outputCount = 0;
  CursorTriple* outputs = nullptr;
  IntRect bounds = kUnboundedRect;
  uint32_t flags = 0;
  int32_t currentOutput = 0;

 protected:
  // Sets an unowned input's owner and attaches it.
  static void attachInput(PixelStage* input, RasterPipeline& pipeline);
  // Detaches an owned input and clears its owner.
  static void detachInput(PixelStage* input);
  // Registers the present cursors of `triple` whose rows move (row stride not
  // 0) with the pipeline, which then moves them row by row.
  static void attachCursors(const CursorTriple& triple, RasterPipeline& pipeline);
};

}  // namespace quorrin::imaging
