#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "base/rect.h"
#include "pdf/document/destination.h"
#include "pdf/document/page_geometry.h"
#include "pdf/store/object.h"
#include "platform/renderer.h"

namespace empdf {

class PDFDocument;
class PDFLocation;
class PDFRenderer;
struct ReflowView;

// Where a renderer's view stands and how it maps pages: the current page,
// the paging mode (one page at a time, reflow, all pages stacked for
// scrolling), the viewport, the navigation and environment matrices and
// the page-to-view matrices they make, the font size and, in the reflow
// mode, the current page reflowed and the screen of it the view shows. It
// navigates by page, screen, location and destination, and asks its
// renderer for a full repaint (and its links and media players to follow)
// when the view changes.
//
// Part of its renderer, which outlives it. Nothing here throws but where
// said.
class PageView {
 public:
  static constexpr int kPageMode = 0;
  static constexpr int kReflowMode = 2;
  static constexpr int kScrollMode = 3;

  // A view of page 0 (its box read, reported when it cannot be).
  explicit PageView(PDFRenderer& renderer);
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;
  ~PageView();

  // --- State ---
  [[nodiscard]] int32_t currentPage() const { return m_currentPage; }
  [[nodiscard]] int pagingMode() const { return m_pagingMode; }
  [[nodiscard]] double fontSize() const { return m_fontSize; }
  // The current page's box and rotation.
  [[nodiscard]] const PageBox& pageBox() const { return m_pageBox; }
  [[nodiscard]] int32_t rotation() const { return m_rotation; }
  // The navigation matrix as kept (in scrollable mode against the current
  // page's top; getNavigationMatrix answers it against the stack's).
  [[nodiscard]] const dpdoc::Matrix& navigation() const { return m_navigation; }
  // The environment matrix, applied after the navigation matrix.
  [[nodiscard]] const dpdoc::Matrix& environment() const { return m_environment; }

  // --- Navigation ---
  // Makes the location's page current; a destination location also sets
  // the view its destination asks for. In the reflow mode the screen that
  // shows the location's text (a page's first for other locations).
  void navigateToLocation(dpdoc::Location* location);
  // The current page's start; in the reflow mode the screen's beginning.
  // A new location (the caller's reference), null when not open.
  [[nodiscard]] dpdoc::Location* currentLocation();
  // The start of the first page the viewport shows, null when it shows
  // none.
  [[nodiscard]] dpdoc::Location* screenBeginning();
  // The end of the content of the last page the viewport shows.
  [[nodiscard]] dpdoc::Location* screenEnd();
  // The first and last pages the viewport shows; false for none.
  bool screenPages(int32_t& first, int32_t& last);
  // The same into range[0] and range[1], the current page twice for none.
  void screenPageRange(int32_t* range);
  // One screen forwards or backwards: a page, or in the reflow mode a
  // screen of the reflowed page; false at the document's end (its start).
  bool nextScreen();
  bool previousScreen();
  [[nodiscard]] bool isAtBeginning();
  [[nodiscard]] bool isAtEnd();
  // Shows a destination: its page, then its view.
  void showDestination(const Destination& destination);
  // Sets the navigation matrix that shows an explicit destination array
  // (XYZ, Fit, FitH, FitV, FitR and the B forms) on the current page within
  // the viewport. Raises runtime code 2 for a malformed array.
  void setDestinationView(const quorrin::pdf::store::Object& destination);
  // Shows the destination of the document's "OpenAction" (an explicit
  // destination or a GoTo action): its page, clamped into the document, and
  // outside the reflow mode its view. False, changing nothing, when there
  // is none or it is unusable.
  bool setInitialDocView();
  // Makes `page` current with its page-space point (left, top) at the
  // view's top left, at the current zoom. Raises when the page's box
  // cannot be read.
  void showPagePoint(int32_t page, double left, double top);

  // --- The view ---
  // (0, 0, width, height): the current page's rotated size in page mode,
  // the whole stack in scrollable mode, the viewport in reflow mode.
  [[nodiscard]] dpdoc::Rectangle naturalSize();
  void setViewport(double width, double height);
  void setViewMatrix(const dpdoc::Matrix& matrix);
  // Refuses a matrix whose determinant is within 1e-20 of 0 (reported); in
  // scrollable mode the page at the top centre of the view becomes current.
  void setNavigationMatrix(const dpdoc::Matrix& matrix);
  void getNavigationMatrix(dpdoc::Matrix* matrix) const;
  // The navigation matrix the view keeps for a caller's and the page it
  // shows; false (reported) for a matrix that cannot be inverted.
  bool convertNavigationMatrix(const dpdoc::Matrix& matrix, dpdoc::Matrix* converted, int32_t* page);
  // Accepts the page, reflow and scrollable page modes; entering the
  // reflow mode resets the navigation matrix.
  void setPagingMode(int mode);
  // The size a 12-point word shows at in the reflow mode, in view units
  // (a size that is not positive is ignored).
  void setFontSize(double size);

