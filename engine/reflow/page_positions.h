#pragma once

#include <cstdint>
#include <vector>

#include "foundation/value.h"
#include "reflow/reflow_location.h"

namespace pxf {

// One entry of a page list: a printed page that begins in this document,
// its name (null when the page map gives none), its location (may be null)
// and the text offset of that location (0 without one).
struct PageMap {
  uft::Value name;
  LocationRef location;
  uint32_t textOffset = 0;
};

// The pages of a page map that lie in this document. `front` is set when
// the first entry is a page that began in an earlier document and also names
// this one's beginning; `firstPageIndex` counts the page-map elements before
// the one of the first entry.
struct PageList {
  std::vector<PageMap> entries;
  bool front = false;
  int32_t firstPageIndex = 0;
};

// Page positions of a reflow document: a double whose whole part is a page
// index from 0 and whose fraction is the part of that page before the
// position. Pages come from a page list when the document has a page map,
// else from dividing the document's text evenly into the page count its
// owner announced. Both rest on text offsets: byte counts of the source
// tree's text from the document start (which is offset 1), an image
// counting one, the head's metadata, scripts and styles not at all. Offsets
// do not depend on layout, fonts or viewport. The host outlives it.
class PagePositions {
 public:
  explicit PagePositions(LocationHost* host) : m_host(host) {}

  // The text offset after the last node, computed on first use.
  [[nodiscard]] uint32_t documentLength();
  // 0 for a location without (source) node.
  [[nodiscard]] uint32_t textOffsetOf(const ReflowLocation& location);
  // A new location (one reference for the caller).
  [[nodiscard]] ReflowLocation* locationAtTextOffset(uint32_t offset);

  // Without a page map: the pages of the whole text (taken as at least one)
  // and the number of the first page in the publication.
  void setPageNumbering(int32_t firstPageOffset, int32_t pageCount);
  // With a page map (hasPageMap: its URL is not empty), its pages here.
  void setPageMap(bool hasPageMap) { m_hasPageMap = hasPageMap; }
  // The page list of the page map; its first-page index becomes the first
  // page's number.
  void setPageList(PageList list);
  [[nodiscard]] const PageList& pageList() const { return m_pageList; }
  [[nodiscard]] bool hasPageMap() const { return m_hasPageMap; }

  [[nodiscard]] double pagePositionOf(const ReflowLocation& location);
  // A new location, or null with a page map for a position beyond its pages.
  [[nodiscard]] ReflowLocation* locationFromPagePosition(double position);
  [[nodiscard]] double pageCount() const;
  // The page's name: without a page map its number in the publication,
  // counted from 1 (the page offset of the numbering added); null outside
  // the pages.
  [[nodiscard]] uft::Value pageName(double position) const;
  // The page position of a page name; -1 when no page has that name.
  [[nodiscard]] double pagePositionOfName(const uft::Value& name) const;

 private:
  [[nodiscard]] int32_t evenPageCount() const { return m_pageCount < 1 ? 1 : m_pageCount; }
  [[nodiscard]] double evenPagePosition(uint32_t offset);
  [[nodiscard]] double mappedPagePosition(uint32_t offset);

  LocationHost* m_host;
  bool m_measured = false;
  uint32_t m_documentLength = 0;
  int32_t m_firstPageOffset = 0;
  int32_t m_pageCount = 0;
  bool m_hasPageMap = false;
  PageList m_pageList;
};

}  // namespace pxf
