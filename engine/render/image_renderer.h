#pragma once

#include <cstdint>

#include "base/matrix.h"
#include "platform/renderer_base.h"

namespace image {

class ImageDocument;

// The renderer of an image document: one view of its picture. Keeps the
// view's geometry (viewport, navigation matrix, environment matrix; a picture
// point goes through the navigation matrix first), measures the picture once,
// answers hit tests and paints. Everything about text, pages, links and
// highlights keeps the neutral answers of RendererBase. Owns nothing: the
// document and the client are borrowed and must outlive it; release
// destroys it.
class ImageRenderer final : public dpdoc::RendererBase {
 public:
  ImageRenderer(ImageDocument* document, dpdoc::RendererClient* client);

  [[nodiscard]] dpdoc::Location* getCurrentLocation() override;
  // True for the pixel layouts 0, 1, 2, 17 and 34.
  [[nodiscard]] bool acceptsEvent(int kind) override;
  [[nodiscard]] dpdoc::Location* getScreenBeginning() override;
  [[nodiscard]] dpdoc::Location* getScreenEnd() override;
  bool getScreenPageRange(int32_t* range) override;
  // (0, 0, natural width, natural height); answers 1.
  int getNaturalSize(dpdoc::Rectangle* size, int flags) override;
  void setViewport(double width, double height, int flags) override;
  // The environment matrix.
  void setViewMatrix(const dpdoc::Matrix& matrix) override;
  void setNavigationMatrix(const dpdoc::Matrix& matrix) override;
  void getNavigationMatrix(dpdoc::Matrix* matrix) override;
  // Draws the picture into the rectangle of the surface; answers 0.
  int paint(int x0, int y0, int x1, int y1, dpdoc::Surface* surface) override;
  // A location at the beginning when the view point falls on the picture.
  [[nodiscard]] dpdoc::Location* hitTest(double x, double y, int flags) override;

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

  ImageDocument* m_document;
  // Both held at float precision (storeMatrix).
  dpdoc::Matrix m_navigation;
  dpdoc::Matrix m_environment;
  double m_viewportWidth = 300.0;
  double m_viewportHeight = 381.0;
  int32_t m_naturalWidth = -1;
  int32_t m_naturalHeight = -1;
};

}  // namespace image
