/*
 * Runs a first pixel stage and lets the kind of the span it yields choose the operation that
 * finishes the span. MaskedCombineStage does this as a pipeline stage that also attaches its
 * inputs; KindDispatcher applies the same rule alone.
 */
#include "raster/combine_stage.h"

#include <algorithm>

namespace quorrin::imaging {

MaskedCombineStage::MaskedCombineStage(PixelStage* const* sources, int32_t sourceCount,
                                       SpanOperation* const* operations, CursorTriple* outputTriples,
                                       int32_t outputTripleCount)
    : m_sourceCount(std::clamp(sourceCount, 1, 3)), m_operations(operations) {
  std::copy(sources, sources + m_sourceCount, m_sources);
  outputs = outputTriples;
  outputCount = outputTripleCount;
  flags = kNoRowNotifications;
}

int32_t MaskedCombineStage::run(int32_t x, int32_t xLimit) {
  int32_t end = m_sources[0]->run(x, xLimit);
  // currentOutput is read only after run, which sets the kind for this span. If the source stops
  // at 40 of 100 with kind 1, m_operations[1] covers just x to 40.
  SpanOperation* operation = m_operations[m_sources[0]->currentOutput];
  operation->run(x, end);
  currentOutput = operation->outputKind();
  return end;
}

void MaskedCombineStage::attach(RasterPipeline& pipeline) {
  for (int32_t i = 0; i < m_sourceCount; ++i) attachInput(m_sources[i], pipeline);
}

void MaskedCombineStage::detach() {
  for (int32_t i = 0; i < m_sourceCount; ++i) detachInput(m_sources[i]);
}

int32_t KindDispatcher::run(int32_t x, int32_t xLimit) {
  int32_t end = m_first->run(x, xLimit);
  SpanOperation* operation = m_operations[m_first->currentOutput];
  operation->run(x, end);
  m_currentOutput = operation->outputKind();
  return end;
}

}  // namespace quorrin::imaging
