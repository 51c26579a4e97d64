#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/rect.h"
#include "pdf/document/link_focus.h"
#include "pdf/document/media_players.h"
#include "pdf/document/page_geometry.h"
#include "pdf/document/page_view.h"
#include "pdf/document/selection_and_highlights.h"
#include "pdf/text/text_selection.h"
#include "platform/renderer_base.h"

namespace quorrin::pdf::render {
class PaintCaches;
}

namespace empdf {

class PDFDocument;
class PDFExternalAnnotation;
class PDFLocation;
class PDFMediaAnnot;

// Spacing and colours of the scrollable page mode, set as a whole: the gap
// between stacked pages (view units), which the geometry uses, then three
// measures of the page frame and shadow and four RGB colours (0xRRGGBB) for
// the painter.
struct PageDecoration {
  double pageGap = 8.0;
  double frameMeasures[3] = {1.0, 1.5, 2.5};
  uint32_t colors[4] = {0xFFFFFF, 0x66645C, 0x66645C, 0x000000};
};

// One view of a PDF document: its current page, paging mode (0 one page at
// a time, 2 reflow, 3 all pages stacked for scrolling), viewport, navigation and
// environment matrices. It answers the geometry of its pages and navigates
// between them; pages paint as white sheets with their content and the
// highlights over it. The reflow mode shows the current page's words and
// figures laid out again in a column as wide as the viewport, a 12-point
// word at the font size, screen after screen; a page with neither is shown
// whole, fitted and centred. It hit-tests the page text. Its parts keep
// the navigation, the matrices and the reflow screens (PageView), the text
// selection and the highlights (SelectionAndHighlights), the links and the
// link focus (LinkFocus) and the media objects (MediaPlayers).
//
// Holds a reference on its document, which therefore outlives it. Owned by
// the caller; release destroys it. Nothing here throws.
class PDFRenderer final : public dpdoc::RendererBase {
 public:
  static constexpr int kPageMode = PageView::kPageMode;
  static constexpr int kReflowMode = PageView::kReflowMode;
  static constexpr int kScrollMode = PageView::kScrollMode;
  // Pointer types of the mouse information.
  static constexpr int kPointerDefault = 3;
  static constexpr int kPointerLink = 4;
  static constexpr int kPointerText = 20;
  static constexpr int kPointerVerticalText = 21;
  // Flags of the text hit tests: the text position under the point, and
  // the nearest character's when none holds the point.
  static constexpr int kHitText = 2;
  static constexpr int kHitNearest = 4;

  // A renderer on page 0 of an open document.
  PDFRenderer(PDFDocument* document, dpdoc::RendererClient* client);

