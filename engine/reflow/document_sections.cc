#include "reflow/document_sections.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "dom/korvel_dom.h"
#include "dom/node.h"
#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "foundation/string.h"
#include "reflow/reflow_document.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"
#include "vocabulary/known_name_table.h"

namespace pxf {

namespace {

// The attribute that holds an element's sections (first × 32768 + last).
constexpr int64_t kSectionPacking = 32768;
// Weights of the artificial sections.
constexpr int64_t kSectionBreakWeight = 153599;
constexpr int64_t kImageWeight = 1024;
constexpr int64_t kTableWeight = 3072;

int32_t nodeTypeOf(const mdom::Node& node) { return node.traversal()->nodeType(node); }

bool isKind(int32_t type, std::initializer_list<xda::KnownName> kinds) {
  for (xda::KnownName kind : kinds) {
    if (type == static_cast<int32_t>(xda::nameIdOf(kind))) return true;
  }
  return false;
}

// The weight a block element brings before it; -1 for other elements.
int64_t leadWeightOf(int32_t type) {
  using namespace xda;
  if (isKind(type, {kXhtmlH1})) return 46080;
  if (isKind(type, {kXhtmlH2})) return 30720;
  if (isKind(type, {kXhtmlH3, kXhtmlH4, kXhtmlH5, kXhtmlH6, kXhtmlDiv})) return 23040;
  if (isKind(type, {kXhtmlP, kXhtmlUl, kXhtmlOl, kXhtmlDl})) return 0;
  return -1;
}

bool isSectionContainer(int32_t type) {
  using namespace xda;
  return isKind(type, {kXhtmlP, kXhtmlUl, kXhtmlOl, kXhtmlTable, kSvgSvg});
}

bool isSkippedForSections(int32_t type) {
  using namespace xda;
  return isKind(type, {kXhtmlHead, kXhtmlMeta, kXhtmlScript, kXhtmlStyle});
}

// The walk that cuts a long document into sections of about 153600 weight
// units: text bytes, images and tables, with breaks before headings and
// divisions outside containers.
class SectionCutter {
 public:
  explicit SectionCutter(int32_t maxSections) : m_maxSections(maxSections) {}

  // Walks node's subtree in document order, with a stack of its own: a
  // document nests as deep as the store takes, past what the thread's
  // stack would hold a frame of recursion for each level.
  void visit(const mdom::Node& root) {
    std::vector<Open> open;
    mdom::Node node = root;
    for (;;) {
      if (enter(node, &open)) {
        mdom::Node child = node;
        child.traversal()->moveToChild(child, 0, false);
        if (!child.isNull()) {
          node = std::move(child);
          continue;
        }
      }
      // The node is done: leave the elements that end with it, up to one
      // with a next sibling.
      for (;;) {
        if (!open.empty() && open.back().node == node) {
          leave(open.back());
          open.pop_back();
        }
        if (node == root || open.empty()) return;
        mdom::Node next = node;
        next.traversal()->moveToSibling(next, 1, false);
        if (!next.isNull()) {
          node = std::move(next);
          break;
        }
        node = open.back().node;
      }
    }
  }

  [[nodiscard]] int32_t sectionCount() const { return static_cast<int32_t>(m_section + 1); }

 private:
  // An element (or the document) whose children are being walked.
  struct Open {
    mdom::Node node;
    int64_t first;  // the section it begins in
    bool element;
    bool container;
  };

  // Counts the node's weight; answers whether its children are walked, the
  // node then pushed onto open.
  bool enter(const mdom::Node& node, std::vector<Open>* open) {
    const int32_t type = nodeTypeOf(node);
    if (mdom::nodeKind(type) == mdom::kTextNode || mdom::nodeKind(type) == mdom::kCDATASectionNode) {
      uft::Value text;
      node.traversal()->textValue(&text, node, 0, -1);
      if (text.isString()) m_weight += uft::String::length(text);
      return false;
    }
    if (mdom::nodeKind(type) != mdom::kElementNode && type != mdom::kDocumentNode) return false;
    const bool element = mdom::nodeKind(type) == mdom::kElementNode;
    if (element && isSkippedForSections(type)) return false;
    if (element) {
      if (type == static_cast<int32_t>(xda::nameIdOf(xda::kXhtmlImg))) m_weight += kImageWeight;
      if (type == static_cast<int32_t>(xda::nameIdOf(xda::kXhtmlTable))) m_weight += kTableWeight;
      const int64_t lead = leadWeightOf(type);
      if (lead >= 0 && m_depth == 0 && m_weight + lead > kSectionBreakWeight && m_section + 1 < m_maxSections) {
        ++m_section;
        m_weight = 0;
      }
    }
    const int64_t first = m_section;
    if (element) setChunks(node, first * kSectionPacking + first);
    const bool container = element && isSectionContainer(type);
    if (container) ++m_depth;
    open->push_back(Open{node, first, element, container});
    return true;
  }

  void leave(const Open& done) {
    if (done.container) --m_depth;
    if (done.element && m_section != done.first) setChunks(done.node, done.first * kSectionPacking + m_section);
  }

