#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/value.h"

namespace layout {

struct AreaTreeNode;

// One exclusion: for a start-side float the inline position where it ends,
// for an end-side float where it begins; its block extent [top, bottom).
struct FloatRecord {
  float edge;
  float top;
  float bottom;
};

// The exclusions of one block formatting context: floats and overlapping
// regions that lines run beside and that clearing boxes start below. Along
// each list the floats intrude less and less, so the first float of a list
// reaching a band is the most intrusive there. Positions are block
// positions of the flow and inline positions from the start side of the
// reference box.
class FloatArea {
 public:
  // `next` is the area of the enclosing context, owned from now on.
  explicit FloatArea(std::unique_ptr<FloatArea> next = nullptr) : m_next(std::move(next)) {}

  // Adds an exclusion, unless a float of the list already hides it; drops
  // the floats it hides.
  void addFloat(bool startSide, float edge, float top, float bottom);
  // The first position from y, in steps of step (at least 1), at which a
  // band of height lies beside the exclusions with at least minWidth
  // between *start and *end; the span is narrowed to the exclusions there
  // (box's inline position from the reference box taken off). With no
  // exclusion reaching the band, y and the span unchanged.
  float lineBoxAt(const AreaTreeNode* box, float y, float height, float minWidth, float step,
                  float* start, float* end) const;
  // The reference box is kept from the first call on.
  void setReferenceBox(const AreaTreeNode* box);
  // The inline offset of box from the reference box (0 without either).
  [[nodiscard]] float referenceOffset(const AreaTreeNode* box) const;
  // Where a box clearing value (left, right or both) starts at or below y.
  [[nodiscard]] float clearancePosition(uint32_t clear, float y) const;
  // With lowest, clearancePosition; else the nearest float bottom at or
  // below y on the side (for both, the nearer of the two sides that has one).
  [[nodiscard]] float nextFloatEdge(uint32_t clear, bool lowest, float y) const;
  // Forgets every exclusion and the reference box.
  void clear();

  [[nodiscard]] const std::vector<FloatRecord>& startFloats() const { return m_start; }
  [[nodiscard]] const std::vector<FloatRecord>& endFloats() const { return m_end; }
  [[nodiscard]] FloatArea* next() const { return m_next.get(); }
  // Hands the area of the enclosing context to the caller.
  [[nodiscard]] std::unique_ptr<FloatArea> takeNext() { return std::move(m_next); }

 private:
  std::vector<FloatRecord> m_start;
  std::vector<FloatRecord> m_end;
  const AreaTreeNode* m_referenceBox = nullptr;
  std::unique_ptr<FloatArea> m_next;
};

}  // namespace layout
