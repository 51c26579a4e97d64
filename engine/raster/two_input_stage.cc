/*
 * Combines two pixel stages through one kernel, a horizontal run at a time. The constructor
 * prepares a kernel argument for each pair of backdrop and source output triples, so run() only
 * has to look up the pair its inputs have just selected. All pairs write through the same cursors,
 * which attach() passes to the pipeline after both inputs.
 */
#include "raster/two_input_stage.h"

#include <cstring>

#include "raster/raster_pipeline.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

// A packed one-row plane of `samples` samples per pixel over `rect`'s columns.
RasterView* oneRowPlane(TransientHeap& heap, int32_t samples, const IntRect& rect) {
  // The subtraction is done in 64 bits so that extreme column bounds cannot overflow, and an
  // inverted rect counts as width 0.
  uint64_t width = rect.x1 > rect.x0 ? uint64_t(int64_t{rect.x1} - rect.x0) : 0;
  uint32_t bytes = checkedProduct(width, static_cast<uint64_t>(samples), 0xffffffffu, 1);
  auto* view = static_cast<RasterView*>(heap.alloc(sizeof(RasterView)));
  auto* data = static_cast<uint8_t*>(heap.alloc(bytes == 0 ? 1 : bytes));
  std::memset(data, 0, bytes == 0 ? 1 : bytes);
  *view = RasterView{data, rect, PixelLayout{samples == 1 ? -1 : samples, 0, samples == 1 ? 0 : 1, samples, 0, 1}};
  return view;
}

// Compares the plane's address, not its contents: a plane that merely holds full samples does not
// count.
bool isFullMember(const RowCursor* cursor) {
  return cursor != nullptr && cursor->view.data == fullSample();
}

}  // namespace

PlaneTriple makePlaneSet(TransientHeap& heap, int32_t colourSamples, const IntRect& rect) {
  PlaneTriple set{oneRowPlane(heap, 1, rect), oneRowPlane(heap, 1, rect), nullptr};
  if (colourSamples > 0) set.colour = oneRowPlane(heap, colourSamples, rect);
  return set;
}

RasterView bytePlaneView(uint8_t* plane, const IntRect& bounds) {
  return RasterView{plane, bounds, PixelLayout{-1, 0, 0, 1, bounds.x1 - bounds.x0, 1}};
}

TwoInputStage::TwoInputStage(TransientHeap& heap, const PlaneTriple& planes, PixelStage& backdrop, PixelStage& source,
                             SpanKernel kernel, float weight)
    : m_backdrop(&backdrop),
      m_source(&source),
      m_kernel(kernel),
      m_sourceFixed((source.flags & kFirstOutputOnly) != 0) {
  const RasterView* views[3] = {planes.shape, planes.alpha, planes.colour};
  RowCursor** members[3] = {&m_planes.shape, &m_planes.alpha, &m_planes.colour};
  for (int g = 0; g < 3; ++g) {
    if (views[g] == nullptr) continue;
    // The triple, and each output and leaf copied from it below, points into this object's
    // m_cursors, so the stage must stay at its address once built.
    m_cursors[g] = RowCursor{views[g]->data, *views[g]};
    *members[g] = &m_cursors[g];
  }
  int32_t leavesPerEntry = m_sourceFixed ? 1 : source.outputCount;
  uint64_t total = uint64_t(backdrop.outputCount) * uint64_t(leavesPerEntry);
  m_entries = static_cast<Entry*>(heap.alloc(elementBytes(backdrop.outputCount, sizeof(Entry))));
  auto* leaves = static_cast<Leaf*>(heap.alloc(elementBytes(total, sizeof(Leaf))));
  outputs = static_cast<CursorTriple*>(heap.alloc(elementBytes(total, sizeof(CursorTriple))));
  int32_t index = 0;
  for (int32_t i = 0; i < backdrop.outputCount; ++i) {
    m_entries[i].leaves = leaves + index;
    for (int32_t j = 0; j < leavesPerEntry; ++j) {
      outputs[index] = m_planes;
      // Pairs are numbered backdrop first: with three source triples, backdrop 1 and source 2 get
      // index 1 * 3 + 2 = 5.
      leaves[index] = Leaf{KernelSpan{m_planes, backdrop.outputs[i], source.outputs[j], weight}, index};
      ++index;
    }
  }
  outputCount = index;
  bounds = kUnboundedRect;
  flags = 0;
}

int32_t TwoInputStage::run(int32_t x, int32_t xLimit) {
  int32_t end = m_backdrop->run(x, xLimit);
  const Entry& entry = m_entries[m_backdrop->currentOutput];
  const Leaf* leaf = entry.leaves;
  if (!m_sourceFixed) {
    // The source gets the backdrop's end as its limit and may shorten the run further, so the
    // kernel covers only pixels for which both chosen triples hold.
    end = m_source->run(x, end);
    leaf += m_source->currentOutput;
  }
  m_kernel(leaf->span, x, end);
  currentOutput = leaf->outputIndex;
  return end;
}

void TwoInputStage::attach(RasterPipeline& pipeline) {
  attachInput(m_backdrop, pipeline);
  attachInput(m_source, pipeline);
  attachCursors(m_planes, pipeline);
}

void TwoInputStage::detach() {
  detachInput(m_backdrop);
  detachInput(m_source);
}

bool shapeIsFull(const PixelStage& stage) {
  // With several outputs the triple could change from run to run, so one full member would prove
  // nothing.
  return stage.outputCount == 1 && isFullMember(stage.outputs[0].shape);
}

bool alphaIsFull(const PixelStage& stage) {
  return stage.outputCount == 1 && isFullMember(stage.outputs[0].alpha);
}

}  // namespace quorrin::imaging