  static void setChunks(const mdom::Node& node, int64_t packed) {
    const uft::Value value = packed <= uft::Value::kMaxInt ? uft::Value::fromInt(static_cast<int32_t>(packed))
                                                           : uft::Value::boxInt64(packed);
    node.traversal()->setAttribute(node, xda::attributeConfig(xda::kXdaChunksOrdinal), value);
  }

  int32_t m_maxSections;
  int64_t m_section = 0;
  int64_t m_weight = 0;
  int32_t m_depth = 0;
};

}  // namespace

void DocumentSections::computeArtificialSections(bool needed) {
  if (!needed) {
    m_sectionCount = 1;
    return;
  }
  mdom::Node documentNode;
  m_document.sourceDOM().getRootNode(&documentNode);
  SectionCutter cutter(kMaxSections);
  cutter.visit(documentNode);
  m_sectionCount = cutter.sectionCount();
}

void DocumentSections::setCurrentSection(int32_t section) {
  if (section == m_currentSection || section < 0 || section >= std::max(m_sectionCount, 1)) return;
  m_currentSection = section;
  m_document.layout().sectionChanged();
}

int32_t DocumentSections::sectionOf(const ReflowLocation& location) {
  const int32_t last = std::max(m_sectionCount, 1) - 1;
  if (location.onDocumentNode()) return location.offset() == 0 ? 0 : last;
  // The first section of the nearest element that the cut marked.
  for (mdom::Node node = m_document.processor()->sourceNodeOf(location.node()); !node.isNull();
       node.traversal()->moveToParent(node)) {
    if (mdom::nodeKind(node.traversal()->nodeType(node)) != mdom::kElementNode) continue;
    uft::Value chunks;
    node.traversal()->getAttribute(&chunks, node, xda::attributeConfig(xda::kXdaChunksOrdinal));
    if (chunks.isInt()) return std::clamp(static_cast<int32_t>(chunks.asInt() / kSectionPacking), 0, last);
  }
  return 0;
}

int32_t DocumentSections::countedSections() const {
  return m_pageStartsPass == m_document.layout().layoutPasses() ? m_countedSections : 0;
}

void DocumentSections::countSectionPages(int32_t page, uint32_t offset) {
  DocumentLayout& layout = m_document.layout();
  layout.ensureLayout();
  if (m_pageStartsPass != layout.layoutPasses()) {
    m_pageStarts.clear();
    m_sectionFirstPages.clear();
    m_countedSections = 0;
    m_pageStartsPass = layout.layoutPasses();
  }
  const auto enough = [&] {
    return m_countedSections >= m_sectionCount || static_cast<int64_t>(m_pageStarts.size()) > page ||
           (!m_pageStarts.empty() && m_pageStarts.back() > offset);
  };
  if (enough()) return;
  const int32_t shown = m_currentSection;
  while (!enough()) {
    // The section counted now: its pages from the one after those noted,
    // as far as the page or offset asks (twice as many each time), each
    // noted once its section shows it will stay (a complete section drops
    // its last pages that show no position).
    const int32_t section = m_countedSections;
    setCurrentSection(section);
    if (static_cast<int32_t>(m_sectionFirstPages.size()) == section) {
      m_sectionFirstPages.push_back(static_cast<int32_t>(m_pageStarts.size()));
    }
    const int32_t noted = static_cast<int32_t>(m_pageStarts.size()) - m_sectionFirstPages.back();
    const int64_t laidOut = std::max(layout.laidOutPageCount(), 1);
    const int64_t asked = std::max(page < INT32_MAX      ? int64_t{page} + 1 - m_sectionFirstPages.back()
                                   : offset < UINT32_MAX ? 2 * laidOut
                                                         : int64_t{DocumentLayout::kMaxSectionPages},
                                   2 * laidOut);
    const int32_t pages =
        layout.laidOutPages(static_cast<int32_t>(std::min<int64_t>(asked, DocumentLayout::kMaxSectionPages)));
    const bool complete = layout.chapterPages().isComplete() || pages >= DocumentLayout::kMaxSectionPages;
    int32_t kept = pages;
    if (!complete) {
      // The last page with a position may not be the section's last.
      while (kept > noted && !layout.pageBoundary(kept - 1, false)) --kept;
    }
    for (int32_t at = noted; at < kept; ++at) {
      // A page without a position begins where the one before it does.
      const LocationRef first = layout.pageBoundary(at, false);
      const uint32_t before = m_pageStarts.empty() ? 0 : m_pageStarts.back();
      m_pageStarts.push_back(first ? std::max(m_document.pagination().textPositions().textOffsetOf(*first), before)
                                   : before);
    }
    if (complete) ++m_countedSections;
  }
  setCurrentSection(shown);
}

int32_t DocumentSections::showSectionOfPage(int32_t page) {
  if (page < 0) return -1;
  if (m_sectionCount <= 1) return m_document.layout().laidOutPages(page + 1) > page ? page : -1;
  countSectionPages(page, UINT32_MAX);
  if (page >= static_cast<int32_t>(m_pageStarts.size())) return -1;
  const auto section = std::upper_bound(m_sectionFirstPages.begin(), m_sectionFirstPages.end(), page) - 1;
  setCurrentSection(static_cast<int32_t>(section - m_sectionFirstPages.begin()));
  return page - *section;
}

}  // namespace pxf
