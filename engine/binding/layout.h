#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "binding/layout_records.h"
#include "platform/counted_ref.h"
#include "platform/data_string.h"
#include "platform/document.h"
#include "platform/renderer.h"

namespace tarn {

class BitmapSurface;

// The binding's holders of the document interfaces' objects (LocationRef
// with the layout records): each releases its reference when it ends.
using RendererRef = dp::CountedRef<dpdoc::Renderer>;
using RangeInfoRef = dp::CountedRef<dpdoc::RangeInfo>;
using ContentIteratorRef = dp::CountedRef<dpdoc::ContentIterator>;

// The link under a point of the screen.
struct LinkHit {
  enum Kind : int32_t { kNone = 0, kInternal = 1, kExternal = 2 };
  int32_t kind = kNone;
  // The address of an external link; empty otherwise.
  dp::String url;
  // Where an internal link leads; null otherwise.
  LocationRef target;
  // The box of the link that was hit, in view coordinates; zero for none.
  std::array<double, 4> box{};
};

// The settings a layout was set up with, which a rebuilt layout takes over.
struct LayoutSettings {
  double viewportWidth = 0;
  double viewportHeight = 0;
  double resolution = 0;
  dp::String setupText;
  double fontSize = 0;
  double margins[4] = {0, 0, 0, 0};
  bool showPageNumbers = false;
  int32_t backgroundColor = -1;
};

// The binding's view of one opened document: it owns the renderer that the
// document made for a viewport, remembers the settings it was set up with,
// and is the renderer's client. Every operation but construction, set-up,
// setFontSize, showPageNumbers and destruction needs the renderer that
// set-up obtained; without one they do nothing and answer neutral values.
class Layout final : public dpdoc::RendererClient {
 public:
  // The play-mode bits the layout gives its renderer at set-up and before
  // painting: bit 4 alone. Bits 0, 1 and 3, which a renderer passes on to
  // the renderers of its media annotations, stay clear.
  static constexpr int kLayoutPlayMode = 1 << 4;
  // Hit tests of text answer the location of the character at the point;
  // with kHitNearestText, else that of the nearest character.
  static constexpr int kHitText = 2;
  static constexpr int kHitNearestText = 6;

  explicit Layout(dpdoc::Document* document) : m_document(document) {}
  ~Layout() override;
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;

  // Reflow set-up: stores the settings, makes a new renderer and gives it
  // font size, viewport, page numbers, paging mode 0, kLayoutPlayMode and
  // the margins.
  void setupLayout(const LayoutSettings& settings, bool isPDF);
  // Page set-up: font size 12, no margins; a document that is not a PDF is
  // measured in paging mode 3 (its widest page) first.
  void setupLayoutPDF(double viewportWidth, double viewportHeight, double resolution, bool isPDF,
                      bool showPageNumbers);

  void setFontSize(double size);
  void showPageNumbers(bool show);
  // The renderer's natural size into *size (cleared by the caller): true
  // when in CSS pixels, false when in points or without a renderer.
  bool getNaturalSize(dpdoc::Rectangle* size);

  [[nodiscard]] const LayoutSettings& settings() const { return m_settings; }
  [[nodiscard]] double maxPageWidth() const { return m_maxPageWidth; }
  [[nodiscard]] double resolution() const { return m_settings.resolution; }
  [[nodiscard]] const IntRect& invalidRect() const { return m_invalidRect; }
  [[nodiscard]] dpdoc::Renderer* renderer() const { return m_renderer.get(); }

  // Screens (paging.cc). Positions of missing locations read as -1.0.
  [[nodiscard]] LocationRef getScreenBeginning();
  [[nodiscard]] double getScreenBeginningPosition();
  [[nodiscard]] LocationRef getScreenEnd();
  [[nodiscard]] double getScreenEndPosition();
  [[nodiscard]] double getEndLocation();
  // Whether a page location (from 0) is one of the document's pages. A
  // book whose pages are not all counted yet is asked only for the chapter
  // the location falls in, so that a page shows without the whole book laid
  // out; a location outside the pages found so takes the exact count.
  [[nodiscard]] bool isPageLocation(double position);
  bool nextScreen();
  bool previousScreen();
  void navigateToLocation(dpdoc::Location* location);
  void navigateToPosition(double position);
  double nextPageLocation(double position, bool* atEnd);
  double getStartLocation();
  double findPageLocation(double position, int count, bool* atLimit);