  [[nodiscard]] int getCapabilities() override { return 11; }
  // Makes the location's page current; a destination location also sets
  // the view its destination asks for. In the reflow mode the screen that
  // shows the location's text (a page's first for other locations).
  void navigateToLocation(dpdoc::Location* location) override { m_view.navigateToLocation(location); }
  // The current page's start; in the reflow mode the screen's beginning.
  [[nodiscard]] dpdoc::Location* getCurrentLocation() override { return m_view.currentLocation(); }
  [[nodiscard]] bool acceptsEvent(int kind) override { return kind >= 0 && kind <= 2; }
  // The start of the first page the viewport shows (the current page but
  // in scrollable mode), null when it shows none.
  [[nodiscard]] dpdoc::Location* getScreenBeginning() override { return m_view.screenBeginning(); }
  // The end of the content of the last page the viewport shows.
  [[nodiscard]] dpdoc::Location* getScreenEnd() override { return m_view.screenEnd(); }
  bool getScreenPageRange(int32_t* range) override {
    m_view.screenPageRange(range);
    return true;
  }
  // (0, 0, width, height): the current page's rotated size in page mode,
  // the whole stack in scrollable mode, the viewport in reflow mode (612 by
  // 792 for a page that cannot be read). Answers 1.
  int getNaturalSize(dpdoc::Rectangle* size, int) override {
    *size = m_view.naturalSize();
    return 1;
  }
  // In page mode the box of what the current page draws, in the page's
  // rotated frame; in the other modes the natural size. 0 (the rectangle
  // unchanged) when the page's content cannot be read.
  int getMarkedArea(dpdoc::Rectangle* area, int flags) override;
  void setViewport(double width, double height, int) override { m_view.setViewport(width, height); }
  // The environment matrix, applied after the navigation matrix.
  void setViewMatrix(const dpdoc::Matrix& matrix) override { m_view.setViewMatrix(matrix); }
  // Refuses a matrix whose determinant is within 1e-20 of 0 (reported); in
  // scrollable mode the page at the top centre of the view becomes current.
  void setNavigationMatrix(const dpdoc::Matrix& matrix) override { m_view.setNavigationMatrix(matrix); }
  void getNavigationMatrix(dpdoc::Matrix* matrix) override { m_view.getNavigationMatrix(matrix); }
  // Paints the visible pages within the rectangle: white, then their
  // content; answers 0.
  int paint(int x0, int y0, int x1, int y1, dpdoc::Surface* surface) override;
  void paintWithMode(int x0, int y0, int x1, int y1, dpdoc::Surface* surface, const dpdoc::Matrix* matrix,
                     int flags) override {
    paintRegion(x0, y0, x1, y1, surface, matrix, flags, 3);
  }
  // paint, under `matrix` when one is given: the navigation matrix of this
  // call alone, converted as setNavigationMatrix converts it (a matrix it
  // refuses paints nothing). The flags and mode change nothing.
  int paintRegion(int x0, int y0, int x1, int y1, dpdoc::Surface* surface, const dpdoc::Matrix* matrix, int flags,
                  int mode) override;
  // Pointer events: what lies under the pointer goes to the client's
  // reportMouseInfo; presses start or extend the selection, moves with
  // their select bit extend it, a release over a link follows it. Key
  // events move the link focus (LinkFocus::handleKey). An event not used
  // is marked rejected.
  void handleEvent(dpdoc::Event* event) override;
  // With flag 2, the text position under the view point on the current
  // page (before or after the character by the nearer edge); with flag 4
  // too, the nearest character's when none holds the point.
  [[nodiscard]] dpdoc::Location* hitTest(double x, double y, int flags) override;
  // The word under the view point (flags as for hitTest): its start and
  // end as new locations; 0 when there is none.
  int getWordBoundary(double x, double y, int flags, dpdoc::Location** start, dpdoc::Location** end) override;
  // Through the document's attached annotation list (none: null), at the
  // scale of the navigation and environment matrices.
  [[nodiscard]] dpdoc::Annotation* hitTestForAnnotation(double x, double y, int page,
                                                        uft::Value& properties) override;
  // The media object or form field of the current page under a view point
  // (see MediaPlayers::hitTest).
  [[nodiscard]] dpdoc::Annotation* hitTestForAnnotation(float x, float y, dpdoc::Rectangle* rect,
                                                        dp::String* fieldType) override {
    return m_media.hitTest(x, y, rect, fieldType);
  }
  // The view rectangle (x, y, width, height) of a media object.
  int getAnnotationRect(dpdoc::Annotation* annotation, dpdoc::Rectangle* rect) override {
    return m_media.annotationRect(annotation, rect);
  }
  int convertPointFromDeviceSpaceToDocumentSpace(double x, double y, double* outX, double* outY) override {
    return m_view.convertPointFromDeviceSpaceToDocumentSpace(x, y, outX, outY);
  }
  int convertPointFromDocumentSpaceToDeviceSpace(double x, double y, double* outX, double* outY) override {
    return m_view.convertPointFromDocumentSpaceToDeviceSpace(x, y, outX, outY);
  }
  // With a navigation matrix of the caller's, converted as
  // setNavigationMatrix converts it; 0 for a matrix it refuses.
  int convertPointFromDocumentSpaceToDeviceSpace(double x, double y, double* outX, double* outY,
                                                 const dpdoc::Matrix& navigation) override {
    return m_view.convertPointFromDocumentSpaceToDeviceSpace(x, y, outX, outY, navigation);
  }
  // Whether the selection or a user's highlight meets a view rectangle
  // (see SelectionAndHighlights::hitTest); search hits and the focus are
  // not tested.
  int hitTestHighlights(const dpdoc::Matrix& matrix, int x0, int y0, int x1, int y1, int page) override {
    return m_highlights.hitTest(matrix, x0, y0, x1, y1, page);
  }
  [[nodiscard]] bool queryRendererFlag() override { return true; }
  [[nodiscard]] int getPagingMode() override { return m_view.pagingMode(); }
  // Accepts the page, reflow and scrollable page modes; entering the
  // reflow mode resets the navigation matrix.
  void setPagingMode(int mode) override { m_view.setPagingMode(mode); }
  // Takes a new decoration: 0 when it equals the one in force byte for byte
  // (nothing happens), else 1 after asking the client for a full repaint.
  int setPageDecoration(const PageDecoration& decoration);
  [[nodiscard]] const PageDecoration& pageDecoration() const { return m_decoration; }
  bool nextScreen() override { return m_view.nextScreen(); }
  bool previousScreen() override { return m_view.previousScreen(); }
  [[nodiscard]] bool isAtBeginning() override { return m_view.isAtBeginning(); }
  [[nodiscard]] bool isAtEnd() override { return m_view.isAtEnd(); }
  [[nodiscard]] double getFontSize() override { return m_view.fontSize(); }
  // The size a 12-point word shows at in the reflow mode, in view units
  // (a size that is not positive is ignored).
  void setFontSize(double size) override { m_view.setFontSize(size); }
  // Highlights of type 1 (the user's) and 3 (search hits) in lists ordered
  // by start, and the selection (type 2, made by the selection
  // operations); each paints over the text in its colour.
  int addHighlight(int type, dpdoc::Location* start, dpdoc::Location* end) override {
    return m_highlights.add(type, start, end);
  }
  void setHighlightColor(int type, int index, int color) override { m_highlights.setColor(type, index, color); }
  // The colour; -1 when there is no highlight there.
  [[nodiscard]] int getHighlightColor(int type, int index) override { return m_highlights.color(type, index); }
  // Makes the page of the highlight's start current, with its text at the
  // view's top left outside the reflow mode.
  void navigateToHighlight(int type, int index) override;
  [[nodiscard]] int getHighlightCount(int type) override { return m_highlights.count(type); }
  // New references on the highlight's ends (what the pointers held is
  // released).
  bool getHighlight(int type, int index, dpdoc::Location** start, dpdoc::Location** end) override {
    return m_highlights.get(type, index, start, end);
  }
  void removeHighlight(int type, int index) override { m_highlights.remove(type, index); }
  void removeAllHighlights(int type) override { m_highlights.removeAll(type); }
  // The internal and the external links of the current page (reported
  // and 0 when the page's links cannot be read).
  [[nodiscard]] int getLinkCount() override { return m_links.count(false); }
  // The index-th internal link of the current page: its two ends (item
  // locations of its place among all the page's links) and its target.
  bool getLinkInfo(int index, dpdoc::LinkInfo* info) override { return m_links.info(index, false, info); }
  [[nodiscard]] int getExternalLinkCount() override { return m_links.count(true); }
  // The index-th external link: its two ends and its address.
  bool getExternalLinkInfo(int index, dpdoc::LinkInfo* info) override { return m_links.info(index, true, info); }
  // The boxes of the text between two locations on the current page; for
  // the two ends of one link, the link's rectangle.
  [[nodiscard]] dpdoc::RangeInfo* getRangeInfo(dpdoc::Location* start, dpdoc::Location* end) override;
  // Also the play mode of the media players.
  void setPlayMode(int mode) override { m_media.setPlayMode(mode); }
  [[nodiscard]] int getPlayMode() override { return m_media.playMode(); }
  // "open" shows the view the document opens with: 2 when it has one, 1
  // when not (setInitialDocView). 0 for other names.
  int queryRendererState(const dp::String& name) override;

