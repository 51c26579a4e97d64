/*
 * Answers questions about a page's links, finds the link under a point, and moves a keyboard focus
 * from link to link. currentLinks keeps the current page's links in m_links, and the count, info,
 * pointer and key paths share that list; other pages are read afresh through pageLinks. The focus
 * is a pair, m_focusedLinkPage and m_focusedLink, the latter an index into that page's full link
 * list or -1 for none. handleKey either follows the focused link or searches for the next one to
 * focus, staying on the current page or, in scroll mode, crossing pages.
 */
#include "pdf/document/link_focus.h"

#include <vector>

#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_location.h"
#include "pdf/document/pdf_range_info.h"
#include "pdf/document/pdf_reflow_view.h"
#include "pdf/document/pdf_renderer.h"
#include "runtime/error_record.h"

namespace empdf {

namespace {

// Key codes of the link focus.
constexpr int kKeyFirst = 0;
constexpr int kKeyLast = 1;
constexpr int kKeyNext = 2;
constexpr int kKeyPrevious = 3;
constexpr int kKeyClear = 9;
constexpr int kKeyFollow = 10;

// What the document client is asked before the focus walk reads a further
// page.
constexpr int kLinkWalkProcessing = 4;

bool knownKey(int key) { return (key >= kKeyFirst && key <= kKeyPrevious) || key == kKeyClear || key == kKeyFollow; }

}  // namespace

// m_links does not record which page it was read for, so it must be emptied whenever the current
// page changes. The returned reference is good only as long as that list stays.
const std::vector<PageLink>& LinkFocus::currentLinks() {
  if (!m_links) {
    PDFDocument& document = m_renderer.document();
    const int32_t page = m_renderer.view().currentPage();
    m_links = document.guarded(
        "PDFRenderer::getLinkCount", kWarning, std::vector<PageLink>(), [&] { return pageLinks(document, page); },
        page);
  }
  return *m_links;
}

int LinkFocus::count(bool external) {
  if (!m_renderer.document().isOpen()) return 0;
  int count = 0;
  for (const PageLink& link : currentLinks()) count += link.destination->external() == external ? 1 : 0;
  return count;
}

// `index` counts links of the wanted kind, `item` is the position among all links. With internal,
// external, internal and index 1 for internal links, the first lowers index to 0, the external one
// is skipped without counting, and the third is returned with item 2.
const PageLink* LinkFocus::linkOfKind(int index, bool external, int32_t& item) {
  const std::vector<PageLink>& links = currentLinks();
  for (size_t i = 0; i < links.size(); ++i) {
    // The kind must be tested first: the decrement may run only for links of the wanted kind.
    if (links[i].destination->external() != external || index-- != 0) continue;
    item = static_cast<int32_t>(i);
    return &links[i];
  }
  return nullptr;
}

bool LinkFocus::info(int index, bool external, dpdoc::LinkInfo* info) {
  PDFDocument* document = &m_renderer.document();
  if (!document->isOpen() || info == nullptr || index < 0) return false;
  int32_t item = 0;
  const PageLink* link = linkOfKind(index, external, item);
  if (link == nullptr) return false;
  LocationFields ends;
  ends.page = m_renderer.view().currentPage();
  // The locations use the position among all links, not the caller's index within one kind.
  ends.index = item;
  ends.kind = LocationKind::kItemStart;
  PDFLocation* start = PDFLocation::create(document, ends);
  // Start and end share page and index and differ only in kind, so the same fields are used again.
  ends.kind = LocationKind::kItemEnd;
  PDFLocation* end = PDFLocation::create(document, ends);
  PDFLocation* target = nullptr;
  info->url = external ? dp::String::fromBytes(link->destination->address.data(), link->destination->address.size())
                       : dp::String();
  // An external link has no place in the document: its target stays null and the url carries the
  // address.
  if (!external) {
    LocationFields where;
    where.kind = LocationKind::kDestination;
    where.page = link->destination->page;
    target = PDFLocation::create(document, where, link->destination->array);
  }
  info->reset(start, end, target);
  return true;
}

DestinationHolder LinkFocus::linkAt(int32_t page, double x, double y) {
  PDFDocument& document = m_renderer.document();
  if (!document.isOpen()) return nullptr;
  return document.guarded(
      "PDFRenderer::checkLinks", kWarning, DestinationHolder(),
      [&]() -> DestinationHolder {
        PageView& view = m_renderer.view();
        const bool current = page == view.currentPage();
        double px = 0;
        double py = 0;
        // Fails for a point the view cannot place on the page, which then counts as no link.
        if (!view.viewToPage(x, y, page, view.navigation(), &px, &py)) return nullptr;
        // On the reflowed page: the page point the word or figure there shows.
        if (const ReflowView* reflowed = view.reflowedPage(page)) {
          const std::optional<quorrin::imaging::FloatPoint> shown =
              reflowed->layout.pagePoint(static_cast<float>(px), static_cast<float>(py), view.reflowScreen());
          // No word or figure at that point means no page position to compare with the link
          // rectangles.
          if (!shown) return nullptr;
          px = shown->x;
          py = shown->y;
        }
        DestinationHolder found;
        // Mixing the cached list with a fresh one makes the conditional yield a temporary vector
        // that lives for the loop. `found` therefore holds a shared reference rather than a
        // pointer into the list.
        for (const PageLink& link : current ? currentLinks() : pageLinks(document, page)) {
          if (px >= link.rect.x0 && px <= link.rect.x1 && py >= link.rect.y0 && py <= link.rect.y1) {
            // The loop does not stop at a hit, so where rectangles overlap the last link in list
            // order wins. Points on an edge count as inside.
            found = link.destination;
          }
        }
        return found;
      },
      page);
}

void LinkFocus::follow(const Destination& destination) {
  if (destination.external()) {
    if (dpdoc::RendererClient* client = m_renderer.client()) {
      client->requestNavigation(dp::String(destination.address.c_str()), dp::String());
    }
    return;
  }
  m_renderer.view().showDestination(destination);
}

// Internal links can take the focus in any case, external ones only while m_externalLinkFocus is
// set.
bool LinkFocus::focusable(const PageLink& link) const { return !link.destination->external() || m_externalLinkFocus; }

// `links` must be the list of `page` and `index` a valid position in it; the index is not checked
// here.
void LinkFocus::focusLink(int32_t page, int32_t index, const std::vector<PageLink>& links) {
  m_focusedLinkPage = page;
  m_focusedLink = index;
  m_renderer.highlights().setHighlightRange(
      page,
      new PDFLinkRangeInfo(&m_renderer, page, m_renderer.linkBoxes(page, links[static_cast<size_t>(index)].rect)));
}

// event.rejected tells the host that the key was unknown or found no link.
void LinkFocus::handleKey(dpdoc::Event& event) {
  const int key = event.code;
  if (!knownKey(key)) {
    event.rejected = true;
    return;
  }
  if (key == kKeyClear) {
    m_renderer.highlights().setHighlightRange(0, nullptr);
    m_focusedLink = -1;
    m_focusedLinkPage = 0;
    return;
  }
  const bool walksDocument = m_renderer.getPagingMode() == PDFRenderer::kScrollMode;
  // The page whose links the key works on: the current one, or in
  // scrollable mode the focused link's.
  PDFDocument& document = m_renderer.document();
  const int32_t current = m_renderer.view().currentPage();
  // After a clear m_focusedLinkPage is 0, so in scroll mode a next key starts from the first page.
  const int32_t home = walksDocument ? m_focusedLinkPage : current;
  // A copy in both cases, so it does not depend on the cached list staying in place while the key
  // is handled.
  const std::vector<PageLink> homeLinks = home == current ? currentLinks() : pageLinks(document, home);
  const auto count = static_cast<int32_t>(homeLinks.size());
  if (key == kKeyFollow) {
    // Without a usable focus the follow key does nothing, and the event is not rejected.
    if (m_focusedLink < 0 || m_focusedLink >= count) return;
    const DestinationHolder target = homeLinks[static_cast<size_t>(m_focusedLink)].destination;
    follow(*target);
    // An internal jump changes what lies under the pointer; an external address leaves the view as
    // it is.
    if (!target->external()) m_renderer.refreshPointer();
    return;
  }

  // Where the search starts and which way it goes.
  const bool forward = key == kKeyFirst || key == kKeyNext;
  // An index means something only on the page it was set for. After a page turn in page behaviour
  // this is false, so a next key begins at link 0.
  const bool focusHere = m_focusedLink >= 0 && m_focusedLinkPage == home;
  const int32_t pageCount = document.getIntPageCount();
  int32_t page = home;
  // Besides an index, `from` may be -2, replaced by the last index once the page's links are
  // known, or -1, which makes the search loop run zero times.
  int32_t from = 0;
  if (key == kKeyFirst) {
    page = walksDocument ? 0 : home;
  } else if (key == kKeyLast) {
    page = walksDocument ? pageCount - 1 : home;
    from = -2;  // the page's last link
  } else if (key == kKeyNext) {
    // One past the last link is allowed: the search then finds nothing here and, in scroll mode,
    // moves to the next page.
    from = focusHere ? m_focusedLink + 1 : 0;
  } else {
    // In page behaviour there is nothing before no focus or the first link.
    from = focusHere ? m_focusedLink - 1 : (walksDocument ? -2 : -1);
  }

  std::vector<PageLink> links = page == home ? homeLinks : pageLinks(document, page);
  int32_t found = -1;
  // Each turn searches one page. In scroll mode with 2, 0 and 1 links on three pages and the focus
  // on the second link of page 0, a next key starts at 2, finds nothing, passes the empty page 1
  // and focuses link 0 of page 2.
  for (;;) {
    // An empty page turns this into -1, so it is passed over.
    if (from == -2) from = static_cast<int32_t>(links.size()) - 1;
    for (int32_t i = from; found < 0 && i >= 0 && i < static_cast<int32_t>(links.size()); i += forward ? 1 : -1) {
      if (focusable(links[static_cast<size_t>(i)])) found = i;
    }
    const int32_t next = forward ? page + 1 : page - 1;
    if (found >= 0 || !walksDocument || next < 0 || next >= pageCount) break;
    // Asked before each further page is read, so the host can stop a long walk. The raise leaves
    // focus and highlight as they were, since both change only after the loop.
    if (!document.canContinueProcessing(kLinkWalkProcessing)) {
      quorrin::raiseError(quorrin::makeError(quorrin::kRivazOVEDomain, 1));
    }
    page = next;
    links = pageLinks(document, page);
    // A backward walk enters the new page at its last link.
    from = forward ? 0 : -2;
  }
  if (found >= 0) {
    focusLink(page, found, links);
    return;
  }
  m_renderer.highlights().setHighlightRange(0, nullptr);
  event.rejected = true;
  // A next key that finds nothing keeps the focus, for the host to turn the
  // page and go on from it.
  if (key == kKeyNext && !walksDocument) return;
  m_focusedLink = -1;
  // A previous key that finds nothing keeps the page, so in scroll mode the next search starts
  // there without a focus.
  if (key == kKeyFirst || key == kKeyLast) m_focusedLinkPage = 0;
}

}  // namespace empdf
