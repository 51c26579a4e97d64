#include "expansion/processor_positions.h"

#include <memory>

#include "dom/dom.h"
#include "dom/node_list.h"
#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "expansion/expander_dom.h"
#include "expansion/node_steps_internal.h"
#include "expansion/path_matcher.h"
#include "expansion/position_context.h"
#include "expansion/result_records.h"
#include "expansion/splicer_dom.h"
#include "foundation/string.h"
#include "vocabulary/known_name_table.h"

namespace xda {
namespace {

constexpr NameId kPage = nameIdOf(kRvtPage);
constexpr NameId kText = nameIdOf(kRvtText);
constexpr NameId kShape = nameIdOf(kRvtShape);
constexpr NameId kEmbed = nameIdOf(kRvtEmbed);
// Nodes seekNode tries before it gives up.
constexpr int kSeekTries = 31;
// Nodes after the first that pageOfPosition tries, without and with `wide`.
constexpr int kNarrowAttempts = 1;
constexpr int kWideAttempts = 20;
constexpr int kMaxDepth = 100000;

bool isText(const mdom::Node& node) {
  int kind = mdom::nodeKind(node.traversal()->nodeType(node));
  return kind == mdom::kTextNode || kind == mdom::kCDATASectionNode;
}

bool isSourceImage(const mdom::Node& node) {
  auto id = static_cast<NameId>(node.traversal()->nodeType(node));
  return id == nameIdOf(kXhtmlImg) || id == nameIdOf(kSvgImage) || id == nameIdOf(kDtbookImg);
}

// The context of a node mapped to the result: the offset counts inside
// texts; elsewhere an offset of 1 asks for the end of the node.
PositionContext contextFor(const mdom::Node& node, int32_t offset) {
  PositionContext context;
  bool text = isText(node);
  context.sourceOffset = text ? offset : -1;
  context.edge = !text && offset == 1 ? 2 : 0;
  return context;
}

// The byte length of a text node's UTF-8 text.
int32_t textLength(const mdom::Node& node) {
  const char* data = nullptr;
  size_t length = 0;
  if (node.traversal()->textBytes(node, &data, &length)) return static_cast<int32_t>(length);
  uft::Value text;
  node.traversal()->textValue(&text, node, 0, -1);
  return text.isString() ? static_cast<int32_t>(uft::String::length(text)) : 0;
}

// An expanded node's path matched into the splicing layer; the path and
// the context live as long as the matcher.
struct Mapping {
  mdom::AncestorPath path;
  PositionContext context;
  std::unique_ptr<PathMatcher> matcher;

