/*
 * Shows a package as one view by keeping a renderer per chapter, made on first need, and
 * forwarding to the one of the current chapter. Settings are stored here as well as passed on, so
 * that rendererOf can replay them to a renderer made later. Moves between chapters go through
 * show, which changes the current index and tells the client. Locations are unwrapped to the
 * chapter's own on the way in and wrapped with the current index on the way out. Highlights live
 * in one list for the package and are mirrored into the chapter renderers, whose indexes differ
 * from the package's.
 */
#include "epub/package_renderer.h"

#include <algorithm>

#include <string>
#include <utility>

#include "epub/package_document.h"
#include "epub/package_location.h"
#include "platform/counted_ref.h"
#include "platform/highlight_lists.h"

namespace package {

// The client of every sub-renderer: everything goes on to the view's own
// client.
class PackageRenderer::SubClient final : public dpdoc::RendererClient {
 public:
  explicit SubClient(dpdoc::RendererClient* client) : m_client(client) {}
  int interfaceVersion() override { return 1; }
  void getClientPair(int32_t* pair) override { m_client->getClientPair(pair); }
  // Coordinates pass unconverted, as they do in paint: the chapter's view matrix already places it
  // in the view.
  void requestRepaint(int x0, int y0, int x1, int y1) override {
    m_client->requestRepaint(x0, y0, x1, y1);
  }
  void requestRepaintDeferred(int x0, int y0, int x1, int y1) override {
    m_client->requestRepaintDeferred(x0, y0, x1, y1);
  }
  void requestNavigation(const dp::String& url, const dp::String& target) override {
    m_client->requestNavigation(url, target);
  }
  void reportMouseInfo(const dpdoc::MouseInfo& info) override { m_client->reportMouseInfo(info); }
  // Held while the package shows a chapter: the view hears of it once.
  void reportScreenChange() override {
    if (m_holding) {
      m_held = true;
    } else {
      m_client->reportScreenChange();
    }
  }
  void reportDocumentSizeChange() override { m_client->reportDocumentSizeChange(); }
  void clientNotificationB(uintptr_t word) override { m_client->clientNotificationB(word); }
  void reportRendererError(const dp::String& error) override {
    m_client->reportRendererError(error);
  }
  void clientNotificationC(uintptr_t word) override { m_client->clientNotificationC(word); }
  void clientNotificationD(uintptr_t word) override { m_client->clientNotificationD(word); }

  // Holds the chapters' screen-change notices until endHolding, which
  // tells whether one came.
  void holdScreenChanges() { m_holding = true; }
  bool endHolding() {
    const bool held = m_held;
    // Both flags are cleared, so the next hold starts with no notice pending and later notices go
    // straight through.
    m_holding = m_held = false;
    return held;
  }

