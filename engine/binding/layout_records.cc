#include "binding/layout_records.h"

#include <algorithm>
#include <initializer_list>

#include "platform/document.h"

namespace tarn {
namespace {

void releaseLocation(dpdoc::Location* location) {
  if (location) location->release();
}

}  // namespace

IntRect IntRect::fromCorners(int32_t a, int32_t b, int32_t c, int32_t d) {
  return {std::min(a, c), std::min(b, d), std::max(a, c), std::max(b, d), false};
}

void IntRect::unite(int32_t a, int32_t b, int32_t c, int32_t d) {
  IntRect other = fromCorners(a, b, c, d);
  if (empty) {
    *this = other;
    return;
  }
  x0 = std::min(x0, other.x0);
  y0 = std::min(y0, other.y0);
  x1 = std::max(x1, other.x1);
  y1 = std::max(y1, other.y1);
}

SearchBoxes::~SearchBoxes() {
  releaseLocation(end);
  releaseLocation(start);
}

SelectionState::~SelectionState() { reset(); }

void SelectionState::set(const IntRect& newStartCaret, const IntRect& newEndCaret, dpdoc::Location* newStart,
                         dpdoc::Location* newEnd, dpdoc::Location* newStartAnchor, dpdoc::Location* newEndAnchor,
                         int32_t index) {
  // References first: the new locations may be the ones held.
  for (dpdoc::Location* location : {newStart, newEnd, newStartAnchor, newEndAnchor}) {
    if (location) location->addRef();
  }
  reset();
  empty = false;
  startCaret = newStartCaret;
  endCaret = newEndCaret;
  start = newStart;
  end = newEnd;
  startAnchor = newStartAnchor;
  endAnchor = newEndAnchor;
  highlightIndex = index;
}

void SelectionState::reset() {
  releaseLocation(endAnchor);
  releaseLocation(startAnchor);
  releaseLocation(end);
  releaseLocation(start);
  start = end = startAnchor = endAnchor = nullptr;
  empty = true;
  startCaret.makeEmpty();
  endCaret.makeEmpty();
  highlightIndex = -1;
}

}  // namespace tarn
