/*
 * Builds and grows integer rectangles and maintains the selection record. fromCorners sorts the
 * corners, and unite relies on that to widen each side separately. The record's set goes through
 * reset, which the destructor also runs, so held locations are released in one place.
 */
#include "binding/layout_records.h"

#include <algorithm>
#include <utility>

#include "platform/document.h"

namespace tarn {

IntRect IntRect::fromCorners(int32_t a, int32_t b, int32_t c, int32_t d) {
  // Not empty even without width: corners (7, 8) and (7, 3) give the caret 7, 3, 7, 8.
  return {std::min(a, c), std::min(b, d), std::max(a, c), std::max(b, d), false};
}

void IntRect::unite(int32_t a, int32_t b, int32_t c, int32_t d) {
  IntRect other = fromCorners(a, b, c, d);
  // The zeros of an empty record must not enter the minimum, or uniting 2, 4, 5, 9 would give 0,
  // 0, 5, 9.
  if (empty) {
    *this = other;
    return;
  }
  x0 = std::min(x0, other.x0);
  y0 = std::min(y0, other.y0);
  x1 = std::max(x1, other.x1);
  y1 = std::max(y1, other.y1);
}

SearchBoxes::~SearchBoxes() = default;

SelectionState::~SelectionState() { reset(); }

void SelectionState::set(const IntRect& newStartCaret, const IntRect& newEndCaret, dpdoc::Location* newStart,
                         dpdoc::Location* newEnd, dpdoc::Location* newStartAnchor, dpdoc::Location* newEndAnchor,
                         int32_t index) {
  // References first: the new locations may be the ones held.
  LocationRef heldStart = LocationRef::share(newStart);
  LocationRef heldEnd = LocationRef::share(newEnd);
  LocationRef heldStartAnchor = LocationRef::share(newStartAnchor);
  LocationRef heldEndAnchor = LocationRef::share(newEndAnchor);
  reset();
  empty = false;
  startCaret = newStartCaret;
  endCaret = newEndCaret;
  start = std::move(heldStart);
  end = std::move(heldEnd);
  startAnchor = std::move(heldStartAnchor);
  endAnchor = std::move(heldEndAnchor);
  highlightIndex = index;
}

void SelectionState::reset() {
  endAnchor.reset();
  startAnchor.reset();
  end.reset();
  start.reset();
  empty = true;
  startCaret.makeEmpty();
  endCaret.makeEmpty();
  highlightIndex = -1;
}

}  // namespace tarn
