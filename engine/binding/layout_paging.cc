// Paging, navigation and page painting of the layout.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "binding/jni_bridge.h"
#include "binding/layout.h"
#include "binding/page_buffer.h"
#include "epub/package_document.h"
#include "reflow/reflow_document.h"
#include "render/surface_paint.h"

namespace tarn {
namespace {

// Idle repeats after which a guarded step gives up on a renderer that
// does not move.
constexpr int kMaxIdleRepeats = 100;

double positionOf(dpdoc::Location* location) {
  return location ? location->getPagePosition() : -1.0;
}

dpdoc::Matrix scaleMatrix(double scale, double e, double f) {
  dpdoc::Matrix m;
  m.a = scale;
  m.d = scale;
  m.e = e;
  m.f = f;
  return m;
}

}  // namespace

LocationRef Layout::getScreenBeginning() {
  if (!m_renderer) return nullptr;
  auto beginning = LocationRef::adopt(m_renderer->getScreenBeginning());
  if (beginning) return beginning;
  // No beginning: the end of the screen before stands for it.
  m_renderer->previousScreen();
  auto end = LocationRef::adopt(m_renderer->getScreenEnd());
  m_renderer->nextScreen();
  return end;
}

double Layout::getScreenBeginningPosition() { return positionOf(getScreenBeginning().get()); }

LocationRef Layout::getScreenEnd() {
  return LocationRef::adopt(m_renderer ? m_renderer->getScreenEnd() : nullptr);
}

double Layout::getScreenEndPosition() { return positionOf(getScreenEnd().get()); }

double Layout::getEndLocation() {
  // The end is where the last page ends once every page is counted: a
  // book's estimate of the chapters not counted yet may move the position
  // of its last chapter by any number of pages, and a search up to the end
  // must reach that chapter.
  (void)m_document->getPageCount();
  auto end = LocationRef::adopt(m_document->getEnd());
  return end ? end->getPagePosition() : 0.0;
}

bool Layout::isPageLocation(double position) {
  if (!m_document || !std::isfinite(position) || position < 0) return false;
  auto* book = dynamic_cast<package::PackageDocument*>(m_document);
  if (book != nullptr && !book->pageCountIsExact()) {
    // The book's page positions count the chapter they fall in and estimate
    // the chapters not counted yet. A position that counted the book to its
    // end is checked against the count (the count itself is the end, no
    // page).
    auto location = LocationRef::adopt(m_document->getLocationFromPagePosition(position));
    if (location && !book->pageCountIsExact()) return true;
  } else if (dynamic_cast<pxf::PXFDocument*>(m_document) != nullptr) {
    // A reflow document counts its pages as far as the position asks: one
    // whose location lies before the document's end is a page, without the
    // pages after it counted (a long chapter laid out to its end for its
    // first page). Any other answer is checked against the count.
    auto location = LocationRef::adopt(m_document->getLocationFromPagePosition(position));
    auto end = LocationRef::adopt(location ? m_document->getEnd() : nullptr);
    if (location && end && location->compare(end.get()) < 0) return true;
  }
  return position < m_document->getPageCount();
}

void Layout::logScreen(const char* label) {
  logMessage(kLogInfo, "%s : %lf, %lf\n", label, getScreenBeginningPosition(),
             getScreenEndPosition());
}

void Layout::skipEmptyScreen() {
  double current = getScreenBeginningPosition();
  if (current != getScreenEndPosition() || current < 0) return;
  // The renderer ends on the last screen that begins at this position.
  for (int step = 0; step <= kMaxIdleRepeats; ++step) {
    if (getScreenBeginningPosition() == current) {
      if (!m_renderer->nextScreen()) return;
    } else {
      m_renderer->previousScreen();
      return;
    }
  }
}

bool Layout::nextScreen() { return guardedStep(true); }

bool Layout::previousScreen() { return guardedStep(false); }

bool Layout::guardedStep(bool forward) {
  if (!m_renderer) return false;
  double start = getScreenBeginningPosition();
  int repeats = 0;
  while (true) {
    double beginning = getScreenBeginningPosition();
    double end = getScreenEndPosition();
    bool ok = forward ? m_renderer->nextScreen() : m_renderer->previousScreen();
    if (forward) {
      logScreen("m_renderer->nextScreen()");
      skipEmptyScreen();
    }
    double current = getScreenBeginningPosition();
    if (current != start) return ok;
    if (current != beginning) {
      if (!ok) return false;
      continue;
    }
    // Neither end moved: a renderer that does not advance is given up on.
    if (getScreenEndPosition() == end && ++repeats >= kMaxIdleRepeats) return ok;
    if (!ok) return false;
  }
}

void Layout::navigateToLocation(dpdoc::Location* location) {
  if (!m_renderer || !location) return;
  double target = location->getPagePosition();
  if (target == getScreenBeginningPosition()) return;
  m_renderer->navigateToLocation(location);
  double b = getScreenBeginningPosition(), e = getScreenEndPosition();
  logScreen("Current screen");
  if (b < 0 || e < 0) return;
  if (target < b || target > e) {
    logMessage(kLogError, "Navigation error 1: %lf must be between %lf and %lf\n", target, b, e);
    if (target < b) {
      m_renderer->previousScreen();
    } else {
      m_renderer->nextScreen();
    }
    b = getScreenBeginningPosition();
    e = getScreenEndPosition();
  }
  for (int step = 0; target > e && step <= kMaxIdleRepeats * 100; ++step) {
    if (b <= target && target < e) break;
    if (!m_renderer->nextScreen()) break;
    double nb = getScreenBeginningPosition(), ne = getScreenEndPosition();
    if (nb == b && ne == e) break;
    b = nb;
    e = ne;
  }
  // A location exactly at a screen's end belongs to the next screen.
  if (target == getScreenEndPosition() && target > getScreenBeginningPosition()) nextScreen();
  skipEmptyScreen();
  b = getScreenBeginningPosition();
  e = getScreenEndPosition();
  if (target < b || target > e) {
    logMessage(kLogError, "Navigation error 2: %lf must be between %lf and %lf\n", target, b, e);
  }
}

void Layout::navigateToPosition(double position) { navigateNear(position); }

void Layout::navigateNear(double position) {
  auto location = LocationRef::adopt(m_document->getLocationFromPagePosition(std::max(position, 0.0)));
  if (location) navigateToLocation(location.get());
}

bool Layout::stepScreens(int count) {
  for (int i = 0; i < count; ++i) {
    if (!nextScreen()) return false;
  }
  for (int i = 0; i > count; --i) {
    if (!previousScreen()) return false;
  }
  return true;
}

double Layout::nextPageLocation(double position, bool* atEnd) {
  navigateNear(position);
  if (!nextScreen()) {
    *atEnd = true;
    return 0.0;
  }
  double p = getScreenBeginningPosition();
  *atEnd = p < 0;
  return p;
}

double Layout::getStartLocation() {
  auto beginning = LocationRef::adopt(m_document->getBeginning());
  if (!beginning) return 0.0;
  navigateNear(beginning->getPagePosition());
  if (!m_renderer) return 0.0;
  double x = getScreenBeginningPosition();
  m_renderer->nextScreen();
  // Back to the first screen (bounded: a renderer may never report it).
  for (int step = 0; step < kMaxIdleRepeats * 100; ++step) {
    if (!m_renderer->previousScreen() || x < 0) break;
    x = getScreenBeginningPosition();
  }
  if (x < 0) {
    auto fresh = LocationRef::adopt(m_document->getBeginning());
    if (fresh) x = fresh->getPagePosition();
  }
  return x;
}

double Layout::findPageLocation(double position, int count, bool* atLimit) {
  logMessage(kLogInfo, "-------------tarn::Layout::findPageLocation %lf %d\n", position, count);
  navigateNear(position);
  if (count == 0) {
    *atLimit = false;
    return std::max(getScreenBeginningPosition(), 0.0);
  }
  if (!stepScreens(count)) {
    *atLimit = true;
    return 0.0;
  }
  double p = getScreenBeginningPosition();
  *atLimit = p < 0;
  return p;
}

void Layout::resetNavigationMatrix() {
  dpdoc::Matrix navigation;
  m_renderer->getNavigationMatrix(&navigation);
  if (navigation != dpdoc::Matrix()) m_renderer->setNavigationMatrix(dpdoc::Matrix());
}

int Layout::paintClamped(BitmapSurface& surface, int x0, int y0, int x1, int y1) {
  // Renderers trust the rectangle: it never leaves the surface's pixels.
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, surface.width());
  y1 = std::min(y1, surface.height());
  return x0 < x1 && y0 < y1 ? dpdoc::paintSurface(*m_renderer, x0, y0, x1, y1, &surface) : 0;
}

