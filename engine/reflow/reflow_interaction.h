#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "arearender/range_geometry.h"
#include "base/rect.h"
#include "dom/node.h"
#include "platform/highlight_lists.h"
#include "platform/renderer.h"
#include "reflow/reflow_location.h"

namespace dpdoc {
struct EventRecord;
}

namespace mrend {
struct HitResult;
}

namespace xda {
class ExpanderDOM;
}

namespace pxf {

class PXFDocument;
class ReflowRenderer;

// Keeps the expander layer's attribute caches while alive, as events and
// paints do for their whole call; the last hold to go resets them.
class ExpanderCacheHold {
 public:
  explicit ExpanderCacheHold(xda::ExpanderDOM* layer);
  ~ExpanderCacheHold();
  ExpanderCacheHold(const ExpanderCacheHold&) = delete;
  ExpanderCacheHold& operator=(const ExpanderCacheHold&) = delete;

 private:
  xda::ExpanderDOM* m_layer;
};

// The boxes of a range on the current screen, in page space, and for each
// whether its text may be highlighted.
struct RangeBoxes {
  std::vector<quorrin::FloatRect> boxes;
  std::vector<bool> allowHighlight;
};

using Highlight = dpdoc::Highlight<ReflowLocation>;

// What a reader does on a reflow renderer's screen besides turning pages:
// hit tests, range boxes, highlights (type 1 the reader's, 3 a second list,
// 2 the focused link), the links of the screen, keyboard focus moves and
// pointer events with their drag selection. Owned by its renderer, which
// delegates these operations to it; the document outlives both.
class ReflowInteraction {
 public:
  ReflowInteraction(PXFDocument* document, ReflowRenderer* renderer);
  ~ReflowInteraction();
  ReflowInteraction(const ReflowInteraction&) = delete;
  ReflowInteraction& operator=(const ReflowInteraction&) = delete;

  // The text location at a view point (before the caret that the point
  // gives), or null. A point over a box carried over from an earlier page
  // answers the nearest text of the page shown.
  [[nodiscard]] dpdoc::Location* hitTest(double x, double y, int flags);
  // Pointer events (records of kind 2, or pointer events of the platform),
  // link navigation (kind 1), text (3) and key (4) events.
  void handleEvent(dpdoc::Event* event);
  // What an embedded document reports under the pointer while a mouse event
  // is handled replaces what this screen found; ignored otherwise.
  void setPointerInfo(const dpdoc::MouseInfo& info);

  int addHighlight(int type, dpdoc::Location* start, dpdoc::Location* end);
  void setHighlightColor(int type, int index, int color);
  [[nodiscard]] int getHighlightColor(int type, int index);
  void navigateToHighlight(int type, int index);
  [[nodiscard]] int getHighlightCount(int type);
  bool getHighlight(int type, int index, dpdoc::Location** start, dpdoc::Location** end);
  void removeHighlight(int type, int index);
  void removeAllHighlights(int type);

  [[nodiscard]] int getLinkCount();
  bool getLinkInfo(int index, dpdoc::LinkInfo* info);
  [[nodiscard]] int getExternalLinkCount();
  bool getExternalLinkInfo(int index, dpdoc::LinkInfo* info);
  [[nodiscard]] dpdoc::RangeInfo* getRangeInfo(dpdoc::Location* start, dpdoc::Location* end);

  // The boxes of the range between two locations of the document on the
  // current screen.
  [[nodiscard]] RangeBoxes rangeBoxes(const ReflowLocation& start, const ReflowLocation& end);
  // The highlights that paint asks the area-tree renderer to lay over the
  // screen: types 1 (with the drag selection), 2 and 3 in that order.
  [[nodiscard]] std::vector<mrend::PaintHighlight> screenHighlights();

  [[nodiscard]] PXFDocument* document() const { return m_document; }
  [[nodiscard]] ReflowRenderer* renderer() const { return m_renderer; }

 private:
  struct Link {
    LocationRef start;
    LocationRef end;
    // An internal link's target (a location of the top-level document;
    // each copy holds a reference); an external link's address.
    dp::CountedRef<dpdoc::Location> target;
    dp::String url;
    // Its boxes on the list's screen, once asked for.
    std::optional<RangeBoxes> boxes;
  };
  struct LinkList {
    std::vector<Link> links;
    int32_t generation = -1;
    int32_t page = -1;
  };

  // The location of an area-tree hit: before the caret it gives in text.
  [[nodiscard]] LocationRef locationOfHit(const mrend::HitResult& hit);
  // Asks the client to repaint the boxes of a range (once the document has
  // been laid out).
  void repaintRange(const ReflowLocation& start, const ReflowLocation& end);
  [[nodiscard]] mdom::Node focusNode() const;
  [[nodiscard]] bool focusShown() const;
  void repaintFocus();
  // A text element of the current page, the expanded node it shows and the
  // text offsets of its piece (0 and 1 for an element's).
  struct ShownText {
    mdom::Node area;
    LocationRef from;
    LocationRef to;
  };
  // Those of the current page, kept for its layout and page.
  [[nodiscard]] const std::vector<ShownText>& shownTexts();
  // The range between two locations as the current page shows it (the
  // receiver left unset); false when the page shows nothing of it.
  [[nodiscard]] bool areaRangeOf(const ReflowLocation& start, const ReflowLocation& end, mrend::TextRange& out);
  // The link of a list made for the page and the current layout whose
  // range runs from start to end, or null.
  [[nodiscard]] Link* screenLink(int32_t page, const ReflowLocation& start, const ReflowLocation& end);
  // Rebuilds a link list from the current screen.
  void buildLinks(LinkList& list, bool external);
  // The size of a link list, rebuilt first when it was made for another
  // page or layout.
  int screenLinkCount(LinkList& list, bool external);
  bool linkInfo(LinkList& list, bool external, int index, dpdoc::LinkInfo* info);
  // The link elements of the expanded tree shown on the current page, in
  // document order (the outermost of nested links).
  [[nodiscard]] std::vector<mdom::Node> screenLinkElements();

  // Moves the focus to the first (0), last (1), next (2) or previous (3)
  // link of the screen in document order; false when there is none.
  bool moveFocus(int direction);
  void handleNavigation(int subKind, dpdoc::Event* event, dpdoc::EventRecord* record);
  void handleMouse(const char* type, int x, int y, int button, int modifiers);
  void pointerLeft();
  void dispatchMouse(const char* type, const mdom::Node& node, const mdom::Node& related, int x, int y, int button,
                     int modifiers, float hitX, float hitY);
  void dragSelect(bool press, const ReflowLocation& at);

  PXFDocument* m_document;     // borrowed
  ReflowRenderer* m_renderer;  // the owner
  dpdoc::HighlightLists<ReflowLocation> m_highlights;
  int m_focusColor = 0x808080;
  bool m_focusShown = false;
  bool m_ranOutAtStart = false;
  bool m_ranOutAtEnd = false;
  // The pointer's own selection, dragged from the anchor; the stored
  // highlights stay as they are.
  Highlight m_drag;
  LocationRef m_anchor;
  mdom::Node m_hovered;
  // What lies under the pointer, filled while a mouse event is handled.
  dpdoc::MouseInfo* m_pendingInfo = nullptr;
  LinkList m_internal;
  LinkList m_external;
  std::vector<ShownText> m_shown;
  int32_t m_shownGeneration = -1;
  int32_t m_shownPage = -1;
};

}  // namespace pxf