  // --- Page geometry ---
  // The box and rotation of `page` (the current page's as kept). Raises
  // when the page cannot be read.
  void pageGeometry(int32_t page, PageBox& box, int32_t& rotation);
  // The rotated size of a page (612 by 792 when it cannot be read,
  // reported).
  [[nodiscard]] PageBox naturalPageSize(int32_t page);
  // Page space of `page` to view space, with the stack offset of the
  // scrollable mode counted from `referencePage`. Raises when the page
  // cannot be read.
  [[nodiscard]] dpdoc::Matrix pageToDeviceMatrix(int32_t page, int32_t referencePage, const dpdoc::Matrix& navigation);
  // Page space of `page` to view space, against the current page and
  // navigation matrix; a box mapped so (its bounds). Both raise as
  // pageToDeviceMatrix.
  [[nodiscard]] dpdoc::Matrix pageToViewMatrix(int32_t page);
  [[nodiscard]] PageBox pageBoxToView(const PageBox& box, int32_t page);
  // The pages [first, end) a view rectangle shows.
  void getVisiblePageRange(int x0, int y0, int x1, int y1, int32_t* first, int32_t* end);
  // The same under a navigation matrix seen from `referencePage`.
  void visiblePageRange(int x0, int y0, int x1, int y1, int32_t referencePage, const dpdoc::Matrix& navigation,
                        int32_t* first, int32_t* end);
  // A view point of `page` to its page space under `navigation`; false when
  // the page-to-view matrix cannot be inverted. Raises as
  // pageToDeviceMatrix.
  bool viewToPage(double x, double y, int32_t page, const dpdoc::Matrix& navigation, double* outX, double* outY);
  // The point conversions of the renderer interface: 1, or 0 when the
  // document is not open or a conversion fails (reported).
  int convertPointFromDeviceSpaceToDocumentSpace(double x, double y, double* outX, double* outY);
  int convertPointFromDocumentSpaceToDeviceSpace(double x, double y, double* outX, double* outY);
  // With a navigation matrix of the caller's, converted as
  // setNavigationMatrix converts it; 0 for a matrix it refuses.
  int convertPointFromDocumentSpaceToDeviceSpace(double x, double y, double* outX, double* outY,
                                                 const dpdoc::Matrix& navigation);
  // A page-space rectangle of the current page in its rotated top-left
  // space, and the view matrix that places that space: a player's area.
  [[nodiscard]] quorrin::FloatRect mediaArea(const quorrin::FloatRect& rect) const;
  [[nodiscard]] dpdoc::Matrix mediaViewMatrix() const;

  // --- The reflow mode ---
  // The current page reflowed at the viewport and font size, built when
  // first asked for; null outside the reflow mode and for a page shown
  // fitted.
  [[nodiscard]] ReflowView* reflowed();
  // The reflowed page when it is `page`, else null.
  [[nodiscard]] ReflowView* reflowedPage(int32_t page) { return page == m_currentPage ? reflowed() : nullptr; }
  // The screen of the reflowed page the view shows.
  [[nodiscard]] size_t reflowScreen() const { return m_reflowScreen; }
  // Column space of the reflowed page to view space, on its current
  // screen.
  [[nodiscard]] dpdoc::Matrix columnToView(const ReflowView& view, const dpdoc::Matrix& navigation) const;

 private:
  [[nodiscard]] PDFDocument& document() const;
  // Makes `page` current; false when it lies outside the document.
  bool setCurrentPage(int32_t page);
  // After a page or view change: re-reads the page box and asks for a
  // full repaint.
  void screenChange(bool pageChanged);
  [[nodiscard]] PDFLocation* pageStart(int32_t page);
  [[nodiscard]] PageStack stack() const;
  // A page-space point of `page` to view space under `navigation` (1), or 0
  // after a failure (reported).
  int pageToView(double x, double y, int32_t page, const dpdoc::Matrix& navigation, double* outX, double* outY);
  // The scale and offsets of the view an XYZ destination asks for: the
  // point (left, top) of the current page at the view's top left at
  // `zoom`; what is not given keeps the current view's.
  void xyzView(std::optional<double> left, std::optional<double> top, std::optional<double> zoom, double& scale,
               double& ox, double& oy);
  // Sets the navigation matrix of a view, keeping the page on the view
  // where it can.
  void showView(double scale, double ox, double oy);
  // The page of rotated `size` fitted and centred in the viewport.
  [[nodiscard]] dpdoc::Matrix reflowPageMatrix(const PageBox& size) const;
  // Drops the reflowed page; with `keepText` the screen showing the text
  // the current screen begins with is shown after the next build.
  void dropReflow(bool keepText);
  // A screen's beginning (first) or end location of the reflowed page.
  [[nodiscard]] PDFLocation* reflowScreenLocation(const ReflowView& view, size_t screen);
  // Steps one screen forwards or backwards, across pages; false at the
  // document's end (its start).
  bool stepScreen(bool forwards);

  PDFRenderer& m_renderer;
  int32_t m_currentPage = 0;
  int m_pagingMode = kPageMode;
  dpdoc::Matrix m_navigation;
  dpdoc::Matrix m_environment;
  PageBox m_pageBox;
  int32_t m_rotation = 0;
  double m_viewportWidth = 500.0;
  double m_viewportHeight = 500.0;
  double m_fontSize = 12.0;
  // The reflow mode: the current page reflowed (see reflowed()), the
  // screen it shows, and the text position to bring back into view after
  // the page is laid out again.
  std::unique_ptr<ReflowView> m_reflow;
  size_t m_reflowScreen = 0;
  std::optional<uint32_t> m_reflowAnchor;
};

}  // namespace empdf
