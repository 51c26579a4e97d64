// The renderer's text operations: hit tests, words, the selection and the
// highlights.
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

constexpr int kTextFlag = 2;
constexpr int kNearestFlag = 4;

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

namespace {

// The pages from..to of a highlight that lie within the pages [first, end);
// none when from > to.
struct PageSpan {
  int32_t from, to;
};
PageSpan highlightSpan(const Highlight& highlight, int32_t first, int32_t end) {
  const int32_t a = highlight.start->fields().page;
  const int32_t b = highlight.end->fields().page;
  return PageSpan{std::max(first, std::min(a, b)), std::min(end - 1, std::max(a, b))};
}

}  // namespace

std::optional<text::CharacterHit> PDFRenderer::characterUnder(int32_t page, double x, double y, int flags) {
  if ((flags & kTextFlag) == 0) return std::nullopt;
  float px = 0;
  float py = 0;
  if (!pagePoint(pageToViewMatrix(page), x, y, px, py)) return std::nullopt;
  std::optional<text::CharacterHit> hit;
  const ReflowView* view = page == m_currentPage ? reflowed() : nullptr;
  if (view != nullptr) {
    hit = view->layout.hit(px, py, m_reflowScreen);
  } else {
    const quorrin::RCPtr<text::CachedPageText> lines = m_document->pageText(page);
    const text::PageCharacters chars(lines->lines());
    hit = text::hitCharacter(chars, px, py, (flags & kNearestFlag) != 0 || m_pagingMode == kReflowMode);
  }
  if (!hit || (!hit->inside && (flags & kNearestFlag) == 0)) return std::nullopt;
  return hit;
}

PDFLocation* PDFRenderer::hitText(int32_t page, double x, double y, int flags) {
  const std::optional<text::CharacterHit> hit = characterUnder(page, x, y, flags);
  if (!hit) return nullptr;
  return m_document->textLocation(text::TextPosition{page, hit->position()}, hit->trailing);
}

int PDFRenderer::textPointerType(int32_t page, double x, double y) {
  const std::optional<text::CharacterHit> hit = characterUnder(page, x, y, kTextFlag);
  if (!hit) return kPointerDefault;
  return hit->vertical ? kPointerVerticalText : kPointerText;
}

dpdoc::Location* PDFRenderer::hitTest(double x, double y, int flags) {
  if (!m_document->isOpen()) return nullptr;
  return m_document->guarded(
      "PDFRenderer::hitTest", kError, static_cast<dpdoc::Location*>(nullptr),
      [&] { return static_cast<dpdoc::Location*>(hitText(m_currentPage, x, y, flags)); }, m_currentPage);
}

int PDFRenderer::getWordBoundary(double x, double y, int flags, dpdoc::Location** start, dpdoc::Location** end) {
  if (!m_document->isOpen() || (flags & kTextFlag) == 0 || start == nullptr || end == nullptr) return 0;
  return m_document->guarded(
      "PDFRenderer::getWordBoundary", kError, 0,
      [&] {
        const std::optional<text::CharacterHit> hit = characterUnder(m_currentPage, x, y, flags);
        if (!hit) return 0;
        const quorrin::RCPtr<text::CachedPageText> lines = m_document->pageText(m_currentPage);
        const text::PageCharacters chars(lines->lines());
        const text::WordRange word = text::wordAround(chars, hit->ordinal);
        *start = m_document->textLocation(text::TextPosition{m_currentPage, word.from}, false);
        *end = m_document->textLocation(text::TextPosition{m_currentPage, word.to}, true);
        return 1;
      },
      m_currentPage);
}

std::vector<quorrin::FloatRect> PDFRenderer::linkBoxes(int32_t page, const quorrin::FloatRect& rect) {
  if (const ReflowView* view = page == m_currentPage ? reflowed() : nullptr) return view->layout.linkBoxes(rect);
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
  if (m_pagingMode == kReflowMode && page != m_currentPage) return {};
  if (const ReflowView* view = page == m_currentPage ? reflowed() : nullptr) return view->layout.rangeBoxes(from, to);
  return text::rangeBoxes(chars, from, to);
}

