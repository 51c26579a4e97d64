/*
 * Turns host input into DOM events, focus moves, selections and pointer feedback on a reflowed
 * document, and answers the host's questions about hits, ranges, highlights and links. A pair of
 * source locations is matched by areaRangeOf against the text pieces of the shown page, and
 * rangeBoxes has the layout turn the result into page-space boxes for repainting and range
 * queries. Hit tests run the other way, from a point through the area tree back to a source
 * location. Text pieces and link lists are cached with the page and layout generation they were
 * built for, so a page turn or a new layout outdates them. Stored highlights, the drag selection
 * and the focus are separate state that comes together in screenHighlights.
 */
#include "reflow/reflow_interaction.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "arearender/area_attributes.h"
#include "arearender/area_renderer.h"
#include "arearender/hit_test.h"
#include "arearender/range_geometry.h"
#include "base/checked_size.h"
#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "expansion/event.h"
#include "expansion/event_dispatch.h"
#include "expansion/expander_dom.h"
#include "expansion/link_following.h"
#include "foundation/string.h"
#include "foundation/struct_type.h"
#include "foundation/url.h"
#include "platform/event_records.h"
#include "reflow/content_walk.h"
#include "reflow/reflow_document.h"
#include "reflow/reflow_renderer.h"
#include "textlayout/glyph_set.h"
#include "vocabulary/known_name_table.h"
#include "vocabulary/vocabulary_namespaces.h"

