// The renderer's pointer and key handling: the mouse information, the
// selection by pointer and following links; the link focus of the keys is
// LinkFocus's.
#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_renderer.h"

namespace empdf {

void PDFRenderer::handleEvent(dpdoc::Event* event) {
  if (event == nullptr || !m_document->isOpen()) return;
  m_document->guarded(
      "PDFRenderer::handleEvent", kWarning, 0,
      [&] {
        if (event->type == dpdoc::Event::kPointer) {
          handlePointer(event->x, event->y, event);
        } else if (event->type == dpdoc::Event::kKey) {
          m_links.handleKey(*event);
        } else {
          m_media.forwardEvent(event);
        }
        return 0;
      },
      m_view.currentPage());
}

void PDFRenderer::handlePointer(double x, double y, dpdoc::Event* event) {
  // A refresh before any pointer event has nothing to repeat; position (0, 0) with state 0 stands
  // for that.
  if (event == nullptr && m_pointerState == 0 && m_pointerX == 0 && m_pointerY == 0) return;
  // Media objects see the point first. When one takes it nothing below runs, so the stored pointer
  // position is not updated and no link is followed.
  if (m_media.dispatchPointer(x, y, event)) return;
  if (event != nullptr && event->code == dpdoc::Event::kPress) m_media.setActive(nullptr);
  int32_t page = m_view.currentPage();
  int32_t end = page + 1;
  m_view.getVisiblePageRange(static_cast<int>(x), static_cast<int>(y), static_cast<int>(x), static_cast<int>(y), &page,
                             &end);
  // The range is half-open: page 4 with end 4 means no page lies under the point, and the current
  // page stands in.
  if (page >= end) page = m_view.currentPage();
  int action = dpdoc::Event::kMove;
  if (event != nullptr) {
    action = event->code;
    m_pointerX = x;
    m_pointerY = y;
    m_pointerState = event->state;
  } else {
    // A refresh runs as a move, so a select bit kept from the last event would make it extend the
    // selection.
    m_pointerState = 0;
  }

  dpdoc::MouseInfo info;
  const DestinationHolder link = m_links.linkAt(page, x, y);
  const bool onLink = link != nullptr && link->usable();
  if (onLink && link->external()) info.linkURL = dp::String(link->address.c_str());
  // A link wins over the text beneath it, and the text is tested only off links.
  info.pointerType = onLink ? kPointerLink
                            : m_document->guarded(
                                  "PDFRenderer::hitTest", kError, kPointerDefault,
                                  [&] { return textPointerType(page, x, y); }, page);
  double px = 0;
  double py = 0;
  if (m_view.viewToPage(x, y, page, m_view.navigation(), &px, &py)) {
    info.highlightType = m_highlights.highlightAt(page, px, py, &info.highlightIndex);
  }

  // A press with suppressSelection set matches no branch here and leaves the selection alone.
  if (action == dpdoc::Event::kPress && event != nullptr && !event->suppressSelection) {
    if ((event->state & dpdoc::Event::kPressExtends) != 0) {
      m_highlights.updateSelection(page, x, y);
    } else {
      m_highlights.setSelection(page, x, y);
    }
  } else if (action == dpdoc::Event::kRelease && onLink) {
    m_links.follow(*link);
  } else if (action == dpdoc::Event::kMove && (m_pointerState & dpdoc::Event::kMoveSelects) != 0) {
    m_highlights.updateSelection(page, x, y);
  }
  // The information was gathered before the selection changed or a link was followed, so it
  // describes the point as it was when the event arrived.
  if (client() != nullptr) client()->reportMouseInfo(info);
}

void PDFRenderer::refreshPointer() { handlePointer(m_pointerX, m_pointerY, nullptr); }

}  // namespace empdf