int Layout::paintFromOrigin(BitmapSurface& surface, int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) return 0;
  return paintClamped(surface, 0, 0, static_cast<int>(std::min<int64_t>(width, INT32_MAX)),
                      static_cast<int>(std::min<int64_t>(height, INT32_MAX)));
}

bool Layout::renderPage(BitmapSurface& surface, double position, int count, int x0, int y0,
                        int x1, int y1, double scale) {
  logMessage(kLogInfo, "-------------tarn::Layout::renderPage %lf %d (%d, %d, %d, %d)\n", position,
             count, x0, y0, x1, y1);
  if (!showScreen(position, count)) return false;
  int X0 = std::max(x0, m_pageRect.x0), Y0 = std::max(y0, m_pageRect.y0);
  int X1 = std::min(x1, m_pageRect.x1), Y1 = std::min(y1, m_pageRect.y1);
  resetNavigationMatrix();
  m_renderer->setViewMatrix(scaleMatrix(scale, 0, 0));
  m_renderer->setPlayMode(kLayoutPlayMode);
  paintClamped(surface, X0, Y0, X1, Y1);
  m_renderer->setViewMatrix(dpdoc::Matrix());
  m_invalidRect.makeEmpty();
  return true;
}

bool Layout::renderWholePage(BitmapSurface& surface, double position, int count) {
  return renderPage(surface, position, count, m_pageRect.x0, m_pageRect.y0, m_pageRect.x1,
                    m_pageRect.y1, 1.0);
}

