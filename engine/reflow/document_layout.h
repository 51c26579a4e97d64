#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "arearender/area_renderer.h"
#include "reflow/chapter_pages.h"
#include "reflow/reflow_location.h"

namespace quorrin {
class AppContext;
}

namespace pxf {

class PXFDocument;

// The layout of a reflow document: its settings (viewport, font size,
// margins), the pages of its current section laid out from them
// (ChapterPages) as far as they are asked for, and the area-tree renderer
// that paints them. Settings that come back to those of the pages laid out
// last, with the tree unchanged, find those pages valid: a font size
// changed and changed back before the document was laid out again costs no
// layout. Owned by its document, which outlives it; nothing raises.
class DocumentLayout {
 public:
  // Passes of one layout update at most.
  static constexpr int kMaxLayoutPasses = 51;
  // The most pages a section is laid out into.
  static constexpr int32_t kMaxSectionPages = 32767;

  // The area renderer paints in context and reports to host; both outlive
  // the layout.
  DocumentLayout(PXFDocument& document, quorrin::AppContext& context, mrend::RendererHost* host);
  DocumentLayout(const DocumentLayout&) = delete;
  DocumentLayout& operator=(const DocumentLayout&) = delete;

  void setViewport(double width, double height);
  [[nodiscard]] double viewportWidth() const { return m_viewportWidth; }
  [[nodiscard]] double viewportHeight() const { return m_viewportHeight; }
  void setFontSize(double size);
  [[nodiscard]] double fontSize() const { return m_fontSize; }
  void setMargins(double top, double right, double bottom, double left);

  // The source or expanded tree changed (outside a layout pass): the pages
  // are out of date, and so are those kept aside unless the change is a
  // setting's.
  void treeChanged();
  // A resource reached its node: the pages, and those kept aside, are out
  // of date.
  void resourceLoaded();
  // Another section is current: the next layout lays it out, the sections
  // beside it keeping their pages.
  void sectionChanged() { m_sectionChanged = true; }
  // The pages of the current section the layout is asked for.
  [[nodiscard]] int32_t requestedPages() const { return m_requestedPages; }

  // Brings the pages up to date with the settings, the tree and the
  // current section; only the pages asked for so far are laid out.
  void ensureLayout();
  // The pages of the current section laid out so far.
  [[nodiscard]] int32_t laidOutPageCount();
  // Lays the current section out up to `wanted` pages (fewer when it has
  // fewer, kMaxSectionPages at most); the pages laid out then, without the
  // last pages of a complete section that show no position.
  int32_t laidOutPages(int32_t wanted);
  // Lays the current section out to its end: its page count.
  [[nodiscard]] int32_t completePageCount() { return laidOutPages(kMaxSectionPages); }
  // The same count for a reader of the count alone: a document's first
  // layout is made count-only (ChapterPages::layOut), and laid out again in
  // full once anything else reads its pages.
  [[nodiscard]] int32_t countedPageCount();
  // Counts the layout passes: caches of the current layout keep it.
  [[nodiscard]] int32_t layoutGeneration() const { return m_layoutGeneration; }
  // Counts the layout passes that laid out from the settings (not a
  // section change).
  [[nodiscard]] int32_t layoutPasses() const { return m_layoutPasses; }
  // The first (last) position that a laid-out page shows, with the affinity
  // that keeps it on that page (forward for the first, backward for the
  // last); empty when the page shows none. Found once per layout of the
  // section: the location shared by every caller.
  [[nodiscard]] LocationRef pageBoundary(int32_t page, bool last);
  // The laid-out page that shows a location of the document (its section
  // laid out first): the last page that begins at or before it (a position
  // both ending one page and beginning the next is on the next one unless
  // its affinity is backward); the beginning is on the first page and the
  // end on the last. -1 when nothing is laid out.
  [[nodiscard]] int32_t pageOfLocation(const ReflowLocation& location);
  [[nodiscard]] const ChapterPages& chapterPages() const { return m_pages; }
  // Drops the pages (before the processor they point into goes).
  void releasePages() { m_pages.release(); }

  // Paints a page of the current layout (see ChapterPages::paint) through
  // the area-tree renderer; the renderer's errors go to the view's client.
  void paintPage(int32_t page, const PaintRequest& request);
  // Runs `pass` with the area-tree renderer showing a page of the current
  // layout under the view matrix (see ChapterPages::withPage).
  void withShownPage(int32_t page, const quorrin::imaging::Matrix& matrix,
                     const std::function<void(mrend::Renderer&)>& pass);
  [[nodiscard]] const mrend::Renderer& areaRenderer() const { return m_areaRenderer; }

 private:
  // The document's expansion processor.
  [[nodiscard]] xda::Processor* processor() const;
  // Runs apply, which hands a layout setting to the processor; the layout
  // is then out of date.
  void applySettings(const std::function<void()>& apply);
  // Viewport width and height, font size, margins (top, right, bottom,
  // left).
  [[nodiscard]] ChapterPages::ViewSettings layoutSettings() const;
  // The pages now shown are those of the current settings, from a new
  // layout pass or one kept aside: the layout is valid for them and counts
  // one more generation and pass.
  void countLayoutPass();
  // The pages of the complete layout without its last pages that show no
  // position, into m_shownPages; false when a count-only layout cannot
  // tell them.
  bool findShownPages();

  PXFDocument& m_document;
  ChapterPages m_pages;
  mrend::Renderer m_areaRenderer;
  std::string m_paintErrors;

  double m_viewportWidth = 300.0;
  double m_viewportHeight = 150.0;
  double m_fontSize = 12.0;
  double m_margins[4] = {0, 0, 0, 0};
  bool m_layoutValid = false;
  // The settings of the last layout pass, and whether the tree or its
  // resources changed since.
  ChapterPages::ViewSettings m_laidOutSettings{};
  bool m_contentChanged = true;
  bool m_applyingSettings = false;
  // Only the current section changed since the last layout: the layout
  // goes on with it, the sections beside it keeping their pages.
  bool m_sectionChanged = false;
  bool m_inLayout = false;
  // The pages are asked for their count alone (countedPageCount).
  bool m_countingOnly = false;
  int32_t m_requestedPages = 1;
  int32_t m_layoutGeneration = 0;
  // The pages of the complete current section that laidOutPages answers,
  // counted for layout generation m_shownPagesGeneration.
  int32_t m_shownPages = 0;
  int32_t m_shownPagesGeneration = -1;
  int32_t m_layoutPasses = 0;
  // The boundaries of the current section's pages (first, then last) found
  // so far, for layout m_boundariesLayout of the pages (layoutSerial): the
  // source position of an area node takes a style resolution.
  struct PageBoundaries {
    std::array<LocationRef, 2> locations;
    std::array<bool, 2> found{false, false};
  };
  std::vector<PageBoundaries> m_boundaries;
  uint32_t m_boundariesLayout = 0;
};

}  // namespace pxf
