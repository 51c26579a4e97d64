#include "reflow/pagination.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "arearender/area_attributes.h"
#include "arearender/range_geometry.h"
#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "reflow/page_labels.h"
#include "reflow/reflow_document.h"

namespace pxf {

namespace {

// Where the printed pages of a shown page begin, for its labels: the
// pages of the page map by their index in its page list, else the numbered
// pages by their page position.
class ShownPageLabels final : public PageLabelSource {
 public:
  ShownPageLabels(PXFDocument& document, int32_t page, const mrend::Renderer& renderer,
                  const std::vector<PageMap>* printed)
      : m_document(document), m_page(page), m_renderer(renderer), m_printed(printed) {}

  uft::Value pageName(int32_t page) override {
    if (m_printed != nullptr) return (*m_printed)[static_cast<size_t>(page)].name;
    const dp::String name = m_document.getPageName(page);
    return name.isNull() ? uft::Value() : dp::String::uftString(name);
  }
  bool layOut(const uft::Value& name, LabelLine* line) override {
    xda::Processor* processor = m_document.processor();
    m_lines.emplace_back();
    if (!layOutLabelLine(processor->textContext(), processor->defaultLanguage(), name, &m_lines.back())) return false;
    *line = m_lines.back();
    return true;
  }
  bool pageStart(int32_t page, float labelWidth, float* x, float* originY) override {
    const LocationRef start =
        m_printed != nullptr ? (*m_printed)[static_cast<size_t>(page)].location
                             : LocationRef::adopt(ReflowLocation::of(m_document.getLocationFromPagePosition(page)));
    if (!start) return false;
    // The first text of the shown page that reaches the page's start.
    const ChapterPages& pages = m_document.layout().chapterPages();
    const mdom::Node text = pages.findText(m_page, [&](const mdom::Node& node, int32_t clusters) {
      const LocationRef end = LocationRef::adopt(ReflowLocation::fromHit(&m_document, node, clusters, 1));
      return end && end->compareTo(*start) >= 0;
    });
    if (text.isNull()) return false;
    *originY = m_renderer.getNodeOriginY(text);
    // At the right edge of the nearest box the layout gave the text.
    *x = static_cast<float>(m_document.layout().viewportWidth()) - labelWidth;
    const mdom::Node shown = pages.page(m_page);
    for (mdom::Node box = text; !box.isNull() && !(box == shown); box.traversal()->moveToParent(box)) {
      const uft::Value width = mrend::attributeOf(box, mrend::kWidthAttribute);
      if (!width.isNumber()) continue;
      *x = mrend::transformBelow(box, shown).e + static_cast<float>(width.toDouble()) - labelWidth;
      break;
    }
    return true;
  }
  float viewportHeight() override { return static_cast<float>(m_document.layout().viewportHeight()); }