  // Painting into the binding's surface; the painted rectangle never leaves
  // the surface. False when nothing was painted: no renderer, or the count
  // of screens passes the first or last one.
  bool renderPage(BitmapSurface& surface, double position, int count, int x0, int y0, int x1,
                  int y1, double scale);
  bool renderWholePage(BitmapSurface& surface, double position, int count);
  bool renderPDFPage(BitmapSurface& surface, double position, int count, int x0, int y0, int x1,
                     int y1, double zoom);
  // Shows the screen `count` screens from the position; false without a
  // renderer or when the count passes the first or last screen.
  bool showScreen(double position, int count);
  // renderPDFPage on the screen shown: a render whose surface is sized
  // from that screen's page shows it first, then paints it.
  void paintPDFPage(BitmapSurface& surface, int x0, int y0, int x1, int y1, double zoom);
  // Paints the zoomed rectangle (x0, y0)-(x1, y1) of the page at the
  // position (after count screens) into the surface's origin, unclamped to
  // the page; answers the renderer's paint result, 0 when nothing painted.
  int renderPDFPageRect(BitmapSurface& surface, double position, int count, int x0, int y0, int x1,
                        int y1, double zoom);
  // Hands an event to the renderer on the screen of the position; answers
  // the area the renderer asked to repaint while handling it.
  IntRect handleEvent(double position, dpdoc::Event* event);

  // Hit tests, links and text boxes (layout_hits.cc). Each first shows the
  // screen of the location or position it is given and resets the
  // renderer's matrices, so that x and y are view coordinates of that
  // screen. The location at a point (or at one of the points around it).
  [[nodiscard]] LocationRef getLocationAtPoint(dpdoc::Location* location, double x, double y);
  // The link whose box holds the point or lies within `radius` of it;
  // internal links first.
  [[nodiscard]] LinkHit getLinkAtPoint(dpdoc::Location* location, double x, double y, double radius);
  // Appends the boxes of the text between the locations at two points.
  void getBoxesFromPointToPoint(double position, double x1, double y1, double x2, double y2, std::vector<Box>& boxes);
  // The boxes of the first hit of `text` from `start` to the end of its
  // screen; null when there is none.
  [[nodiscard]] std::unique_ptr<SearchBoxes> getSearchTextBoxes(dpdoc::Location* start, const dp::String& text);

  // The text selection, shown as a type-1 highlight of the renderer, and
  // highlights (layout_selection.cc). Each selection operation answers the
  // selection record, which stays the layout's.
  [[nodiscard]] const SelectionState& getLastSelection() const { return m_selection; }
  const SelectionState& clearSelection();
  // Selects the word under the point (or one of the points around it) on
  // the screen of the position.
  const SelectionState& selectWordAtPoint(double position, int x, int y);
  // Selects the text between two page positions.
  const SelectionState& selectRange(double start, double end);
  // Drags one end of the selection to a point of the current screen; the
  // other end stays.
  const SelectionState& moveSelectionLeftEndTo(int x, int y);
  const SelectionState& moveSelectionRightEndTo(int x, int y);
  // A highlight of type 0 to 3 in the type's default colour: its index, or
  // -1 (other types, or refused by the renderer).
  int addHighlight(int type, dpdoc::Location* start, dpdoc::Location* end);
  // The colour of the next highlights of type 0 to 3 (0xRRGGBB).
  void setDefaultHighlightColor(int type, int color);

