/*
 * Paints a source stage into destination planes, one row at a time. run copies the destination
 * views into cursors, attaches the source so that its stages and cursors register, and picks one
 * transfer per source output. Each row is then cut into runs, first by the clip and then by how
 * far the source gets, and the transfer of the current output moves each run. Cursors and stages
 * step together after each row, even one the clip skips.
 */
#include "raster/raster_pipeline.h"

#include <algorithm>
#include <new>

#include "raster/clip_region.h"
#include "raster/plane_transfer.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

// Detaches the source when the pipeline goes, also when an error passes.
class SourceAttachment {
 public:
  SourceAttachment(PixelStage& source, RasterPipeline& pipeline) {
    // A source that already has an owner is left alone, and m_source stays null so the destructor
    // will not detach it.
    if (source.owner != nullptr) return;
    source.owner = &pipeline;
    m_source = &source;
    source.attach(pipeline);
  }
  SourceAttachment(const SourceAttachment&) = delete;
  SourceAttachment& operator=(const SourceAttachment&) = delete;
  ~SourceAttachment() {
    if (m_source != nullptr && m_source->owner != nullptr) {
      m_source->detach();
      m_source->owner = nullptr;
    }
  }

 private:
  PixelStage* m_source = nullptr;
};

RowCursor* copyCursor(TransientHeap& heap, const RasterView* view) {
  if (view == nullptr) return nullptr;
  auto* cursor = static_cast<RowCursor*>(heap.alloc(sizeof(RowCursor)));
  *cursor = RowCursor{view->data, *view};
  return cursor;
}

}  // namespace

void PixelStage::attach(RasterPipeline& pipeline) {
  if ((flags & kNoRowNotifications) == 0) pipeline.addStage(this);
}

void PixelStage::attachInput(PixelStage* input, RasterPipeline& pipeline) {
  // An input shared by several stages is attached once; registered twice, it would be told of each
  // new row twice.
  if (input == nullptr || input->owner != nullptr) return;
  input->owner = &pipeline;
  input->attach(pipeline);
}

void PixelStage::detachInput(PixelStage* input) {
  if (input == nullptr || input->owner == nullptr) return;
  input->detach();
  input->owner = nullptr;
}

void PixelStage::attachCursors(const CursorTriple& triple, RasterPipeline& pipeline) {
  for (int g = 0; g < 3; ++g) {
    RowCursor* cursor = triple.group(g);
    // A cursor with stride 0 stays on the same row, so registering it would only cost time.
    if (cursor != nullptr && cursor->view.layout.rowStride != 0) pipeline.addCursor(cursor);
  }
}

void RasterPipeline::setRow(int32_t y) {
  // Cursors move first, so a stage that looks at them in its own row call finds them on the new
  // row.
  for (RowCursor* cursor : m_cursors) cursor->setRow(y);
  for (PixelStage* stage : m_stages) stage->setRow(y);
}

void RasterPipeline::nextRow() {
  for (RowCursor* cursor : m_cursors) cursor->nextRow();
  for (PixelStage* stage : m_stages) stage->nextRow();
}

void RasterPipeline::run(AppContext& context, const IntRect& bounds, const PlaneTriple& destination,
                         const ClipRegion* clip, PixelStage& source) {
  IntRect r = bounds;
  // A rectangular clip is folded into the bounds, which spares the per-row walker.
  if (clip != nullptr && clip->isRectangular()) {
    r = IntRect::intersect(r, clip->bounds());
    clip = nullptr;
  }
  TransientHeap& heap = context.transientHeap();
  // Declared before the attachment, so it is destroyed after it: detaching happens while the
  // pipeline's records are still valid.
  TransientHeapMark mark(heap);
  auto* pipeline = new (heap.alloc(sizeof(RasterPipeline))) RasterPipeline(heap);
  CursorTriple dest{copyCursor(heap, destination.shape), copyCursor(heap, destination.alpha),
                    copyCursor(heap, destination.colour)};
  for (int g = 0; g < 3; ++g) {
    RowCursor* cursor = dest.group(g);
    if (cursor != nullptr && cursor->view.layout.rowStride != 0) pipeline->addCursor(cursor);
  }
  SourceAttachment attachment(source, *pipeline);

  const int32_t outputs = source.outputCount;
  auto** transfers = static_cast<PlaneTransfer**>(
      heap.alloc(elementBytes(static_cast<uint64_t>(std::max(outputs, 1)), sizeof(PlaneTransfer*))));
  for (int32_t i = 0; i < outputs; ++i) {
    const CursorTriple& s = source.outputs[i];
    transfers[i] = makePlaneTransfer(heap, chooseTransferKind(dest, s), dest, s);
  }

  ClipRowWalker walker;
  if (clip != nullptr) walker.bind(*clip);
  pipeline->setRow(r.y0);
  if (clip != nullptr) walker.setRow(r.y0);
  for (int32_t y = r.y0; y < r.y1; ++y) {
    int32_t x = r.x0;
    while (x < r.x1) {
      int32_t limit = r.x1;
      if (clip != nullptr) {
        if (!walker.rowInside()) break;
        // With a row of 0 to 100, an outside probe ending at 20 moves x to 20; an inside probe
        // ending at 60 lets the source run up to 60. If it stops at 45, columns 20 to 44 are
        // transferred and the loop resumes at 45.
        ClipRowWalker::Probe probe = walker.query(x);
        limit = std::min(limit, probe.next);
        if (!probe.inside) {
          x = limit;
          continue;
        }
      }
      int32_t end = source.run(x, limit);
      // A stage must make progress within the limit; never loop on one that does not.
      if (end <= x || end > limit) end = limit;
      // currentOutput is read only after run, because the source may switch outputs between runs.
      transfers[source.currentOutput]->apply(x, end);
      x = end;
    }
    pipeline->nextRow();
    if (clip != nullptr) walker.nextRow();
  }
}

}  // namespace quorrin::imaging
