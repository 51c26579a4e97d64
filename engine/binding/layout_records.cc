#include "binding/layout_records.h"

#include "platform/document.h"

namespace tarn {
namespace {

void releaseLocation(dpdoc::Location* location) {
  if (location) location->release();
}

}  // namespace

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
