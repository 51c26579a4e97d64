#include "binding/layout_records.h"

#include <algorithm>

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

SelectionState::~SelectionState() {
  releaseLocation(endAnchor);
  releaseLocation(startAnchor);
  releaseLocation(end);
  releaseLocation(start);
}

}  // namespace tarn
