#pragma once

#include <cstdint>

#include "foundation/value.h"
#include "layout/element_stack.h"

namespace uft {
struct StructDescriptor;
}

namespace layout {

class LayoutContext;

// A counter state a checkpoint puts back: level -1 the whole counter
// dictionary at save time, else the counter log of the frame popped at that
// level.
struct CounterRestoreRecord {
  int32_t level;
  uft::Value counters;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static const CounterRestoreRecord* fromValue(const uft::Value& value);
};

// A position of a layout context's element stack to return to: the ordinals
// of the path, the length bases of its frames, the nearest area at save time
// and the counter states. The path shares the records of the levels below
// the lowest one pushed or given other bases since the last save with the
// checkpoints saved before, so that a save costs the levels from that one
// up to the top.
// Registered with the context that saved it, which keeps it up to date as
// frames pop and areas break; embedded in the processor or flow that takes it.
// The context keeps its checkpoints deepest saved depth first, so that a
// pop or an area break visits only those it can change.
class ContextCheckpoint {
 public:
  ContextCheckpoint() = default;
  ContextCheckpoint(const ContextCheckpoint&) = delete;
  // Takes over the source's saved state and registration with its context.
  ContextCheckpoint& operator=(const ContextCheckpoint& source);
  ~ContextCheckpoint();

  [[nodiscard]] int32_t levelCount() const { return m_path.levelCount(); }
  [[nodiscard]] int32_t savedDepth() const { return m_savedDepth; }
  [[nodiscard]] int32_t lowestTouched() const { return m_lowestTouched; }
  [[nodiscard]] LayoutContext* owner() const { return m_owner; }
  // Unregisters and forgets what was saved.
  void detach();

 private:
  friend class LayoutContext;

  void clear();

  // The ordinal and the inline and block bases of every level at save
  // time: a frame pushed again takes its bases back, so that its children's
  // percentages resolve as they did before (a block sets its own after its
  // style is applied).
  SavedPath m_path;
  int32_t m_savedDepth = 0;
  int32_t m_lowestTouched = 0;
  int32_t m_areaLevel = 0;
  uft::Value m_area;
  uft::Value m_counterRecords;  // Vector of CounterRestoreRecord, or null
  LayoutContext* m_owner = nullptr;
  ContextCheckpoint* m_previous = nullptr;
  ContextCheckpoint* m_next = nullptr;
};

}  // namespace layout
