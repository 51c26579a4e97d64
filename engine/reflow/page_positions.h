#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/value.h"
#include "reflow/reflow_location.h"

namespace pxf {

// One printed page of a page map that begins in this document: its name
// (null when the map gives none) and its location (null when its target is
// not found).
struct PageMap {
  uft::Value name;
  LocationRef location;
};

// Page positions of a reflow document: a double whose whole part is a page
// index from 0 and whose fraction is the part of that page before the
// position. Until the document is laid out its pages come from dividing the
// document's text evenly into the page count its owner announced; the
// document's screens replace them once laid out (the host's page
// positions). Pages are named by their number, or, when the document has a
// page map, by the printed pages of the map they show. Both rest on text
// offsets: byte counts of the source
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
  // With a page map (hasPageMap: its URL is not empty), the printed pages
  // of its page list name the pages.
  void setPageMap(bool hasPageMap) { m_hasPageMap = hasPageMap; }
  // The printed pages of the page map that begin in this document, in the
  // map's order, and the name of the printed page open where the document
  // begins (one that began in an earlier document; null for none).
  void setPageList(std::vector<PageMap> pages, uft::Value openingName = uft::Value()) {
    m_pageList = std::move(pages);
    m_openingName = std::move(openingName);
  }
  [[nodiscard]] const std::vector<PageMap>& pageList() const { return m_pageList; }
  [[nodiscard]] const uft::Value& openingName() const { return m_openingName; }
  [[nodiscard]] bool hasPageMap() const { return m_hasPageMap; }
  // The indexes in the page list of the printed pages that begin on a page
  // (the whole part of the host's page position of their start), in order.
  [[nodiscard]] std::vector<size_t> printedPagesOn(int64_t page);

  // The even pages' position of a location.
  [[nodiscard]] double pagePositionOf(const ReflowLocation& location);
  // A new location at an even pages' position.
  [[nodiscard]] ReflowLocation* locationFromPagePosition(double position);
  [[nodiscard]] double pageCount() const { return m_pageCount; }
  // The page's name: without a page map its number in the publication,
  // counted from 1 (the page offset of the numbering added); with one the
  // printed page it shows: the first that begins on it, else the one that
  // began last before it, else the one open where the document begins.
  // Null outside the pages and before the first printed page.
  [[nodiscard]] uft::Value pageName(double position);
  // The page position of a page name: the page that the name numbers, or on
  // which the printed page of that name begins; -1 when no page has it.
  [[nodiscard]] double pagePositionOfName(const uft::Value& name);

 private:
  [[nodiscard]] int32_t evenPageCount() const { return m_pageCount < 1 ? 1 : m_pageCount; }
  [[nodiscard]] double evenPagePosition(uint32_t offset);
  // The page on which a printed page begins; -1 without a location.
  [[nodiscard]] int64_t pageOfPrintedPage(const PageMap& printed);
  [[nodiscard]] uft::Value printedPageName(int64_t page);

  LocationHost* m_host;
  bool m_measured = false;
  uint32_t m_documentLength = 0;
  int32_t m_firstPageOffset = 0;
  int32_t m_pageCount = 0;
  bool m_hasPageMap = false;
  std::vector<PageMap> m_pageList;
  uft::Value m_openingName;
};

}  // namespace pxf
