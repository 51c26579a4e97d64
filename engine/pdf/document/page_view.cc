/*
 * Holds the current page and the matrices that place pages in the view for the page, reflow and
 * scroll modes. Navigation goes through setCurrentPage, which refreshes the page's geometry, and
 * then through setDestinationView or xyzView to showView, which stores the navigation matrix.
 * Mapping goes the other way: page matrix, stack offset when scrolling, navigation, then
 * environment. The reflowed page is built on demand by reflowed() and dropped by dropReflow when
 * page, mode, viewport or font size changes. The page has to be set before a view is worked out,
 * since the view is measured on the current page.
 */
#include "pdf/document/page_view.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "pdf/document/media_annotations.h"
#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_location.h"
#include "pdf/document/pdf_reflow_view.h"
#include "pdf/document/pdf_renderer.h"
#include "pdf/document/pdf_renderer_internal.h"
#include "pdf/store/store.h"

namespace empdf {

namespace {

// convertNavigationMatrix divides by the determinant, so values this near 0 are refused. The test
// covers both signs, which lets mirroring matrices pass. A uniform scale s has determinant s * s,
// so the limit lies at a scale of about 1e-10.
constexpr double kMinDeterminant = 1e-20;

}  // namespace

// Page 0 is read here because setCurrentPage(0) on a new view sees no page change and would not
// read its geometry.
PageView::PageView(PDFRenderer& renderer) : m_renderer(renderer) {
  document().guarded(
      "PDFRenderer::PDFRenderer", kWarning, false,
      [&] {
        document().pageGeometry(0, m_pageBox, m_rotation);
        return true;
      },
      m_currentPage);
}

// Here, where the reflowed page is a complete type to destroy.
PageView::~PageView() = default;

PDFDocument& PageView::document() const { return m_renderer.document(); }

// --- Navigation ---

bool PageView::setCurrentPage(int32_t page) {
  // A page outside the document is refused, not clamped; nextScreen and previousScreen rely on
  // this to answer false at the ends. The current page itself is accepted and still repainted.
  if (page < 0 || page >= document().getIntPageCount()) return false;
  const bool changed = page != m_currentPage;
  // Set before screenChange, which reads the geometry of m_currentPage.
  m_currentPage = page;
  screenChange(changed);
  return true;
}

void PageView::screenChange(bool pageChanged) {
  if (pageChanged) {
    dropReflow(false);
    m_reflowScreen = 0;
    m_renderer.links().pageChanged();
    // Back to the defaults first, so a failed read does not leave the previous page's box in
    // place.
    m_pageBox = PageBox();
    m_rotation = 0;
    document().guarded(
        "PDFRenderer::screenChanged", kError, false,
        [&] {
          document().pageGeometry(m_currentPage, m_pageBox, m_rotation);
          return true;
        },
        m_currentPage);
    // Comes after the geometry is read, because mediaArea places players with m_pageBox and
    // m_rotation.
    m_renderer.mediaPlayers().reload();
  }
  m_renderer.repaintAll();
}

PDFLocation* PageView::pageStart(int32_t page) {
  LocationFields fields;
  fields.page = page;
  return PDFLocation::create(&document(), fields);
}

dpdoc::Location* PageView::currentLocation() {
  if (!document().isOpen()) return nullptr;
  if (const ReflowView* view = reflowed()) return reflowScreenLocation(*view, m_reflowScreen);
  return pageStart(m_currentPage);
}

bool PageView::screenPages(int32_t& first, int32_t& last) {
  int32_t end = 0;
  getVisiblePageRange(0, 0, static_cast<int>(m_viewportWidth), static_cast<int>(m_viewportHeight), &first, &end);
  // When the view cannot be inverted the range is 0 to 0, so `last` becomes -1 and the answer is
  // false.
  last = end - 1;
  return first < end;
}

void PageView::screenPageRange(int32_t* range) {
  // screenPages has already written into the range when it answers false, so both entries are set
  // again.
  if (!screenPages(range[0], range[1])) range[0] = range[1] = m_currentPage;
}

dpdoc::Location* PageView::screenBeginning() {
  int32_t first = 0;
  int32_t last = 0;
  if (!document().isOpen() || !screenPages(first, last)) return nullptr;
  if (const ReflowView* view = reflowed()) return reflowScreenLocation(*view, m_reflowScreen);
  return pageStart(first);
}

dpdoc::Location* PageView::screenEnd() {
  int32_t first = 0;
  int32_t last = 0;
  if (!document().isOpen() || !screenPages(first, last)) return nullptr;
  // In the reflow mode a screen ends where the next one begins. The last screen, like a page shown
  // fitted, falls through to the end of the page's content.
  if (const ReflowView* view = reflowed(); view != nullptr && m_reflowScreen + 1 < view->layout.screenCount()) {
    return reflowScreenLocation(*view, m_reflowScreen + 1);
  }
  LocationFields fields;
  fields.kind = LocationKind::kContent;
  fields.page = last;
  fields.position = quorrin::pdf::text::contentEnd(last);
  return PDFLocation::create(&document(), fields);
}

void PageView::navigateToLocation(dpdoc::Location* location) {
  // The cast gives null for a null location and for one of another type; both are ignored, as is a
  // location of another document.
  auto* target = dynamic_cast<PDFLocation*>(location);
  if (target == nullptr || target->document() != &document()) return;
  setCurrentPage(target->fields().page);
  if (m_pagingMode == kReflowMode) {
    // The screen that shows the location's text.
    document().guarded(
        "PDFRenderer::navigateToLocation", kWarning, false,
        [&] {
          ReflowView* view = reflowed();
          // setCurrentPage may have refused the page. The position then belongs to a page that is
          // not shown, and the screen stays as it is.
          if (view == nullptr || target->fields().page != m_currentPage) return false;
          m_reflowScreen = target->fields().kind == LocationKind::kContent
                               ? view->layout.screenOf(document().textPosition(target->fields()).ordinal)
                               : 0;
          return true;
        },
        m_currentPage);
    // The repaint inside setCurrentPage was asked for before the screen was chosen, so another is
    // needed.
    m_renderer.repaintAll();
    return;
  }
  // Outside the reflow mode other locations choose the page and leave the zoom and offset alone.
  if (target->fields().kind != LocationKind::kDestination || target->destination().isNull()) return;
  document().guarded(
      "PDFRenderer::navigateToLocation", kWarning, false,
      [&] {
        setDestinationView(target->destination());
        return true;
      },
      m_currentPage);
  m_renderer.repaintAll();
}

bool PageView::nextScreen() {
  return m_pagingMode == kReflowMode ? stepScreen(true) : setCurrentPage(m_currentPage + 1);
}

bool PageView::previousScreen() {
  return m_pagingMode == kReflowMode ? stepScreen(false) : setCurrentPage(m_currentPage - 1);
}

// The page is tested first, so a page other than the first is not laid out just to answer this.
bool PageView::isAtBeginning() { return m_currentPage == 0 && (reflowed() == nullptr || m_reflowScreen == 0); }

bool PageView::isAtEnd() {
  if (m_currentPage + 1 < document().getIntPageCount()) return false;
  const ReflowView* view = reflowed();
  return view == nullptr || m_reflowScreen + 1 >= view->layout.screenCount();
}

void PageView::showDestination(const Destination& destination) {
  setCurrentPage(destination.page);
  // The page is already current here, as setDestinationView measures m_currentPage. The reflow
  // mode shows whole screens and takes no view.
  if (m_pagingMode != kReflowMode && !destination.array.isNull()) setDestinationView(destination.array);
  m_renderer.repaintAll();
}

// The array holds the page, the kind and then the parameters, which is why values are read from
// index 2. Each known kind yields a scale and the offset of the page's top left corner, and
// showView clamps the offset.
void PageView::setDestinationView(const quorrin::pdf::store::Object& destination) {
  quorrin::pdf::store::Array array(destination);
  // A parameter: absent, null or below -32767 counts as not given.
  auto value = [&](uint32_t index) -> std::optional<double> {
    if (index >= array.count()) return std::nullopt;
    const quorrin::pdf::store::Object entry = array.get(index);
    if (!entry.isNumber()) return std::nullopt;
    const double v = entry.numberValue();
    return v < -32767.0 ? std::nullopt : std::optional<double>(v);
  };
  const std::string_view kind = array.count() > 1 ? array.get(1).nameText() : std::string_view();
  const PageBox size = naturalPageSize(m_currentPage);
  const double width = size.x1;
  const double height = size.y1;
  double scale = 0;
  double ox = 0;
  double oy = 0;
  if (kind == "XYZ") {
    xyzView(value(2), value(3), value(4), scale, ox, oy);
  } else if (kind == "Fit" || kind == "FitB") {
    // The smaller ratio shows the whole page: 612 by 792 in a 500 by 500 viewport gives min(0.817,
    // 0.631) = 0.631.
    scale = std::min(m_viewportWidth / width, m_viewportHeight / height);
  } else if (kind == "FitH" || kind == "FitBH") {
    scale = m_viewportWidth / width;
    // Page y runs up from the bottom and view y down from the top, hence height - top. On a page
    // 792 high at scale 1, top 700 gives -92; a missing top gives 0, the page's upper edge.
    oy = -scale * (height - value(2).value_or(height));
  } else if (kind == "FitV" || kind == "FitBV") {
    scale = m_viewportHeight / height;
    ox = -scale * value(2).value_or(0);
  } else if (kind == "FitR") {
    const double left = value(2).value_or(0);
    const double bottom = value(3).value_or(0);
    const double right = value(4).value_or(width);
    const double top = value(5).value_or(height);
    // A rectangle without width or height divides by zero; showView turns a scale that is not
    // finite into 0.
    scale = std::min(m_viewportWidth / (right - left), m_viewportHeight / (top - bottom));
    ox = -scale * left;
    oy = -scale * (height - top);
  }
  showView(scale, ox, oy);
}

void PageView::xyzView(std::optional<double> left, std::optional<double> top, std::optional<double> zoom, double& scale,
                       double& ox, double& oy) {
  const double height = naturalPageSize(m_currentPage).y1;
  dpdoc::Matrix view;
  getNavigationMatrix(&view);
  // A zoom left open (null or 0) keeps the current one.
  scale = zoom.value_or(0) > 0 ? *zoom : (view.a != 0 ? view.a : 1.0);
  // Page space to the rotated page with its origin at the lower left.
  const dpdoc::Matrix onPage = concatMatrix(pageMatrix(m_pageBox, m_rotation), dpdoc::Matrix{1, 0, 0, -1, 0, height});
  const double x = left.value_or(0);
  const double y = top.value_or(m_pageBox.y1);
  double px = onPage.a * x + onPage.c * y + onPage.e;
  double py = onPage.b * x + onPage.d * y + onPage.f;
  // Solves a * x + e = 0 for the page x at the view's left edge: a = 2 and e = -100 give 50.
  if (!left && view.a != 0) px = -view.e / view.a;
  // The same for the upper edge, measured from the page's bottom: a = 2, f = -200 and height 792
  // give 692. At an unchanged zoom the offset below is then -(792 - 692) * 2 = -200, as before.
  if (!top && view.a != 0) py = height + view.f / view.a;
  ox = -px * scale;
  oy = -(height - py) * scale;
}

// Stores the view and moves the media players; asking for the repaint is left to the caller.
void PageView::showView(double scale, double ox, double oy) {
  const PageBox size = naturalPageSize(m_currentPage);
  if (!std::isfinite(scale)) scale = 0;
  // A page smaller than the view sits at its top left.
  const double tx = ox > 0 ? 0 : std::max(ox, std::min(0.0, m_viewportWidth - size.x1 * scale));
  // Keeps the page's lower edge from rising above the view's while the page is taller: height 792
  // at scale 1 in a viewport of 500 allows -292 at the least, so -400 becomes -292. For a shorter
  // page the limit is 0.
  const double ty = oy > 0 ? 0 : std::max(oy, std::min(0.0, m_viewportHeight - size.y1 * scale));
  m_navigation = dpdoc::roundedToFloat(dpdoc::Matrix{scale, 0, 0, scale, tx, ty});
  m_renderer.mediaPlayers().updateMatrices();
}

void PageView::showPagePoint(int32_t page, double left, double top) {
  if (!setCurrentPage(page)) return;
  double scale = 0;
  double ox = 0;
  double oy = 0;
  // No zoom is passed, so xyzView keeps the current scale.
  xyzView(left, top, std::nullopt, scale, ox, oy);
  showView(scale, ox, oy);
  m_renderer.repaintAll();
}

bool PageView::setInitialDocView() {
  if (!document().isOpen()) return false;
  return document().guarded("PDFRenderer::setInitialDocView", kWarning, false, [&] {
    quorrin::pdf::store::Store& store = *document().store();
    quorrin::pdf::store::Object open = store.trailer().getDictionary("Root").get("OpenAction");
    if (open.is(quorrin::pdf::store::ObjectType::kDictionary)) {
      // An action dictionary counts when its type is GoTo; its "D" then takes the place of the
      // direct destination.
      quorrin::pdf::store::Dictionary action(open);
      if (action.get("S").nameText() != "GoTo") return false;
      open = action.getRequired("D");
    }
    // A named destination stands for its array.
    open = explicitDestination(store, open);
    if (!open.is(quorrin::pdf::store::ObjectType::kArray)) return false;
    // An array whose page lies past the end shows the last page.
    quorrin::pdf::store::Array array(open);
    int32_t page = 0;
    if (array.count() > 0 && array.get(0).is(quorrin::pdf::store::ObjectType::kInteger)) {
      // The first entry may be a page index: 12 in a document of 10 pages becomes 9. Any other
      // entry goes through resolveDestination.
      page = std::min(array.get(0).integerValue(), document().getIntPageCount() - 1);
    } else {
      DestinationHolder destination = resolveDestination(store, open);
      if (destination == nullptr || !destination->usable()) return false;
      page = destination->page;
    }
    // Catches a negative index and the -1 that clamping gives for a document without pages. Up to
    // here nothing has changed, so each false answer leaves the view as it was.
    if (page < 0) return false;
    setCurrentPage(page);
    if (m_pagingMode != kReflowMode) setDestinationView(open);
    m_renderer.repaintAll();
    return true;
  });
}

// --- The view ---

dpdoc::Rectangle PageView::naturalSize() {
  // The default box remains the answer in page mode while no document is open.
  PageBox extent;
  if (m_pagingMode == kScrollMode) {
    extent.x1 = document().calculateScrollablePageModeInfo().maxPageWidth;
    extent.y1 = stack().height();
  } else if (m_pagingMode == kReflowMode) {
    extent.x1 = m_viewportWidth;
    extent.y1 = m_viewportHeight;
  } else if (document().isOpen()) {
    extent = naturalPageSize(m_currentPage);
  }
  return dpdoc::Rectangle{0, 0, extent.x1, extent.y1};
}

void PageView::setViewport(double width, double height) {
  // An unchanged size returns early and so keeps the reflow layout.
  if (width == m_viewportWidth && height == m_viewportHeight) return;
  m_viewportWidth = width;
  m_viewportHeight = height;
  // Lines break differently at another size, so the layout is dropped and the text it showed is
  // remembered.
  dropReflow(true);
  m_renderer.repaintAll();
}

void PageView::setViewMatrix(const dpdoc::Matrix& matrix) {
  m_environment = dpdoc::roundedToFloat(matrix);
  m_renderer.mediaPlayers().updateMatrices();
  m_renderer.repaintAll();
}

void PageView::setPagingMode(int mode) {
  if ((mode != kPageMode && mode != kReflowMode && mode != kScrollMode) || mode == m_pagingMode) return;
  m_pagingMode = mode;
  dropReflow(false);
  m_reflowScreen = 0;
  // Reflowed screens are laid out for the viewport already; a zoom kept from another mode would
  // scale them again.
  if (mode == kReflowMode) m_navigation = dpdoc::Matrix();
  m_renderer.mediaPlayers().updateMatrices();
  m_renderer.repaintAll();
}

void PageView::setFontSize(double size) {
  // Written as a negation so that NaN is refused too.
  if (!(size > 0) || size == m_fontSize) return;
  m_fontSize = size;
  dropReflow(true);
  m_renderer.repaintAll();
}

void PageView::getNavigationMatrix(dpdoc::Matrix* matrix) const {
  *matrix = m_navigation;
  // m_navigation is kept against the current page's top, and callers expect it against the
  // stack's. With the page at 800 and d = 2, f = 0 becomes -1600. convertNavigationMatrix adds the
  // same amount back.
  if (m_currentPage > 0 && m_pagingMode == kScrollMode) {
    const double top = stack().pageTop(m_currentPage);
    matrix->e -= top * matrix->c;
    matrix->f -= top * matrix->d;
  }
}

bool PageView::convertNavigationMatrix(const dpdoc::Matrix& matrix, dpdoc::Matrix* converted, int32_t* page) {
  const double det = matrix.a * matrix.d - matrix.b * matrix.c;
  if (det > -kMinDeterminant && det < kMinDeterminant) {
    document().reporter().reportRendererInternalError(m_renderer.client(), m_currentPage,
                                                      "PDFRenderer::setNavigationMatrix", kError);
    return false;
  }
  *converted = matrix;
  *page = m_currentPage;
  if (m_pagingMode == kScrollMode) {
    const PageStack pages = stack();
    // The stack y under the view's top centre, from the inverted matrix. Scale 2 with f = -1700
    // gives 2 * 1700 / 4 = 850. If page 1 starts at 800 and holds that point, f becomes -1700 + 2
    // * 800 = -100, counted from that page's top.
    const double y = (matrix.a * (0 - matrix.f) - matrix.b * (m_viewportWidth / 2 - matrix.e)) / det;
    *page = pages.pageAt(y);
    const double top = pages.pageTop(*page);
    converted->e += top * matrix.c;
    converted->f += top * matrix.d;
  }
  *converted = dpdoc::roundedToFloat(*converted);
  return true;
}

void PageView::setNavigationMatrix(const dpdoc::Matrix& matrix) {
  dpdoc::Matrix converted;
  int32_t page = m_currentPage;
  if (!convertNavigationMatrix(matrix, &converted, &page)) return;
  // Stored before the page changes, because it is already counted from the new page's top and
  // setCurrentPage asks for the repaint that uses it.
  m_navigation = converted;
  m_renderer.mediaPlayers().updateMatrices();
  if (page != m_currentPage) {
    setCurrentPage(page);
  } else {
    m_renderer.repaintAll();
  }
}

// --- Page geometry ---

PageStack PageView::stack() const {
  // Built anew on every call from the document's page bottoms and the gap, so callers that look up
  // several pages keep it in a local.
  return PageStack(document().calculateScrollablePageModeInfo().pageBottoms, m_renderer.pageDecoration().pageGap);
}

void PageView::pageGeometry(int32_t page, PageBox& box, int32_t& rotation) {
  // The kept values serve the current page without a read; for another page they are overwritten.
  box = m_pageBox;
  rotation = m_rotation;
  if (page != m_currentPage) document().pageGeometry(page, box, rotation);
}

PageBox PageView::naturalPageSize(int32_t page) {
  // On failure the default box is answered, whose size is not zero, so the fit scales that divide
  // by it stay finite.
  return document().guarded(
      "PDFRenderer::getNaturalSize", kWarning, PageBox(),
      [&] {
        PageBox box;
        int32_t rotation = 0;
        document().pageGeometry(page, box, rotation);
        return rotatedSize(box, rotation);
      },
      m_currentPage);
}

dpdoc::Matrix PageView::pageToDeviceMatrix(int32_t page, int32_t referencePage, const dpdoc::Matrix& navigation) {
  // The reflowed page's "page space" is its column.
  if (const ReflowView* view = reflowedPage(page)) return columnToView(*view, navigation);
  PageBox box;
  int32_t rotation = 0;
  pageGeometry(page, box, rotation);
  dpdoc::Matrix onPage = pageMatrix(box, rotation);
  // Reached in the reflow mode for a page without reflowed text and for pages other than the
  // current one; these are fitted into the viewport first.
  if (m_pagingMode == kReflowMode) onPage = concatMatrix(onPage, reflowPageMatrix(rotatedSize(box, rotation)));
  if (m_pagingMode != kScrollMode) return concatMatrix(concatMatrix(onPage, navigation), m_environment);
  const PageStack pages = stack();
  // The navigation matrix counts from the top of `referencePage`, so a page is moved by the
  // distance between the two tops before it applies: tops of 800 and 0 move it down by 800.
  dpdoc::Matrix offset{1, 0, 0, 1, 0, pages.pageTop(page) - pages.pageTop(referencePage)};
  offset = concatMatrix(concatMatrix(offset, navigation), m_environment);
  // Puts the page's place in the stack on whole view units, after all scaling: 2.5 becomes 3 and
  // -2.5 becomes -2. The page matrix is applied ahead of this and is not rounded here.
  offset.e = std::floor(offset.e + 0.5);
  offset.f = std::floor(offset.f + 0.5);
  return concatMatrix(onPage, offset);
}

dpdoc::Matrix PageView::pageToViewMatrix(int32_t page) { return pageToDeviceMatrix(page, m_currentPage, m_navigation); }

PageBox PageView::pageBoxToView(const PageBox& box, int32_t page) {
  const DeviceRect rect = mapBox(box, pageToViewMatrix(page));
  return PageBox{rect.x0, rect.y0, rect.x1, rect.y1};
}

dpdoc::Matrix PageView::reflowPageMatrix(const PageBox& size) const {
  // A page of 612 by 792 in a 500 by 500 viewport is scaled by 0.631 to a width of about 386,
  // which leaves some 57 on either side. A scale that is not positive and finite gives the default
  // matrix.
  const double scale = std::min(m_viewportWidth / size.x1, m_viewportHeight / size.y1);
  if (!std::isfinite(scale) || scale <= 0) return dpdoc::Matrix();
  return dpdoc::roundedToFloat(dpdoc::Matrix{scale, 0, 0, scale, (m_viewportWidth - size.x1 * scale) / 2,
                                             (m_viewportHeight - size.y1 * scale) / 2});
}

void PageView::getVisiblePageRange(int x0, int y0, int x1, int y1, int32_t* first, int32_t* end) {
  visiblePageRange(x0, y0, x1, y1, m_currentPage, m_navigation, first, end);
}

void PageView::visiblePageRange(int x0, int y0, int x1, int y1, int32_t referencePage, const dpdoc::Matrix& navigation,
                                int32_t* first, int32_t* end) {
  *first = referencePage;
  *end = referencePage + 1;
  // Outside the scroll mode the rectangle is not looked at; the answer is the reference page
  // alone.
  if (m_pagingMode != kScrollMode) return;
  dpdoc::Matrix inverse;
  if (!invertMatrix(concatMatrix(navigation, m_environment), &inverse)) {
    *first = *end = 0;
    return;
  }
  // Rotation or mirroring can put the extreme y at any corner, so all four are mapped. Rounding
  // outwards keeps pages that are touched by a fraction.
  double minY = HUGE_VAL;
  double maxY = -HUGE_VAL;
  for (int x : {x0, x1}) {
    for (int y : {y0, y1}) {
      const double py = inverse.b * x + inverse.d * y + inverse.f;
      minY = std::min(minY, std::floor(py));
      maxY = std::max(maxY, std::ceil(py));
    }
  }
  const PageStack pages = stack();
  // The inverted matrix gives y from the reference page's top; adding that top turns it into the
  // stack's y, which pageAt takes.
  const double top = pages.pageTop(referencePage);
  *first = pages.pageAt(minY + top);
  *end = pages.pageAt(maxY + top) + 1;
}

bool PageView::viewToPage(double x, double y, int32_t page, const dpdoc::Matrix& navigation, double* outX,
                          double* outY) {
  dpdoc::Matrix inverse;
  if (!invertMatrix(pageToDeviceMatrix(page, m_currentPage, navigation), &inverse)) return false;
  const auto fx = static_cast<float>(x);
  const auto fy = static_cast<float>(y);
  *outX = static_cast<float>(inverse.a * fx + inverse.c * fy + inverse.e);
  *outY = static_cast<float>(inverse.b * fx + inverse.d * fy + inverse.f);
  return true;
}

int PageView::convertPointFromDeviceSpaceToDocumentSpace(double x, double y, double* outX, double* outY) {
  if (!document().isOpen()) return 0;
  return document().guarded(
      "PDFRenderer::convertPointFromDeviceSpaceToDocumentSpace", kError, 0,
      [&] { return viewToPage(x, y, m_currentPage, m_navigation, outX, outY) ? 1 : 0; }, m_currentPage);
}

int PageView::pageToView(double x, double y, int32_t page, const dpdoc::Matrix& navigation, double* outX,
                         double* outY) {
  return document().guarded(
      "PDFRenderer::hitTestForAnnotation", kError, 0,
      [&] {
        // Made before the results are written, so a page that cannot be read leaves them
        // untouched.
        const dpdoc::Matrix m = pageToDeviceMatrix(page, m_currentPage, navigation);
        *outX = m.a * x + m.c * y + m.e;
        *outY = m.b * x + m.d * y + m.f;
        return 1;
      },
      m_currentPage);
}

int PageView::convertPointFromDocumentSpaceToDeviceSpace(double x, double y, double* outX, double* outY) {
  if (!document().isOpen()) return 0;
  return pageToView(x, y, m_currentPage, m_navigation, outX, outY);
}

int PageView::convertPointFromDocumentSpaceToDeviceSpace(double x, double y, double* outX, double* outY,
                                                         const dpdoc::Matrix& navigation) {
  dpdoc::Matrix converted;
  int32_t page = m_currentPage;
  if (!document().isOpen() || !convertNavigationMatrix(navigation, &converted, &page)) return 0;
  return pageToView(x, y, page, converted, outX, outY);
}

quorrin::FloatRect PageView::mediaArea(const quorrin::FloatRect& rect) const {
  const quorrin::FloatRect box{static_cast<float>(m_pageBox.x0), static_cast<float>(m_pageBox.y0),
                               static_cast<float>(m_pageBox.x1), static_cast<float>(m_pageBox.y1)};
  return rotatedTopLeftRect(box, m_rotation, rect);
}

// Needs no stack offset, since the players' area is on the current page and m_navigation counts
// from that page's top.
dpdoc::Matrix PageView::mediaViewMatrix() const { return concatMatrix(m_navigation, m_environment); }

// --- The reflow mode ---

ReflowView* PageView::reflowed() {
  if (m_pagingMode != kReflowMode || !document().isOpen()) return nullptr;
  if (!m_reflow) {
    // Text of 12 points is the unit: a font size of 18 gives a zoom of 1.5.
    const double zoom = m_fontSize / 12.0;
    quorrin::RCPtr<quorrin::pdf::text::CachedPageText> text = document().guarded(
        "PDFRenderer::reflow", kWarning, quorrin::RCPtr<quorrin::pdf::text::CachedPageText>(),
        [&] { return document().pageText(m_currentPage); }, m_currentPage);
    // A page whose text cannot be read is shown fitted.
    if (!text) {
      // Empty text still yields a layout object, so a failed read is not repeated and reported
      // again on every call until the layout is dropped.
      text = quorrin::newCounted<quorrin::pdf::text::CachedPageText>(document().store()->context(),
                                                                     quorrin::pdf::text::PageLines());
    }
    m_reflow = std::make_unique<ReflowView>(m_currentPage, std::move(text), zoom, m_viewportWidth, m_viewportHeight);
    // The remembered text position picks the screen in the new layout and is then used up.
    if (m_reflowAnchor) m_reflowScreen = m_reflow->layout.screenOf(*m_reflowAnchor);
    m_reflowAnchor.reset();
    // A new layout can have fewer screens: index 9 in a layout of 6 screens becomes 5.
    m_reflowScreen = std::min(m_reflowScreen, m_reflow->layout.screenCount() - 1);
  }
  // A layout without items is kept but answered as null, which sends callers to the fitted page.
  return m_reflow->layout.items().empty() ? nullptr : m_reflow.get();
}

void PageView::dropReflow(bool keepText) {
  // The position has to be taken before the layout goes. A second drop before the next build finds
  // no layout and keeps the position already remembered.
  if (keepText && m_reflow && !m_reflow->layout.items().empty()) {
    m_reflowAnchor = m_reflow->layout.screenStart(m_reflowScreen);
  }
  m_reflow.reset();
}

dpdoc::Matrix PageView::columnToView(const ReflowView& view, const dpdoc::Matrix& navigation) const {
  const double top = view.layout.screenTop(m_reflowScreen);
  // Zooms the column and lifts the current screen to the view's top: a screen starting at 400 with
  // zoom 1.5 moves up by 600.
  const dpdoc::Matrix column{view.zoom, 0, 0, view.zoom, 0, -top * view.zoom};
  return concatMatrix(concatMatrix(column, navigation), m_environment);
}

PDFLocation* PageView::reflowScreenLocation(const ReflowView& view, size_t screen) {
  // The first screen begins at the page's start, so it needs no text position, which could come
  // after it.
  if (screen == 0) return pageStart(view.page);
  return document().guarded(
      "PDFRenderer::getScreenBeginning", kWarning, static_cast<PDFLocation*>(nullptr),
      [&] {
        return document().textLocation(quorrin::pdf::text::TextPosition{view.page, view.layout.screenStart(screen)},
                                       false);
      },
      view.page);
}

bool PageView::stepScreen(bool forwards) {
  if (ReflowView* view = reflowed()) {
    if (forwards && m_reflowScreen + 1 < view->layout.screenCount()) {
      ++m_reflowScreen;
      m_renderer.repaintAll();
      return true;
    }
    // The index is unsigned, so it must be above 0 before it is lowered.
    if (!forwards && m_reflowScreen > 0) {
      --m_reflowScreen;
      m_renderer.repaintAll();
      return true;
    }
  }
  // At the edge of the layout, or on a page shown fitted, the step goes to the neighbouring page.
  // The page change sets the screen to 0, which is the right one going forwards.
  if (!setCurrentPage(m_currentPage + (forwards ? 1 : -1))) return false;
  // Backwards, the page before shows its last screen.
  if (ReflowView* view = forwards ? nullptr : reflowed()) m_reflowScreen = view->layout.screenCount() - 1;
  return true;
}

}  // namespace empdf