  // --- The document (the current page and geometry are the view's) ---
  [[nodiscard]] PDFDocument& document() const { return *m_document; }

  // --- The parts ---
  [[nodiscard]] PageView& view() { return m_view; }
  [[nodiscard]] SelectionAndHighlights& highlights() { return m_highlights; }
  [[nodiscard]] LinkFocus& links() { return m_links; }

  // --- The media objects of the current page, for them and for tests ---
  [[nodiscard]] MediaPlayers& mediaPlayers() { return m_media; }
  // A player of the media of object `index` of `page`: an embedded document
  // of `mimeType`, when a document kind opens it.
  [[nodiscard]] std::unique_ptr<PDFExternalAnnotation> createMediaPlayer(int32_t page, int32_t index,
                                                                         const std::string& mimeType,
                                                                         uint32_t playFlags);
  // Mouse information with only a pointer type.
  void reportPointer(int pointerType);
  // The mouse information at the last pointer position, reported again.
  void refreshPointer();
  // The object whose player gets the events that are no pointer or key
  // events, and the releases after a press it took: what a media object
  // that takes a press names.
  void setActiveMediaAnnotation(PDFMediaAnnot* annotation) { m_media.setActive(annotation); }

  // --- Text, for the parts and tests ---
  // Moves an end of the selection (SelectionAndHighlights::updateTextSelection).
  int updateTextSelection(dp::Interface* object, int flags) override {
    return m_highlights.updateTextSelection(object, flags);
  }
  // The text position under a view point of `page`, as hitTest.
  [[nodiscard]] PDFLocation* hitText(int32_t page, double x, double y, int flags);
  // The boxes of a link's rectangle on `page`: the rectangle, or on the
  // reflowed page its pieces on the words, in the column.
  [[nodiscard]] std::vector<quorrin::FloatRect> linkBoxes(int32_t page, const quorrin::FloatRect& rect);
  // The boxes of the text between two locations on `page`, in page space.
  [[nodiscard]] std::vector<quorrin::FloatRect> rangeBoxesOnPage(PDFLocation* start, PDFLocation* end, int32_t page);

