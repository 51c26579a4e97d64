/*
 * Cuts a row into runs by a coverage stage and has one of two other stages produce each run. The
 * constructor joins the outputs of both stages in one array, and run points currentOutput into
 * that array, so both must keep the same order: outside first, then inside.
 */
#include "render/selector_stage.h"

#include <algorithm>

#include "raster/arena.h"
#include "runtime/transient_heap.h"

namespace mrend {

namespace imaging = quorrin::imaging;

namespace {

// Inside: the run's first present plane is not the zero constant.
bool isInside(const imaging::CursorTriple& t) {
  // Shape goes before alpha and alpha before colour; with no plane at all the run counts as
  // outside.
  const imaging::RowCursor* plane = t.shape != nullptr ? t.shape : t.alpha != nullptr ? t.alpha : t.colour;
  return plane != nullptr && plane->view.data != imaging::zeroSample();
}

}  // namespace

SelectorStage::SelectorStage(quorrin::TransientHeap& heap, imaging::PixelStage& coverage,
                             imaging::PixelStage& outside, imaging::PixelStage& inside)
    : m_coverage(&coverage), m_stages{&outside, &inside} {
  flags = kNoRowNotifications;
  outputCount = outside.outputCount + inside.outputCount;
  outputs = static_cast<imaging::CursorTriple*>(heap.alloc(
      imaging::elementBytes(static_cast<uint64_t>(std::max(outputCount, 1)), sizeof(imaging::CursorTriple))));
  // The triples are copied once, so both stages need their final output lists before this
  // constructor runs.
  std::copy(outside.outputs, outside.outputs + outside.outputCount, outputs);
  std::copy(inside.outputs, inside.outputs + inside.outputCount, outputs + outside.outputCount);
}

int32_t SelectorStage::run(int32_t x, int32_t xLimit) {
  int32_t end = m_coverage->run(x, xLimit);
  // An end that makes no progress or passes xLimit becomes xLimit.
  if (end <= x || end > xLimit) end = xLimit;
  const bool inside = isInside(m_coverage->outputs[m_coverage->currentOutput]);
  imaging::PixelStage& stage = *m_stages[inside ? 1 : 0];
  end = stage.run(x, end);
  // With 2 outside outputs, output 1 of the inside stage is number 3 here.
  currentOutput = stage.currentOutput + (inside ? m_stages[0]->outputCount : 0);
  return end;
}

void SelectorStage::attach(imaging::RasterPipeline& pipeline) {
  attachInput(m_coverage, pipeline);
  attachInput(m_stages[0], pipeline);
  attachInput(m_stages[1], pipeline);
}

void SelectorStage::detach() {
  detachInput(m_coverage);
  detachInput(m_stages[0]);
  detachInput(m_stages[1]);
}

}  // namespace mrend
