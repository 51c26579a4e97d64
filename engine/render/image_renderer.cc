/*
 * Keeps one view's geometry and the picture's natural size, and hands the drawing to paintImage.
 * The natural size starts at -1, meaning not measured; measure fills it on demand, and a paint can
 * set it too. Both paintImage and hitTest take their placement from imageMatrix, so hits agree
 * with what is drawn. A new viewport or matrix asks for a repaint only when it differs from the
 * stored one.
 */
#include "render/image_renderer.h"

#include "foundation/bitmap.h"
#include "render/image_document.h"
#include "render/image_location.h"
#include "render/image_paint.h"

namespace image {

ImageRenderer::ImageRenderer(ImageDocument* document, dpdoc::RendererClient* client)
    : RendererBase(client), m_document(document) {}

// The location carries one reference, which the caller must release.
dpdoc::Location* ImageRenderer::getCurrentLocation() { return ImageLocation::create(kImageBeginning); }

bool ImageRenderer::acceptsEvent(int kind) {
  return kind == dpdoc::kPixelL || kind == dpdoc::kPixelRGB || kind == dpdoc::kPixelBGR ||
         kind == dpdoc::kPixelARGB || kind == dpdoc::kPixelBGRA;
}

dpdoc::Location* ImageRenderer::getScreenBeginning() { return m_document->getBeginning(); }

dpdoc::Location* ImageRenderer::getScreenEnd() { return m_document->getEnd(); }

bool ImageRenderer::getScreenPageRange(int32_t* range) {
  range[0] = 0;
  range[1] = 0;
  return true;
}

void ImageRenderer::measure() {
  // Zero counts as measured, so a picture that gave no image is not tried again here.
  if (m_naturalWidth >= 0) return;
  // Layout asks the size of pictures it may never show: the header tells it
  // without decoding, until the paint.
  if (m_document->sizeFromHeader(&m_naturalWidth, &m_naturalHeight)) return;
  m_document->loadDeferredBytes();
  const uft::Value image = m_document->decodedImage();
  if (image.isNull()) {
    setNaturalSize(0, 0);
  } else {
    const uft::BitmapImageStruct* bitmap = uft::BitmapImageStruct::payload(image);
    setNaturalSize(bitmap->width(), bitmap->height());
  }
}

int ImageRenderer::getNaturalSize(dpdoc::Rectangle* size, int) {
  measure();
  size->x0 = 0.0;
  size->y0 = 0.0;
  size->x1 = m_naturalWidth;
  size->y1 = m_naturalHeight;
  return 1;
}

void ImageRenderer::setViewport(double width, double height, int) {
  if (width == m_viewportWidth && height == m_viewportHeight) return;
  m_viewportWidth = width;
  m_viewportHeight = height;
  repaintAll();
}

bool ImageRenderer::storeMatrix(dpdoc::Matrix* stored, const dpdoc::Matrix& matrix) {
  // Rounded before the comparison: 0.1 as a double never equals its stored float value, so
  // repeating the same matrix would repaint every time.
  const dpdoc::Matrix wanted = dpdoc::roundedToFloat(matrix);
  if (wanted == *stored) return false;
  *stored = wanted;
  return true;
}

void ImageRenderer::setViewMatrix(const dpdoc::Matrix& matrix) {
  if (storeMatrix(&m_environment, matrix)) repaintAll();
}

void ImageRenderer::setNavigationMatrix(const dpdoc::Matrix& matrix) {
  if (storeMatrix(&m_navigation, matrix)) repaintAll();
}

void ImageRenderer::getNavigationMatrix(dpdoc::Matrix* matrix) { *matrix = m_navigation; }

quorrin::imaging::Matrix ImageRenderer::imageMatrix() const {
  quorrin::imaging::Matrix product;
  // The order matters: with a navigation scale of 2 and an environment shift of 10, picture x 5
  // lands at 20, not 30.
  quorrin::imaging::concatMatrix(product, dpdoc::narrowMatrix(m_navigation), dpdoc::narrowMatrix(m_environment));
  return product;
}

int ImageRenderer::paint(int x0, int y0, int x1, int y1, dpdoc::Surface* surface) {
  // Failures go to the document's reportCoreError, so the answer is 0 even when nothing was drawn.
  paintImage(*this, x0, y0, x1, y1, surface);
  return 0;
}

dpdoc::Location* ImageRenderer::hitTest(double x, double y, int) {
  // A singular matrix maps no view point onto the picture.
  quorrin::imaging::Matrix inverse;
  if (quorrin::imaging::invertMatrix(inverse, imageMatrix()) == 0) return nullptr;
  const quorrin::imaging::FloatPoint at = quorrin::imaging::transformPoint(
      inverse, quorrin::imaging::FloatPoint{static_cast<float>(x), static_cast<float>(y)});
  const float ix = at.x;
  const float iy = at.y;
  // Tested before measure, so a miss on this side never causes a decode.
  if (ix < 0 || iy < 0) return nullptr;
  measure();
  if (m_naturalWidth == 0 || m_naturalHeight == 0) return nullptr;
  // The far edges are outside: a picture 200 wide is hit at 199.5 but not at 200.
  if (ix < static_cast<float>(m_naturalWidth) && iy < static_cast<float>(m_naturalHeight)) {
    return getCurrentLocation();
  }
  return nullptr;
}

}  // namespace image
