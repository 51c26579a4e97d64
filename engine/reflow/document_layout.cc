#include "reflow/document_layout.h"

#include <algorithm>
#include <cmath>

#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "foundation/string.h"
#include "reflow/content_walk.h"
#include "reflow/paint_request.h"
#include "reflow/reflow_document.h"
#include "style/css_length.h"

namespace pxf {

namespace {

bool isTextNode(const mdom::Node& node) {
  const int kind = mdom::nodeKind(node.traversal()->nodeType(node));
  return kind == mdom::kTextNode || kind == mdom::kCDATASectionNode;
}

bool hasVisibleText(const mdom::Node& node) {
  uft::Value text;
  node.traversal()->textValue(&text, node, 0, -1);
  if (!text.isString()) return false;
  const char* bytes = uft::String::data(text);
  for (size_t i = 0, n = uft::String::length(text); i < n; ++i) {
    if (bytes[i] != ' ' && bytes[i] != '\t' && bytes[i] != '\n' && bytes[i] != '\r') return true;
  }
  return false;
}

// Holds the count-only flag at a value for the length of a scope, then puts
// back the value it had, so that nested layouts leave the caller's flag.
class CountingScope {
 public:
  CountingScope(bool& flag, bool value) : m_flag(flag), m_saved(flag) { flag = value; }
  ~CountingScope() { m_flag = m_saved; }
  CountingScope(const CountingScope&) = delete;
  CountingScope& operator=(const CountingScope&) = delete;

