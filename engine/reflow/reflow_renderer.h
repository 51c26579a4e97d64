#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "arearender/page_name.h"
#include "base/matrix.h"
#include "platform/renderer_base.h"
#include "reflow/reflow_interaction.h"
#include "reflow/reflow_location.h"

namespace pxf {

class PXFDocument;

// The view of a reflow document: its screens are the pages of the
// document's layout, one at a time. It sets the document's layout (viewport,
// font size, margins), keeps the view's matrices (a page point goes through
// the navigation matrix first, then the environment matrix), the current
// page and the current location, and paints that page through the
// document's area-tree renderer. The current location keeps the reader's
// place: paging makes it the first position of the new screen, navigating
// makes it the location navigated to, and after a new layout (a new font
// size, viewport or margins, a style sheet arriving) the screen becomes the
// page that shows it. Screen beginnings and ends are reflow locations of the
// page's first and last text. Hit tests, highlights, links and events go
// to its ReflowInteraction. Owned by the caller of createRenderer; the
// document stays alive while it is (release destroys a document released
// before it).
class ReflowRenderer final : public dpdoc::RendererBase {
 public:
  ReflowRenderer(PXFDocument* document, dpdoc::RendererClient* client);
  ~ReflowRenderer() override;
  ReflowRenderer(const ReflowRenderer&) = delete;
  ReflowRenderer& operator=(const ReflowRenderer&) = delete;

  // A reflow location of this document becomes the current location and
  // the page that shows it the screen; the beginning shows the first page.
  void navigateToLocation(dpdoc::Location* location) override;
  [[nodiscard]] dpdoc::Location* getCurrentLocation() override;
  [[nodiscard]] bool acceptsEvent(int kind) override;
  // The first position of the screen (affinity forward), or null when the
  // page shows none; the end: the document's end on the last page, else the
  // last position (affinity backward).
  [[nodiscard]] dpdoc::Location* getScreenBeginning() override;
  [[nodiscard]] dpdoc::Location* getScreenEnd() override;
  // The page positions of the screen's beginning and end, truncated.
  bool getScreenPageRange(int32_t* range) override;
  // The page's own size (an SVG document's) when it has one, else the
  // viewport's or the size the document declares; answers 1 (CSS pixels).
  int getNaturalSize(dpdoc::Rectangle* size, int flags) override;
  // Negative sizes are ignored; a new size lays the document out again (a
  // stand-alone page larger than the view at its own size, scaled to fit).
  void setViewport(double width, double height, int flags) override;
  void setViewMatrix(const dpdoc::Matrix& matrix) override;
  void setNavigationMatrix(const dpdoc::Matrix& matrix) override;
  void getNavigationMatrix(dpdoc::Matrix* matrix) override;
  // Paints the current page into the rectangle of the surface; answers 0.
  int paint(int x0, int y0, int x1, int y1, dpdoc::Surface* surface) override;
  // The event goes to the screen's interaction; what embedded documents
  // asked to repaint meanwhile goes to the client.
  void handleEvent(dpdoc::Event* event) override;
  [[nodiscard]] dpdoc::Location* hitTest(double x, double y, int flags) override;
  bool nextScreen() override;
  bool previousScreen() override;
  [[nodiscard]] bool isAtBeginning() override;
  [[nodiscard]] bool isAtEnd() override;
  [[nodiscard]] double getFontSize() override;
  // The root font size becomes size points at the processor's resolution.
  void setFontSize(double size) override;
  int addHighlight(int type, dpdoc::Location* start, dpdoc::Location* end) override {
    return m_interaction->addHighlight(type, start, end);
  }
  void setHighlightColor(int type, int index, int color) override {
    m_interaction->setHighlightColor(type, index, color);
  }
  [[nodiscard]] int getHighlightColor(int type, int index) override {
    return m_interaction->getHighlightColor(type, index);
  }
  void navigateToHighlight(int type, int index) override { m_interaction->navigateToHighlight(type, index); }
  [[nodiscard]] int getHighlightCount(int type) override { return m_interaction->getHighlightCount(type); }
  bool getHighlight(int type, int index, dpdoc::Location** start, dpdoc::Location** end) override {
    return m_interaction->getHighlight(type, index, start, end);
  }
  void removeHighlight(int type, int index) override { m_interaction->removeHighlight(type, index); }
  void removeAllHighlights(int type) override { m_interaction->removeAllHighlights(type); }
  [[nodiscard]] int getLinkCount() override { return m_interaction->getLinkCount(); }
  bool getLinkInfo(int index, dpdoc::LinkInfo* info) override { return m_interaction->getLinkInfo(index, info); }
  [[nodiscard]] int getExternalLinkCount() override { return m_interaction->getExternalLinkCount(); }
  bool getExternalLinkInfo(int index, dpdoc::LinkInfo* info) override {
    return m_interaction->getExternalLinkInfo(index, info);
  }
  [[nodiscard]] dpdoc::RangeInfo* getRangeInfo(dpdoc::Location* start, dpdoc::Location* end) override {
    return m_interaction->getRangeInfo(start, end);
  }
  void setMargins(double top, double right, double bottom, double left) override;
  // The bit of the play mode that turns the white backdrop off.
  static constexpr int kNoBackground = 0x10;
  // Bit kNoBackground: no white backdrop.
  void setPlayMode(int mode) override;
  [[nodiscard]] int getPlayMode() override { return m_playMode; }
  // Paints the names of the printed pages that begin on the screen.
  void showPageNumbers(bool show) override;

