/*
 * Gives a layout its renderer and configures it, then answers that renderer's callbacks. Both
 * set-up paths record the settings and the page rectangle before they ask the document for a
 * renderer, with the layout passed as its client, so those values stand even when the document
 * gives none. Page numbers and font size can change later without a new renderer. Repaint requests
 * gather in m_invalidRect, which the painting and event code empties; the other reports are at
 * most logged.
 */
#include "binding/layout.h"

#include <cmath>

#include "binding/jni_bridge.h"

namespace tarn {
namespace {

// Keeps a null pointer out of the %s arguments below, where printf-style formatting has no defined
// result for it.
const char* textOf(const dp::String& string) {
  const char* text = string.data();
  return text ? text : "";
}

// A double rounded up to a 32-bit int, saturating.
int32_t ceilToInt(double value) {
  // Rounding comes before the range tests so that they judge the value that is cast: 800.2 becomes
  // 801, and 2147483646.5 becomes 2147483647, which still fits. Casting a double outside the int
  // range is undefined.
  double up = std::ceil(value);
  if (!(up > -2147483648.0)) return INT32_MIN;  // NaN counts as the lowest
  if (up > 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(up);
}

}  // namespace

// Members end in reverse order of declaration, so m_selection, declared after m_renderer, would
// otherwise end first.
Layout::~Layout() {
  // The selection lets its locations go when it ends, after the renderer.
  m_renderer.reset();
}

bool Layout::createRenderer() {
  // The old renderer goes before the new one is requested; when the document gives none, the
  // layout is left without a renderer rather than with the old one.
  m_renderer.reset();
  m_renderer = RendererRef::adopt(m_document->createRenderer(this));
  return static_cast<bool>(m_renderer);
}

// Rounding up keeps a fractional last column or row inside the rectangle that renderPage clips to:
// a width of 600.5 gives 601.
void Layout::setPageRectFromViewport() {
  m_pageRect = {0, 0, ceilToInt(m_settings.viewportWidth), ceilToInt(m_settings.viewportHeight),
                false};
}

void Layout::setupLayout(const LayoutSettings& settings, bool isPDF) {
  m_settings = settings;
  setPageRectFromViewport();
  m_isPDF = isPDF;
  if (!createRenderer()) return;
  m_renderer->setFontSize(m_settings.fontSize);
  m_renderer->setViewport(m_settings.viewportWidth, m_settings.viewportHeight, 1);
  m_renderer->showPageNumbers(m_settings.showPageNumbers);
  // A PDF laid out at a font size shows its pages reflowed.
  m_renderer->setPagingMode(isPDF ? 2 : 0);
  m_renderer->setPlayMode(kLayoutPlayMode);
  const double* m = m_settings.margins;
  m_renderer->setMargins(m[0], m[1], m[2], m[3]);
}

void Layout::setupLayoutPDF(double viewportWidth, double viewportHeight, double resolution,
                            bool isPDF, bool showPageNumbers) {
  // backgroundColor is the one setting this path leaves as it was.
  m_settings.viewportWidth = viewportWidth;
  m_settings.viewportHeight = viewportHeight;
  m_settings.resolution = resolution;
  m_settings.setupText = dp::String("");
  for (double& margin : m_settings.margins) margin = 0;
  m_settings.fontSize = 12.0;
  setPageRectFromViewport();
  m_isPDF = isPDF;
  m_settings.showPageNumbers = showPageNumbers;
  if (!createRenderer()) return;
  m_renderer->setViewport(viewportWidth, viewportHeight, 1);
  m_renderer->showPageNumbers(showPageNumbers);
  if (!isPDF) {
    // Paging mode 3 lays the pages side by side: the natural width is that
    // of the widest page.
    m_renderer->setPagingMode(3);
    // Measured after the viewport is set and before mode 3 is replaced below. A box from 10 to 622
    // gives a width of 612; for a PDF m_maxPageWidth keeps its earlier value.
    dpdoc::Rectangle natural;
    m_renderer->getNaturalSize(&natural, 0);
    m_maxPageWidth = natural.x1 - natural.x0;
  }
  m_renderer->setPagingMode(0);
  m_renderer->setPlayMode(kLayoutPlayMode);
  m_renderer->setMargins(0, 0, 0, 0);
}

void Layout::setFontSize(double size) {
  // Without a renderer the size is not stored either, unlike showPageNumbers, which records its
  // flag regardless.
  if (!m_renderer) return;
  m_renderer->setFontSize(size);
  m_settings.fontSize = size;
}

void Layout::showPageNumbers(bool show) {
  m_settings.showPageNumbers = show;
  if (m_renderer) m_renderer->showPageNumbers(show);
}

bool Layout::getNaturalSize(dpdoc::Rectangle* size) {
  // Here *size stays untouched, and the answer is the same false that stands for points.
  if (!m_renderer) return false;
  bool cssPixels = m_renderer->getNaturalSize(size, 0) != 0;
  logMessage(kLogInfo, cssPixels ? "naturalSize in CSS pixels" : "naturalSize in points (1/72 inch)");
  return cssPixels;
}

void Layout::getClientPair(int32_t* pair) {
  if (pair) pair[0] = pair[1] = 0;
}

// Grows the area that handleEvent returns: it empties the rectangle, passes the event on and reads
// what was united here meanwhile.
void Layout::requestRepaint(int x0, int y0, int x1, int y1) { m_invalidRect.unite(x0, y0, x1, y1); }

void Layout::requestNavigation(const dp::String& url, const dp::String& target) {
  logMessage(kLogInfo, "Document requested navigation to '%s' (target='%s')\n", textOf(url),
             textOf(target));
}

void Layout::reportMouseInfo(const dpdoc::MouseInfo& info) {
  logMessage(kLogInfo,
             "Report Mouse Info, pointerType = %i, highlight type = %i, highlight index = %i\n",
             info.pointerType, info.highlightType, info.highlightIndex);
  if (!info.linkURL.isNull()) logMessage(kLogInfo, "    Link URL = %s\n", textOf(info.linkURL));
  if (!info.toolTip.isNull()) logMessage(kLogInfo, "    Tool tip = %s\n", textOf(info.toolTip));
}

void Layout::reportDocumentSizeChange() { logMessage(kLogInfo, "Report document size change\n"); }

void Layout::reportRendererError(const dp::String& error) {
  logMessage(kLogInfo, "Renderer process error detected\n");
  logMessage(kLogInfo, "\t%s\n", textOf(error));
}

}  // namespace tarn
