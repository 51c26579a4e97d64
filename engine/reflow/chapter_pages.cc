#include "reflow/chapter_pages.h"

#include <algorithm>
#include <vector>

#include "arearender/area_attributes.h"
#include "arearender/area_renderer.h"
#include "arearender/page_name.h"
#include "arearender/range_geometry.h"
#include "dom/link_value.h"
#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "expansion/embedded_object.h"
#include "expansion/splicer_dom.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/struct_descriptor.h"
#include "foundation/struct_type.h"
#include "layout/area_tree_node.h"
#include "layout/area_tree_record.h"
#include "layout/formatting_root_hook.h"
#include "reflow/paint_request.h"
#include "reflow/reflow_interaction.h"
#include "reflow/reflow_location.h"
#include "reflow/value_text.h"
#include "style/css_color.h"
#include "textlayout/glyph_set.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"
#include "vocabulary/element_definitions.h"
#include "vocabulary/known_name_table.h"

namespace pxf {

namespace {

// The mode in which a formatting root shows its element to the layout.
constexpr int32_t kLayoutMode = 8;

// element (a node of the splicing layer) as the layout sees it.
mdom::Node inLayoutMode(const mdom::Node& element, xda::SplicerDOM* layer) {
  auto* splice = static_cast<xda::SplicerTraversal*>(element.traversal());
  mdom::Node inner(element.handle(), splice->target());
  static const uft::Value key = uft::Token::create();
  xda::SplicerTraversal::enterSplice(
      inner, layer, xda::SpliceSite{mdom::Node(), element, element, inner, 0, kLayoutMode, key, uft::Value()});
  return inner;
}

// The element that the expansion makes the formatting root of the document
// (the body of a chapter), or the empty node.
mdom::Node formattingRoot(xda::SplicerDOM* layer) {
  mdom::Node element;
  layer->getRootNode(&element);
  element.traversal()->moveToChild(element, 0, true);
  if (element.isNull()) return element;
  const auto rootKind = static_cast<int>(xda::nameIdOf(xda::kAtfRoot));
  // A document element that is a block itself (a DTBook or plain XML book)
  // is the root; else it is the first such child (the body).
  const mdom::Node documentView = inLayoutMode(element, layer);
  if (documentView.traversal()->nodeType(documentView) == rootKind) return documentView;
  element.traversal()->moveToChild(element, 0, true);
  for (; !element.isNull(); element.traversal()->moveToSibling(element, 1, true)) {
    const mdom::Node view = inLayoutMode(element, layer);
    if (view.traversal()->nodeType(view) == rootKind) return view;
  }
  return element;
}

// The renderer's view of a laid-out tree: errors are collected as text.
class PageSource final : public mrend::TreeSource, public mrend::TreeErrorHandler {
 public:
  PageSource(const mdom::Node& root, std::string* errors) : m_root(root), m_errors(errors) {}
  mdom::Node rootNode(uintptr_t) override { return m_root; }
  TreeErrorHandler* errorHandler() override { return this; }
  uft::Value contextString() override { return uft::String::fromCString("chapter"); }
  void reportDataError(const uft::Value& message) override { reportError(message); }
  void reportError(const uft::Value& message) override {
    if (m_errors != nullptr) m_errors->append(textOf(message)).push_back('\n');
  }

