/*
 * Counts references to a page position and orders positions within one document; of is the gate
 * that turns away foreign locations before compare reads them.
 */
#include "reflow/page_location.h"

#include <cmath>

namespace pxf {

PageLocation* PageLocation::create(const void* document, double position) {
  auto* location = new PageLocation(document, position);
  location->addRef();
  return location;
}

PageLocation* PageLocation::of(dpdoc::Location* location, const void* document) {
  auto* page = dynamic_cast<PageLocation*>(location);
  return page != nullptr && page->m_document == document ? page : nullptr;
}

void PageLocation::release() {
  if (--m_references <= 0) delete this;
}

int PageLocation::compare(dpdoc::Location* other) {
  PageLocation* page = of(other, m_document);
  if (page == nullptr) return -1;
  return m_position < page->m_position ? -1 : m_position > page->m_position ? 1 : 0;
}

int32_t PageLocation::page() const {
  // The negated test sends NaN to page 0 as well, and the upper bound keeps the cast within
  // int32_t.
  if (!(m_position > 0)) return 0;
  return m_position >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(std::floor(m_position));
}

}  // namespace pxf
