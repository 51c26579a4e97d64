// The renderer's pointer and key handling: the mouse information, the
// selection by pointer, following links, and the link focus of the keys.
#include <vector>

#include "pdf/document/media_annotations.h"
#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_range_info.h"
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

bool knownKey(int key) {
  return (key >= kKeyFirst && key <= kKeyPrevious) || key == kKeyClear || key == kKeyFollow;
}

}  // namespace

void PDFRenderer::handleEvent(dpdoc::Event* event) {
  if (event == nullptr || !m_document->isOpen()) return;
  m_document->guarded(
      "PDFRenderer::handleEvent", kWarning, 0,
      [&] {
        if (event->type == dpdoc::Event::kPointer) {
          handlePointer(event->x, event->y, event);
        } else if (event->type == dpdoc::Event::kKey) {
          handleKey(*event);
        } else {
          m_media.forwardEvent(event);
        }
        return 0;
      },
      m_currentPage);
}

void PDFRenderer::handlePointer(double x, double y, dpdoc::Event* event) {
  if (event == nullptr && m_pointerState == 0 && m_pointerX == 0 && m_pointerY == 0) return;
  if (m_media.dispatchPointer(x, y, event)) return;
  if (event != nullptr && event->code == dpdoc::Event::kPress) m_media.setActive(nullptr);
  int32_t page = m_currentPage;
  int32_t end = page + 1;
  getVisiblePageRange(static_cast<int>(x), static_cast<int>(y), static_cast<int>(x), static_cast<int>(y), &page,
                      &end);
  if (page >= end) page = m_currentPage;
  int action = dpdoc::Event::kMove;
  if (event != nullptr) {
    action = event->code;
    m_pointerX = x;
    m_pointerY = y;
    m_pointerState = event->state;
  } else {
    m_pointerState = 0;
  }

  dpdoc::MouseInfo info;
  const DestinationHolder link = checkLinks(page, x, y);
  const bool onLink = link != nullptr && link->usable();
  if (onLink && link->external()) info.linkURL = dp::String(link->address.c_str());
  info.pointerType = onLink ? kPointerLink
                            : m_document->guarded(
                                  "PDFRenderer::hitTest", kError, kPointerDefault,
                                  [&] { return textPointerType(page, x, y); }, page);
  double px = 0;
  double py = 0;
  if (viewToPage(x, y, page, m_navigation, &px, &py)) {
    info.highlightType = highlightAtPoint(page, px, py, &info.highlightIndex);
  }

  if (action == dpdoc::Event::kPress && event != nullptr && !event->suppressSelection) {
    if ((event->state & dpdoc::Event::kPressExtends) != 0) {
      updateSelection(page, x, y);
    } else {
      setSelection(page, x, y);
    }
  } else if (action == dpdoc::Event::kRelease && onLink) {
    followLink(*link);
  } else if (action == dpdoc::Event::kMove && (m_pointerState & dpdoc::Event::kMoveSelects) != 0) {
    updateSelection(page, x, y);
  }
  if (m_client != nullptr) m_client->reportMouseInfo(info);
}

void PDFRenderer::showDestination(const Destination& destination) {
  setCurrentPage(destination.page);
  if (m_pagingMode != kReflowMode && !destination.array.isNull()) setDestinationView(destination.array);
  repaintAll();
}

void PDFRenderer::followLink(const Destination& destination) {
  if (destination.external()) {
    if (m_client != nullptr) m_client->requestNavigation(dp::String(destination.address.c_str()), dp::String());
    return;
  }
  showDestination(destination);
}

bool PDFRenderer::focusable(const PageLink& link) const {
  return !link.destination->external() || m_externalLinkFocus;
}

void PDFRenderer::focusLink(int32_t page, int32_t index, const std::vector<PageLink>& links) {
  m_focusedLinkPage = page;
  m_focusedLink = index;
  setHighlightRange(page, new PDFLinkRangeInfo(this, page, linkBoxes(page, links[static_cast<size_t>(index)].rect)));
}

void PDFRenderer::handleKey(dpdoc::Event& event) {
  const int key = event.code;
  if (!knownKey(key)) {
    event.rejected = true;
    return;
  }
  if (key == kKeyClear) {
    setHighlightRange(0, nullptr);
    m_focusedLink = -1;
    m_focusedLinkPage = 0;
    return;
  }
  const bool walksDocument = m_pagingMode == kScrollMode;
  // The page whose links the key works on: the current one, or in
  // scrollable mode the focused link's.
  const int32_t home = walksDocument ? m_focusedLinkPage : m_currentPage;
  const std::vector<PageLink> homeLinks = home == m_currentPage ? currentLinks() : pageLinks(*m_document, home);
  const auto count = static_cast<int32_t>(homeLinks.size());
  if (key == kKeyFollow) {
    if (m_focusedLink < 0 || m_focusedLink >= count) return;
    const DestinationHolder target = homeLinks[static_cast<size_t>(m_focusedLink)].destination;
    followLink(*target);
    if (!target->external()) handlePointer(m_pointerX, m_pointerY, nullptr);
    return;
  }

  // Where the search starts and which way it goes.
  const bool forward = key == kKeyFirst || key == kKeyNext;
  const bool focusHere = m_focusedLink >= 0 && m_focusedLinkPage == home;
  const int32_t pageCount = m_document->getIntPageCount();
  int32_t page = home;
  int32_t from = 0;
  if (key == kKeyFirst) {
    page = walksDocument ? 0 : home;
  } else if (key == kKeyLast) {
    page = walksDocument ? pageCount - 1 : home;
    from = -2;  // the page's last link
  } else if (key == kKeyNext) {
    from = focusHere ? m_focusedLink + 1 : 0;
  } else {
    // In page behaviour there is nothing before no focus or the first link.
    from = focusHere ? m_focusedLink - 1 : (walksDocument ? -2 : -1);
  }

  std::vector<PageLink> links = page == home ? homeLinks : pageLinks(*m_document, page);
  int32_t found = -1;
  for (;;) {
    if (from == -2) from = static_cast<int32_t>(links.size()) - 1;
    for (int32_t i = from; found < 0 && i >= 0 && i < static_cast<int32_t>(links.size()); i += forward ? 1 : -1) {
      if (focusable(links[static_cast<size_t>(i)])) found = i;
    }
    const int32_t next = forward ? page + 1 : page - 1;
    if (found >= 0 || !walksDocument || next < 0 || next >= pageCount) break;
    if (!m_document->canContinueProcessing(kLinkWalkProcessing)) {
      quorrin::raiseError(quorrin::makeError(quorrin::kRivazOVEDomain, 1));
    }
    page = next;
    links = pageLinks(*m_document, page);
    from = forward ? 0 : -2;
  }
  if (found >= 0) {
    focusLink(page, found, links);
    return;
  }
  setHighlightRange(0, nullptr);
  event.rejected = true;
  // A next key that finds nothing keeps the focus, for the host to turn the
  // page and go on from it.
  if (key == kKeyNext && !walksDocument) return;
  m_focusedLink = -1;
  if (key == kKeyFirst || key == kKeyLast) m_focusedLinkPage = 0;
}

}  // namespace empdf