 private:
  mdom::Node m_root;
  std::string* m_errors;
};

// The clusters of a laid-out text element; 0 without glyphs.
int32_t clusterCount(const mdom::Node& text) {
  const uft::Value glyphs = mrend::attributeOf(text, mrend::kGlyphsAttribute);
  const mtext::GlyphSetListAccessor* list = mtext::glyphSetListAccessorOf(glyphs);
  return list != nullptr ? list->getClusterCount(glyphs) : 0;
}

// What a walk of elements does after visiting one.
enum class Step { kEnter, kPass, kStop };

// Visits the elements below root in document order (from the last with
// backward): visit answers whether to enter the element's children, pass
// over them, or end the walk. A stack of its own: the laid-out tree is as
// deep as the document.
template <typename Visit>
void walkElements(const mdom::Node& root, bool backward, Visit visit) {
  const int first = backward ? -1 : 0;
  const int next = backward ? -1 : 1;
  std::vector<mdom::Node> open;  // the elements entered, whose next sibling follows their children
  mdom::Node at = root;
  at.traversal()->moveToChild(at, first, true);
  for (;;) {
    if (at.isNull()) {
      if (open.empty()) return;
      at = std::move(open.back());
      open.pop_back();
    } else {
      const Step step = visit(at);
      if (step == Step::kStop) return;
      if (step == Step::kEnter) {
        mdom::Node child = at;
        child.traversal()->moveToChild(child, first, true);
        open.push_back(std::move(at));
        at = std::move(child);
        continue;
      }
    }
    at.traversal()->moveToSibling(at, next, true);
  }
}

// The cluster position (a cluster, or the count: the end) of a text whose
// text offset comes first (last). Clusters run in the order the line shows
// them: in a right-to-left text the first one holds its last letter.
int32_t extremeCluster(const mdom::Node& text, bool last) {
  const uft::Value glyphs = mrend::attributeOf(text, mrend::kGlyphsAttribute);
  const mtext::GlyphSetListAccessor* list = mtext::glyphSetListAccessorOf(glyphs);
  if (list == nullptr) return 0;
  const int32_t count = list->getClusterCount(glyphs);
  int32_t best = last ? count : 0;
  int32_t bestOffset = -1;
  for (int32_t k = 0; k <= count; ++k) {
    const int32_t offset = list->getTextOffsetOfCluster(glyphs, static_cast<uint32_t>(k), 0, 0, false, 0);
    if (offset >= 0 && (bestOffset < 0 || (last ? offset > bestOffset : offset < bestOffset))) {
      best = k;
      bestOffset = offset;
    }
  }
  return best;
}

// The first text with clusters below node that `wanted` takes.
mdom::Node firstText(const mdom::Node& node,
                     const std::function<bool(const mdom::Node& text, int32_t clusters)>& wanted) {
  static const int textKind = static_cast<int>(xda::nameIdOf(xda::kRvtText));
  mdom::Node found;
  walkElements(node, false, [&](const mdom::Node& child) {
    if (child.traversal()->nodeType(child) != textKind) return Step::kEnter;
    const int32_t clusters = clusterCount(child);
    if (clusters == 0 || !wanted(child, clusters)) return Step::kPass;
    found = child;
    return Step::kStop;
  });
  return found;
}

// The first (last) text with clusters below node, and the first (last)
// shape or embedded object met on the way.
void findBoundary(const mdom::Node& node, bool last, mdom::Node* text, mdom::Node* object) {
  static const int textKind = static_cast<int>(xda::nameIdOf(xda::kRvtText));
  static const int shapeKind = static_cast<int>(xda::nameIdOf(xda::kRvtShape));
  static const int embedKind = static_cast<int>(xda::nameIdOf(xda::kRvtEmbed));
  walkElements(node, last, [&](const mdom::Node& child) {
    const int kind = child.traversal()->nodeType(child);
    if (kind == textKind) {
      if (clusterCount(child) == 0) return Step::kPass;
      *text = child;
      return Step::kStop;
    }
    if (kind != shapeKind && kind != embedKind) return Step::kEnter;
    if (object->isNull()) *object = child;
    return Step::kPass;
  });
}

// Adds the embedded objects below root to *shown, each embed element once;
// with paintServers, the content of the paint servers (background
// patterns) that fill its elements too, as twice: a pattern repeats its
// tile.
void countObjects(const mdom::Node& root, bool paintServers, std::map<const xda::EmbeddedObject*, int32_t>* shown) {
  static const int embedKind = static_cast<int>(xda::nameIdOf(xda::kRvtEmbed));
  static const uft::Value& fill = xda::attributeConfig(xda::kFillOrdinal);
  if (root.isNull()) return;
  mdom::Node current;
  int flags = mdom::kStepStart | mdom::kStepReportEntries | mdom::kStepElements;
  for (;;) {
    flags = root.traversal()->step(root, &current, flags);
    if ((flags & mdom::kStepDone) != 0 || current.isNull()) return;
    if (current.traversal()->nodeType(current) == embedKind) {
      const xda::EmbeddedObject* object =
          xda::EmbeddedObject::of(mrend::attributeOf(current, mrend::kObjectDataAttribute));
      if (object != nullptr) ++(*shown)[object];
      continue;
    }
    if (!paintServers) continue;
    uft::Value paint;
    current.traversal()->getAttribute(&paint, current, fill);
    if (!mdom::Link::isLink(paint)) continue;
    mdom::Node server;
    mdom::Link::target(&server, paint, current);
    std::map<const xda::EmbeddedObject*, int32_t> tiles;
    countObjects(server, false, &tiles);
    for (const auto& tile : tiles) (*shown)[tile.first] += 2;
  }
}

}  // namespace

ChapterPages::ChapterPages() = default;

ChapterPages::~ChapterPages() { release(); }

void ChapterPages::release() {
  dropKept();
  releaseShown();
}

void ChapterPages::releaseShown() {
  ++m_layoutSerial;
  // The area tree and its record (a property of the source element) point
  // into the processor's layers: released before them.
  m_pages = mdom::Node();
  if (!m_root.isNull()) {
    if (const layout::AreaTreeRecord* record = layout::AreaTreeRecord::of(m_root, false)) {
      layout::releaseArea(m_root, record->space());
    }
    m_root.traversal()->setNodeProperty(m_root, layout::AreaTreeRecord::key(), uft::Value());
  }
  m_root = mdom::Node();
  m_pageSet = mdom::Node();
  m_pageCount = 0;
  m_complete = false;
  m_countOnly = false;
  m_hook.reset();
}

bool ChapterPages::canKeepShown() const {
  if (m_root.isNull() || m_pages.isNull() || !m_complete || m_countOnly) return false;
  layout::AreaTreeRecord* record = layout::AreaTreeRecord::of(m_root, false);
  if (record == nullptr) return false;
  for (int32_t i = 0; i < record->chunkCount(); ++i) {
    if (record->chunk(i).context != nullptr) return false;
  }
  return true;
}

ChapterPages::KeptLayout ChapterPages::takeShown(const ViewSettings& view) {
  KeptLayout kept;
  kept.view = view;
  kept.hook = std::move(m_hook);
  kept.root = m_root;
  kept.pageSetNumber = m_pageSetNumber;
  m_root.traversal()->getNodeProperty(&kept.record, m_root, layout::AreaTreeRecord::key());
  m_root.traversal()->setNodeProperty(m_root, layout::AreaTreeRecord::key(), uft::Value());
  releaseShown();
  return kept;
}

void ChapterPages::releaseKept(KeptLayout& kept) {
  if (const auto* record =
          uft::structPayload<layout::AreaTreeRecord>(kept.record, layout::AreaTreeRecord::descriptor())) {
    layout::releaseArea(kept.root, record->space());
  }
  kept.record = uft::Value();
  kept.root = mdom::Node();
  kept.hook.reset();
}

void ChapterPages::keepAside(const ViewSettings& view) {
  if (!canKeepShown()) {
    releaseShown();
    return;
  }
  for (auto kept = m_kept.begin(); kept != m_kept.end(); ++kept) {
    if (kept->view != view) continue;
    releaseKept(*kept);
    m_kept.erase(kept);
    break;
  }
  m_kept.insert(m_kept.begin(), takeShown(view));
  while (m_kept.size() > kKeptLayouts) {
    releaseKept(m_kept.back());
    m_kept.pop_back();
  }
}

bool ChapterPages::showKept(xda::Processor* processor, const ViewSettings& view, const ViewSettings& shown) {
  if (processor == nullptr) return false;
  const auto found = std::find_if(m_kept.begin(), m_kept.end(), [&](const KeptLayout& kept) {
    return kept.view == view && kept.pageSetNumber == std::max(processor->currentPageSet(), 0);
  });
  if (found == m_kept.end()) return false;
  KeptLayout restored = std::move(*found);
  m_kept.erase(found);
  keepAside(shown);
  m_hook = std::move(restored.hook);
  m_root = restored.root;
  m_pageSetNumber = restored.pageSetNumber;
  m_root.traversal()->setNodeProperty(m_root, layout::AreaTreeRecord::key(), restored.record);
  m_hook->root(&m_pages, m_root);
  if (m_pages.isNull()) {
    releaseShown();
    return false;
  }
  findPageSet();
  return true;
}

void ChapterPages::dropKept() {
  for (KeptLayout& kept : m_kept) releaseKept(kept);
  m_kept.clear();
}

bool ChapterPages::layOut(xda::Processor* processor, bool afresh, bool countOnly) {
  ++m_layoutSerial;
  if (processor == nullptr || processor->splicerDOM() == nullptr) {
    releaseShown();
    return false;
  }
  // Laying out afresh drops the layout shown. A root that shows none here
  // (the shown one was kept aside or released) and still carries a layout
  // was laid out by the processor's pass over the changed tree since: that
  // layout is of the tree and settings as they are now, and goes on.
  bool force = afresh && !m_root.isNull();
  if (afresh || m_hook == nullptr) {
    releaseShown();
    m_root = formattingRoot(processor->splicerDOM());
    if (m_root.isNull()) {
      // An SVG document shows its own pages: its expanded tree is the area
      // tree. Its formatting roots (the text elements) are laid out first.
      processor->splicerDOM()->getRootNode(&m_pages);
      ++m_layoutRuns;
      xda::processChanges(m_pages, 1);
      findPageSet();
      if (m_pageCount == 0) m_pages = mdom::Node();
      return !m_pages.isNull();
    }
    m_hook = std::make_unique<layout::FormattingRootHook>();
    m_hook->setEnvironment(processor);
    m_hook->setCountOnly(countOnly);
    m_countOnly = countOnly;
  }
  // The driver goes on with the shown page set when it has one laid out.
  ++m_layoutRuns;
  // The expanding layer keeps the styles of the element last asked about,
  // which a push of the element reads several times.
  const ExpanderCacheHold hold(processor->expanderDOM());
  if (m_hook->relayout(m_root, force ? 1 : 0) != 2) {
    releaseShown();
    return false;
  }
  m_hook->root(&m_pages, m_root);
  if (m_pages.isNull()) {
    releaseShown();
    return false;
  }
  m_pageSetNumber = std::max(processor->currentPageSet(), 0);
  findPageSet();
  return true;
}

void ChapterPages::findPageSet() {
  static const uft::Value finished = uft::predefinedAtom(uft::atoms::k_finished);
  if (m_root.isNull()) {
    // An SVG document's pages are those of its tree, in its one page set.
    m_pageSet = m_pages;
    m_pageCount = mrend::pageCountOf(m_pageSet);
    m_complete = true;
    int32_t index = 0;
    m_pageSetNumber = 0;
    mrend::pageNumberAndIndex(page(0), &m_pageSetNumber, &index);
    return;
  }
  m_pageSet = mrend::findPageSet(m_pages, m_pageSetNumber);
  m_pageCount = mrend::pageCountOf(m_pageSet);
  uft::Value state;
  if (!m_pageSet.isNull()) m_pageSet.traversal()->getAttribute(&state, m_pageSet, finished);
  m_complete = m_pageSet.isNull() || state.atomIndex() == uft::atoms::k_true;
}

mdom::Node ChapterPages::page(int32_t page) const {
  return page < m_pageCount ? mrend::pageAt(m_pageSet, page) : mdom::Node();
}

ChapterPages::Shows ChapterPages::showsPosition(int32_t page) const {
  if (!m_countOnly) {
    mdom::Node node;
    int32_t cluster = -1;
    return pageBoundary(page, false, &node, &cluster) ? Shows::kYes : Shows::kNo;
  }
  static const int textKind = static_cast<int>(xda::nameIdOf(xda::kRvtText));
  static const int shapeKind = static_cast<int>(xda::nameIdOf(xda::kRvtShape));
  static const int embedKind = static_cast<int>(xda::nameIdOf(xda::kRvtEmbed));
  const mdom::Node shown = this->page(page);
  if (shown.isNull()) return Shows::kNo;
  Shows shows = Shows::kNo;
  walkElements(shown, false, [&](const mdom::Node& child) {
    const int kind = child.traversal()->nodeType(child);
    if (kind == shapeKind || kind == embedKind) {
      shows = Shows::kYes;
      return Step::kStop;
    }
    if (kind != textKind) return Step::kEnter;
    uft::Value marked;
    child.traversal()->getAttribute(&marked, child, layout::showsCharactersAttribute());
    if (!marked.isNull() || clusterCount(child) > 0) {
      shows = Shows::kYes;
      return Step::kStop;
    }
    // Its line piece may show characters that only its glyphs would tell.
    shows = Shows::kUnknown;
    return Step::kPass;
  });
  return shows;
}

bool ChapterPages::pageBoundary(int32_t page, bool last, mdom::Node* areaNode, int32_t* cluster) const {
  const mdom::Node shown = this->page(page);
  if (shown.isNull()) return false;
  mdom::Node text;
  mdom::Node object;
  findBoundary(shown, last, &text, &object);
  *areaNode = text.isNull() ? object : text;
  *cluster = text.isNull() ? -1 : extremeCluster(text, last);
  return !areaNode->isNull();
}

mdom::Node ChapterPages::findText(int32_t page,
                                  const std::function<bool(const mdom::Node& text, int32_t clusters)>& wanted) const {
  const mdom::Node shown = this->page(page);
  return shown.isNull() ? shown : firstText(shown, wanted);
}

void ChapterPages::paint(mrend::Renderer& renderer, int32_t page, const PaintRequest& request,
                         std::string* errors) const {
  static const uft::Value white = css::RGBColor::make(1, 1, 1, uft::Value());
  renderer.setMatrix(request.matrix);
  renderer.setBackgroundColor(request.background ? white : uft::Value());
  withPage(renderer, page, errors, [&] {
    // No level table: a grey surface's rows are toned and screened after
    // the paint, by the surface's owner.
    renderer.renderTo(request.render);
  });
}

void ChapterPages::withPage(mrend::Renderer& renderer, int32_t page, std::string* errors,
                            const std::function<void()>& pass) const {
  if (m_pages.isNull()) return;
  PageSource source(m_pages, errors);
  renderer.setTreeSource(&source);
  renderer.setPagePosition(1, m_pageSetNumber, page);
  pass();
  renderer.setTreeSource(nullptr);
}

std::map<const xda::EmbeddedObject*, int32_t> ChapterPages::shownObjects(int32_t page) const {
  std::map<const xda::EmbeddedObject*, int32_t> shown;
  countObjects(this->page(page), true, &shown);
  return shown;
}

mdom::Node ChapterPages::layerNodeOf(const mdom::Node& areaNode) const {
  mdom::Node layer;
  if (m_hook != nullptr && !areaNode.isNull()) m_hook->sourcePosition(&layer, mdom::Node(), areaNode, nullptr);
  return layer.isNull() ? areaNode : layer;
}

}  // namespace pxf
