#pragma once

#include <cstdint>

#include "base/matrix.h"
#include "platform/renderer.h"

namespace image {

class ImageDocument;

// The renderer of an image document: one view of its picture. Keeps the
// view's geometry (viewport, navigation matrix, environment matrix; a picture
// point goes through the navigation matrix first), measures the picture once,
// answers hit tests and paints. Everything about text, pages, links and
// highlights answers the neutral value. Owns nothing: the document and the
// client are borrowed and must outlive it; release destroys it.
class ImageRenderer final : public dpdoc::Renderer {
 public:
  ImageRenderer(ImageDocument* document, dpdoc::RendererClient* client);

  void release() override { delete this; }
  [[nodiscard]] int interfaceVersion() override { return 1; }
  [[nodiscard]] int getCapabilities() override { return 1; }
  void navigateToLocation(dpdoc::Location*) override {}
  [[nodiscard]] dpdoc::Location* getCurrentLocation() override;
  // True for the pixel layouts 0, 1, 2, 17 and 34.
  [[nodiscard]] bool acceptsEvent(int kind) override;
  [[nodiscard]] dpdoc::Location* getScreenBeginning() override;
  [[nodiscard]] dpdoc::Location* getScreenEnd() override;
  bool getScreenPageRange(int32_t* range) override;
  // (0, 0, natural width, natural height); answers 1.
  int getNaturalSize(dpdoc::Rectangle* size, int flags) override;
  int getMarkedArea(dpdoc::Rectangle* area, int flags) override { return getNaturalSize(area, flags); }
  void setViewport(double width, double height, int flags) override;
  // The environment matrix.
  void setViewMatrix(const dpdoc::Matrix& matrix) override;
  void setNavigationMatrix(const dpdoc::Matrix& matrix) override;
  void getNavigationMatrix(dpdoc::Matrix* matrix) override;
  // Draws the picture into the rectangle of the surface; answers 0.
  int paint(int x0, int y0, int x1, int y1, dpdoc::Surface* surface) override;
  void rendererNotification(dp::Interface*, int) override {}
  void handleEvent(dpdoc::Event*) override {}
  // A location at the beginning when the view point falls on the picture.
  [[nodiscard]] dpdoc::Location* hitTest(double x, double y, int flags) override;
  [[nodiscard]] bool queryRendererFlag() override { return false; }
  [[nodiscard]] int getPagingMode() override { return 0; }
  void setPagingMode(int) override {}
  bool setSecondaryMatrix(const dpdoc::Matrix&) override { return false; }
  bool nextScreen() override { return false; }
  bool previousScreen() override { return false; }
  [[nodiscard]] bool isAtBeginning() override { return true; }
  [[nodiscard]] bool isAtEnd() override { return true; }
  [[nodiscard]] double getFontSize() override { return 0.0; }
  void setFontSize(double) override {}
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
  void setMargins(double, double, double, double) override {}
  void setRendererString(const dp::String&) override {}
  void setPlayMode(int) override {}
  [[nodiscard]] int getPlayMode() override { return 0; }
  void showPageNumbers(bool) override {}
  void setRendererValue(int) override {}
  [[nodiscard]] bool queryRendererValue() override { return true; }
  void rendererValueNotification(uintptr_t) override {}
  [[nodiscard]] int queryRendererState(const dp::String&) override { return 0; }

  // The picture-to-device matrix: the navigation matrix, then the
  // environment matrix.
  [[nodiscard]] quorrin::imaging::Matrix imageMatrix() const;
  // Measures the picture when it has not been measured yet.
  void measure();
  [[nodiscard]] int32_t naturalWidth() const { return m_naturalWidth; }
  [[nodiscard]] int32_t naturalHeight() const { return m_naturalHeight; }
  void setNaturalSize(int32_t width, int32_t height) {
    m_naturalWidth = width;
    m_naturalHeight = height;
  }
  [[nodiscard]] ImageDocument* document() const { return m_document; }

 private:
  ~ImageRenderer() override = default;
  // Stores the matrix with its values rounded to float; true when any
  // stored value changed.
  static bool storeMatrix(dpdoc::Matrix* stored, const dpdoc::Matrix& matrix);
  void invalidateAll();

  ImageDocument* m_document;
  // Both held at float precision (storeMatrix).
  dpdoc::Matrix m_navigation;
  dpdoc::Matrix m_environment;
  double m_viewportWidth = 300.0;
  double m_viewportHeight = 381.0;
  dpdoc::RendererClient* m_client;
  int32_t m_naturalWidth = -1;
  int32_t m_naturalHeight = -1;
};

}  // namespace image
