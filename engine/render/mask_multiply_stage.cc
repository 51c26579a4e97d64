/*
 * Delivers a source stage's pixels scaled by a mask stage's bytes. The constructor makes one set
 * of planes and points the output cursors at them. Each run pulls the source first, then the mask
 * over no more than the source gave, and overwrites those planes, so a result must be used before
 * the same columns run again.
 */
#include "render/mask_multiply_stage.h"

#include <algorithm>

#include "raster/two_input_stage.h"
#include "runtime/transient_heap.h"

namespace mrend {

namespace imaging = quorrin::imaging;

MaskMultiplyStage::MaskMultiplyStage(quorrin::TransientHeap& heap, imaging::PixelStage& source,
                                     imaging::PixelStage& mask, const quorrin::IntRect& rect)
    : m_source(&source), m_mask(&mask) {
  flags = kNoRowNotifications;
  // The sample count is fixed here from the source's first output, which must already be set up;
  // without colour it is 0.
  const imaging::RowCursor* colour = source.outputCount > 0 ? source.outputs[0].colour : nullptr;
  const int32_t samples = colour != nullptr ? colour->view.layout.samples() : 0;
  const imaging::PlaneTriple planes = imaging::makePlaneSet(heap, samples, rect);
  imaging::RowCursor** members[3] = {&m_triple.shape, &m_triple.alpha, &m_triple.colour};
  const imaging::RasterView* views[3] = {planes.shape, planes.alpha, planes.colour};
  for (int g = 0; g < 3; ++g) {
    if (views[g] == nullptr) continue;
    // m_triple points into m_cursors, and outputs at m_triple, so the stage must stay at its
    // address.
    m_cursors[g] = imaging::RowCursor{views[g]->data, *views[g]};
    *members[g] = &m_cursors[g];
  }
  outputCount = 1;
  outputs = &m_triple;
}

int32_t MaskMultiplyStage::run(int32_t x, int32_t xLimit) {
  int32_t end = m_source->run(x, xLimit);
  // An end outside x + 1 to xLimit becomes xLimit. With x 10 and xLimit 50, a source end of 40 and
  // a mask end of 30 give 30.
  if (end <= x || end > xLimit) end = xLimit;
  const int32_t maskEnd = m_mask->run(x, end);
  if (maskEnd > x && maskEnd < end) end = maskEnd;
  const imaging::CursorTriple& in = m_source->outputs[m_source->currentOutput];
  const imaging::CursorTriple& m = m_mask->outputs[m_mask->currentOutput];
  const imaging::RowCursor* maskPlane = m.shape != nullptr ? m.shape : m.alpha != nullptr ? m.alpha : m.colour;
  for (int g = 0; g < 3; ++g) {
    const imaging::RowCursor* out = m_triple.group(g);
    if (out == nullptr) continue;
    // Absent source groups and absent masks read as the unit constant.
    const imaging::KernelCursor from(in.group(g), x);
    const imaging::KernelCursor mask(maskPlane, x);
    imaging::KernelCursor to(out, x);
    imaging::KernelCursor source = from, weight = mask;
    for (int32_t i = x; i < end; ++i) {
      for (int32_t k = 0; k < to.samples; ++k) {
        // A source with fewer samples repeats its last one, so one grey sample can fill three
        // colour samples.
        to[k] = static_cast<uint8_t>((uint32_t{source[std::min(k, source.samples - 1)]} * weight[0] * 129) >> 15);
      }
      to.advance();
      source.advance();
      weight.advance();
    }
  }
  currentOutput = 0;
  return end;
}

void MaskMultiplyStage::attach(imaging::RasterPipeline& pipeline) {
  attachInput(m_source, pipeline);
  attachInput(m_mask, pipeline);
}

void MaskMultiplyStage::detach() {
  detachInput(m_source);
  detachInput(m_mask);
}

}  // namespace mrend
