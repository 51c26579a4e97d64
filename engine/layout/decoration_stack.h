#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/value.h"

namespace layout {

// The decoration records in force for inline content while the elements
// that declare them are on the element stack: text decorations and the
// borders and backgrounds of inline elements, in the order the elements
// added them. It keeps one entry per element frame, pushed and popped with
// the frame; a frame's records go when it is popped. At most
// kMaxRecords are in force at once: the records elements nested deeper add
// are left out, so that each item of inline content carries, and each
// line draws for it, a bounded number of decorations. The edge items of
// those deeper elements still take their border widths on the line, but
// their borders and backgrounds are not painted.
class DecorationStack {
 public:
  static constexpr size_t kMaxRecords = 64;

  void pushFrame();
  // Drops the top frame's records, or brings back what the frames below had
  // before it isolated itself from them. A frame must be pushed.
  void popFrame();

  // Adds a record of the top frame, unless kMaxRecords are in force. A
  // frame must be pushed.
  void add(const uft::Value& record);
  // Every record in force as a tuple, null when none.
  [[nodiscard]] uft::Value all() const;
  // The records of the frames below the top one, null when none.
  [[nodiscard]] uft::Value inherited() const;
  // Every record but the top element's last one when that is a text
  // decoration, null when none remain.
  [[nodiscard]] uft::Value forRun() const;
  // Until the frame at level is popped, the borders and backgrounds of
  // the inline elements around it are no longer in force; their text
  // decorations, and the records of level and the frames above, stay.
  void isolateTextDecorations(int32_t level);

 private:
  struct Frame {
    size_t own = 0;  // records the frame added
    // The records of the frames below before the frame isolated itself
    // from them; in force again once it is popped.
    std::optional<std::vector<uft::Value>> saved;
  };

  std::vector<uft::Value> m_records;
  std::vector<Frame> m_frames;
};

}  // namespace layout