  // The pointer, highlight, link and focus state of the screen.
  [[nodiscard]] ReflowInteraction& interaction() { return *m_interaction; }
  [[nodiscard]] int32_t currentPage() const { return m_page; }
  // Another page is the screen: the whole view is repainted and the client
  // told.
  void screenChanged();
  // Page space to the view: the navigation matrix, then the fit of a page
  // larger than the view, then the environment matrix.
  [[nodiscard]] quorrin::imaging::Matrix viewMatrix() const;
  // The current page within the layout's pages (the layout brought up to
  // date and the screen chosen again after a new layout first); -1 when
  // there are none.
  int32_t screenPage();

 private:
  // The screen's beginning and end and their page positions, found once for
  // the page, layout and end state they were asked for (hit tests, links
  // and range boxes ask for them again and again). The positions are found
  // when first asked for: they may lay out the rest of the section.
  struct ScreenEdges {
    int32_t page = -1;
    int32_t generation = -1;
    bool atEnd = false;
    LocationRef beginning;
    LocationRef end;
    bool rangeKnown = false;
    int32_t range[2] = {-1, -1};
  };
  [[nodiscard]] ScreenEdges& screenEdges();
  // Sets size's width and height from the screen page's own width and
  // height (an SVG root's); false when the page has neither.
  bool ownPageSize(dpdoc::Rectangle* size);
  // Lays a stand-alone page larger than the view out at its own size and
  // makes the fit that scales it into the view; identity otherwise.
  void fitOwnSize();
  // Shows page (a page of the layout) and makes its first position the
  // current location (kept when the page shows none).
  void showPage(int32_t page);
  // The page-number labels of the screen while they are shown, kept for
  // the screen and layout they were made for.
  const std::vector<mrend::PageName>& screenLabels();

  PXFDocument* m_document;          // kept alive by this renderer
  int32_t m_page = 0;
  int m_playMode = 0;
  dpdoc::Matrix m_navigation;
  dpdoc::Matrix m_environment;
  // The size the caller gave (the document may be laid out at the page's
  // own size) and the matrix that fits the page into it.
  bool m_hasView = false;
  double m_viewWidth = 0;
  double m_viewHeight = 0;
  dpdoc::Matrix m_fit;
  std::unique_ptr<ReflowInteraction> m_interaction;
  // The reader's place; empty before the first paging or navigation.
  LocationRef m_current;
  // The layout generation the current page was chosen at; -1: choose again.
  int32_t m_pageGeneration = -1;
  bool m_showPageNumbers = false;
  std::vector<mrend::PageName> m_labels;
  int32_t m_labelPage = -1;
  int32_t m_labelGeneration = -1;
  ScreenEdges m_edges;
};

}  // namespace pxf
