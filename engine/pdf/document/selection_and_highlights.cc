#include "pdf/document/selection_and_highlights.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_location.h"
#include "pdf/document/pdf_renderer.h"
#include "pdf/document/pdf_renderer_internal.h"
#include "platform/locked_surface.h"

namespace empdf {

namespace {

// The grey over the link the keys focus.
constexpr uint32_t kFocusColor = 0x808080;

// Darkens the pixels that device rectangles (within the target) cover by
// an RGB colour, as a highlighter does: each channel times the colour's.
// Where rectangles overlap, the pixels are darkened once.
void multiplyRects(const quorrin::imaging::PageTarget& target, const std::vector<quorrin::FloatRect>& rects,
                   uint32_t color) {
  struct Pixels {
    int left, top, right, bottom;
  };
  std::vector<Pixels> areas;
  Pixels bounds{target.width, target.height, 0, 0};
  for (const quorrin::FloatRect& rect : rects) {
    const Pixels area{pixel(rect.x0, 0, target.width), pixel(rect.y0, 0, target.height),
                      pixel(rect.x1, 0, target.width), pixel(rect.y1, 0, target.height)};
    if (area.left >= area.right || area.top >= area.bottom) continue;
    areas.push_back(area);
    bounds = Pixels{std::min(bounds.left, area.left), std::min(bounds.top, area.top),
                    std::max(bounds.right, area.right), std::max(bounds.bottom, area.bottom)};
  }
  if (areas.empty()) return;
  const int width = bounds.right - bounds.left;
  std::vector<uint8_t> covered(static_cast<size_t>(width) * static_cast<size_t>(bounds.bottom - bounds.top), 0);
  for (const Pixels& area : areas) {
    for (int y = area.top; y < area.bottom; ++y) {
      uint8_t* row = covered.data() + static_cast<ptrdiff_t>(y - bounds.top) * width;
      std::fill(row + (area.left - bounds.left), row + (area.right - bounds.left), 1);
    }
  }
  const uint32_t rgb[3] = {(color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF};
  // Gray: the colour's luminance.
  const uint32_t gray = (rgb[0] * 77 + rgb[1] * 150 + rgb[2] * 29) >> 8;
  for (int y = bounds.top; y < bounds.bottom; ++y) {
    uint8_t* row = target.base + static_cast<ptrdiff_t>(y) * target.stride;
    const uint8_t* rowCovered = covered.data() + static_cast<ptrdiff_t>(y - bounds.top) * width;
    for (int x = bounds.left; x < bounds.right; ++x) {
      if (rowCovered[x - bounds.left] == 0) continue;
      uint8_t* px = row + static_cast<ptrdiff_t>(x) * target.pixelBytes;
      for (int k = 0; k < (target.gray ? 1 : 3); ++k) {
        uint8_t& channel = px[target.channels[k]];
        channel = static_cast<uint8_t>((channel * (target.gray ? gray : rgb[k]) + 127) / 255);
      }
    }
  }
}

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

SelectionAndHighlights::SelectionAndHighlights(PDFRenderer& renderer) : m_renderer(renderer) {}

SelectionAndHighlights::~SelectionAndHighlights() { clear(); }

PDFDocument& SelectionAndHighlights::document() const { return m_renderer.document(); }

void SelectionAndHighlights::clear() {
  m_focusRange = {};
  m_selectionAnchor = {};
  m_selectionEnd = {};
  for (const int type : {HighlightSet::kUser, HighlightSet::kSelection, HighlightSet::kSearch}) {
    m_highlights.removeAll(type);
  }
}

void SelectionAndHighlights::setSelection(int32_t page, double x, double y) {
  if (!document().isOpen()) return;
  document().guarded(
      "PDFRenderer::setSelection", kWarning, 0,
      [&] {
        auto hit = dp::CountedRef<PDFLocation>::adopt(
            m_renderer.hitText(page, x, y, PDFRenderer::kHitText | PDFRenderer::kHitNearest));
        if (!hit) return 0;
        auto end = dp::CountedRef<PDFLocation>::adopt(PDFLocation::create(&document(), hit->fields()));
        if (const Highlight* old = m_highlights.at(HighlightSet::kSelection, 0)) repaintHighlight(*old);
        m_selectionAnchor = std::move(hit);
        m_selectionEnd = std::move(end);
        m_highlights.select(m_selectionAnchor.get(), m_selectionEnd.get());
        repaintHighlight(*m_highlights.at(HighlightSet::kSelection, 0));
        return 0;
      },
      page);
}

void SelectionAndHighlights::updateSelection(int32_t page, double x, double y) {
  if (!document().isOpen()) return;
  const int done = document().guarded(
      "PDFRenderer::updateSelection", kWarning, -1,
      [&] {
        auto hit = dp::CountedRef<PDFLocation>::adopt(
            m_renderer.hitText(page, x, y, PDFRenderer::kHitText | PDFRenderer::kHitNearest));
        if (!hit) return 0;
        if (!m_selectionAnchor) {
          m_selectionAnchor = dp::CountedRef<PDFLocation>::adopt(PDFLocation::create(&document(), hit->fields()));
        }
        if (const Highlight* old = m_highlights.at(HighlightSet::kSelection, 0)) repaintHighlight(*old);
        m_selectionEnd = std::move(hit);
        m_highlights.select(m_selectionAnchor.get(), m_selectionEnd.get());
        repaintHighlight(*m_highlights.at(HighlightSet::kSelection, 0));
        return 0;
      },
      page);
  if (done < 0) {
    // A failed update ends the selection's editing.
    m_selectionAnchor = {};
    m_selectionEnd = {};
  }
}

int SelectionAndHighlights::updateTextSelection(dp::Interface* object, int flags) {
  if (!document().isOpen()) return -1;
  PDFLocation* given = ownLocation(&document(), dynamic_cast<dpdoc::Location*>(object));
  if (given == nullptr) return -1;
  return document().guarded(
      "PDFRenderer::updateTextSelection", kWarning, -1,
      [&] {
        const bool movesStart = flags != 0;
        PDFLocation* start = movesStart ? given : m_selectionAnchor.get();
        PDFLocation* end = movesStart ? m_selectionEnd.get() : given;
        auto selectable = [](const PDFLocation* l) {
          const LocationKind kind = l->fields().kind;
          return kind == LocationKind::kPageStart || kind == LocationKind::kContent ||
                 kind == LocationKind::kDestination;
        };
        if (start == nullptr || end == nullptr || !selectable(start) || !selectable(end) || start->compare(end) >= 0) {
          return -1;
        }
        auto copy =
            dp::CountedRef<PDFLocation>::adopt(PDFLocation::create(&document(), given->fields(), given->destination()));
        if (const Highlight* old = m_highlights.at(HighlightSet::kSelection, 0)) repaintHighlight(*old);
        (movesStart ? m_selectionAnchor : m_selectionEnd) = std::move(copy);
        m_highlights.select(m_selectionAnchor.get(), m_selectionEnd.get());
        repaintHighlight(*m_highlights.at(HighlightSet::kSelection, 0));
        return 0;
      },
      m_renderer.view().currentPage());
}

std::vector<quorrin::FloatRect> SelectionAndHighlights::focusBoxes(int32_t page) {
  std::vector<quorrin::FloatRect> boxes;
  if (!m_focusRange || page != m_focusRangePage) return boxes;
  const int count = m_focusRange->getBoxCount();
  for (int i = 0; i < count; ++i) {
    double box[4] = {};
    if (!m_focusRange->getBox(i, 1, box)) continue;
    boxes.push_back(quorrin::FloatRect{static_cast<float>(box[0]), static_cast<float>(box[1]),
                                       static_cast<float>(box[2]), static_cast<float>(box[3])});
  }
  return boxes;
}

void SelectionAndHighlights::setHighlightRange(int32_t page, dpdoc::RangeInfo* range) {
  // The range the focus already holds, handed again, is kept as it is.
  const bool handedAgain = range == m_focusRange.get();
  auto next = handedAgain ? dp::CountedRef<dpdoc::RangeInfo>() : dp::CountedRef<dpdoc::RangeInfo>::adopt(range);
  // The old focus, released on return, once the slot no longer holds it.
  dp::CountedRef<dpdoc::RangeInfo> old;
  const int done = document().guarded(
      "PDFRenderer::setHighlightRange", kWarning, -1,
      [&] {
        if (m_focusRange) repaintBoxes(m_focusRangePage, focusBoxes(m_focusRangePage));
        if (!handedAgain) old = std::exchange(m_focusRange, std::move(next));
        m_focusRangePage = page;
        if (m_focusRange) repaintBoxes(page, focusBoxes(page));
        return 0;
      },
      m_renderer.view().currentPage());
  // Neither the old focus nor the new one stays after a failure.
  if (done < 0) m_focusRange = {};
}

int SelectionAndHighlights::hitTest(const dpdoc::Matrix& matrix, int x0, int y0, int x1, int y1, int page) {
  if (!document().isOpen()) return 0;
  return document().guarded(
      "PDFRenderer::hitTestHighlights", kWarning, 0,
      [&] {
        dpdoc::Matrix navigation;
        PageView& view = m_renderer.view();
        int32_t shown = view.currentPage();
        if (!view.convertNavigationMatrix(matrix, &navigation, &shown)) return 0;
        const int32_t reference = page < 0 ? shown : page;
        int32_t first = 0;
        int32_t end = 0;
        view.visiblePageRange(x0, y0, x1, y1, reference, navigation, &first, &end);
        auto meets = [&](const Highlight& h) {
          const PageSpan span = highlightSpan(h, first, end);
          for (int32_t p = span.from; p <= span.to; ++p) {
            if (highlightRange(m_renderer.rangeBoxesOnPage(h.start.get(), h.end.get(), p),
                               view.pageToDeviceMatrix(p, reference, navigation), x0, y0, x1, y1, nullptr)) {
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
      m_renderer.view().currentPage());
}

int SelectionAndHighlights::highlightAt(int32_t page, double x, double y, int* index) {
  if (!document().isOpen()) return 0;
  return document().guarded(
      "PDFRenderer::highlightAtPoint", kWarning, 0,
      [&] {
        for (const int type : {HighlightSet::kUser, HighlightSet::kSelection, HighlightSet::kSearch}) {
          for (int i = 0; i < m_highlights.count(type); ++i) {
            const Highlight* h = m_highlights.at(type, i);
            for (const quorrin::FloatRect& box : m_renderer.rangeBoxesOnPage(h->start.get(), h->end.get(), page)) {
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

int SelectionAndHighlights::add(int type, dpdoc::Location* start, dpdoc::Location* end) {
  if (!document().isOpen()) return -1;
  return document().guarded(
      "PDFRenderer::addHighlight", kWarning, -1,
      [&] {
        const int index = m_highlights.add(type, ownLocation(&document(), start), ownLocation(&document(), end));
        if (index >= 0) repaintHighlight(*m_highlights.at(type, index));
        return index;
      },
      m_renderer.view().currentPage());
}

void SelectionAndHighlights::setColor(int type, int index, int color) {
  if (m_highlights.setColor(type, index, static_cast<uint32_t>(color) & 0xFFFFFF)) {
    document().guarded(
        "PDFRenderer::setHighlightColor", kWarning, 0,
        [&] {
          repaintHighlight(*m_highlights.at(type, index));
          return 0;
        },
        m_renderer.view().currentPage());
  }
}

int SelectionAndHighlights::color(int type, int index) const {
  const Highlight* highlight = m_highlights.at(type, index);
  return highlight != nullptr ? static_cast<int>(highlight->color) : -1;
}

bool SelectionAndHighlights::get(int type, int index, dpdoc::Location** start, dpdoc::Location** end) const {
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

void SelectionAndHighlights::remove(int type, int index) {
  // Any index names the one selection.
  if (type == HighlightSet::kSelection) index = 0;
  const Highlight* highlight = m_highlights.at(type, index);
  if (highlight == nullptr) return;
  document().guarded(
      "PDFRenderer::removeHighlight", kWarning, 0,
      [&] {
        repaintHighlight(*highlight);
        return 0;
      },
      m_renderer.view().currentPage());
  m_highlights.remove(type, index);
}

void SelectionAndHighlights::removeAll(int type) {
  document().guarded(
      "PDFRenderer::removeAllHighlights", kWarning, 0,
      [&] {
        for (int i = 0; i < m_highlights.count(type); ++i) repaintHighlight(*m_highlights.at(type, i));
        return 0;
      },
      m_renderer.view().currentPage());
  m_highlights.removeAll(type);
}

void SelectionAndHighlights::repaintHighlight(const Highlight& highlight) {
  if (m_renderer.client() == nullptr || !highlight.start) return;
  int32_t first = 0;
  int32_t last = 0;
  m_renderer.view().screenPages(first, last);
  const PageSpan span = highlightSpan(highlight, first, last + 1);
  for (int32_t page = span.from; page <= span.to; ++page) {
    repaintBoxes(page, m_renderer.rangeBoxesOnPage(highlight.start.get(), highlight.end.get(), page));
  }
}

void SelectionAndHighlights::repaintBoxes(int32_t page, const std::vector<quorrin::FloatRect>& boxes) {
  if (m_renderer.client() == nullptr) return;
  PageBox bounds{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (const quorrin::FloatRect& box : boxes) {
    if (!(box.x0 < box.x1 && box.y0 < box.y1)) continue;
    const PageBox view = m_renderer.view().pageBoxToView(PageBox{box.x0, box.y0, box.x1, box.y1}, page);
    bounds = PageBox{std::min(bounds.x0, view.x0), std::min(bounds.y0, view.y0), std::max(bounds.x1, view.x1),
                     std::max(bounds.y1, view.y1)};
  }
  if (bounds.x0 < bounds.x1 && bounds.y0 < bounds.y1) {
    m_renderer.client()->requestRepaint(
        static_cast<int>(std::floor(bounds.x0)) - 1, static_cast<int>(std::floor(bounds.y0)) - 1,
        static_cast<int>(std::ceil(bounds.x1)) + 1, static_cast<int>(std::ceil(bounds.y1)) + 1);
  }
}

bool SelectionAndHighlights::highlightRange(const std::vector<quorrin::FloatRect>& boxes,
                                            const dpdoc::Matrix& pageToView, int x0, int y0, int x1, int y1,
                                            std::vector<quorrin::FloatRect>* meeting) {
  constexpr double kHuge = 3.4028235e38;
  const dpdoc::Matrix m =
      concatMatrix(pageToView, dpdoc::Matrix{1, 0, 0, 1, -static_cast<double>(x0), -static_cast<double>(y0)});
  const double det = std::fabs(m.a * m.d - m.b * m.c);
  const bool singular =
      det < 1 && std::max({std::fabs(m.a), std::fabs(m.b), std::fabs(m.c), std::fabs(m.d)}) >= det * kHuge;
  const double width = x1 - x0;
  const double height = y1 - y0;
  bool met = false;
  for (const quorrin::FloatRect& box : boxes) {
    if (singular) {
      document().reporter().reportRendererInternalError(m_renderer.client(), m_renderer.view().currentPage(),
                                                        "PDFRenderer::highlightRange", kWarning);
      continue;
    }
    const DeviceRect r = mapBox(PageBox{box.x0, box.y0, box.x1, box.y1}, m);
    if (!(r.x1 >= 0 && r.y1 >= 0 && r.x0 <= width && r.y0 <= height)) continue;
    met = true;
    if (meeting == nullptr) return true;
    meeting->push_back(
        quorrin::FloatRect{static_cast<float>(std::max(r.x0, 0.0)), static_cast<float>(std::max(r.y0, 0.0)),
                           static_cast<float>(std::min(r.x1, width)), static_cast<float>(std::min(r.y1, height))});
  }
  return met;
}

void SelectionAndHighlights::paint(int32_t page, const dpdoc::Matrix& pageToDevice, dpdoc::Surface* surface, int x0,
                                   int y0, int x1, int y1) {
  const std::vector<const Highlight*> highlights = m_highlights.paintOrder();
  const bool focusHere = m_focusRange && m_focusRangePage == page;
  if (highlights.empty() && !focusHere) return;
  const dpdoc::LockedSurface pixels(surface, x0, y0, x1, y1);
  quorrin::imaging::PageTarget target{};
  if (pixels.base() == nullptr || !pageTarget(surface->getPixelLayout(), pixels, x1 - x0, y1 - y0, target)) return;
  // The focus first, then the selection, the user's highlights and the
  // search hits, each over the union of its boxes.
  auto paintBoxes = [&](const std::vector<quorrin::FloatRect>& boxes, uint32_t color) {
    std::vector<quorrin::FloatRect> rects;
    if (highlightRange(boxes, pageToDevice, x0, y0, x1, y1, &rects)) multiplyRects(target, rects, color);
  };
  if (focusHere) paintBoxes(focusBoxes(page), kFocusColor);
  for (const Highlight* highlight : highlights) {
    paintBoxes(m_renderer.rangeBoxesOnPage(highlight->start.get(), highlight->end.get(), page), highlight->color);
  }
}

}  // namespace empdf
