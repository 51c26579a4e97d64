#pragma once

#include <cstdint>

#include "raster/arena.h"
#include "raster/pixel_stage.h"
#include "raster/raster_view.h"

namespace quorrin {
class AppContext;
}

namespace quorrin::imaging {

class ClipRegion;

// The row-by-row driver of a chain of pixel stages into destination planes.
// One exists only during `run`; stages register their moving row cursors and
// their interest in row changes with it while they are attached.
class RasterPipeline {
 public:
  // Paints `source` over `bounds` into `destination` (shape, alpha, colour
  // views; absent groups null), clipped by `clip` when it is not null. Every
  // run the source produces goes into the destination through a plane
  // transfer chosen once per output triple of the source. Opens a transient
  // heap mark for its own records and restores it before returning; the
  // source is attached for the call and detached again, also when an error
  // passes. Raises whatever the stages and the heap raise, leaving the
  // destination partly painted.
  static void run(AppContext& context, const IntRect& bounds, const PlaneTriple& destination,
                  const ClipRegion* clip, PixelStage& source);

  // Moves `cursor` to each row the pipeline drives.
  void addCursor(RowCursor* cursor) { m_cursors.append(cursor); }
  // Tells `stage` of each row the pipeline drives, in registration order.
  void addStage(PixelStage* stage) { m_stages.append(stage); }

  [[nodiscard]] size_t stageCount() const { return m_stages.size(); }
  [[nodiscard]] size_t cursorCount() const { return m_cursors.size(); }

 private:
  explicit RasterPipeline(TransientHeap& heap) : m_cursors(heap), m_stages(heap) {}
  void setRow(int32_t y);
  void nextRow();

  ArenaVector<RowCursor*> m_cursors;
  ArenaVector<PixelStage*> m_stages;
};

}  // namespace quorrin::imaging
