#pragma once

#include <cstdint>

#include "base/matrix.h"
#include "platform/renderer.h"

namespace pxf {

class PXFDocument;

// The view of a reflow document: its screens are the pages of the
// document's layout, one at a time. It sets the document's layout (viewport,
// font size, margins), keeps the view's matrices (a page point goes through
// the navigation matrix first, then the environment matrix) and the current
// page, and paints that page through the document's area-tree renderer.
// Text, highlights, links and hit tests are not built yet and answer the
// neutral values. Owned by the caller of createRenderer; the document stays
// alive while it is (release destroys a document released before it).
class ReflowRenderer final : public dpdoc::Renderer {
 public:
  ReflowRenderer(PXFDocument* document, dpdoc::RendererClient* client);
  ~ReflowRenderer() override;
  ReflowRenderer(const ReflowRenderer&) = delete;
  ReflowRenderer& operator=(const ReflowRenderer&) = delete;

  void release() override { delete this; }
  [[nodiscard]] int interfaceVersion() override { return 1; }
  [[nodiscard]] int getCapabilities() override { return 1; }
  // A page location of this document: its page becomes the screen.
  void navigateToLocation(dpdoc::Location* location) override;
  [[nodiscard]] dpdoc::Location* getCurrentLocation() override;
  [[nodiscard]] bool acceptsEvent(int kind) override;
  [[nodiscard]] dpdoc::Location* getScreenBeginning() override;
  [[nodiscard]] dpdoc::Location* getScreenEnd() override;
  bool getScreenPageRange(int32_t* range) override;
  // (0, 0, viewport width, viewport height); answers 1 (CSS pixels).
  int getNaturalSize(dpdoc::Rectangle* size, int flags) override;
  int getMarkedArea(dpdoc::Rectangle* area, int flags) override { return getNaturalSize(area, flags); }
  // Negative sizes are ignored; a new size lays the document out again.
  void setViewport(double width, double height, int flags) override;
  void setViewMatrix(const dpdoc::Matrix& matrix) override;
  void setNavigationMatrix(const dpdoc::Matrix& matrix) override;
  void getNavigationMatrix(dpdoc::Matrix* matrix) override;
  // Paints the current page into the rectangle of the surface; answers 0.
  int paint(int x0, int y0, int x1, int y1, dpdoc::Surface* surface) override;
  void rendererNotification(dp::Interface*, int) override {}
  void handleEvent(dpdoc::Event*) override {}
  [[nodiscard]] dpdoc::Location* hitTest(double, double, int) override { return nullptr; }
  [[nodiscard]] bool queryRendererFlag() override { return false; }
  [[nodiscard]] int getPagingMode() override { return 0; }
  void setPagingMode(int) override {}
  bool setSecondaryMatrix(const dpdoc::Matrix&) override { return false; }
  bool nextScreen() override;
  bool previousScreen() override;
  [[nodiscard]] bool isAtBeginning() override;
  [[nodiscard]] bool isAtEnd() override;
  [[nodiscard]] double getFontSize() override;
  // The root font size becomes size points at the processor's resolution.
  void setFontSize(double size) override;
  int addHighlight(int, dpdoc::Location*, dpdoc::Location*) override { return -1; }
  void setHighlightColor(int, int, int) override {}
  [[nodiscard]] int getHighlightColor(int, int) override { return 0; }
  void navigateToHighlight(int, int) override {}
  [[nodiscard]] int getHighlightCount(int) override { return 0; }
  bool getHighlight(int, int, dpdoc::Location**, dpdoc::Location**) override { return false; }
  void removeHighlight(int, int) override {}
  void removeAllHighlights(int) override {}
  [[nodiscard]] int getLinkCount() override { return 0; }
  bool getLinkInfo(int, dpdoc::LinkInfo*) override { return false; }
  [[nodiscard]] int getExternalLinkCount() override { return 0; }
  bool getExternalLinkInfo(int, dpdoc::LinkInfo*) override { return false; }
  [[nodiscard]] dpdoc::RangeInfo* getRangeInfo(dpdoc::Location*, dpdoc::Location*) override { return nullptr; }
  void setMargins(double top, double right, double bottom, double left) override;
  void setRendererString(const dp::String&) override {}
  // Bit 0x10: no white backdrop.
  void setPlayMode(int mode) override;
  [[nodiscard]] int getPlayMode() override { return m_playMode; }
  void showPageNumbers(bool) override {}
  void setRendererValue(int) override {}
  [[nodiscard]] bool queryRendererValue() override { return true; }
  void rendererValueNotification(uintptr_t) override {}
  [[nodiscard]] int queryRendererState(const dp::String&) override { return 0; }

  [[nodiscard]] dpdoc::RendererClient* client() const { return m_client; }
  [[nodiscard]] int32_t currentPage() const { return m_page; }
  // Asks the client to repaint the whole view.
  void repaintAll();

 private:
  // The current page within the layout's pages (the layout brought up to
  // date first); -1 when there are none.
  int32_t screenPage();
  [[nodiscard]] quorrin::imaging::Matrix viewMatrix() const;

  PXFDocument* m_document;          // kept alive by this renderer
  dpdoc::RendererClient* m_client;  // borrowed
  int32_t m_page = 0;
  int m_playMode = 0;
  dpdoc::Matrix m_navigation;
  dpdoc::Matrix m_environment;
};

}  // namespace pxf
