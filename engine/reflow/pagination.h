#pragma once

#include <cstdint>
#include <vector>

#include "arearender/page_name.h"
#include "platform/document.h"
#include "reflow/page_positions.h"

namespace pxf {

class PXFDocument;
class ReflowLocation;

// The page positions of a reflow document. Without a page map, the screens
// of the current layout (the whole part the screen that shows a location,
// the fraction the part of that screen's text before it), pages named by
// their number plus the first-page offset; with one, its pages
// (PagePositions). A document cut into sections, whose other sections'
// pages are not laid out, divides its text evenly into the pages its
// laid-out section's share gives; so does one without any laid-out page.
// Owned by its document, which outlives it; nothing raises.
class Pagination {
 public:
  explicit Pagination(PXFDocument& document);
  Pagination(const Pagination&) = delete;
  Pagination& operator=(const Pagination&) = delete;

  // The text offsets of the document, its page numbering and its page map's
  // page list.
  [[nodiscard]] PagePositions& textPositions() { return m_textPositions; }
  // The pages of the page positions.
  [[nodiscard]] int32_t pageCount();
  [[nodiscard]] double pagePositionOf(const ReflowLocation& location);
  // A new location (one reference for the caller), or null.
  [[nodiscard]] dpdoc::Location* locationFromPagePosition(double position);
  [[nodiscard]] dp::String pageName(double position);
  [[nodiscard]] double pagePosition(const dp::String& name);
  // Keeps the first-page offset; the page count is the layout's.
  void setFirstPageOffset(int firstPageOffset) { m_firstPageOffset = firstPageOffset; }
  // The labels of the printed pages that begin on a shown page (see
  // pageNumberLabels), from the page positions of its beginning and end.
  [[nodiscard]] std::vector<mrend::PageName> pageLabels(int32_t page, double beginning, double end);

 private:
  // The page numbering of the positions brought up to those pages.
  PagePositions& numberedPositions();
  // The text offset where a page's first position lies (0 when it shows
  // none); past the last page, the end of the text. Pages count through
  // all sections.
  [[nodiscard]] uint32_t pageStartOffset(int32_t page);

  PXFDocument& m_document;
  PagePositions m_textPositions;
  int m_firstPageOffset = 0;
};

}  // namespace pxf