void PDFRenderer::repaintHighlight(const Highlight& highlight) {
  if (m_client == nullptr || !highlight.start) return;
  int32_t first = 0;
  int32_t endPage = 0;
  getVisiblePageRange(0, 0, static_cast<int>(m_viewportWidth), static_cast<int>(m_viewportHeight), &first, &endPage);
  const PageSpan span = highlightSpan(highlight, first, endPage);
  for (int32_t page = span.from; page <= span.to; ++page) {
    repaintBoxes(page, rangeBoxesOnPage(highlight.start.get(), highlight.end.get(), page));
  }
}

void PDFRenderer::repaintBoxes(int32_t page, const std::vector<quorrin::FloatRect>& boxes) {
  if (m_client == nullptr) return;
  PageBox bounds{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (const quorrin::FloatRect& box : boxes) {
    if (!(box.x0 < box.x1 && box.y0 < box.y1)) continue;
    const PageBox view = pageBoxToView(PageBox{box.x0, box.y0, box.x1, box.y1}, page);
    bounds = PageBox{std::min(bounds.x0, view.x0), std::min(bounds.y0, view.y0), std::max(bounds.x1, view.x1),
                     std::max(bounds.y1, view.y1)};
  }
  if (bounds.x0 < bounds.x1 && bounds.y0 < bounds.y1) {
    m_client->requestRepaint(static_cast<int>(std::floor(bounds.x0)) - 1, static_cast<int>(std::floor(bounds.y0)) - 1,
                             static_cast<int>(std::ceil(bounds.x1)) + 1, static_cast<int>(std::ceil(bounds.y1)) + 1);
  }
}

void PDFRenderer::setSelection(int32_t page, double x, double y) {
  if (!m_document->isOpen()) return;
  m_document->guarded(
      "PDFRenderer::setSelection", kWarning, 0,
      [&] {
        PDFLocation* hit = hitText(page, x, y, kTextFlag | kNearestFlag);
        if (hit == nullptr) return 0;
        if (const Highlight* old = m_highlights.at(HighlightSet::kSelection, 0)) repaintHighlight(*old);
        if (m_selectionAnchor != nullptr) m_selectionAnchor->release();
        if (m_selectionEnd != nullptr) m_selectionEnd->release();
        m_selectionAnchor = hit;
        m_selectionEnd = PDFLocation::create(m_document, hit->fields());
        m_highlights.select(m_selectionAnchor, m_selectionEnd);
        repaintHighlight(*m_highlights.at(HighlightSet::kSelection, 0));
        return 0;
      },
      page);
}

void PDFRenderer::updateSelection(int32_t page, double x, double y) {
  if (!m_document->isOpen()) return;
  const int done = m_document->guarded(
      "PDFRenderer::updateSelection", kWarning, -1,
      [&] {
        PDFLocation* hit = hitText(page, x, y, kTextFlag | kNearestFlag);
        if (hit == nullptr) return 0;
        if (const Highlight* old = m_highlights.at(HighlightSet::kSelection, 0)) repaintHighlight(*old);
        if (m_selectionEnd != nullptr) m_selectionEnd->release();
        m_selectionEnd = hit;
        if (m_selectionAnchor == nullptr) m_selectionAnchor = PDFLocation::create(m_document, hit->fields());
        m_highlights.select(m_selectionAnchor, m_selectionEnd);
        repaintHighlight(*m_highlights.at(HighlightSet::kSelection, 0));
        return 0;
      },
      page);
  if (done < 0) {
    // A failed update ends the selection's editing.
    if (m_selectionAnchor != nullptr) m_selectionAnchor->release();
    if (m_selectionEnd != nullptr) m_selectionEnd->release();
    m_selectionAnchor = m_selectionEnd = nullptr;
  }
}

int PDFRenderer::updateTextSelection(dp::Interface* object, int flags) {
  if (!m_document->isOpen()) return -1;
  PDFLocation* given = ownLocation(m_document, dynamic_cast<dpdoc::Location*>(object));
  if (given == nullptr) return -1;
  return m_document->guarded(
      "PDFRenderer::updateTextSelection", kWarning, -1,
      [&] {
        const bool movesStart = flags != 0;
        PDFLocation* start = movesStart ? given : m_selectionAnchor;
        PDFLocation* end = movesStart ? m_selectionEnd : given;
        auto selectable = [](const PDFLocation* l) {
          const LocationKind kind = l->fields().kind;
          return kind == LocationKind::kPageStart || kind == LocationKind::kContent ||
                 kind == LocationKind::kDestination;
        };
        if (start == nullptr || end == nullptr || !selectable(start) || !selectable(end) || start->compare(end) >= 0) {
          return -1;
        }
        PDFLocation* copy = PDFLocation::create(m_document, given->fields(), given->destination());
        PDFLocation*& replaced = movesStart ? m_selectionAnchor : m_selectionEnd;
        if (const Highlight* old = m_highlights.at(HighlightSet::kSelection, 0)) repaintHighlight(*old);
        replaced->release();
        replaced = copy;
        m_highlights.select(m_selectionAnchor, m_selectionEnd);
        repaintHighlight(*m_highlights.at(HighlightSet::kSelection, 0));
        return 0;
      },
      m_currentPage);
}

std::vector<quorrin::FloatRect> PDFRenderer::focusBoxes(int32_t page) {
  std::vector<quorrin::FloatRect> boxes;
  if (m_focusRange == nullptr || page != m_focusRangePage) return boxes;
  const int count = m_focusRange->getBoxCount();
  for (int i = 0; i < count; ++i) {
    double box[4] = {};
    if (!m_focusRange->getBox(i, 1, box)) continue;
    boxes.push_back(quorrin::FloatRect{static_cast<float>(box[0]), static_cast<float>(box[1]),
                                       static_cast<float>(box[2]), static_cast<float>(box[3])});
  }
  return boxes;
}

void PDFRenderer::setHighlightRange(int32_t page, dpdoc::RangeInfo* range) {
  // The range the focus already holds, handed again, is kept, not released.
  dpdoc::RangeInfo* old = m_focusRange;
  const int32_t oldPage = m_focusRangePage;
  const bool again = old != nullptr && old == range;
  const int done = m_document->guarded(
      "PDFRenderer::setHighlightRange", kWarning, -1,
      [&] {
        if (old != nullptr) repaintBoxes(oldPage, focusBoxes(oldPage));
        m_focusRange = range;
        m_focusRangePage = page;
        if (range != nullptr) repaintBoxes(page, focusBoxes(page));
        return 0;
      },
      m_currentPage);
  if (old != nullptr && !again) old->release();
  if (done < 0) {
    // Neither the old focus nor the new one stays after a failure.
    if (range != nullptr) range->release();
    m_focusRange = nullptr;
  }
}

int PDFRenderer::hitTestHighlights(const dpdoc::Matrix& matrix, int x0, int y0, int x1, int y1, int page) {
  if (!m_document->isOpen()) return 0;
  return m_document->guarded(
      "PDFRenderer::hitTestHighlights", kWarning, 0,
      [&] {
        dpdoc::Matrix navigation;
        int32_t shown = m_currentPage;
        if (!convertNavigationMatrix(matrix, &navigation, &shown)) return 0;
        const int32_t reference = page < 0 ? shown : page;
        int32_t first = 0;
        int32_t end = 0;
        visiblePageRange(x0, y0, x1, y1, reference, navigation, &first, &end);
        auto meets = [&](const Highlight& h) {
          const PageSpan span = highlightSpan(h, first, end);
          for (int32_t p = span.from; p <= span.to; ++p) {
            if (highlightRange(rangeBoxesOnPage(h.start.get(), h.end.get(), p), pageToDeviceMatrix(p, reference, navigation), x0,
                               y0, x1, y1, nullptr)) {
              return true;
            }
          }
          return false;
        };
        if (const Highlight* selection = m_highlights.at(HighlightSet::kSelection, 0); selection && meets(*selection)) {
          return 1;
        }
        for (int i = 0; i < m_highlights.count(HighlightSet::kUser); ++i) {
          if (meets(*m_highlights.at(HighlightSet::kUser, i))) return 1;
        }
        return 0;
      },
      m_currentPage);
}

int PDFRenderer::highlightAtPoint(int32_t page, double x, double y, int* index) {
  if (!m_document->isOpen()) return 0;
  return m_document->guarded(
      "PDFRenderer::highlightAtPoint", kWarning, 0,
      [&] {
        for (const int type : {HighlightSet::kUser, HighlightSet::kSelection, HighlightSet::kSearch}) {
          for (int i = 0; i < m_highlights.count(type); ++i) {
            const Highlight* h = m_highlights.at(type, i);
            for (const quorrin::FloatRect& box : rangeBoxesOnPage(h->start.get(), h->end.get(), page)) {
              if (x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1) {
                *index = i;
                return type;
              }
            }
          }
        }
        return 0;
      },
      page);
}

int PDFRenderer::addHighlight(int type, dpdoc::Location* start, dpdoc::Location* end) {
  if (!m_document->isOpen()) return -1;
  return m_document->guarded(
      "PDFRenderer::addHighlight", kWarning, -1,
      [&] {
        const int index =
            m_highlights.add(type, ownLocation(m_document, start), ownLocation(m_document, end));
        if (index >= 0) repaintHighlight(*m_highlights.at(type, index));
        return index;
      },
      m_currentPage);
}

void PDFRenderer::setHighlightColor(int type, int index, int color) {
  if (m_highlights.setColor(type, index, static_cast<uint32_t>(color) & 0xFFFFFF)) {
    m_document->guarded(
        "PDFRenderer::setHighlightColor", kWarning, 0,
        [&] {
          repaintHighlight(*m_highlights.at(type, index));
          return 0;
        },
        m_currentPage);
  }
}

int PDFRenderer::getHighlightColor(int type, int index) {
  const Highlight* highlight = m_highlights.at(type, index);
  return highlight != nullptr ? static_cast<int>(highlight->color) : -1;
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
  if (boxes.empty() || m_pagingMode == kReflowMode) {
    navigateToLocation(start);
    return;
  }
  // The highlight's left edge and top on its page.
  double left = boxes.front().x0;
  double top = boxes.front().y1;
  for (const quorrin::FloatRect& box : boxes) {
    left = std::min(left, static_cast<double>(box.x0));
    top = std::max(top, static_cast<double>(box.y1));
  }
  if (!setCurrentPage(page)) return;
  double scale = 0;
  double ox = 0;
  double oy = 0;
  xyzView(left, top, std::nullopt, scale, ox, oy);
  showView(scale, ox, oy);
  repaintAll();
}

int PDFRenderer::getHighlightCount(int type) { return m_highlights.count(type); }

bool PDFRenderer::getHighlight(int type, int index, dpdoc::Location** start, dpdoc::Location** end) {
  const Highlight* highlight = m_highlights.at(type, index);
  if (highlight == nullptr || start == nullptr || end == nullptr) return false;
  dp::CountedRef<PDFLocation> from = highlight->start;
  dp::CountedRef<PDFLocation> to = highlight->end;
  if (*start != nullptr) (*start)->release();
  if (*end != nullptr) (*end)->release();
  *start = from.release();
  *end = to.release();
  return true;
}

void PDFRenderer::removeHighlight(int type, int index) {
  // Any index names the one selection.
  if (type == HighlightSet::kSelection) index = 0;
  const Highlight* highlight = m_highlights.at(type, index);
  if (highlight == nullptr) return;
  m_document->guarded(
      "PDFRenderer::removeHighlight", kWarning, 0,
      [&] {
        repaintHighlight(*highlight);
        return 0;
      },
      m_currentPage);
  m_highlights.remove(type, index);
}

void PDFRenderer::removeAllHighlights(int type) {
  m_document->guarded(
      "PDFRenderer::removeAllHighlights", kWarning, 0,
      [&] {
        for (int i = 0; i < m_highlights.count(type); ++i) repaintHighlight(*m_highlights.at(type, i));
        return 0;
      },
      m_currentPage);
  m_highlights.removeAll(type);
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
    if (a.page != m_currentPage) {
      otherPage = m_document->guarded(
          "PDFRenderer::getRangeInfo", kWarning, std::vector<PageLink>(),
          [&] { return pageLinks(*m_document, a.page); }, a.page);
    }
    const std::vector<PageLink>& links = a.page == m_currentPage ? m_links.currentLinks() : otherPage;
    if (a.index < 0 || static_cast<size_t>(a.index) >= links.size()) return nullptr;
    return new PDFLinkRangeInfo(this, a.page, linkBoxes(a.page, links[static_cast<size_t>(a.index)].rect));
  }
  return new PDFTextRangeInfo(this, from, to);
}

}  // namespace empdf
