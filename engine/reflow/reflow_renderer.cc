#include "reflow/reflow_renderer.h"

#include <algorithm>

#include "dom/dom.h"
#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "platform/locked_surface.h"
#include "reflow/external_object.h"
#include "reflow/paint_request.h"
#include "reflow/reflow_document.h"
#include "reflow/viewport_meta.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"

namespace pxf {

ReflowRenderer::ReflowRenderer(PXFDocument* document, dpdoc::RendererClient* client)
    : RendererBase(client), m_document(document), m_interaction(std::make_unique<ReflowInteraction>(document, this)) {}

ReflowRenderer::~ReflowRenderer() {
  // Its nodes and locations go before the document may.
  m_interaction.reset();
  m_edges = ScreenEdges();
  m_document->rendererReleased(this);
}

void ReflowRenderer::screenChanged() {
  repaintAll();
  if (client() != nullptr) client()->reportScreenChange();
}

int32_t ReflowRenderer::screenPage() {
  if (m_document->layout().laidOutPages(1) == 0) return -1;
  if (m_pageGeneration != m_document->layout().layoutGeneration()) {
    // A new layout: the page that shows the reader's place (its section
    // laid out first).
    m_page = m_current ? m_document->layout().pageOfLocation(*m_current) : 0;
    m_pageGeneration = m_document->layout().layoutGeneration();
  }
  const int32_t shown = m_document->layout().laidOutPages(m_page + 1);
  if (shown == 0) return -1;
  m_page = std::clamp(m_page, 0, shown - 1);
  return m_page;
}

void ReflowRenderer::showPage(int32_t page) {
  m_page = page;
  (void)m_document->layout().laidOutPages(page + 1);
  m_pageGeneration = m_document->layout().layoutGeneration();
  LocationRef first = m_document->layout().pageBoundary(page, false);
  if (first) m_current = std::move(first);
}

void ReflowRenderer::navigateToLocation(dpdoc::Location* location) {
  ReflowLocation* target = ReflowLocation::of(location);
  if (target == nullptr || target->host() != m_document || target->node().isNull()) return;
  const int32_t before = screenPage();
  const int32_t sectionBefore = m_document->sections().currentSection();
  if (target->onDocumentNode() && target->offset() == 0) {
    m_document->sections().setCurrentSection(0);
    if (m_document->layout().laidOutPages(1) > 0) showPage(0);
  } else {
    // A copy without bookmark text: the place, not the bookmark.
    m_current =
        LocationRef::adopt(ReflowLocation::create(m_document, target->node(), target->offset(), target->affinity()));
    m_pageGeneration = -1;
  }
  if (screenPage() != before || m_document->sections().currentSection() != sectionBefore) screenChanged();
}

void ReflowRenderer::handleEvent(dpdoc::Event* event) {
  m_interaction->handleEvent(event);
  m_document->embedded().flush();
}

dpdoc::Location* ReflowRenderer::getCurrentLocation() {
  if (!m_current) return m_document->getBeginning();
  return ReflowLocation::create(m_document, m_current->node(), m_current->offset(), m_current->affinity());
}

bool ReflowRenderer::acceptsEvent(int kind) {
  return kind == 0 || kind == 1 || kind == 2 || kind == 17 || kind == 18 || kind == 33 || kind == 34;
}

ReflowRenderer::ScreenEdges& ReflowRenderer::screenEdges() {
  // The page first: it brings the layout (and its generation) up to date.
  const int32_t page = screenPage();
  const bool atEnd = isAtEnd();
  const int32_t generation = m_document->layout().layoutGeneration();
  if (page == m_edges.page && generation == m_edges.generation && atEnd == m_edges.atEnd) return m_edges;
  m_edges = ScreenEdges();
  m_edges.page = page;
  m_edges.generation = generation;
  m_edges.atEnd = atEnd;
  if (page < 0) return m_edges;
  m_edges.beginning = m_document->layout().pageBoundary(page, false);
  m_edges.end = atEnd ? LocationRef::adopt(ReflowLocation::of(m_document->getEnd()))
                      : m_document->layout().pageBoundary(page, true);
  return m_edges;
}

// A copy of the kept edge hands the caller a reference of its own.
dpdoc::Location* ReflowRenderer::getScreenBeginning() { return LocationRef(screenEdges().beginning).release(); }

dpdoc::Location* ReflowRenderer::getScreenEnd() { return LocationRef(screenEdges().end).release(); }

bool ReflowRenderer::getScreenPageRange(int32_t* range) {
  if (range == nullptr) return false;
  ScreenEdges& edges = screenEdges();
  if (!edges.beginning || !edges.end) return false;
  if (!edges.rangeKnown) {
    edges.range[0] = static_cast<int32_t>(edges.beginning->getPagePosition());
    edges.range[1] = static_cast<int32_t>(edges.end->getPagePosition());
    edges.rangeKnown = true;
  }
  range[0] = edges.range[0];
  range[1] = edges.range[1];
  return true;
}

bool ReflowRenderer::ownPageSize(dpdoc::Rectangle* size) {
  const int32_t page = screenPage();
  const mdom::Node node = page >= 0 ? m_document->layout().chapterPages().page(page) : mdom::Node();
  if (node.isNull()) return false;
  uft::Value width;
  uft::Value height;
  node.traversal()->getAttribute(&width, node, xda::attributeConfig(xda::kWidthOrdinal));
  node.traversal()->getAttribute(&height, node, xda::attributeConfig(xda::kHeightOrdinal));
  if (width.isNumber()) size->x1 = width.toDouble();
  if (height.isNumber()) size->y1 = height.toDouble();
  return width.isNumber() || height.isNumber();
}

int ReflowRenderer::getNaturalSize(dpdoc::Rectangle* size, int) {
  if (size == nullptr) return 0;
  *size = dpdoc::Rectangle{0, 0, m_document->layout().viewportWidth(), m_document->layout().viewportHeight()};
  // A page of a size of its own (an SVG document's) gives that size; an
  // XHTML document may declare one in its viewport meta element.
  if (ownPageSize(size)) return 1;
  xda::Processor* processor = m_document->processor();
  if (processor == nullptr || processor->sourceDOM() == nullptr) return 1;
  mdom::Node source;
  processor->sourceDOM()->getRootNode(&source);
  double declaredWidth = 0;
  double declaredHeight = 0;
  if (declaredViewportSize(source, &declaredWidth, &declaredHeight)) {
    size->x1 = declaredWidth;
    size->y1 = declaredHeight;
  }
  return 1;
}

void ReflowRenderer::setViewport(double width, double height, int) {
  if (!(width >= 0) || !(height >= 0)) return;
  if (m_hasView && width == m_viewWidth && height == m_viewHeight) return;
  m_hasView = true;
  m_viewWidth = width;
  m_viewHeight = height;
  if (width != m_document->layout().viewportWidth() || height != m_document->layout().viewportHeight()) {
    m_document->layout().setViewport(width, height);
    m_pageGeneration = -1;
  }
  // The fit follows at the next paint or hit test, which lay the page out
  // anyway (a chapter given a view is not laid out before it is shown).
  m_fit = dpdoc::Matrix();
  repaintAll();
}

void ReflowRenderer::fitOwnSize() {
  m_fit = dpdoc::Matrix();
  // An embedded document is placed and scaled by its owner's layout.
  if (!m_hasView || ExternalObject::embedding(*m_document) != nullptr) return;
  dpdoc::Rectangle page{0, 0, m_document->layout().viewportWidth(), m_document->layout().viewportHeight()};
  if (!ownPageSize(&page) || (page.x1 <= m_viewWidth && page.y1 <= m_viewHeight)) return;
  // A stand-alone page larger than the view (an SVG document's) is laid out
  // at its own size, once for the view (a size that follows the layout's
  // does not move it again), and scaled to fit the view, as a fixed-layout
  // page of a book is; a smaller one is shown at its own size.
  if (m_document->layout().viewportWidth() == m_viewWidth && m_document->layout().viewportHeight() == m_viewHeight &&
      page.x1 > 0 && page.y1 > 0) {
    m_document->layout().setViewport(page.x1, page.y1);
    m_pageGeneration = -1;
    page = dpdoc::Rectangle{0, 0, m_document->layout().viewportWidth(), m_document->layout().viewportHeight()};
    (void)ownPageSize(&page);
  }
  if (!dpdoc::fitPageMatrix(page, m_viewWidth, m_viewHeight, &m_fit)) m_fit = dpdoc::Matrix();
}

void ReflowRenderer::setViewMatrix(const dpdoc::Matrix& matrix) {
  if (matrix == m_environment) return;
  m_environment = matrix;
  repaintAll();
}

void ReflowRenderer::setNavigationMatrix(const dpdoc::Matrix& matrix) {
  if (matrix == m_navigation) return;
  m_navigation = matrix;
  repaintAll();
}

void ReflowRenderer::getNavigationMatrix(dpdoc::Matrix* matrix) {
  if (matrix != nullptr) *matrix = m_navigation;
}

quorrin::imaging::Matrix ReflowRenderer::viewMatrix() const {
  // The navigation matrix first, then the fit of a page larger than the
  // view, then the environment matrix.
  return dpdoc::narrowMatrix(dpdoc::concatMatrix(dpdoc::concatMatrix(m_navigation, m_fit), m_environment));
}

dpdoc::Location* ReflowRenderer::hitTest(double x, double y, int flags) {
  fitOwnSize();
  return m_interaction->hitTest(x, y, flags);
}

int ReflowRenderer::paint(int x0, int y0, int x1, int y1, dpdoc::Surface* surface) {
  if (surface == nullptr || x1 <= x0 || y1 <= y0) return 0;
  // The expander layer keeps its caches for the whole paint.
  xda::Processor* processor = m_document->processor();
  const ExpanderCacheHold hold(processor != nullptr ? processor->expanderDOM() : nullptr);
  // The page's own size may be known only now that it is laid out.
  fitOwnSize();
  const int32_t page = screenPage();
  if (page < 0 || !m_document->loader().isReady()) return 0;
  const dpdoc::LockedSurface locked(surface, x0, y0, x1, y1);
  if (locked.base() == nullptr) return 0;
  const std::vector<mrend::PaintHighlight> highlights = m_interaction->screenHighlights();
  PaintRequest request;
  request.matrix = viewMatrix();
  request.background = (m_playMode & kNoBackground) == 0;
  request.render.pixelLayout = surface->getPixelLayout();
  request.render.x0 = x0;
  request.render.y0 = y0;
  request.render.x1 = x1;
  request.render.y1 = y1;
  request.render.pixels = locked.base();
  request.render.stride = locked.stride();
  request.render.labels = &screenLabels();
  request.render.highlights = &highlights;
  m_document->layout().paintPage(page, request);
  return 0;
}

const std::vector<mrend::PageName>& ReflowRenderer::screenLabels() {
  static const std::vector<mrend::PageName> none;
  if (!m_showPageNumbers) return none;
  const int32_t page = screenPage();
  if (page != m_labelPage || m_document->layout().layoutGeneration() != m_labelGeneration) {
    m_labels.clear();
    const LocationRef beginning = LocationRef::adopt(ReflowLocation::of(getScreenBeginning()));
    const LocationRef end = LocationRef::adopt(ReflowLocation::of(getScreenEnd()));
    if (beginning && end)
      m_labels = m_document->pagination().pageLabels(page, beginning->getPagePosition(), end->getPagePosition());
    m_labelPage = page;
    m_labelGeneration = m_document->layout().layoutGeneration();
  }
  return m_labels;
}

bool ReflowRenderer::nextScreen() {
  const int32_t page = screenPage();
  if (page < 0) return false;
  if (m_document->layout().laidOutPages(page + 2) > page + 1) {
    showPage(page + 1);
  } else if (m_document->sections().currentSection() + 1 < m_document->sections().sectionCount()) {
    // The next section's first page.
    m_document->sections().setCurrentSection(m_document->sections().currentSection() + 1);
    if (m_document->layout().laidOutPages(1) == 0) return false;
    showPage(0);
  } else {
    return false;
  }
  screenChanged();
  return true;
}

bool ReflowRenderer::previousScreen() {
  const int32_t page = screenPage();
  if (page < 0) return false;
  if (page > 0) {
    showPage(page - 1);
  } else if (m_document->sections().currentSection() > 0) {
    // The previous section's last page.
    m_document->sections().setCurrentSection(m_document->sections().currentSection() - 1);
    const int32_t count = m_document->layout().completePageCount();
    if (count == 0) return false;
    showPage(count - 1);
  } else {
    return false;
  }
  screenChanged();
  return true;
}

bool ReflowRenderer::isAtBeginning() { return screenPage() <= 0 && m_document->sections().currentSection() == 0; }

bool ReflowRenderer::isAtEnd() {
  const int32_t page = screenPage();
  return page < 0 ||
         (m_document->layout().laidOutPages(page + 2) <= page + 1 &&
          m_document->sections().currentSection() + 1 >= std::max(m_document->sections().sectionCount(), 1));
}

double ReflowRenderer::getFontSize() { return m_document->layout().fontSize(); }

void ReflowRenderer::setFontSize(double size) {
  if (!(size > 0) || size == m_document->layout().fontSize()) return;
  m_document->layout().setFontSize(size);
  m_pageGeneration = -1;
  repaintAll();
}

void ReflowRenderer::setMargins(double top, double right, double bottom, double left) {
  m_document->layout().setMargins(top, right, bottom, left);
  m_pageGeneration = -1;
}

void ReflowRenderer::showPageNumbers(bool show) {
  if (show == m_showPageNumbers) return;
  m_showPageNumbers = show;
  repaintAll();
}

void ReflowRenderer::setPlayMode(int mode) {
  if (mode == m_playMode) return;
  m_playMode = mode;
  repaintAll();
}

}  // namespace pxf
