/*
 * Implements the counted locations of a picture, where only the beginning is told apart from other
 * positions.
 */
#include "render/image_location.h"

namespace image {

ImageLocation* ImageLocation::create(double position) {
  ImageLocation* location = new ImageLocation(position);
  location->addRef();
  return location;
}

void ImageLocation::release() {
  if (--m_references <= 0) delete this;
}

dp::String ImageLocation::getBookmark() {
  return dp::String(m_position == kImageBeginning ? "" : "#point(:1)");
}

int ImageLocation::compare(dpdoc::Location* other) {
  const double theirs = other->getPagePosition();
  if (m_position == theirs) return 0;
  // Equal positions have already returned, so at most one side is the beginning; 0.3 against 0.999
  // falls through to 0.
  if (m_position == kImageBeginning) return -1;
  if (theirs == kImageBeginning) return 1;
  return 0;
}

}  // namespace image
