// The renderer's text operations: hit tests, words, the boxes of text
// ranges and links, and going to a highlight.
#include <algorithm>
#include <cmath>

#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_location.h"
#include "pdf/document/pdf_range_info.h"
#include "pdf/document/pdf_reflow_view.h"
#include "pdf/document/pdf_renderer.h"
#include "pdf/text/page_characters.h"
#include "pdf/text/page_text_cache.h"
#include "pdf/text/text_selection.h"

namespace empdf {

namespace text = quorrin::pdf::text;

namespace {

// The page-space point of a view point of a page, or false for a singular
// page matrix.
bool pagePoint(const dpdoc::Matrix& pageToView, double x, double y, float& px, float& py) {
  dpdoc::Matrix inverse;
  if (!invertMatrix(pageToView, &inverse)) return false;
  px = static_cast<float>(inverse.a * x + inverse.c * y + inverse.e);
  py = static_cast<float>(inverse.b * x + inverse.d * y + inverse.f);
  return true;
}

}  // namespace

std::optional<text::CharacterHit> PDFRenderer::characterUnder(int32_t page, double x, double y, int flags) {
  if ((flags & kHitText) == 0) return std::nullopt;
  float px = 0;
  float py = 0;
  if (!pagePoint(m_view.pageToViewMatrix(page), x, y, px, py)) return std::nullopt;
  std::optional<text::CharacterHit> hit;
  if (const ReflowView* view = m_view.reflowedPage(page)) {
    hit = view->layout.hit(px, py, m_view.reflowScreen());
  } else {
    const quorrin::RCPtr<text::CachedPageText> lines = m_document->pageText(page);
    const text::PageCharacters chars(lines->lines());
    hit = text::hitCharacter(chars, px, py, (flags & kHitNearest) != 0 || m_view.pagingMode() == kReflowMode);
  }
  if (!hit || (!hit->inside && (flags & kHitNearest) == 0)) return std::nullopt;
  return hit;
}

PDFLocation* PDFRenderer::hitText(int32_t page, double x, double y, int flags) {
  const std::optional<text::CharacterHit> hit = characterUnder(page, x, y, flags);
  if (!hit) return nullptr;
  return m_document->textLocation(text::TextPosition{page, hit->position()}, hit->trailing);
}

int PDFRenderer::textPointerType(int32_t page, double x, double y) {
  const std::optional<text::CharacterHit> hit = characterUnder(page, x, y, kHitText);
  if (!hit) return kPointerDefault;
  return hit->vertical ? kPointerVerticalText : kPointerText;
}

dpdoc::Location* PDFRenderer::hitTest(double x, double y, int flags) {
  if (!m_document->isOpen()) return nullptr;
  return m_document->guarded(
      "PDFRenderer::hitTest", kError, static_cast<dpdoc::Location*>(nullptr),
      [&] { return static_cast<dpdoc::Location*>(hitText(m_view.currentPage(), x, y, flags)); }, m_view.currentPage());
}

int PDFRenderer::getWordBoundary(double x, double y, int flags, dpdoc::Location** start, dpdoc::Location** end) {
  if (!m_document->isOpen() || (flags & kHitText) == 0 || start == nullptr || end == nullptr) return 0;
  return m_document->guarded(
      "PDFRenderer::getWordBoundary", kError, 0,
      [&] {
        const int32_t page = m_view.currentPage();
        const std::optional<text::CharacterHit> hit = characterUnder(page, x, y, flags);
        if (!hit) return 0;
        const quorrin::RCPtr<text::CachedPageText> lines = m_document->pageText(page);
        const text::PageCharacters chars(lines->lines());
        const text::WordRange word = text::wordAround(chars, hit->ordinal);
        *start = m_document->textLocation(text::TextPosition{page, word.from}, false);
        *end = m_document->textLocation(text::TextPosition{page, word.to}, true);
        return 1;
      },
      m_view.currentPage());
}

std::vector<quorrin::FloatRect> PDFRenderer::linkBoxes(int32_t page, const quorrin::FloatRect& rect) {
  if (const ReflowView* view = m_view.reflowedPage(page)) return view->layout.linkBoxes(rect);
  return {rect};
}

std::vector<quorrin::FloatRect> PDFRenderer::rangeBoxesOnPage(PDFLocation* start, PDFLocation* end, int32_t page) {
  text::TextPosition a = m_document->textPosition(start->fields());
  text::TextPosition b = m_document->textPosition(end->fields());
  if (b < a) std::swap(a, b);
  if (page < a.page || page > b.page) return {};
  const quorrin::RCPtr<text::CachedPageText> lines = m_document->pageText(page);
  const text::PageCharacters chars(lines->lines());
  const uint32_t from = page == a.page ? a.ordinal : 0;
  const uint32_t to = page == b.page ? b.ordinal : chars.size();
  // A reflowed page shows only the current page, in its column.
  if (m_view.pagingMode() == kReflowMode && page != m_view.currentPage()) return {};
  if (const ReflowView* view = m_view.reflowedPage(page)) return view->layout.rangeBoxes(from, to);
  return text::rangeBoxes(chars, from, to);
}

void PDFRenderer::navigateToHighlight(int type, int index) {
  const Highlight* highlight = m_highlights.at(type, index);
  if (highlight == nullptr) return;
  PDFLocation* start = highlight->start.get();
  const int32_t page = start->fields().page;
  const std::vector<quorrin::FloatRect> boxes =
      start->fields().kind == LocationKind::kContent && type != HighlightSet::kSelection
          ? m_document->guarded("PDFRenderer::navigateToHighlight", kWarning, std::vector<quorrin::FloatRect>(),
                                [&] { return rangeBoxesOnPage(start, highlight->end.get(), page); }, page)
          : std::vector<quorrin::FloatRect>();
  if (boxes.empty() || m_view.pagingMode() == kReflowMode) {
    m_view.navigateToLocation(start);
    return;
  }
  // The highlight's left edge and top on its page.
  double left = boxes.front().x0;
  double top = boxes.front().y1;
  for (const quorrin::FloatRect& box : boxes) {
    left = std::min(left, static_cast<double>(box.x0));
    top = std::max(top, static_cast<double>(box.y1));
  }
  m_view.showPagePoint(page, left, top);
}

dpdoc::RangeInfo* PDFRenderer::getRangeInfo(dpdoc::Location* start, dpdoc::Location* end) {
  PDFLocation* from = ownLocation(m_document, start);
  PDFLocation* to = ownLocation(m_document, end);
  if (!m_document->isOpen() || from == nullptr || to == nullptr) return nullptr;
  const LocationFields& a = from->fields();
  const LocationFields& b = to->fields();
  if (a.kind == LocationKind::kItemStart && b.kind == LocationKind::kItemEnd && a.page == b.page &&
      a.index == b.index) {
    std::vector<PageLink> otherPage;
    if (a.page != m_view.currentPage()) {
      otherPage = m_document->guarded(
          "PDFRenderer::getRangeInfo", kWarning, std::vector<PageLink>(),
          [&] { return pageLinks(*m_document, a.page); }, a.page);
    }
    const std::vector<PageLink>& links = a.page == m_view.currentPage() ? m_links.currentLinks() : otherPage;
    if (a.index < 0 || static_cast<size_t>(a.index) >= links.size()) return nullptr;
    return new PDFLinkRangeInfo(this, a.page, linkBoxes(a.page, links[static_cast<size_t>(a.index)].rect));
  }
  return new PDFTextRangeInfo(this, from, to);
}

}  // namespace empdf