  Mapping(const mdom::Node& node, SplicerDOM* layer, const PositionContext& given)
      : path(node, mdom::Node()), context(given) {
    mdom::Node root;
    layer->getRootNode(&root);
    matcher = PathMatcher::create(path, 0, root, &context);
  }
  // The last node of the current occurrence, or the null node.
  [[nodiscard]] mdom::Node last() const {
    mdom::Node node;
    if (matcher != nullptr && matcher->nodeList() != nullptr) matcher->nodeList()->last(&node);
    return node;
  }
};

// What one node tried by pageOfPosition gives: the page that shows it (set
// and index) and whether it is shown there as content.
struct PageProbe {
  bool onPage = false;
  bool visible = false;
  int32_t pageIndex = -1;
  int32_t setNumber = 0;
};

// Maps candidate (position's node or one tried after it) with offset off and
// finds the page of its occurrence.
PageProbe probePage(Processor& processor, const mdom::Node& candidate,
                    const mdom::Node& position, int32_t off, bool backwardPhase,
                    int32_t setCount, bool preferNextPage) {
  PageProbe probe;
  PositionContext context;
  context.sourceOffset = -1;
  if (isText(candidate)) {
    context.sourceOffset = candidate == position ? off : (backwardPhase ? textLength(candidate) : 0);
  }
  Mapping mapping(candidate, processor.splicerDOM(), context);
  mdom::Node shown;
  if (mapping.matcher != nullptr) {
    do {
      shown = mapping.last();
      auto id = static_cast<NameId>(shown.traversal()->nodeType(shown));
      if (id == kText) {
        probe.visible = true;
        break;
      }
      if (id == kShape || id == kEmbed || isSourceImage(candidate)) probe.visible = true;
    } while (off != 0 && mapping.matcher->advance());
  }
  mdom::Node page = shown;
  for (int depth = 0; depth < kMaxDepth && !page.isNull(); ++depth) {
    if (static_cast<NameId>(page.traversal()->nodeType(page)) == kPage) break;
    toParent(page);
  }
  const ResultServices* services = processor.services().results;
  if (page.isNull() || services == nullptr) return probe;
  int32_t set = 0;
  int32_t index = 0;
  services->pageNumberAndIndex(page, &set, &index);
  if (set >= setCount) {
    set = 0;
    index = 0;
  }
  if (preferNextPage) {
    // A position that begins the following page belongs to it.
    uft::Value first = processor.pageSets().extremeGroupValue(set, index + 1, false);
    LocationAndOffset* start = LocationAndOffset::fromValue(first);
    if (start != nullptr && start->node == position && start->offset == off) ++index;
  }
  probe.onPage = true;
  probe.pageIndex = index;
  probe.setNumber = set;
  return probe;
}

}  // namespace

void ProcessorPositions::resultNodeOf(mdom::Node& node, int32_t offset) {
  SplicerDOM* splicer = m_processor.splicerDOM();
  if (splicer == nullptr || node.isNull()) {
    node = mdom::Node();
    return;
  }
  Mapping mapping(node, splicer, contextFor(node, offset));
  node = mapping.last();
}

void ProcessorPositions::seekNode(mdom::Node& node, int32_t* offset, const mdom::Node& endNode, int direction) {
  if (direction < 0 || node.isNull()) {
    resultNodeOf(node, *offset);
    return;
  }
  mdom::Node cursor = node;
  mdom::Node root = node;
  root.traversal()->moveToRoot(root);
  int flags = mdom::kStepReportEntries | (direction > 0 ? 0 : mdom::kStepReverse);
  for (int tries = kSeekTries;; --tries) {
    node = cursor;
    resultNodeOf(node, *offset);
    if (!node.isNull() || cursor == endNode || tries == 1) return;
    *offset = direction > 0 ? 0 : -1;
    flags = root.traversal()->step(root, &cursor, flags);
    if ((flags & mdom::kStepDone) != 0 || cursor.isNull()) return;
  }
}

int ProcessorPositions::occurrenceCount(const mdom::Node& node) {
  SplicerDOM* splicer = m_processor.splicerDOM();
  if (splicer == nullptr || node.isNull()) return 0;
  PositionContext context;
  context.sourceOffset = -1;
  Mapping mapping(node, splicer, context);
  if (mapping.matcher == nullptr || mapping.matcher->nodeList() == nullptr) return 0;
  if (!mapping.matcher->advance()) return 1;
  return mapping.matcher->nodeList() != nullptr ? 2 : 1;
}

bool ProcessorPositions::pageOfPosition(const mdom::Node& node, int32_t offset, bool wide, int32_t setCount,
                                        bool preferNextPage, int32_t* pageIndex, int32_t* setNumber) {
  *pageIndex = 0;
  *setNumber = 0;
  ExpanderDOM* expander = m_processor.expanderDOM();
  if (node.isNull() || expander == nullptr) return false;
  mdom::Node root;
  expander->getRootNode(&root);
  if (node == root) {
    if (offset != 0) {
      bool finished = false;
      int32_t pages = m_processor.pageSets().countPagesOfSet(setCount - 1, &finished);
      *setNumber = setCount - 1;
      *pageIndex = finished ? pages - 1 : -1;
    }
    return true;
  }
  PageProbe best;
  bool backwardPhase = false;
  mdom::Node current = node;
  int flags = mdom::kStepReportEntries;
  int bound = wide ? kWideAttempts : kNarrowAttempts;
  for (int attempt = 0;; ++attempt) {
    PageProbe probe =
        probePage(m_processor, current, node, attempt == 0 ? offset : 0, backwardPhase, setCount, preferNextPage);
    if (probe.onPage && probe.visible) {
      *pageIndex = probe.pageIndex;
      *setNumber = probe.setNumber;
      return true;
    }
    if (probe.onPage && wide) best = probe;
    if (attempt > bound) break;
    flags = root.traversal()->step(root, &current, flags);
    if ((flags & mdom::kStepDone) != 0 || current.isNull()) {
      // Past the end: a wide search goes on backwards from the position.
      if (backwardPhase || !wide) break;
      backwardPhase = true;
      current = node;
      flags = root.traversal()->step(root, &current, mdom::kStepReportEnds | mdom::kStepReverse);
      if ((flags & mdom::kStepDone) != 0 || current.isNull()) break;
    }
  }
  *pageIndex = best.pageIndex;
  *setNumber = best.setNumber;
  return best.pageIndex >= 0;
}

}  // namespace xda