  // dpdoc::RendererClient.
  [[nodiscard]] int interfaceVersion() override { return 1; }
  void getClientPair(int32_t* pair) override;
  void requestRepaint(int x0, int y0, int x1, int y1) override;
  void requestNavigation(const dp::String& url, const dp::String& target) override;
  void reportMouseInfo(const dpdoc::MouseInfo& info) override;
  void reportScreenChange() override {}
  void reportDocumentSizeChange() override;
  void clientNotificationB(uintptr_t) override {}
  void reportRendererError(const dp::String& error) override;
  void clientNotificationC(uintptr_t) override {}

 private:
  // Makes a new renderer (releasing the old one); false when the document
  // gives none.
  bool createRenderer();
  void setPageRectFromViewport();
  void skipEmptyScreen();
  // One screen forward or back, repeated while the renderer stays on a
  // screen that begins where this one did (at most 100 idle repeats).
  bool guardedStep(bool forward);
  // Navigates to the location of max(position, 0) when the document has one.
  void navigateNear(double position);
  // count screens forward (or back when negative); false when a step fails.
  bool stepScreens(int count);
  void logScreen(const char* label);
  void resetNavigationMatrix();
  // Shows the screen of the location and resets both matrices.
  void prepareView(dpdoc::Location* location);
  // The point itself, then points 6 and 12 units around it, nearest first:
  // where a location or word is looked for when the point has none.
  [[nodiscard]] static std::array<std::array<double, 2>, 13> probePoints(double x, double y);
  // The caret rectangles of the two ends of the range a–b (in either
  // order); false, with both empty, when the range has no boxes.
  bool getRangeEnds(dpdoc::Location* a, dpdoc::Location* b, IntRect& caretOfA, IntRect& caretOfB);
  // Whether the view point lies in a box of the range (bounds included).
  bool isPointInRange(dpdoc::Location* a, dpdoc::Location* b, double x, double y);
  // The start or end of the word of the characters around a location,
  // within the current screen.
  [[nodiscard]] LocationRef findWordStart(dpdoc::Location* from);
  [[nodiscard]] LocationRef findWordEnd(dpdoc::Location* from);
  // True, with a log line, when a does not lie before b or nothing lies
  // between them.
  bool isEmptyRange(dpdoc::Location* a, dpdoc::Location* b);
  // Takes a new selection, highlighted unless its ends are equal; false
  // (the old selection kept and shown again) when the renderer refuses
  // the highlight.
  bool setSelection(dpdoc::Location* start, dpdoc::Location* end, dpdoc::Location* startAnchor,
                    dpdoc::Location* endAnchor, const IntRect& startCaret, const IntRect& endCaret);
  // A type-1 highlight of the range in the selection's colour: its index,
  // or -1.
  int highlightSelection(dpdoc::Location* a, dpdoc::Location* b);
  // The renderer's index of the selection's highlight now: the type-1
  // highlights of others may have moved it. -1 when it is gone.
  int selectionHighlightIndex();
  // Removes the selection's highlight and empties the record.
  void dropSelection();
  // Shows the screen of the selection's start when it is not current.
  bool showSelectionScreen();
  // The location at a view point for an end drag (flags by the background).
  [[nodiscard]] LocationRef hitForDrag(int x, int y);
  [[nodiscard]] bool onCurrentScreen(double position);
  // Paints the rectangle cut to the surface; the renderer's answer, 0 when
  // nothing is left to paint.
  int paintClamped(BitmapSurface& surface, int x0, int y0, int x1, int y1);
  // Paints (0, 0)-(width, height), sizes saturated to int.
  int paintFromOrigin(BitmapSurface& surface, int64_t width, int64_t height);

  dpdoc::Document* m_document;  // not owned
  LayoutSettings m_settings;
  bool m_isPDF = false;
  double m_maxPageWidth = 0;
  RendererRef m_renderer;
  IntRect m_pageRect{0, 0, 0, 0, false};
  IntRect m_invalidRect;
  SelectionState m_selection;
  int32_t m_highlightColors[4] = {0xCBCBF9, 0xCBCBF9, 0xCBCBF9, 0xCBF9CB};
};

}  // namespace tarn