 private:
  PXFDocument& m_document;
  int32_t m_page;
  const mrend::Renderer& m_renderer;
  const std::vector<PageMap>* m_printed;
  std::vector<LabelLine> m_lines;
};

}  // namespace

Pagination::Pagination(PXFDocument& document) : m_document(document), m_textPositions(&document) {}

int32_t Pagination::pageCount() {
  if (m_document.sections().sectionCount() <= 1) return m_document.layout().countedPageCount();
  // Every section's pages: a count that promises no page the sections do
  // not have.
  m_document.sections().countSectionPages(INT32_MAX, UINT32_MAX);
  return static_cast<int32_t>(m_document.sections().pageStarts().size());
}

PagePositions& Pagination::numberedPositions() {
  m_textPositions.setPageNumbering(m_firstPageOffset, pageCount());
  return m_textPositions;
}

uint32_t Pagination::pageStartOffset(int32_t page) {
  DocumentSections& sections = m_document.sections();
  if (sections.sectionCount() > 1) {
    sections.countSectionPages(page, UINT32_MAX);
    const std::vector<uint32_t>& starts = sections.pageStarts();
    return page < static_cast<int32_t>(starts.size()) ? starts[page] : m_textPositions.documentLength() + 1;
  }
  if (m_document.layout().laidOutPages(page + 1) <= page) return m_textPositions.documentLength() + 1;
  const LocationRef first = m_document.layout().pageBoundary(page, false);
  return first ? m_textPositions.textOffsetOf(*first) : 0;
}

double Pagination::pagePositionOf(const ReflowLocation& location) {
  // The text is measured once: not before it is all there.
  if (!m_document.loader().isReady()) return 0;
  if (m_document.layout().laidOutPages(1) == 0) return numberedPositions().pagePositionOf(location);
  const uint32_t offset = m_textPositions.textOffsetOf(location);
  int32_t page = 0;
  DocumentSections& sections = m_document.sections();
  if (sections.sectionCount() > 1) {
    // The last page that begins at or before the location; a position that
    // both ends a page and begins the next is on the next one unless its
    // affinity is backward. Sections other than the current one stay as
    // they are; the pages are counted up to the first that begins after
    // it.
    sections.countSectionPages(INT32_MAX, offset);
    const std::vector<uint32_t>& starts = sections.pageStarts();
    const auto after = std::upper_bound(starts.begin(), starts.end(), offset);
    page = std::max(static_cast<int32_t>(after - starts.begin()) - 1, 0);
    if (page > 0 && starts[page] == offset && location.affinity() == kAffinityBackward) --page;
  } else {
    page = m_document.layout().pageOfLocation(location);
  }
  // The screen that shows the location, and its share of that screen's
  // text: exact, so that locationFromPagePosition finds the same text
  // offset again; below the next page whatever the share.
  const uint32_t start = pageStartOffset(page);
  const uint32_t next = pageStartOffset(page + 1);
  if (next <= start || offset <= start) return page;
  return std::min(page + double(offset - start) / double(next - start), std::nextafter(page + 1.0, 0.0));
}

dpdoc::Location* Pagination::locationFromPagePosition(double position) {
  if (!m_document.loader().isReady()) return nullptr;
  if (m_document.layout().laidOutPages(1) == 0) {
    return numberedPositions().locationFromPagePosition(position);
  }
  if (!(position >= 0) || position >= INT32_MAX) return nullptr;
  const auto page = static_cast<int32_t>(position);
  const int32_t shown = m_document.sections().showSectionOfPage(page);
  // The page count is the position of the document's end.
  if (shown < 0) return position == pageCount() ? ReflowLocation::end(&m_document) : nullptr;
  const double fraction = position - page;
  LocationRef first = m_document.layout().pageBoundary(shown, false);
  if (fraction == 0 && first) return first.release();
  const uint32_t start = pageStartOffset(page);
  const uint32_t next = pageStartOffset(page + 1);
  const double span = next > start ? double(next - start) : 0;
  // Rounded: the share pagePositionOf gave a text offset multiplies back to
  // that offset within a rounding error either way.
  return m_textPositions.locationAtTextOffset(start + static_cast<uint32_t>(std::llround(span * fraction)));
}

dp::String Pagination::pageName(double position) {
  if (!std::isfinite(position) || std::fabs(position) > 1e15) return dp::String();
  const uft::Value name = numberedPositions().pageName(position);
  return name.isNull() ? dp::String() : dp::String::fromUftString(name);
}

double Pagination::pagePosition(const dp::String& name) {
  if (name.isNull()) return -1;
  return numberedPositions().pagePositionOfName(dp::String::uftString(name));
}

std::vector<mrend::PageName> Pagination::pageLabels(int32_t page, double beginning, double end) {
  DocumentLayout& layout = m_document.layout();
  layout.ensureLayout();
  if (!m_textPositions.hasPageMap()) {
    ShownPageLabels source(m_document, page, layout.areaRenderer(), nullptr);
    return pageNumberLabels(labelledPages(beginning, end, page == 0), source);
  }
  // The printed pages that begin on the screen, last first.
  std::vector<int32_t> printed;
  if (std::isfinite(beginning) && beginning >= 0) {
    for (const size_t index : m_textPositions.printedPagesOn(static_cast<int64_t>(beginning))) {
      printed.insert(printed.begin(), static_cast<int32_t>(index));
    }
  }
  ShownPageLabels source(m_document, page, layout.areaRenderer(), &m_textPositions.pageList());
  return pageNumberLabels(printed, source);
}

}  // namespace pxf