 private:
  bool& m_flag;
  const bool m_saved;
};

}  // namespace

DocumentLayout::DocumentLayout(PXFDocument& document, quorrin::AppContext& context, mrend::RendererHost* host)
    : m_document(document), m_areaRenderer(context) {
  m_areaRenderer.setHost(host);
}

xda::Processor* DocumentLayout::processor() const { return m_document.processor(); }

void DocumentLayout::treeChanged() {
  if (m_inLayout) return;
  m_layoutValid = false;
  // What the processor reports while it takes a setting is the setting's.
  if (!m_applyingSettings) m_contentChanged = true;
}

void DocumentLayout::resourceLoaded() {
  m_layoutValid = false;
  m_contentChanged = true;
}

void DocumentLayout::applySettings(const std::function<void()>& apply) {
  m_applyingSettings = true;
  apply();
  m_applyingSettings = false;
  m_layoutValid = false;
}

ChapterPages::ViewSettings DocumentLayout::layoutSettings() const {
  return {m_viewportWidth, m_viewportHeight, m_fontSize, m_margins[0], m_margins[1], m_margins[2], m_margins[3]};
}

void DocumentLayout::setViewport(double width, double height) {
  m_viewportWidth = width;
  m_viewportHeight = height;
  applySettings([&] {
    processor()->environment().setViewportEnvironment(0, css::Length::make(float(width), "px"),
                                                      css::Length::make(float(height), "px"));
  });
  // A viewport past the int range (an embedded picture's box) saturates.
  m_areaRenderer.setViewport(0, 0, quorrin::truncateToInt(width), quorrin::truncateToInt(height));
}

void DocumentLayout::setFontSize(double size) {
  m_fontSize = size;
  applySettings(
      [&] { processor()->setRootFontSize(std::floor(float(size) * processor()->resolution() / 72.0f + 0.5f)); });
}

void DocumentLayout::setMargins(double top, double right, double bottom, double left) {
  m_margins[0] = top;
  m_margins[1] = right;
  m_margins[2] = bottom;
  m_margins[3] = left;
  applySettings(
      [&] { processor()->environment().setViewportInsets(float(top), float(right), float(bottom), float(left)); });
}

void DocumentLayout::countLayoutPass() {
  m_layoutValid = true;
  m_laidOutSettings = layoutSettings();
  m_sectionChanged = false;
  ++m_layoutGeneration;
  ++m_layoutPasses;
}

void DocumentLayout::ensureLayout() {
  if (!m_document.loader().isReady()) return;
  m_document.loader().deliverNodeResources();
  // Pages laid out count-only serve counts alone: any other reader has
  // them laid out in full.
  const bool countedOnly = m_pages.isCountOnly() && !m_countingOnly;
  if (countedOnly) m_layoutValid = false;
  if (!m_layoutValid && !countedOnly && !m_contentChanged && m_pages.isLaidOut() &&
      layoutSettings() == m_laidOutSettings) {
    // The settings came back to those of the pages kept: the pages are
    // theirs, nothing to lay out.
    m_layoutValid = true;
  }
  if (!m_layoutValid && !m_contentChanged && m_pages.showKept(processor(), layoutSettings(), m_laidOutSettings)) {
    // A layout of these settings was kept aside: shown again, the layout of
    // the settings before it kept aside in its place.
    countLayoutPass();
  }
  if (m_layoutValid && m_sectionChanged) {
    // Another section of the same layout: its first page, and the layout of
    // the sections beside it kept.
    m_sectionChanged = false;
    ++m_layoutGeneration;
    m_requestedPages = 1;
    m_inLayout = true;
    m_pages.layOut(processor(), false);
    m_inLayout = false;
  }
  for (int pass = 0; pass < kMaxLayoutPasses && !m_layoutValid; ++pass) {
    // The layout of other settings is kept aside for their return; one of a
    // tree that changed since is not theirs any more.
    if (m_contentChanged) {
      m_pages.dropKept();
    } else if (m_laidOutSettings != layoutSettings()) {
      m_pages.keepAside(m_laidOutSettings);
    }
    m_contentChanged = false;
    // Only a first layout is count-only, laid out to the section's end at
    // once: after a layout of other settings, a layout may not break the
    // pages as one made again at the same settings does (what the earlier
    // layouts resolved stays behind), and the pages counted must be those
    // laid out in full later.
    const bool countOnly = m_countingOnly && m_layoutPasses == 0;
    countLayoutPass();
    m_requestedPages = countOnly ? kMaxSectionPages : 1;
    m_inLayout = true;
    // The layout pass: update events reach the expanded tree's handlers
    // first (a font-face element registers its face there).
    processor()->processingStep().configureDocument();
    m_pages.layOut(processor(), true, countOnly);
    // The step ends once the pages are laid out: the expanding layer's
    // changes are cleared, so that the next step sees only what changes
    // from here on.
    processor()->processingStep().flushUpdates();
    m_inLayout = false;
    // Then the nodes queued by the step hear "post-update", which empties
    // the queue. A handler that changes the document asks for another pass.
    processor()->postUpdates().dispatch();
  }
  m_document.embedded().flush();
}

int32_t DocumentLayout::laidOutPageCount() {
  // Pages laid out count-only are laid out: they stay.
  const CountingScope counting(m_countingOnly, m_pages.isCountOnly());
  ensureLayout();
  return m_pages.pageCount();
}

int32_t DocumentLayout::laidOutPages(int32_t wanted) {
  ensureLayout();
  wanted = std::min(wanted, kMaxSectionPages);
  if (m_document.loader().isReady() && !m_inLayout && m_pages.isLaidOut() && !m_pages.isComplete() &&
      m_pages.pageCount() < wanted) {
    // The layout goes on where it stopped, up to the pages wanted.
    m_requestedPages = wanted;
    m_inLayout = true;
    m_pages.layOut(processor(), false);
    m_inLayout = false;
  }
  if (!m_pages.isComplete()) return m_pages.pageCount();
  if (m_shownPagesGeneration != m_layoutGeneration && !findShownPages()) {
    // The count-only pages cannot tell their last pages: laid out in full.
    const CountingScope counting(m_countingOnly, false);
    return laidOutPages(wanted);
  }
  return m_shownPages;
}

bool DocumentLayout::findShownPages() {
  // The last pages of a section that show no position (the space after its
  // content) are no pages to show.
  int32_t shown = m_pages.pageCount();
  for (; shown > 1; --shown) {
    const ChapterPages::Shows shows = m_pages.showsPosition(shown - 1);
    if (shows == ChapterPages::Shows::kUnknown) return false;
    if (shows == ChapterPages::Shows::kYes) break;
  }
  m_shownPages = shown;
  m_shownPagesGeneration = m_layoutGeneration;
  return true;
}

int32_t DocumentLayout::countedPageCount() {
  const CountingScope counting(m_countingOnly, true);
  return completePageCount();
}

void DocumentLayout::paintPage(int32_t page, const PaintRequest& request) {
  ensureLayout();
  m_paintErrors.clear();
  m_pages.paint(m_areaRenderer, page, request, &m_paintErrors);
  m_document.viewHost().reportPaintErrors(m_paintErrors);
}

void DocumentLayout::withShownPage(int32_t page, const quorrin::imaging::Matrix& matrix,
                                   const std::function<void(mrend::Renderer&)>& pass) {
  ensureLayout();
  m_areaRenderer.setMatrix(matrix);
  m_pages.withPage(m_areaRenderer, page, nullptr, [&] { pass(m_areaRenderer); });
}

LocationRef DocumentLayout::pageBoundary(int32_t page, bool last) {
  if (page < 0 || laidOutPages(page + 1) <= page) return LocationRef();
  if (m_boundariesLayout != m_pages.layoutSerial()) {
    m_boundaries.clear();
    m_boundariesLayout = m_pages.layoutSerial();
  }
  if (m_boundaries.size() <= static_cast<size_t>(page)) m_boundaries.resize(static_cast<size_t>(page) + 1);
  PageBoundaries& kept = m_boundaries[static_cast<size_t>(page)];
  if (!kept.found[last]) {
    kept.found[last] = true;
    mdom::Node node;
    int32_t cluster = -1;
    // The hit flag is the inverse of the affinity: 0 keeps forward.
    if (m_pages.pageBoundary(page, last, &node, &cluster)) {
      kept.locations[last] = LocationRef::adopt(ReflowLocation::fromHit(&m_document, node, cluster, last ? 1 : 0));
    }
  }
  return kept.locations[last];
}

int32_t DocumentLayout::pageOfLocation(const ReflowLocation& location) {
  DocumentSections& sections = m_document.sections();
  sections.setCurrentSection(sections.sectionOf(location));
  if (laidOutPages(1) == 0) return -1;
  if (location.onDocumentNode()) return location.offset() == 0 ? 0 : completePageCount() - 1;
  // The start of an element is where its first text begins: a page that
  // begins inside the element may still begin after its start. An element
  // without text of its own (a picture) is where it is.
  LocationRef target;
  if (!isTextNode(location.node()) && location.offset() == 0) {
    ContentWalk walk(location.node(), location.node(), true, true);
    while (walk.next()) {
      if (!isTextNode(walk.node()) || !hasVisibleText(walk.node())) continue;
      target = LocationRef::adopt(ReflowLocation::create(&m_document, walk.node(), 0, location.affinity()));
      break;
    }
  }
  const ReflowLocation& wanted = target ? *target : location;
  // Pages are laid out, twice as many each time, until one begins after
  // the location or the section ends.
  int32_t count = laidOutPageCount();
  while (!m_pages.isComplete()) {
    const LocationRef first = pageBoundary(count - 1, false);
    if (first && first->compareTo(wanted) > 0) break;
    const int32_t more = laidOutPages(count * 2);
    if (more <= count) break;
    count = more;
  }
  // The last page whose first position is not after the location; pages
  // without a position are passed over.
  int32_t low = 0;
  int32_t high = count - 1;
  LocationRef lowFirst;
  while (low < high) {
    const int32_t middle = low + (high - low + 1) / 2;
    int32_t probe = middle;
    LocationRef first;
    for (; probe <= high && !(first = pageBoundary(probe, false)); ++probe) {
    }
    if (first && first->compareTo(wanted) <= 0) {
      low = probe;
      lowFirst = first;
    } else {
      high = middle - 1;
    }
  }
  if (low > 0 && wanted.affinity() == kAffinityBackward) {
    if (!lowFirst) lowFirst = pageBoundary(low, false);
    const LocationRef previousLast = pageBoundary(low - 1, true);
    if (lowFirst && previousLast && lowFirst->compareTo(wanted) == 0 && previousLast->compareTo(wanted) == 0) --low;
  }
  return low;
}

}  // namespace pxf