namespace pxf {

namespace imaging = quorrin::imaging;

namespace {

using Lists = dpdoc::HighlightLists<ReflowLocation>;
constexpr int kSelectionType = Lists::kUser;
// The focus has no entry in m_highlights. The methods that read, recolour or remove highlights
// test for this type first and work from the processor's focused node instead.
constexpr int kFocusType = 2;
constexpr int kSecondType = Lists::kSearch;

// Pointer types reported to the client.
constexpr int kPointerDefault = 3;
// These values must agree with the "default", "text" and "vertical-text" rows of the table in
// pointerTypeOf, since they serve as its fallback.
constexpr int kPointerText = 20;
constexpr int kPointerVerticalText = 21;

const int kTextKind = static_cast<int>(xda::nameIdOf(xda::kRvtText));

bool isAreaText(const mdom::Node& node) { return !node.isNull() && node.traversal()->nodeType(node) == kTextKind; }

// Character offsets have a meaning in these nodes alone. For other nodes the code uses offset 0
// for the start and 1 for the end.
bool isTextNode(const mdom::Node& node) {
  if (node.isNull()) return false;
  const int kind = mdom::nodeKind(node.traversal()->nodeType(node));
  return kind == mdom::kTextNode || kind == mdom::kCDATASectionNode;
}

// A colour as the host gives it: its low three bytes.
uint32_t rgbOf(int color) { return static_cast<uint32_t>(color) & 0xFFFFFF; }

// The 0-to-1 channel of a colour `shift` bits up.
float channel(uint32_t color, int shift) { return float((color >> shift) & 255) / 255.0f; }

// Takes over the caller's reference. A location of another kind is released here, so the caller
// has nothing left to free whether or not the result is empty.
LocationRef adoptLocation(dpdoc::Location* location) {
  ReflowLocation* reflow = ReflowLocation::of(location);
  if (reflow == nullptr) {
    if (location != nullptr) location->release();
    return LocationRef();
  }
  return LocationRef::adopt(reflow);
}

// The pointer types of the CSS cursor keywords.
int pointerTypeOf(const uft::Value& cursor, int fallback) {
  static constexpr std::pair<const char*, int> kCursors[] = {
      {"none", 0},           {"crosshair", 2}, {"default", 3},     {"pointer", 4},      {"move", 5},
      {"e-resize", 6},       {"ew-resize", 7}, {"ne-resize", 8},   {"nesw-resize", 9},  {"nw-resize", 10},
      {"nwse-resize", 11},   {"n-resize", 12}, {"ns-resize", 13},  {"se-resize", 14},   {"sw-resize", 15},
      {"s-resize", 16},      {"w-resize", 17}, {"col-resize", 18}, {"row-resize", 19},  {"text", 20},
      {"vertical-text", 21}, {"wait", 22},     {"help", 23},       {"progress", 24},    {"cell", 25},
      {"copy", 26},          {"alias", 27},    {"no-drop", 28},    {"not-allowed", 29}, {"all-scroll", 30},
  };
  // A keyword outside the table gives the fallback. A cursor of "auto" over horizontal text
  // therefore ends as 20, the text pointer that handleMouse passes in.
  for (const auto& [keyword, type] : kCursors) {
    if (mrend::isKeyword(cursor, keyword)) return type;
  }
  return fallback;
}

// A URL value is written out in its string form and other values go through toString. What is
// still no string becomes a null String, which buildLinks uses to drop an external link.
dp::String platformText(const uft::Value& value) {
  if (value.isNull()) return dp::String();
  const uft::Value text = uft::URL::fromValue(value) != nullptr ? uft::URL::toString(value) : value.toString();
  return text.isString() ? dp::String::fromUftString(text) : dp::String();
}

// The outermost link element at or above an expanded node, or null.
mdom::Node outermostLink(mdom::Node node) {
  // The climb does not stop at the first link: a later match overwrites an earlier one, so with
  // nested links the one nearest the root is left at the end.
  mdom::Node link;
  for (; !node.isNull(); node.traversal()->moveToParent(node)) {
    if (xda::followLink(node, nullptr)) link = node;
  }
  return link;
}

// The page the renderer shows (its layout brought up to date), or -1.
int32_t shownPage(ReflowRenderer* renderer) {
  int32_t range[2] = {-1, -1};
  return renderer->getScreenPageRange(range) ? range[0] : -1;
}

// The view matrix applied to a page-space box, ordered.
quorrin::FloatRect toView(const imaging::Matrix& m, const quorrin::FloatRect& box) {
  // Two opposite corners are enough for scaling and shifting. The result is ordered because a
  // matrix that flips an axis swaps them: y from 10 to 20 under a factor of -1 gives -10 and -20,
  // stored as -20 to -10.
  const imaging::FloatPoint a = imaging::transformPoint(m, imaging::FloatPoint{box.x0, box.y0});
  const imaging::FloatPoint b = imaging::transformPoint(m, imaging::FloatPoint{box.x1, box.y1});
  return quorrin::FloatRect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// The range info of the renderer: two locations, their boxes computed for
// the layout and page they were asked on and again when either changed.
// It reads the renderer's state: released before the renderer.
class ReflowRangeInfo final : public dpdoc::RangeInfo {
 public:
  ReflowRangeInfo(ReflowInteraction* owner, LocationRef start, LocationRef end)
      : m_owner(owner), m_start(std::move(start)), m_end(std::move(end)) {}

  // There is no reference count, so a single release ends the object.
  void release() override { delete this; }
  // The four tests are strict: a location exactly at the screen's edge counts as neither before
  // nor after. Without an edge to compare with, screenOrder gives 0 and all four answer false.
  bool startsBeforeThisScreen() override { return screenOrder(m_start, true) < 0; }
  bool endsBeforeThisScreen() override { return screenOrder(m_end, true) < 0; }
  bool startsAfterThisScreen() override { return screenOrder(m_start, false) > 0; }
  bool endsAfterThisScreen() override { return screenOrder(m_end, false) > 0; }
  int getBoxCount() override { return static_cast<int>(boxes().boxes.size()); }
  bool getBox(int index, int flags, double* box) override {
    const RangeBoxes& all = boxes();
    if (index < 0 || static_cast<size_t>(index) >= all.boxes.size() || box == nullptr) return false;
    // Nonzero flags leave the box in page space. Zero flags put it through the current view
    // matrix, which is read on each call, so a change of view needs no new boxes.
    const quorrin::FloatRect b = flags != 0 ? all.boxes[size_t(index)] : toView(viewMatrix(), all.boxes[size_t(index)]);
    box[0] = b.x0;
    box[1] = b.y0;
    box[2] = b.x1;
    box[3] = b.y1;
    return true;
  }
  // The matrix is the same for all valid indexes. It is the one that takes the page-space boxes of
  // getBox to the view.
  bool getBoxMatrix(int index, double* matrix) override {
    if (index < 0 || static_cast<size_t>(index) >= boxes().boxes.size() || matrix == nullptr) return false;
    const imaging::Matrix m = viewMatrix();
    const double values[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
    std::copy(values, values + 6, matrix);
    return true;
  }
  // The box's allow-highlight flag.
  void queryBox(int index, int* exists) override {
    const RangeBoxes& all = boxes();
    // A bad index leaves *exists untouched, so the caller has to set it beforehand.
    if (index < 0 || static_cast<size_t>(index) >= all.boxes.size() || exists == nullptr) return;
    *exists = all.allowHighlight[size_t(index)] ? 1 : 0;
  }

 private:
  ~ReflowRangeInfo() override = default;

  [[nodiscard]] imaging::Matrix viewMatrix() const { return m_owner->renderer()->viewMatrix(); }

  // The returned reference is to the member itself, and a later call may refill it after a page
  // turn or a new layout. Callers read from it at once and do not keep it.
  const RangeBoxes& boxes() {
    const int32_t generation = m_owner->document()->layout().layoutGeneration();
    const int32_t page = shownPage(m_owner->renderer());
    if (generation != m_generation || page != m_page) {
      m_generation = generation;
      m_page = page;
      m_boxes = m_owner->rangeBoxes(*m_start, *m_end);
      // Building the boxes asks for the shown page, which may lay the document out again. The
      // generation is read once more so that the stored number belongs to the boxes just kept.
      m_generation = m_owner->document()->layout().layoutGeneration();
    }
    return m_boxes;
  }

  // The location against the screen's beginning (or end): 0 when the
  // screen has no such location.
  int screenOrder(const LocationRef& location, bool beginning) {
    dpdoc::Renderer* renderer = m_owner->renderer();
    // Both getters hand over a reference, which adoptLocation takes so that it is dropped on
    // return.
    LocationRef edge = adoptLocation(beginning ? renderer->getScreenBeginning() : renderer->getScreenEnd());
    return edge ? location->compareTo(*edge) : 0;
  }

  ReflowInteraction* m_owner;
  LocationRef m_start;
  LocationRef m_end;
  RangeBoxes m_boxes;
  int32_t m_generation = -1;
  int32_t m_page = -1;
};

}  // namespace

// Holds may nest, as when a dispatched event leads to another one. The layer counts them, and a
// null layer makes the hold do nothing.
ExpanderCacheHold::ExpanderCacheHold(xda::ExpanderDOM* layer) : m_layer(layer) {
  if (m_layer != nullptr) m_layer->raiseAttributeCacheDepth();
}

ExpanderCacheHold::~ExpanderCacheHold() {
  if (m_layer == nullptr) return;
  m_layer->lowerAttributeCacheDepth();
  // The caches are emptied when the outermost hold ends. Emptying them in an inner one would take
  // them away from the event still being handled outside it.
  if (m_layer->attributeCacheDepth() == 0) m_layer->resetCaches();
}

ReflowInteraction::ReflowInteraction(PXFDocument* document, ReflowRenderer* renderer)
    : m_document(document), m_renderer(renderer) {}

ReflowInteraction::~ReflowInteraction() = default;

// --- Geometry ---

const std::vector<ReflowInteraction::ShownText>& ReflowInteraction::shownTexts() {
  // The page is asked for before the generation is compared, because asking may start a layout and
  // change the generation. In the opposite order the old pieces could pass as current.
  const int32_t page = shownPage(m_renderer);
  if (page == m_shownPage && m_document->layout().layoutGeneration() == m_shownGeneration) return m_shown;
  m_shownPage = page;
  m_shownGeneration = m_document->layout().layoutGeneration();
  std::vector<ShownText>& texts = m_shown;
  // The page and generation are already stored at this point, so a call with no page shown caches
  // the empty list under page -1.
  texts.clear();
  if (page < 0) return texts;
  std::vector<mdom::Node> shown;
  m_document->layout().withShownPage(page, m_renderer->viewMatrix(), [&](mrend::Renderer& area) {
    const mdom::Node pageNode = mrend::findPage(area.treeSource()->rootNode(0), area.pageSetNumber(), area.pageIndex());
    if (pageNode.isNull()) return;
    mdom::Node node = pageNode;
    for (int flags = mdom::kStepReportEntries;;) {
      // The walk stays within the page's subtree, and the pieces are kept in the order it meets
      // them. The searches in areaRangeOf depend on that order.
      flags = pageNode.traversal()->step(pageNode, &node, flags);
      if ((flags & mdom::kStepDone) != 0 || node.isNull()) break;
      if (isAreaText(node)) shown.push_back(node);
    }
  });
  for (const mdom::Node& text : shown) {
    // Text that maps to no source location is left out, so no range or link can be found through
    // it.
    LocationRef mapped = LocationRef::adopt(ReflowLocation::at(m_document, m_document->layerNodeOf(text), -1));
    if (!mapped) continue;
    // The span 0 to 1 stands for the whole of a source node that is not text. A text node gets the
    // part shown in this piece: a text of 300 characters broken at 120 would give 0 to 120 on one
    // page and 120 to 300 on the next.
    int32_t from = 0;
    int32_t to = 1;
    if (isTextNode(mapped->node())) mrend::textSpanOf(text, &from, &to);
    const mdom::Node node = mapped->node();
    texts.push_back(ShownText{text, LocationRef::adopt(ReflowLocation::create(m_document, node, from, kAffinityNone)),
                              LocationRef::adopt(ReflowLocation::create(m_document, node, to, kAffinityNone))});
  }
  return texts;
}

// Finds the part of a source range that the shown page holds. With pieces 0-10 and 10-20 of one
// text node, the range 5 to 15 starts in the first piece (10 > 5) and ends in the second (10 <
// 15), with offsets 5 and 15. It returns false and leaves `out` alone when the page shows none of
// the range.
bool ReflowInteraction::areaRangeOf(const ReflowLocation& start, const ReflowLocation& end, mrend::TextRange& out) {
  const std::vector<ShownText>& texts = shownTexts();
  // A collapsed range needs the extra test for equality. For a caret at 10 between pieces 0-10 and
  // 10-20, the first search picks the second piece. Without the test the last search would pick
  // the first piece, and the pair would be rejected as out of order.
  const bool collapsed = start.compareTo(end) == 0;
  // The first piece that ends after the start, the last that begins before
  // the end (at it, for a collapsed range).
  const auto first =
      std::find_if(texts.begin(), texts.end(), [&](const ShownText& t) { return t.to->compareTo(start) > 0; });
  const auto last = std::find_if(texts.rbegin(), texts.rend(), [&](const ShownText& t) {
    const int order = t.from->compareTo(end);
    return order < 0 || (collapsed && order == 0);
  });
  // last.base() - 1 is the forward iterator to the element that the reverse iterator stands on. It
  // may be formed only after the rend() test, as base() is then past begin(). First lies after
  // last when the range falls between two pieces.
  if (first == texts.end() || last == texts.rend() || first > last.base() - 1) return false;
  out.startNode = first->area;
  // An offset limits the piece only if the location lies in the same source node, and it is then
  // clamped to what the piece shows. Otherwise -1 is stored, since an offset into another node
  // means nothing here.
  out.startOffset = first->from->node() == start.node() ? std::max(start.offset(), first->from->offset()) : -1;
  out.endNode = last->area;
  out.endOffset = last->to->node() == end.node() ? std::min(end.offset(), last->to->offset()) : -1;
  return true;
}

// The boxes are in page space, and the two lists of the result run in parallel by index. With no
// page shown, or none of the range on it, both stay empty.
RangeBoxes ReflowInteraction::rangeBoxes(const ReflowLocation& start, const ReflowLocation& end) {
  RangeBoxes result;
  const int32_t page = shownPage(m_renderer);
  if (page < 0) return result;
  // A hit test asks for the boxes of every link of the screen: they are
  // found once per screen.
  Link* link = screenLink(page, start, end);
  if (link != nullptr && link->boxes) return *link->boxes;
  mrend::TextRange range;
  // Leaving here stores nothing in the link, so a link without text on the page is searched for
  // again next time.
  if (!areaRangeOf(start, end, range)) return result;
  struct Collector final : mrend::BoxReceiver {
    explicit Collector(RangeBoxes& out) : result(out) {}
    void add(const quorrin::FloatRect& box, bool allowHighlight) override {
      result.boxes.push_back(box);
      result.allowHighlight.push_back(allowHighlight);
    }
    RangeBoxes& result;
  } collector(result);
  range.receiver = &collector;
  m_document->layout().withShownPage(page, m_renderer->viewMatrix(),
                                     [&](mrend::Renderer& area) { area.getRangeBoxes(range); });
  // The pointer leads into the vector of a LinkList. Nothing between the lookup and this store may
  // call buildLinks, which clears that vector.
  if (link != nullptr) link->boxes = result;
  return result;
}

// Changes to highlights, the drag and the focus reach the screen through here. Callers that
// replace a range must pass the old extent as well, or its pixels stay as they were.
void ReflowInteraction::repaintRange(const ReflowLocation& start, const ReflowLocation& end) {
  dpdoc::RendererClient* client = m_renderer->client();
  // At generation 0 it returns before rangeBoxes asks for the shown page, so a highlight change
  // does not start a layout by itself.
  if (client == nullptr || m_document->layout().layoutGeneration() == 0) return;
  const imaging::Matrix view = m_renderer->viewMatrix();
  for (const quorrin::FloatRect& box : rangeBoxes(start, end).boxes) {
    const quorrin::FloatRect r = toView(view, box);
    // Rounding goes outward so that partly covered pixels are included: a box from 10.2 to 20.7
    // asks for 10 to 21.
    client->requestRepaint(static_cast<int>(std::floor(r.x0)), static_cast<int>(std::floor(r.y0)),
                           static_cast<int>(std::ceil(r.x1)), static_cast<int>(std::ceil(r.y1)));
  }
}

// The result is never null, and the caller ends it with release(). It takes its own references to
// the locations, so the caller's stay with the caller.
dpdoc::RangeInfo* ReflowInteraction::getRangeInfo(dpdoc::Location* start, dpdoc::Location* end) {
  m_document->layout().ensureLayout();
  ReflowLocation* a = ReflowLocation::of(start);
  ReflowLocation* b = ReflowLocation::of(end);
  if (a != nullptr && b != nullptr && a->host() == m_document && b->host() == m_document && !a->node().isNull() &&
      !b->node().isNull()) {
    return new ReflowRangeInfo(this, LocationRef::share(a), LocationRef::share(b));
  }
  // Locations that are null, belong to another document or have no node give a collapsed range at
  // the document's beginning.
  LocationRef beginning = LocationRef::adopt(ReflowLocation::beginning(m_document));
  return new ReflowRangeInfo(this, beginning, beginning);
}

// The caller receives a reference of its own, or null when the document is not ready, no page is
// shown or the point maps to no location.
dpdoc::Location* ReflowInteraction::hitTest(double x, double y, int flags) {
  if (!m_document->loader().isReady()) return nullptr;
  const int32_t page = shownPage(m_renderer);
  if (page < 0) return nullptr;
  const auto hitAt = [&](int hitFlags) {
    mrend::HitResult hit;
    m_document->layout().withShownPage(page, m_renderer->viewMatrix(), [&](mrend::Renderer& area) {
      // A point no int holds (NaN, infinite, huge) saturates: it hits nothing.
      area.hitTest(hit, quorrin::truncateToInt(std::floor(float(x) + 0.5f)),
                   quorrin::truncateToInt(std::floor(float(y) + 0.5f)), 0, hitFlags);
    });
    return hit;
  };
  const mrend::HitResult hit = hitAt(flags);
  LocationRef location = locationOfHit(hit);
  // A box (a border, a background) stands for the start of its element,
  // which for a block carried over from an earlier page (a paragraph broken
  // across pages) lies on that page: a point over this page's part of the
  // box takes the nearest text of this page instead.
  if (location && !isAreaText(hit.node) && static_cast<int32_t>(location->getPagePosition()) != page) {
    // For example, a paragraph starts on page 3 and its background is hit on page 4. Its start
    // would send the caller back to page 3, so a second hit test looks for text on page 4. If that
    // finds nothing, the first location stands.
    LocationRef nearest = locationOfHit(hitAt(flags | mrend::kHitNearestText));
    if (nearest) location = nearest;
  }
  return location.release();
}

LocationRef ReflowInteraction::locationOfHit(const mrend::HitResult& hit) {
  if (hit.node.isNull()) return LocationRef();
  // Offset -1 asks for the node without a character position. This location is the answer for
  // boxes and for sources that are not text nodes.
  LocationRef mapped = LocationRef::adopt(ReflowLocation::at(m_document, m_document->layerNodeOf(hit.node), -1));
  const int32_t offset = isAreaText(hit.node) ? mrend::caretOffset(hit) : -1;
  if (!mapped || offset < 0 || !isTextNode(mapped->node())) return mapped;
  // The layout's text elements count in the offsets of their source text.
  return LocationRef::adopt(ReflowLocation::create(m_document, mapped->node(), offset, kAffinityBefore));
}

// --- Highlights ---

mdom::Node ReflowInteraction::focusNode() const {
  // The focused node is read from the processor on each call and is not copied here. m_focusShown
  // records just whether it is drawn as a highlight.
  xda::Processor* processor = m_document->processor();
  return processor == nullptr ? mdom::Node() : mdom::Node::fromValue(processor->interactiveState().focusedNode());
}

bool ReflowInteraction::focusShown() const { return m_focusShown && !focusNode().isNull(); }

// Works whether or not the focus is marked as shown, so it can be called on either side of a
// change to m_focusShown. It reads the current focus, so the old one has to be repainted before
// the focus moves.
void ReflowInteraction::repaintFocus() {
  const mdom::Node focus = focusNode();
  if (focus.isNull()) return;
  LocationRef start = LocationRef::adopt(ReflowLocation::create(m_document, focus, 0, kAffinityNone));
  LocationRef end = LocationRef::adopt(ReflowLocation::create(m_document, focus, 1, kAffinityNone));
  repaintRange(*start, *end);
}

int ReflowInteraction::addHighlight(int type, dpdoc::Location* start, dpdoc::Location* end) {
  // Must be worked out before the add, which makes the count nonzero.
  const bool firstSelection = type == kSelectionType && m_highlights.count(type) == 0;
  const int index = m_highlights.add(type, ReflowLocation::of(start), ReflowLocation::of(end));
  // The lists turned the range down, so there is nothing to repaint.
  if (index < 0) return -1;
  const Highlight& added = *m_highlights.at(type, index);
  if (firstSelection) m_anchor = added.start;
  repaintRange(*added.start, *added.end);
  return index;
}

void ReflowInteraction::removeHighlight(int type, int index) {
  if (type == kFocusType) {
    if (index != 0) return;
    // focusShown() depends on the flag cleared next. Asked afterwards it would say no, and the
    // drawn focus would stay on the screen.
    if (focusShown()) repaintFocus();
    m_focusShown = false;
    return;
  }
  const Highlight* highlight = m_highlights.at(type, index);
  if (highlight == nullptr) return;
  // The pointer leads into the list, and removal makes it invalid. The copy keeps the two
  // locations alive for the repaint that follows.
  const Highlight gone = *highlight;
  m_highlights.remove(type, index);
  repaintRange(*gone.start, *gone.end);
}

void ReflowInteraction::removeAllHighlights(int type) {
  if (type == kFocusType) {
    m_focusShown = false;
    return;
  }
  if (m_highlights.count(type) == 0) return;
  m_highlights.clear(type);
  // One repaint of everything takes the place of finding the boxes of each removed range.
  m_renderer->repaintAll();
}

int ReflowInteraction::getHighlightCount(int type) {
  if (type == kFocusType) return focusShown() ? 1 : 0;
  return m_highlights.count(type);
}

// On success the caller owns a reference to each of the two locations and must release both. On
// failure neither output is written.
bool ReflowInteraction::getHighlight(int type, int index, dpdoc::Location** start, dpdoc::Location** end) {
  if (start == nullptr || end == nullptr) return false;
  if (type == kFocusType) {
    if (index != 0 || !focusShown()) return false;
    *start = ReflowLocation::create(m_document, focusNode(), 0, kAffinityNone);
    *end = ReflowLocation::create(m_document, focusNode(), 1, kAffinityNone);
    return true;
  }
  const Highlight* highlight = m_highlights.at(type, index);
  if (highlight == nullptr) return false;
  *start = LocationRef(highlight->start).release();
  *end = LocationRef(highlight->end).release();
  return true;
}

int ReflowInteraction::getHighlightColor(int type, int index) {
  if (type == kFocusType) return m_focusColor;
  const Highlight* highlight = m_highlights.at(type, index);
  return highlight == nullptr ? 0 : static_cast<int>(highlight->color);
}

// List colours are cut to their low three bytes as they are stored, while the focus colour is kept
// as given and cut when painted. A colour of -1 thus goes into a list as 0xFFFFFF, but
// getHighlightColor returns -1 for the focus.
void ReflowInteraction::setHighlightColor(int type, int index, int color) {
  if (type == kFocusType) {
    if (index != 0) return;
    m_focusColor = color;
    if (focusShown()) repaintFocus();
    return;
  }
  if (!m_highlights.setColor(type, index, rgbOf(color))) return;
  const Highlight& highlight = *m_highlights.at(type, index);
  repaintRange(*highlight.start, *highlight.end);
}

void ReflowInteraction::navigateToHighlight(int type, int index) {
  dpdoc::Location* start = nullptr;
  dpdoc::Location* end = nullptr;
  if (!getHighlight(type, index, &start, &end)) return;
  // getHighlight handed over two references. These holders free them on return, after the renderer
  // has used the start.
  const dp::CountedRef<dpdoc::Location> heldStart = dp::CountedRef<dpdoc::Location>::adopt(start);
  const dp::CountedRef<dpdoc::Location> heldEnd = dp::CountedRef<dpdoc::Location>::adopt(end);
  m_renderer->navigateToLocation(start);
}

// The records serve painting and the pointer alike. Their order is selections, the drag, the
// focus, then search results, and handleMouse takes the first that holds the point, so a selection
// wins over a search result beneath it.
std::vector<mrend::PaintHighlight> ReflowInteraction::screenHighlights() {
  std::vector<mrend::PaintHighlight> records;
  LocationRef beginning = adoptLocation(m_renderer->getScreenBeginning());
  LocationRef end = adoptLocation(m_renderer->getScreenEnd());
  const auto add = [&](const Highlight& highlight, int type, int index) {
    const ReflowLocation* from = highlight.start.get();
    const ReflowLocation* to = highlight.end.get();
    if (beginning && end) {
      // Only what the screen shows: a range ending at its beginning or
      // starting at its end is not on it.
      if (from->compareTo(*end) >= 0 || to->compareTo(*beginning) <= 0) return;
      // The range is cut to the screen: one running from page 2 to page 4 is reduced to page 3
      // while that page is shown. The raw pointers borrow from `beginning` and `end`, which
      // outlive the lambda's calls.
      if (from->compareTo(*beginning) < 0) from = beginning.get();
      if (to->compareTo(*end) > 0) to = end.get();
    }
    mrend::TextRange range;
    if (!areaRangeOf(*from, *to, range)) return;
    mrend::PaintHighlight record;
    // The channels come out of the packed colour from the top down: 0xFF8000 gives red 1.0, green
    // 128 / 255, about 0.5, and blue 0.
    record.red = channel(highlight.color, 16);
    record.green = channel(highlight.color, 8);
    record.blue = channel(highlight.color, 0);
    record.name = uft::String::fromCString("");
    record.startNode = range.startNode;
    record.startOffset = range.startOffset;
    record.endNode = range.endNode;
    record.endOffset = range.endOffset;
    record.type = type;
    record.index = index;
    records.push_back(record);
  };
  const std::vector<Highlight>& selections = m_highlights.list(kSelectionType);
  for (size_t i = 0; i < selections.size(); ++i) add(selections[i], kSelectionType, int(i));
  // The drag is not part of the stored list, so it carries index -1. handleMouse skips negative
  // indexes and does not report it as a highlight.
  if (m_drag.start) add(m_drag, kSelectionType, -1);
  if (focusShown()) {
    Highlight focus{LocationRef::adopt(ReflowLocation::create(m_document, focusNode(), 0, kAffinityNone)),
                    LocationRef::adopt(ReflowLocation::create(m_document, focusNode(), 1, kAffinityNone)),
                    rgbOf(m_focusColor)};
    add(focus, kFocusType, 0);
  }
  const std::vector<Highlight>& seconds = m_highlights.list(kSecondType);
  for (size_t i = 0; i < seconds.size(); ++i) add(seconds[i], kSecondType, int(i));
  return records;
}

// --- Links ---

std::vector<mdom::Node> ReflowInteraction::screenLinkElements() {
  // A link broken into several text pieces is met several times and is listed once, where it first
  // appears. Links are found through the text shown on the page, so their order is that of the
  // text.
  std::vector<mdom::Node> links;
  for (const ShownText& text : shownTexts()) {
    const mdom::Node link = outermostLink(text.from->node());
    if (!link.isNull() && std::find(links.begin(), links.end(), link) == links.end()) links.push_back(link);
  }
  return links;
}

// Finds the cached link whose ends match exactly by node and offset. Lists from another page or
// generation are passed over, which keeps rangeBoxes from returning boxes of an old layout. The
// pointer is good until the next buildLinks on that list.
ReflowInteraction::Link* ReflowInteraction::screenLink(int32_t page, const ReflowLocation& start,
                                                       const ReflowLocation& end) {
  const auto same = [](const LocationRef& a, const ReflowLocation& b) {
    return a->node() == b.node() && a->offset() == b.offset();
  };
  for (LinkList* list : {&m_internal, &m_external}) {
    if (list->page != page || list->generation != m_document->layout().layoutGeneration()) continue;
    for (Link& link : list->links) {
      if (same(link.start, start) && same(link.end, end)) return &link;
    }
  }
  return nullptr;
}

void ReflowInteraction::buildLinks(LinkList& list, bool external) {
  m_document->layout().ensureLayout();
  list.links.clear();
  list.generation = m_document->layout().layoutGeneration();
  // The generation and page are stored before the early return below. Without a top-level document
  // the list is then empty but current, and it is not built again until the page or the layout
  // changes.
  list.page = shownPage(m_renderer);
  dpdoc::DocumentClient* client = m_document->client();
  auto* top = client == nullptr
                  ? nullptr
                  : static_cast<dpdoc::Document*>(client->getOptionalInterface("dpdoc::Document_topLevel"));
  if (top == nullptr) return;
  for (const mdom::Node& element : screenLinkElements()) {
    bool followable = false;
    const uft::Value address = xda::linkAddress(element, &followable);
    if (address.isNull()) continue;
    uft::Value base;
    element.traversal()->baseURL(&base, element);
    // The scheme decides which list a link belongs to. Under a base with the scheme "file", a
    // "file" address is internal and an "http" one external. A base that is no URL makes the
    // address external.
    const bool sameScheme = uft::URL::fromValue(base) != nullptr && uft::URL::scheme(base) == uft::URL::scheme(address);
    if (sameScheme == external) continue;
    Link link;
    link.start = LocationRef::adopt(ReflowLocation::create(m_document, element, 0, kAffinityNone));
    link.end = LocationRef::adopt(ReflowLocation::create(m_document, element, 1, kAffinityNone));
    if (external) {
      link.url = platformText(address);
      if (link.url.isNull()) continue;
    } else {
      dpdoc::Location* target = top->getLocationFromBookmark(platformText(address));
      // A link whose target the top-level document cannot find is left out, so indexes count the
      // links that can be followed to a place.
      if (target == nullptr) continue;
      link.target = dp::CountedRef<dpdoc::Location>::adopt(target);
    }
    list.links.push_back(std::move(link));
  }
}

int ReflowInteraction::screenLinkCount(LinkList& list, bool external) {
  // The page first: it brings the layout (and its generation) up to date.
  const int32_t page = shownPage(m_renderer);
  if (list.page != page || list.generation != m_document->layout().layoutGeneration()) buildLinks(list, external);
  return static_cast<int>(list.links.size());
}

int ReflowInteraction::getLinkCount() { return screenLinkCount(m_internal, false); }

int ReflowInteraction::getExternalLinkCount() { return screenLinkCount(m_external, true); }

bool ReflowInteraction::getLinkInfo(int index, dpdoc::LinkInfo* info) {
  return linkInfo(m_internal, false, index, info);
}

bool ReflowInteraction::getExternalLinkInfo(int index, dpdoc::LinkInfo* info) {
  return linkInfo(m_external, true, index, info);
}

bool ReflowInteraction::linkInfo(LinkList& list, bool external, int index, dpdoc::LinkInfo* info) {
  if (info == nullptr) return false;
  // A page turn drops the internal list until it is counted again.
  if (!external && list.page != shownPage(m_renderer)) return false;
  if (list.generation != m_document->layout().layoutGeneration()) buildLinks(list, external);
  if (index < 0 || static_cast<size_t>(index) >= list.links.size()) return false;
  const Link& link = list.links[size_t(index)];
  // Copies, because the ends may be cut to the screen below while the cached link keeps its full
  // range for screenLink to match.
  LocationRef start = link.start;
  LocationRef end = link.end;
  // A link that began on an earlier screen starts at the screen's
  // beginning and ends where the screen ends inside it, or at its end.
  LocationRef beginning = adoptLocation(m_renderer->getScreenBeginning());
  if (beginning && start->compareTo(*beginning) < 0 && isTextNode(beginning->node())) {
    const mdom::Node t = beginning->node();
    start = LocationRef::adopt(ReflowLocation::create(m_document, t, beginning->offset(), kAffinityNone));
    mdom::Node root = t;
    // The comma expression climbs first and tests afterwards, so the search begins at the parent
    // of the text. The nearest link found becomes the limit of the walk below. If there is none,
    // the walk stays within the text node itself.
    for (mdom::Node up = t; up.traversal()->moveToParent(up), !up.isNull();) {
      if (xda::followLink(up, nullptr)) {
        root = up;
        break;
      }
    }
    LocationRef screenEnd = adoptLocation(m_renderer->getScreenEnd());
    mdom::Node lastText = t;
    int32_t lastOffset = 0;
    mdom::Node node = t;
    for (int flags = mdom::kStepReportEntries;;) {
      // Walks on from the screen's first text and remembers the last text passed and its length.
      // If the screen ends in a text of the link at offset 25, the range ends there. If the link
      // runs out earlier in a text of 60 characters, it ends at 60. The test comes first because
      // the start node may itself hold the screen's end.
      if (screenEnd && node == screenEnd->node()) {
        if (isTextNode(node)) {
          lastText = node;
          lastOffset = screenEnd->offset();
        }
        break;
      }
      if (isTextNode(node)) {
        lastText = node;
        uft::Value text;
        node.traversal()->textValue(&text, node, 0, -1);
        lastOffset = text.isString() ? static_cast<int32_t>(uft::String::length(text)) : 0;
      }
      flags = root.traversal()->step(root, &node, flags);
      if ((flags & mdom::kStepDone) != 0 || node.isNull()) break;
    }
    end = LocationRef::adopt(ReflowLocation::create(m_document, lastText, lastOffset, kAffinityNone));
  }
  dpdoc::Location* target = nullptr;
  if (!external && link.target) {
    // The info takes over the references passed to reset. The target needs one more so that the
    // cached link keeps its own.
    link.target->addRef();
    target = link.target.get();
  }
  info->reset(start.release(), end.release(), target);
  info->url = external ? link.url : dp::String();
  return true;
}

// --- Focus, key and text events ---

bool ReflowInteraction::moveFocus(int direction) {
  // Directions 0 and 1 enter the screen at its first and last position. Directions 2 and 3 go on
  // from the current focus, forward and backward. It returns false and leaves the focus alone when
  // no link is found in the screen's range.
  xda::Processor* processor = m_document->processor();
  if (processor == nullptr || processor->expanderDOM() == nullptr || direction < 0 || direction > 3) return false;
  // The screen runs from its first position to its last (to the end of the
  // document on the last screen); links are visited in document order.
  const int32_t page = m_renderer->screenPage();
  const LocationRef first = m_document->layout().pageBoundary(page, false);
  const LocationRef last = m_document->layout().pageBoundary(page, true);
  if (!first || !last) return false;
  mdom::Node root;
  processor->expanderDOM()->getRootNode(&root);
  const mdom::Node endNode = m_renderer->isAtEnd() ? root : last->node();
  // The bits tell where the first node lies relative to the second. They follow the DOM's document
  // position flags, in which 0x08 marks a node that contains the other and 0x10 one that is
  // contained in it.
  const auto position = [](const mdom::Node& node, const mdom::Node& other) {
    return node.traversal()->compareDocumentPosition(node, other);
  };
  const mdom::Node focus = focusNode();
  const bool forward = direction == 0 || direction == 2;
  mdom::Node start = forward ? first->node() : last->node();
  bool included = true;
  if (direction == 2 && !focus.isNull()) {
    const int bits = position(focus, first->node());
    const bool precedes = (bits & mdom::kPositionPreceding) != 0 && (bits & 0x08) == 0;
    // Going forward continues from the focus unless it lies before this screen or the last move
    // ran out at the start. In those cases the search enters at the screen's first position. A
    // focused link that contains this position also counts as being on the screen.
    if ((!m_ranOutAtStart && !precedes) || (bits & 0x08) != 0) {
      start = focus;
      included = false;
    }
  } else if (direction == 3 && !m_ranOutAtEnd) {
    if (focus.isNull()) return false;
    const int bits = position(focus, last->node());
    // A focus that neither precedes the screen's last node nor lies inside it is beyond this
    // screen, so going backward finds nothing here.
    if ((bits & (mdom::kPositionPreceding | 0x10)) == 0) return false;
    start = focus;
    included = false;
  }
  // An included start inside links starts at the outermost of them.
  if (included) {
    // A screen may begin in the middle of a link's text. Starting at the link element lets the
    // test below offer that link itself.
    const mdom::Node link = outermostLink(start);
    if (!link.isNull()) start = link;
  }
  mdom::Node next;
  // The start is tested by itself first, and a match keeps the walk from running.
  if (included && xda::followLink(start, nullptr)) next = start;
  for (ContentWalk walk(root, start, forward, included); next.isNull() && walk.next();) {
    const mdom::Node& node = walk.node();
    if (forward) {
      const int bits = position(node, endNode);
      // Past the screen's last node the search fails. On the last screen endNode is the root,
      // whose descendants carry the 0x10 bit, so the search goes on to the end of the document.
      if ((bits & mdom::kPositionFollowing) != 0 && (bits & 0x10) == 0) return false;
    } else {
      const int bits = position(node, first->node());
      // Going backward, a node before the screen ends the search, unless it contains the first
      // node or lies inside it. A link that began on an earlier page and reaches into this one can
      // still take the focus.
      if ((bits & mdom::kPositionPreceding) != 0 && (bits & (0x08 | 0x10)) == 0) return false;
    }
    if (xda::followLink(node, nullptr)) next = node;
  }
  if (next.isNull()) return false;
  processor->interactiveState().setFocus(next);
  if (dpdoc::RendererClient* client = m_renderer->client()) client->clientNotificationB(kFocusType);
  return true;
}

// Subkinds 0 to 3 move the focus, 9 hides it and 10 activates it. What cannot be handled here is
// marked as rejected and passed on to the host.
void ReflowInteraction::handleNavigation(int subKind, dpdoc::Event* event, dpdoc::EventRecord* record) {
  const auto passOn = [&] {
    event->rejected = true;
    if (record != nullptr) record->passOn();
  };
  if (subKind >= 0 && subKind <= 3) {
    // This has to come before moveFocus, because repaintFocus works on the current focus and could
    // no longer find the old one afterwards.
    repaintFocus();
    if (!m_focusShown) {
      repaintFocus();
      m_focusShown = true;
    }
    if (moveFocus(subKind)) {
      m_ranOutAtStart = m_ranOutAtEnd = false;
      repaintFocus();
      return;
    }
    const bool forward = subKind == 1 || subKind == 2;
    // The flags remember the edge at which the focus left: the end after 1 or 2, the start after 0
    // or 3. The next move back (3) or on (2) then enters the screen from that edge and not from
    // the old focus.
    m_ranOutAtEnd = forward;
    m_ranOutAtStart = !forward;
    repaintFocus();
    m_focusShown = false;
    passOn();
  } else if (subKind == 9) {
    if (focusShown()) repaintFocus();
    m_focusShown = false;
  } else if (subKind == 10) {
    xda::Processor* processor = m_document->processor();
    // A failed move leaves the processor's focused node in place. The flags keep that node from
    // being activated after the focus has run out of the screen.
    if (m_ranOutAtStart || m_ranOutAtEnd || processor == nullptr || !processor->interactiveState().activateFocus())
      passOn();
  }
}

// --- Pointer events ---

void ReflowInteraction::dispatchMouse(const char* type, const mdom::Node& node, const mdom::Node& related, int x, int y,
                                      int button, int modifiers, float hitX, float hitY) {
  xda::Processor* processor = m_document->processor();
  if (processor == nullptr || node.isNull()) return;
  uft::Value event = uft::makeStruct<events::MouseEvent>(
      events::MouseEvent::descriptor(), xda::makeName(xda::VocabularyNamespace::kEv, type), uint8_t{0}, uint16_t{0});
  // The pointer leads into the event value, so the fields filled in here are what the handlers
  // see.
  auto* mouse = uft::structPayload<events::MouseEvent>(event, events::MouseEvent::descriptor());
  mouse->relatedTarget = related;
  mouse->x = x;
  mouse->y = y;
  mouse->button = static_cast<uint16_t>(button);
  mouse->modifiers = static_cast<uint16_t>(modifiers);
  mouse->embedX = hitX;
  mouse->embedY = hitY;
  events::dispatchToNode(node, event, processor);
  // Cleared after the dispatch, so an event value that outlives it does not hold on to the related
  // element.
  mouse->relatedTarget = mdom::Node();
  events::Event::reset(event);
}

// A press sets a collapsed range with both ends and the anchor at the point. Later moves span from
// the anchor to the point, in document order: with the anchor at 10, a move to 20 selects 10 to 20
// and a move to 4 selects 4 to 10.
void ReflowInteraction::dragSelect(bool press, const ReflowLocation& at) {
  LocationRef location = LocationRef::share(const_cast<ReflowLocation*>(&at));
  if (press || !m_drag.start) {
    m_drag = Highlight{location, location, Lists::kUserColor};
    m_anchor = location;
    repaintRange(at, at);
    return;
  }
  const bool before = at.compareTo(*m_anchor) < 0;
  LocationRef start = before ? location : m_anchor;
  LocationRef end = before ? m_anchor : location;
  // The repaint covers the old and the new selection together. Shrinking from 10-20 to 10-15
  // repaints 10 to 20, otherwise the highlight would stay drawn over 15 to 20.
  const ReflowLocation* from = start->compareTo(*m_drag.start) < 0 ? start.get() : m_drag.start.get();
  const ReflowLocation* to = end->compareTo(*m_drag.end) > 0 ? end.get() : m_drag.end.get();
  // The raw pointers may lead to the locations of the old drag, which the assignments below could
  // free. These references keep them alive until the repaint is done.
  LocationRef repaintFrom = LocationRef::share(const_cast<ReflowLocation*>(from));
  LocationRef repaintTo = LocationRef::share(const_cast<ReflowLocation*>(to));
  m_drag.start = start;
  m_drag.end = end;
  repaintRange(*repaintFrom, *repaintTo);
}

void ReflowInteraction::pointerLeft() {
  // The event goes out before m_hovered is cleared, as that is its target. No pointer position is
  // known here, so the coordinates are zero.
  if (!m_hovered.isNull()) dispatchMouse("mouseout", m_hovered, mdom::Node(), 0, 0, 0, 0, 0, 0);
  m_hovered = mdom::Node();
  if (xda::Processor* processor = m_document->processor()) processor->interactiveState().setHovered(mdom::Node());
}

// Handles one pointer event in a fixed order: hit test, hover state, selection, then DOM events,
// and last the report to the client.
void ReflowInteraction::handleMouse(const char* type, int x, int y, int button, int modifiers) {
  xda::Processor* processor = m_document->processor();
  const int32_t page = shownPage(m_renderer);
  if (processor == nullptr || page < 0) return;
  const bool press = std::strcmp(type, "mousedown") == 0;
  const bool move = std::strcmp(type, "mousemove") == 0;
  dpdoc::MouseInfo info;
  // The expander layer keeps its attribute caches for the whole event (the
  // hover marking, the hit and the DOM dispatches read the same elements),
  // and embedded documents may fill in what lies under the pointer.
  const ExpanderCacheHold hold(processor->expanderDOM());
  // Puts back the previous m_pendingInfo on leaving, so handling that nests inside another event
  // gives the slot back to it. It is declared after `info` and so is destroyed first, which keeps
  // the member from pointing at a dead local.
  struct Pending {
    dpdoc::MouseInfo*& slot;
    dpdoc::MouseInfo* outer;
    ~Pending() { slot = outer; }
  } pending{m_pendingInfo, m_pendingInfo};
  m_pendingInfo = &info;
  mrend::HitResult hit;
  // Collected ahead of the callback because building the records enters withShownPage itself to
  // find the page's text.
  std::vector<mrend::PaintHighlight> highlights = screenHighlights();
  int highlightType = 0;
  int highlightIndex = 0;
  m_document->layout().withShownPage(page, m_renderer->viewMatrix(), [&](mrend::Renderer& area) {
    area.hitTest(hit, x, y, 0, 0);
    for (const mrend::PaintHighlight& record : highlights) {
      // The first match wins, and the running drag, with index -1, is left out. With no match,
      // type and index both stay 0.
      if (record.index >= 0 && area.isPointInRange(float(x), float(y), record)) {
        highlightType = record.type;
        highlightIndex = record.index;
        break;
      }
    }
  });
  const bool textHit = isAreaText(hit.node);
  LocationRef target = locationOfHit(hit);
  const mdom::Node targetNode = target ? target->node() : mdom::Node();
  int fallback = kPointerDefault;
  if (textHit) {
    fallback = mrend::isVerticalText(hit.node) ? kPointerVerticalText : kPointerText;
  }
  xda::InteractiveInfo interactive;
  processor->interactiveState().setHovered(targetNode, &interactive);
  info.pointerType = targetNode.isNull() ? fallback : pointerTypeOf(interactive.cursor, fallback);
  if (!targetNode.isNull()) {
    info.linkURL = platformText(interactive.link);
    info.toolTip = platformText(interactive.alt);
  }
  // The pointer's selection: a press on text starts one, a move with the
  // button down drags it. The stored highlights stay as they are.
  bool selectionChanged = false;
  if (press && m_drag.start) {
    // The repaint needs the locations of the old drag, so it comes before they are dropped.
    repaintRange(*m_drag.start, *m_drag.end);
    m_drag = Highlight{};
    m_anchor = LocationRef();
    selectionChanged = true;
  }
  // The low bit of the button stands for the pressed button that selects. Both the press and the
  // moves need text under the point, so dragging over a box or a margin leaves the selection as it
  // was.
  if ((press || move) && (button & 1) != 0 && textHit && !targetNode.isNull()) {
    dragSelect(press, *target);
    selectionChanged = true;
  }
  dpdoc::RendererClient* client = m_renderer->client();
  if (selectionChanged && client != nullptr) client->clientNotificationB(kSelectionType);
  info.highlightType = highlightType;
  info.highlightIndex = highlightIndex;

  // Client coordinates: the point in the document's space.
  imaging::Matrix inverse;
  imaging::FloatPoint point{float(x), float(y)};
  // If the view matrix cannot be inverted, the point stays in view coordinates.
  if (imaging::invertMatrix(inverse, m_renderer->viewMatrix()) != 0) point = imaging::transformPoint(inverse, point);
  const int cx = static_cast<int>(std::floor(point.x + 0.5f));
  const int cy = static_cast<int>(std::floor(point.y + 0.5f));
  mdom::Node element = targetNode;
  // The hover and active states are given the text node that was hit, while DOM mouse events go to
  // the element holding it.
  if (isTextNode(element)) element.traversal()->moveToParent(element);
  // Moving between two texts of one element sends no events. On a change the old element gets its
  // mouseout first, and m_hovered is already updated when mouseover reaches the new one.
  if (!(element == m_hovered)) {
    const mdom::Node old = m_hovered;
    if (!old.isNull()) dispatchMouse("mouseout", old, element, cx, cy, button, modifiers, hit.embeddedX, hit.embeddedY);
    m_hovered = element;
    if (!element.isNull())
      dispatchMouse("mouseover", element, old, cx, cy, button, modifiers, hit.embeddedX, hit.embeddedY);
  }
  // The active state changes before the event itself is dispatched, so handlers of a press or a
  // release already find the new state.
  if (std::strcmp(type, "mouseup") == 0) processor->interactiveState().setActive(mdom::Node());
  if (press) processor->interactiveState().setActive(targetNode);
  if (!targetNode.isNull())
    dispatchMouse(type, element, mdom::Node(), cx, cy, button, modifiers, hit.embeddedX, hit.embeddedY);
  // The report comes last because setPointerInfo may replace the whole record during the
  // dispatches above.
  if (client != nullptr) client->reportMouseInfo(info);
}

void ReflowInteraction::setPointerInfo(const dpdoc::MouseInfo& info) {
  // Outside of handleMouse no record is pending and the call has no effect.
  if (m_pendingInfo != nullptr) *m_pendingInfo = info;
}

void ReflowInteraction::handleEvent(dpdoc::Event* event) {
  if (event == nullptr || !m_document->loader().isReady()) return;
  m_document->layout().ensureLayout();
  xda::Processor* processor = m_document->processor();
  dpdoc::EventRecord* record = event->record;
  if (record == nullptr) {
    // The platform's own pointer events: a press with the button, a move
    // that selects with it, a release.
    if (event->type != dpdoc::Event::kPointer) {
      event->rejected = true;
      return;
    }
    const bool selects = (event->state & dpdoc::Event::kMoveSelects) != 0;
    // A selecting move is passed on with button 1, which is the bit handleMouse tests before it
    // extends the drag.
    if (event->code == dpdoc::Event::kMove) handleMouse("mousemove", event->x, event->y, selects ? 1 : 0, 0);
    if (event->code == dpdoc::Event::kPress) handleMouse("mousedown", event->x, event->y, 1, 0);
    if (event->code == dpdoc::Event::kRelease) handleMouse("mouseup", event->x, event->y, 1, 0);
    return;
  }
  switch (record->kind()) {
    case dpdoc::EventRecord::kNavigation:
      handleNavigation(record->subKind(), event, record);
      break;
    case dpdoc::EventRecord::kMouse: {
      auto* mouse = dynamic_cast<dpdoc::MouseEventRecord*>(record);
      if (mouse == nullptr) break;
      // Indexed by subkind, so the order matters. Subkind 5 is the pointer leaving the document,
      // and other values do nothing.
      static constexpr const char* kTypes[] = {"mousemove", "mouseup", "mousedown", "click"};
      const int sub = mouse->subKind();
      if (sub >= 0 && sub <= 3) {
        // Button and modifiers are cut to the 16 bits that the mouse event's fields can hold.
        handleMouse(kTypes[sub], mouse->x(), mouse->y(), mouse->button() & 0xffff, mouse->modifiers() & 0xffff);
      } else if (sub == 5) {
        pointerLeft();
      }
      break;
    }
    case dpdoc::EventRecord::kText: {
      auto* text = dynamic_cast<dpdoc::TextEventRecord*>(record);
      const mdom::Node focus = focusNode();
      // Typed text goes to the focused node even while the focus is not drawn. Without a focus it
      // is dropped here and the event is not marked as rejected.
      if (text == nullptr || focus.isNull() || processor == nullptr) break;
      const dp::String typed = text->text();
      if (typed.isNull()) break;
      uft::Value event = uft::makeStruct<events::TextEvent>(events::TextEvent::descriptor(),
                                                            xda::makeName(xda::VocabularyNamespace::kEv, "textInput"),
                                                            uint8_t{0}, uint16_t{0});
      uft::structPayload<events::TextEvent>(event, events::TextEvent::descriptor())->data =
          dp::String::uftString(typed);
      const ExpanderCacheHold hold(processor->expanderDOM());
      events::dispatchToNode(focus, event, processor);
      events::Event::reset(event);
      break;
    }
    case dpdoc::EventRecord::kKeyboard: {
      auto* key = dynamic_cast<dpdoc::KeyboardEventRecord*>(record);
      const mdom::Node focus = focusNode();
      const int direction = record->subKind();
      // Subkind 0 becomes keydown and 1 becomes keyup. Others are ignored, as are keys pressed
      // while nothing has the focus.
      if (key == nullptr || focus.isNull() || processor == nullptr || (direction != 0 && direction != 1)) break;
      const dp::String identifier = key->keyIdentifier();
      size_t length = 0;
      // A key with a null or empty identifier sends no event.
      if (identifier.isNull() || identifier.data(&length) == nullptr || length == 0) break;
      uft::Value event = uft::makeStruct<events::KeyboardEvent>(
          events::KeyboardEvent::descriptor(),
          xda::makeName(xda::VocabularyNamespace::kEv, direction == 0 ? "keydown" : "keyup"), uint8_t{0}, uint16_t{0});
      auto* payload = uft::structPayload<events::KeyboardEvent>(event, events::KeyboardEvent::descriptor());
      payload->keyIdentifier = dp::String::uftString(identifier);
      payload->modifiers = static_cast<uint16_t>(key->modifiers());
      payload->keyLocation = static_cast<uint16_t>(key->keyCode());
      events::dispatchToNode(focus, event, processor);
      events::Event::reset(event);
      break;
    }
    default:
      break;
  }
}

}  // namespace pxf