 private:
  ~PDFRenderer() override;

  // Paints the current screen of the reflowed page: its words and figures
  // as the page draws them, moved to their places in the column.
  void paintReflowed(ReflowView& view, const dpdoc::Matrix& navigation, dpdoc::Surface* surface, int x0, int y0, int x1,
                     int y1);
  // The document's paint caches, made on first use.
  [[nodiscard]] quorrin::pdf::render::PaintCaches& paintCaches();
  // The character under a view point of `page` (flags as for hitTest).
  [[nodiscard]] std::optional<quorrin::pdf::text::CharacterHit> characterUnder(int32_t page, double x, double y,
                                                                               int flags);

  // --- Pointer and keys ---
  // The pointer over a view point of `page`: text (set vertically or not)
  // or the default pointer.
  [[nodiscard]] int textPointerType(int32_t page, double x, double y);
  // The pointer handling of a pointer event, or without one a refresh of
  // the mouse information at the last pointer position.
  void handlePointer(double x, double y, dpdoc::Event* event);

  PDFDocument* m_document;  // one holder reference
  PageDecoration m_decoration;
  PageView m_view;
  // The document's parsed appearance and glyph programs (see paintCaches()).
  std::unique_ptr<quorrin::pdf::render::PaintCaches> m_paintCaches;
  SelectionAndHighlights m_highlights;
  // The view point and state word of the last pointer event.
  double m_pointerX = 0;
  double m_pointerY = 0;
  uint32_t m_pointerState = 0;
  LinkFocus m_links;
  MediaPlayers m_media;
};

}  // namespace empdf