bool Layout::renderPDFPage(BitmapSurface& surface, double position, int count, int x0, int y0,
                           int x1, int y1, double zoom) {
  logMessage(kLogInfo, "-------------tarn::Layout::renderPDFPage %lf %d (%d, %d, %d, %d - %lf)\n",
             position, count, x0, y0, x1, y1, zoom);
  if (!showScreen(position, count)) return false;
  paintPDFPage(surface, x0, y0, x1, y1, zoom);
  return true;
}

bool Layout::showScreen(double position, int count) {
  if (!m_renderer) return false;
  navigateNear(position);
  return stepScreens(count);
}

void Layout::paintPDFPage(BitmapSurface& surface, int x0, int y0, int x1, int y1, double zoom) {
  dpdoc::Rectangle natural;
  m_renderer->getNaturalSize(&natural, 0);
  m_renderer->setViewport(natural.x1 - natural.x0, natural.y1 - natural.y0, 0);
  // The lower corner is not zoomed; products saturate instead of wrapping.
  m_pageRect = {truncateToInt(natural.x0), truncateToInt(natural.y0),
                truncateToInt(zoom * natural.x1), truncateToInt(zoom * natural.y1), false};
  int X0 = std::max(x0, m_pageRect.x0), Y0 = std::max(y0, m_pageRect.y0);
  int X1 = std::min(x1, m_pageRect.x1), Y1 = std::min(y1, m_pageRect.y1);
  resetNavigationMatrix();
  m_renderer->setViewMatrix(scaleMatrix(zoom, -static_cast<double>(X0), -static_cast<double>(Y0)));
  m_renderer->setPlayMode(kLayoutPlayMode);
  paintFromOrigin(surface, int64_t{X1} - X0, int64_t{Y1} - Y0);
  m_invalidRect.makeEmpty();
}

int Layout::renderPDFPageRect(BitmapSurface& surface, double position, int count, int x0, int y0,
                              int x1, int y1, double zoom) {
  logMessage(kLogInfo, "-------------tarn::Layout::renderPDFPageRect %lf %d\n", position, count);
  if (!showScreen(position, count)) return 0;
  dpdoc::Rectangle natural;
  m_renderer->getNaturalSize(&natural, 0);
  m_renderer->setViewport(natural.x1 - natural.x0, natural.y1 - natural.y0, 1);
  m_pageRect = {truncateToInt(natural.x0), truncateToInt(natural.y0), truncateToInt(natural.x1),
                truncateToInt(natural.y1), false};
  resetNavigationMatrix();
  m_renderer->setViewMatrix(scaleMatrix(zoom, -static_cast<double>(x0), -static_cast<double>(y0)));
  logMessage(kLogInfo, "paint %d %d %d %d\n", x0, y0, x1, y1);
  m_invalidRect.makeEmpty();
  return paintFromOrigin(surface, int64_t{x1} - x0, int64_t{y1} - y0);
}

IntRect Layout::handleEvent(double position, dpdoc::Event* event) {
  if (!m_renderer) return IntRect();
  navigateNear(position);
  m_invalidRect.makeEmpty();
  m_renderer->handleEvent(event);
  return m_invalidRect;
}

}  // namespace tarn