 private:
  dpdoc::RendererClient* m_client;
  bool m_holding = false;
  bool m_held = false;
};

// One highlight: its ends and colour, its type and, when it was given to
// its chapter's renderer, the index there.
struct PackageRenderer::Highlight : dpdoc::Highlight<PackageLocation> {
  int type = 0;
  // Stays -1 while the chapter has no renderer, when the ends lie in different chapters, or when
  // the chapter refused the range.
  int subIndex = -1;
};

namespace {

// Null for a null location, one of another kind or one of another document; callers need no
// further check before using index and sub.
PackageLocation* ownLocation(dpdoc::Location* location, PackageDocument* document) {
  auto* own = dynamic_cast<PackageLocation*>(location);
  return own != nullptr && own->document() == document ? own : nullptr;
}

}  // namespace

PackageRenderer::PackageRenderer(PackageDocument* document, dpdoc::RendererClient* client)
    : RendererBase(client), m_document(document), m_subClient(new SubClient(client)) {
  // The document learns this view's starting settings before it can report an opened chapter to
  // it.
  giveViewSettings();
  m_document->addRenderer(this);
}

PackageRenderer::~PackageRenderer() {
  // Unregistering comes first, so that no chapterOpened call can add a renderer while the map is
  // being released. The highlights then drop their locations while the chapter renderers still
  // exist.
  m_document->removeRenderer(this);
  m_highlights.clear();
  for (auto& entry : m_renderers) entry.second->release();
}

template <class Apply>
void PackageRenderer::forEachRenderer(Apply apply) {
  // Reaches the renderers made so far; a setter that uses this must also store its value for
  // rendererOf to replay.
  for (auto& entry : m_renderers) apply(entry.second);
}

dpdoc::Renderer* PackageRenderer::current() const {
  // Finds nothing until a chapter has been shown, so callers have to handle null.
  auto found = m_renderers.find(m_current);
  return found == m_renderers.end() ? nullptr : found->second;
}

// Returns the chapter's renderer, making it and bringing it up to date with the stored settings if
// needed; null when the chapter has no document or makes no renderer. The map holds the reference,
// so callers do not release the result.
dpdoc::Renderer* PackageRenderer::rendererOf(int index) {
  auto found = m_renderers.find(index);
  if (found != m_renderers.end()) return found->second;
  dpdoc::Document* chapter = m_document->chapter(index);
  // Opening the chapter may have given it its renderer (chapterOpened).
  found = m_renderers.find(index);
  // Without this second look, a chapter opened just now would get two renderers, and emplace would
  // keep the first and lose the other.
  if (found != m_renderers.end()) return found->second;
  dpdoc::Renderer* renderer = chapter != nullptr ? chapter->createRenderer(m_subClient.get())
                                                 : nullptr;
  if (renderer == nullptr) return nullptr;
  // Entered before the settings go out, so that a nested request for the same chapter finds this
  // renderer instead of making another.
  m_renderers.emplace(index, renderer);
  // Skipping 12 relies on a new renderer starting out at that size.
  if (m_fontSize != 12.0) renderer->setFontSize(m_fontSize);
  if (m_hasViewport) giveViewport(index, renderer);
  if (m_hasPageNumbers) renderer->showPageNumbers(m_showPageNumbers);
  renderer->setPagingMode(m_pagingMode);
  if (m_hasMargins) renderer->setMargins(m_margins[0], m_margins[1], m_margins[2], m_margins[3]);
  // Needed even after giveViewport, which returns before setting the matrix when there is no fixed
  // page size to fit.
  giveViewMatrix(index, renderer);
  renderer->setNavigationMatrix(m_navigationMatrix);
  if (!m_rendererString.isNull()) renderer->setRendererString(m_rendererString);
  if (m_hasRendererValue) renderer->setRendererValue(m_rendererValue);
  // Hands over the highlights added while this chapter had no renderer. One the chapter refuses
  // now stays in the package's list with subIndex -1.
  for (Highlight& highlight : m_highlights) {
    if (chapterOf(highlight) == index) giveHighlight(highlight, index, renderer);
  }
  return renderer;
}

void PackageRenderer::giveViewSettings() {
  // The order is that of ViewSettings: width, height, font size, then top, right, bottom and left
  // margin. Setters call this before telling the renderers, so the document has switched to the
  // counts of the new settings when chapters start to lay out again.
  m_document->setViewSettings({m_width, m_height, m_fontSize, m_margins[0], m_margins[1], m_margins[2], m_margins[3]});
}

// Makes a chapter current and moves it to sub, or to its end or beginning when sub is null. False
// means the chapter has no renderer; the view then stays as it was, which lets nextScreen and
// previousScreen try the following one.
bool PackageRenderer::show(int index, dpdoc::Location* sub, bool atEnd) {
  dpdoc::Renderer* renderer = rendererOf(index);
  if (renderer == nullptr) return false;
  dpdoc::Location* target = sub;
  if (target == nullptr) {
    // Not null here, since the renderer was made from this document.
    dpdoc::Document* chapter = m_document->chapter(index);
    target = atEnd ? chapter->getEnd() : chapter->getBeginning();
  }
  m_subClient->holdScreenChanges();
  if (target != nullptr) renderer->navigateToLocation(target);
  // Releases a location fetched above; sub remains the caller's.
  if (target != sub && target != nullptr) target->release();
  // Another chapter is another screen, whatever page its renderer was on.
  bool screenChanged = m_subClient->endHolding();
  if (m_current != index) {
    m_current = index;
    screenChanged = true;
    // Play mode goes to the shown chapter alone, so a chapter becoming current is given it here.
    if (m_playMode != 0) renderer->setPlayMode(m_playMode);
  }
  repaintAll();
  // Comes last, when m_current is already the new chapter, so a client that asks for the location
  // or page range from its callback gets the new screen's.
  if (screenChanged) client()->reportScreenChange();
  return true;
}

// Takes over the caller's reference on sub. It uses m_current as the spine index, so it suits
// results of the current renderer and no other.
dpdoc::Location* PackageRenderer::wrap(dpdoc::Location* sub) {
  if (sub == nullptr) return nullptr;
  return m_document->makeLocation(m_current, sub);
}

int PackageRenderer::getCapabilities() {
  // Without this check an empty map would return the starting mask, with every bit set.
  if (m_renderers.empty()) return 0;
  int mask = -1;
  // Keeps the bits that the renderers made so far have in common: masks 6 and 3 give 2.
  forEachRenderer([&mask](dpdoc::Renderer* r) { mask &= r->getCapabilities(); });
  return mask;
}

bool PackageRenderer::acceptsEvent(int kind) {
  bool accepted = true;
  // One refusal decides the answer, and the renderers after it are not asked. With no renderer the
  // event counts as accepted.
  forEachRenderer([&](dpdoc::Renderer* r) { accepted = accepted && r->acceptsEvent(kind); });
  return accepted;
}

bool PackageRenderer::queryRendererFlag() {
  bool any = false;
  forEachRenderer([&any](dpdoc::Renderer* r) { any = any || r->queryRendererFlag(); });
  return any;
}

void PackageRenderer::navigateToLocation(dpdoc::Location* location) {
  // Locations of other documents, and null, are ignored.
  PackageLocation* own = ownLocation(location, m_document);
  if (own == nullptr) return;
  show(own->index(), own->sub(), false);
}

dpdoc::Location* PackageRenderer::getCurrentLocation() {
  dpdoc::Renderer* renderer = current();
  return renderer != nullptr ? wrap(renderer->getCurrentLocation()) : nullptr;
}

dpdoc::Location* PackageRenderer::getScreenBeginning() {
  dpdoc::Renderer* renderer = current();
  return renderer != nullptr ? wrap(renderer->getScreenBeginning()) : nullptr;
}

dpdoc::Location* PackageRenderer::getScreenEnd() {
  dpdoc::Renderer* renderer = current();
  return renderer != nullptr ? wrap(renderer->getScreenEnd()) : nullptr;
}

bool PackageRenderer::getScreenPageRange(int32_t* range) {
  dpdoc::Renderer* renderer = current();
  if (renderer == nullptr || !renderer->getScreenPageRange(range)) return false;
  // Turns the chapter's page numbers into the book's: pages 2 to 3 of a chapter that starts at 10
  // become 12 to 13. The offset has the chapters before this one counted, so the call may lay them
  // out.
  int32_t offset = static_cast<int32_t>(m_document->chapterPageOffset(m_current));
  range[0] += offset;
  range[1] += offset;
  return true;
}

// The current chapter's renderer (the first chapter's before one is
// shown) is made when its size is first asked.
int PackageRenderer::getNaturalSize(dpdoc::Rectangle* size, int flags) {
  dpdoc::Renderer* renderer = rendererOf(std::max(m_current, 0));
  return renderer != nullptr ? renderer->getNaturalSize(size, flags) : 0;
}

int PackageRenderer::getMarkedArea(dpdoc::Rectangle* area, int flags) {
  dpdoc::Renderer* renderer = rendererOf(std::max(m_current, 0));
  return renderer != nullptr ? renderer->getMarkedArea(area, flags) : 0;
}

void PackageRenderer::setViewport(double width, double height, int flags) {
  // Set before any renderer is made below, because rendererOf and chapterOpened pass a viewport on
  // only when this is true.
  m_hasViewport = true;
  m_width = width;
  m_height = height;
  m_viewportFlags = flags;
  giveViewSettings();
  for (auto& [index, renderer] : m_renderers) giveViewport(index, renderer);
  // A reflowing chapter has as many pages as the view holds: each chapter
  // opened gets its renderer now, the others as they open (chapterOpened),
  // so that the page counts are those of this view.
  for (int index = 0; index < m_document->chapterCount(); ++index) {
    // Asking rendererOf for a chapter that is not open would open it, and so load the whole book;
    // the check prevents that.
    if (m_document->isChapterOpen(index)) (void)rendererOf(index);
  }
}

void PackageRenderer::chapterOpened(int index) {
  // Before the first viewport there is nothing to lay out for; setViewport later makes the
  // renderers of chapters opened by then.
  if (m_hasViewport) (void)rendererOf(index);
}

void PackageRenderer::giveViewport(int index, dpdoc::Renderer* renderer) {
  // The view's size goes first, so that the page has a viewport when its natural size is asked. A
  // fixed-layout page of another size is then given its own: a page of 1200 by 1600 in a view of
  // 600 by 1000 is laid out at 1200 by 1600, and the matrix shrinks it to fit.
  renderer->setViewport(m_width, m_height, m_viewportFlags);
  dpdoc::Rectangle page;
  if (!m_document->isPrePaginated(index) || renderer->getNaturalSize(&page, 0) == 0) return;
  const double width = page.x1 - page.x0;
  const double height = page.y1 - page.y0;
  if (width > 0 && height > 0 && (width != m_width || height != m_height)) {
    renderer->setViewport(width, height, m_viewportFlags);
  }
  giveViewMatrix(index, renderer);
}

void PackageRenderer::giveViewMatrix(int index, dpdoc::Renderer* renderer) {
  // A fixed-layout page of a size of its own is scaled to fit the view and
  // centred in it; its hit tests, boxes and highlights go through the same
  // matrix.
  dpdoc::Rectangle page;
  dpdoc::Matrix fit;
  // Reflowing chapters, and pages whose size is not known yet, take the view's matrix as it is.
  // That is why paint and hitTest come back here once the page may have been laid out.
  if (!m_hasViewport || !m_document->isPrePaginated(index) || renderer->getNaturalSize(&page, 0) == 0 ||
      !dpdoc::fitPageMatrix(page, m_width, m_height, &fit)) {
    renderer->setViewMatrix(m_viewMatrix);
    return;
  }
  // The fit is combined with the host's matrix instead of replacing it, so a zoom or shift set
  // through setViewMatrix still applies to a fitted page.
  renderer->setViewMatrix(dpdoc::concatMatrix(fit, m_viewMatrix));
}

void PackageRenderer::setViewMatrix(const dpdoc::Matrix& matrix) {
  m_viewMatrix = matrix;
  // Chapters can differ in page size, so each renderer gets a matrix worked out for its own index.
  for (auto& [index, renderer] : m_renderers) giveViewMatrix(index, renderer);
}

void PackageRenderer::setNavigationMatrix(const dpdoc::Matrix& matrix) {
  m_navigationMatrix = matrix;
  forEachRenderer([&](dpdoc::Renderer* r) { r->setNavigationMatrix(matrix); });
}

void PackageRenderer::getNavigationMatrix(dpdoc::Matrix* matrix) {
  dpdoc::Renderer* renderer = current();
  if (renderer != nullptr) {
    renderer->getNavigationMatrix(matrix);
  } else {
    *matrix = m_navigationMatrix;
  }
}

int PackageRenderer::paint(int x0, int y0, int x1, int y1, dpdoc::Surface* surface) {
  dpdoc::Renderer* renderer = current();
  if (renderer == nullptr) return 0;
  // The shown page's size may be known only now that it is laid out.
  giveViewMatrix(m_current, renderer);
  return renderer->paint(x0, y0, x1, y1, surface);
}

void PackageRenderer::rendererNotification(dp::Interface* callback, int value) {
  if (dpdoc::Renderer* renderer = current()) renderer->rendererNotification(callback, value);
}

void PackageRenderer::handleEvent(dpdoc::Event* event) {
  if (dpdoc::Renderer* renderer = current()) renderer->handleEvent(event);
}

dpdoc::Location* PackageRenderer::hitTest(double x, double y, int flags) {
  dpdoc::Renderer* renderer = current();
  if (renderer == nullptr) return nullptr;
  // Brings the matrix up to date as paint does, so that a point is looked up where the page is
  // drawn.
  giveViewMatrix(m_current, renderer);
  return wrap(renderer->hitTest(x, y, flags));
}

void PackageRenderer::setPagingMode(int mode) {
  m_pagingMode = mode;
  forEachRenderer([mode](dpdoc::Renderer* r) { r->setPagingMode(mode); });
}

bool PackageRenderer::setSecondaryMatrix(const dpdoc::Matrix& matrix) {
  // Not stored: it reaches the shown chapter's renderer and is not replayed to others.
  dpdoc::Renderer* renderer = current();
  return renderer != nullptr && renderer->setSecondaryMatrix(matrix);
}

bool PackageRenderer::nextScreen() {
  dpdoc::Renderer* renderer = current();
  if (renderer != nullptr && renderer->nextScreen()) return true;
  // The chapter has no further screen, so the next one that can be shown opens at its beginning;
  // chapters without a renderer are passed over. Before anything is shown this starts at the first
  // chapter.
  for (int index = m_current + 1; index < m_document->chapterCount(); ++index) {
    if (show(index, nullptr, false)) return true;
  }
  return false;
}

bool PackageRenderer::previousScreen() {
  dpdoc::Renderer* renderer = current();
  if (renderer != nullptr && renderer->previousScreen()) return true;
  for (int index = m_current - 1; index >= 0; --index) {
    // Going back enters the preceding chapter at its end, so the reader lands on its last screen.
    if (show(index, nullptr, true)) return true;
  }
  return false;
}

bool PackageRenderer::isAtBeginning() {
  dpdoc::Renderer* renderer = current();
  // With nothing shown the view counts as being at the beginning, and isAtEnd likewise answers
  // true.
  return renderer == nullptr || (m_current <= 0 && renderer->isAtBeginning());
}

bool PackageRenderer::isAtEnd() {
  dpdoc::Renderer* renderer = current();
  return renderer == nullptr ||
         (m_current >= m_document->chapterCount() - 1 && renderer->isAtEnd());
}

void PackageRenderer::setFontSize(double size) {
  m_fontSize = size;
  giveViewSettings();
  forEachRenderer([size](dpdoc::Renderer* r) { r->setFontSize(size); });
}

// The chapter whose renderer can draw the highlight: both ends must lie in it and have a chapter
// location. Otherwise -1, under which no renderer is found, so the highlight is kept in the
// package's list but not drawn.
int PackageRenderer::chapterOf(const Highlight& highlight) {
  int index = highlight.start->index();
  return index == highlight.end->index() && highlight.start->sub() != nullptr &&
                 highlight.end->sub() != nullptr
             ? index
             : -1;
}

void PackageRenderer::giveHighlight(Highlight& highlight, int chapter, dpdoc::Renderer* renderer) {
  highlight.subIndex = renderer->addHighlight(highlight.type, highlight.start->sub(), highlight.end->sub());
  if (highlight.subIndex < 0) return;
  // The chapter keeps its list in reading order: the highlights given
  // before that come after this one moved up there.
  for (Highlight& other : m_highlights) {
    // With indexes 0, 1 and 2 in the chapter, a new highlight placed at 1 moves the old 1 and 2 to
    // 2 and 3. Entries not given yet hold -1 and are left alone, as are other types, which are
    // numbered separately.
    if (&other != &highlight && other.type == highlight.type && other.subIndex >= highlight.subIndex &&
        chapterOf(other) == chapter) {
      ++other.subIndex;
    }
  }
  renderer->setHighlightColor(highlight.type, highlight.subIndex, static_cast<int>(highlight.color));
}

// Returns the highlight's index among those of its type in the whole package, in order of adding,
// which is not the chapter's reading order. Returns -1 for a location of another document or a
// range the chapter refuses.
int PackageRenderer::addHighlight(int type, dpdoc::Location* start, dpdoc::Location* end) {
  PackageLocation* from = ownLocation(start, m_document);
  PackageLocation* to = ownLocation(end, m_document);
  if (from == nullptr || to == nullptr) return -1;
  Highlight added;
  added.start = dp::CountedRef<PackageLocation>::share(from);
  added.end = dp::CountedRef<PackageLocation>::share(to);
  added.color = 0xffff00;
  added.type = type;
  const int chapter = chapterOf(added);
  // A chapter without a renderer cannot check the range yet; rendererOf offers it the highlight
  // later.
  auto found = m_renderers.find(chapter);
  if (found != m_renderers.end()) {
    // What the chapter refuses (an empty or reversed range) is refused.
    giveHighlight(added, chapter, found->second);
    // Returns before the list is touched, so a refused highlight leaves the existing indexes as
    // they were.
    if (added.subIndex < 0) return -1;
  }
  m_highlights.push_back(std::move(added));
  return getHighlightCount(type) - 1;
}

namespace {

// The position in `highlights` of the index-th highlight of a type, or -1.
template <class List>
int positionOf(const List& highlights, int type, int index) {
  // Counts matches of the type only, as && skips the increment for the others: in a list of types
  // 1, 2, 1, index 1 of type 1 is position 2. A negative index matches nothing.
  int seen = 0;
  for (size_t i = 0; i < highlights.size(); ++i) {
    if (highlights[i].type == type && seen++ == index) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

void PackageRenderer::setHighlightColor(int type, int index, int color) {
  int at = positionOf(m_highlights, type, index);
  if (at < 0) return;
  Highlight& highlight = m_highlights[at];
  // Stored even when no renderer has the highlight, since giveHighlight applies the stored colour
  // when one gets it.
  highlight.color = static_cast<uint32_t>(color);
  auto found = m_renderers.find(chapterOf(highlight));
  if (found != m_renderers.end() && highlight.subIndex >= 0) {
    found->second->setHighlightColor(type, highlight.subIndex, color);
  }
}

int PackageRenderer::getHighlightColor(int type, int index) {
  int at = positionOf(m_highlights, type, index);
  return at < 0 ? 0 : static_cast<int>(m_highlights[at].color);
}

void PackageRenderer::navigateToHighlight(int type, int index) {
  int at = positionOf(m_highlights, type, index);
  if (at >= 0) navigateToLocation(m_highlights[at].start.get());
}

int PackageRenderer::getHighlightCount(int type) {
  int count = 0;
  for (const Highlight& highlight : m_highlights) count += highlight.type == type;
  return count;
}

// The caller receives a reference of its own on both locations and has to release them; when the
// result is false, neither pointer is written.
bool PackageRenderer::getHighlight(int type, int index, dpdoc::Location** start,
                                   dpdoc::Location** end) {
  int at = positionOf(m_highlights, type, index);
  if (at < 0) return false;
  *start = dp::CountedRef<PackageLocation>(m_highlights[at].start).release();
  *end = dp::CountedRef<PackageLocation>(m_highlights[at].end).release();
  return true;
}

void PackageRenderer::removeHighlight(int type, int index) {
  int at = positionOf(m_highlights, type, index);
  if (at < 0) return;
  // Read before the erase, which invalidates the entry.
  const int chapter = chapterOf(m_highlights[at]);
  m_highlights.erase(m_highlights.begin() + at);
  auto found = m_renderers.find(chapter);
  if (found == m_renderers.end()) return;
  // The chapter's renderer gets that type's remaining highlights afresh, so
  // their indexes there need no bookkeeping.
  dpdoc::Renderer* renderer = found->second;
  renderer->removeAllHighlights(type);
  for (Highlight& highlight : m_highlights) {
    // All are reset before the first is given back: giveHighlight raises indexes at or above the
    // new one, and would otherwise shift stale values.
    if (highlight.type == type && chapterOf(highlight) == chapter) highlight.subIndex = -1;
  }
  for (Highlight& highlight : m_highlights) {
    if (highlight.type == type && chapterOf(highlight) == chapter) giveHighlight(highlight, chapter, renderer);
  }
}

void PackageRenderer::removeAllHighlights(int type) {
  m_highlights.erase(std::remove_if(m_highlights.begin(), m_highlights.end(),
                                    [type](const Highlight& highlight) { return highlight.type == type; }),
                     m_highlights.end());
  // Other types keep their indexes, because the chapter's numbering is per type.
  forEachRenderer([type](dpdoc::Renderer* r) { r->removeAllHighlights(type); });
}

int PackageRenderer::getLinkCount() {
  dpdoc::Renderer* renderer = current();
  return renderer != nullptr ? renderer->getLinkCount() : 0;
}

bool PackageRenderer::getLinkInfo(int index, dpdoc::LinkInfo* info) {
  dpdoc::Renderer* renderer = current();
  // Link indexes are those of the shown chapter, not of the book. wrapEnds runs only after the
  // chapter has filled info, and returns true so that it can close the chain.
  return renderer != nullptr && renderer->getLinkInfo(index, info) && wrapEnds(info);
}

int PackageRenderer::getExternalLinkCount() {
  dpdoc::Renderer* renderer = current();
  return renderer != nullptr ? renderer->getExternalLinkCount() : 0;
}

bool PackageRenderer::getExternalLinkInfo(int index, dpdoc::LinkInfo* info) {
  dpdoc::Renderer* renderer = current();
  return renderer != nullptr && renderer->getExternalLinkInfo(index, info) && wrapEnds(info);
}

bool PackageRenderer::wrapEnds(dpdoc::LinkInfo* info) {
  // The chapter's link ends become the package's, which getRangeInfo takes;
  // a target is the package's already.
  dpdoc::Location* start = info->start;
  dpdoc::Location* end = info->end;
  dpdoc::Location* target = info->target;
  // The pointers are taken out of info first, because wrap takes over the references on the two
  // ends and info must not go on holding them.
  info->start = info->end = info->target = nullptr;
  info->reset(wrap(start), wrap(end), target);
  return true;
}

dpdoc::RangeInfo* PackageRenderer::getRangeInfo(dpdoc::Location* start, dpdoc::Location* end) {
  PackageLocation* from = ownLocation(start, m_document);
  PackageLocation* to = ownLocation(end, m_document);
  dpdoc::Renderer* renderer = current();
  // A chapter renderer understands its own locations alone, so a range that leaves the shown
  // chapter gives null.
  if (renderer == nullptr || from == nullptr || to == nullptr || from->index() != m_current ||
      to->index() != m_current) {
    return nullptr;
  }
  return renderer->getRangeInfo(from->sub(), to->sub());
}

void PackageRenderer::setMargins(double top, double right, double bottom, double left) {
  m_hasMargins = true;
  m_margins[0] = top;
  m_margins[1] = right;
  m_margins[2] = bottom;
  m_margins[3] = left;
  giveViewSettings();
  forEachRenderer([&](dpdoc::Renderer* r) { r->setMargins(top, right, bottom, left); });
}

void PackageRenderer::setRendererString(const dp::String& text) {
  auto same = [](const dp::String& a, const dp::String& b) {
    // A null string and an empty one count as different, so changing between them still reaches
    // the renderers.
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    return a.length() == b.length() && std::string(a.data(), a.length()) ==
                                           std::string(b.data(), b.length());
  };
  // Setting the same text again stops here and costs the chapters no new work.
  if (same(text, m_rendererString)) return;
  m_rendererString = text;
  forEachRenderer([&text](dpdoc::Renderer* r) { r->setRendererString(text); });
}

void PackageRenderer::setPlayMode(int mode) {
  m_playMode = mode;
  // The chapters not shown hear nothing; show passes a nonzero mode on when one of them becomes
  // current.
  if (dpdoc::Renderer* renderer = current()) renderer->setPlayMode(mode);
}

void PackageRenderer::showPageNumbers(bool show) {
  // Until this is set, a new renderer keeps its own default, which a plain false in
  // m_showPageNumbers could not express.
  m_hasPageNumbers = true;
  m_showPageNumbers = show;
  forEachRenderer([show](dpdoc::Renderer* r) { r->showPageNumbers(show); });
}

void PackageRenderer::setRendererValue(int value) {
  // A separate flag, so that zero can be replayed like any other value.
  m_hasRendererValue = true;
  m_rendererValue = value;
  forEachRenderer([value](dpdoc::Renderer* r) { r->setRendererValue(value); });
}

}  // namespace package
