#include "expansion/processor_page_sets.h"

#include "dom/dom.h"
#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "expansion/expander_dom.h"
#include "expansion/node_steps_internal.h"
#include "expansion/position_context.h"
#include "expansion/result_records.h"
#include "expansion/splicer_dom.h"
#include "foundation/predefined_atoms.h"
#include "runtime/app_context.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/known_name_table.h"

namespace xda {
namespace {

constexpr int kWalk = mdom::kStepStart | mdom::kStepReportEntries | mdom::kStepElements;
// Bound of descents and climbs through the result (its depth is bounded by
// the layout code; spliced content adds a few levels).
constexpr int kMaxDepth = 100000;
constexpr int32_t kRegionInfoConfig = 198;
constexpr int32_t kChunksConfig = 361;

uft::Value attributeOf(const mdom::Node& node, int32_t ordinal) {
  uft::Value value;
  node.traversal()->getAttribute(&value, node, attributeConfig(ordinal));
  return value;
}

// The set number of a page set element: its integer, else 0.
int32_t setNumberOf(const mdom::Node& set) {
  uft::Value chunks = attributeOf(set, kChunksConfig);
  return chunks.isInt() ? chunks.asInt() : 0;
}

// The layout marks a page set it has laid out to its end with the entry
// "finished" (no attribute configuration) set to the atom "true".
bool isFinished(const mdom::Node& set) {
  static const uft::Value name = uft::predefinedAtom(uft::atoms::k_finished);
  uft::Value value;
  set.traversal()->getAttribute(&value, set, name);
  return value.atomIndex() == uft::atoms::k_true;
}

constexpr NameId kPage = nameIdOf(kRvtPage);
constexpr NameId kPageSet = nameIdOf(kRvtPageset);
constexpr NameId kContainer = nameIdOf(kXdaContainer);
constexpr NameId kGroup = nameIdOf(kRvtGroup);
constexpr NameId kText = nameIdOf(kRvtText);
constexpr NameId kEmbed = nameIdOf(kRvtEmbed);
constexpr NameId kBody = nameIdOf(kXhtmlBody);

NameId idOf(const mdom::Node& node) {
  return static_cast<NameId>(node.traversal()->nodeType(node));
}

int32_t glyphPositions(const ResultServices* services, const mdom::Node& text) {
  return services != nullptr ? services->glyphPositionCount(text) : 0;
}

// The deepest first (backward: last) element of element's subtree.
mdom::Node deepestElement(const mdom::Node& element, bool backward) {
  mdom::Node current = element;
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    mdom::Node child = current;
    child.traversal()->moveToChild(child, backward ? -1 : 0, true);
    if (child.isNull()) break;
    current = std::move(child);
  }
  return current;
}

// How two positions rank in reading order: -1 when a comes first, 1 when b
// does, 0 when they are the same. Of two nested nodes the inner one comes
// first; on one node a smaller offset does (-1 ranks after every other).
int orderOf(const LocationAndOffset& a, const LocationAndOffset& b) {
  if (a.node != b.node) {
    int bits = a.node.traversal()->compareDocumentPosition(a.node, b.node);
    if ((bits & 0x10) != 0) return -1;
    if ((bits & 0x8) != 0) return 1;
    if ((bits & 0x2) != 0) return -1;
    if ((bits & 0x4) != 0) return 1;
    return 0;
  }
  auto first = static_cast<uint32_t>(a.offset);
  auto second = static_cast<uint32_t>(b.offset);
  return first < second ? -1 : (first > second ? 1 : 0);
}

}  // namespace

void ProcessorPageSets::countPages(PageSetRecord* records, int32_t count) {
  if (records == nullptr || count <= 0) return;
  for (int32_t i = 0; i < count; ++i) records[i] = PageSetRecord();
  SplicerDOM* splicer = m_processor.splicerDOM();
  if (splicer == nullptr) return;
  mdom::Node root;
  splicer->getRootNode(&root);
  int32_t current = 0;
  walkElements(root, kWalk, [&](const mdom::Node& element, NameId id) {
    if (id == kPage) {
      ++records[current].pageCount;
      return Visit::kSkip;
    }
    if (id == kPageSet) {
      current = setNumberOf(element);
      if (static_cast<uint32_t>(current) >= static_cast<uint32_t>(count)) return Visit::kStop;
      if (isFinished(element)) records[current].finished = 1;
      return Visit::kEnter;
    }
    return id == kContainer ? Visit::kEnter : Visit::kSkip;
  });
}

int32_t ProcessorPageSets::countPagesOfSet(int32_t setNumber, bool* finished) {
  *finished = false;
  SplicerDOM* splicer = m_processor.splicerDOM();
  if (splicer == nullptr) return 0;
  mdom::Node root;
  splicer->getRootNode(&root);
  mdom::Node set;
  walkElements(root, kWalk, [&](const mdom::Node& element, NameId id) {
    if (id == kPageSet && setNumberOf(element) == setNumber) {
      set = element;
      return Visit::kStop;
    }
    return id == kContainer ? Visit::kEnter : Visit::kSkip;
  });
  if (set.isNull()) return 0;
  *finished = isFinished(set);
  int32_t pages = 0;
  walkElements(set, kWalk, [&](const mdom::Node&, NameId id) {
    if (id == kPage) {
      ++pages;
      return Visit::kSkip;
    }
    return id == kPageSet || id == kContainer ? Visit::kEnter : Visit::kSkip;
  });
  return pages;
}

int32_t ProcessorPageSets::chunkNumberOf(const mdom::Node& node) {
  mdom::Node current = node;
  for (bool more = !current.isNull(); more; more = toParent(current)) {
    if (mdom::nodeKind(current.traversal()->nodeType(current)) != mdom::kElementNode) continue;
    uft::Value chunks = attributeOf(current, kChunksConfig);
    if (chunks.isNull()) continue;
    if (chunks.isInt() && chunks.asInt() > kMaxPageSets && !m_pageSetLimitReported) {
      m_pageSetLimitReported = true;
      if (quorrin::DiagnosticLog log = quorrin::diagnosticLog()) {
        log("a document has more than 32767 page sets: the later ones have no number");
      }
    }
    if (!chunks.isInt() || chunks.asInt() < 0 || chunks.asInt() > kMaxPageSets) return -1;
    return chunks.asInt();
  }
  return 0;
}

uft::Value ProcessorPageSets::boundaryLocation(const mdom::Node& element, bool backward, bool* fellBack) {
  *fellBack = true;
  SplicerDOM* splicer = m_processor.splicerDOM();
  mdom::DOM* sourceDOM = m_processor.sourceDOM();
  if (splicer == nullptr || sourceDOM == nullptr || element.isNull()) return uft::Value();
  const ResultServices* services = m_processor.services().results;
  mdom::Node sourceRoot;
  sourceDOM->getRootNode(&sourceRoot);
  PositionContext context;
  mdom::Node found;
  walkElements(element, kWalk | (backward ? mdom::kStepReverse : 0),
               [&](const mdom::Node& node, NameId id) {
                 if (id == kText) {
                   int32_t positions = glyphPositions(services, node);
                   if (positions == 0) return Visit::kEnter;
                   context.resultOffset = backward ? positions : 0;
                   context.edge = backward ? 2 : 1;
                 } else if (id == kEmbed) {
                   PositionContext probe;
                   probe.resultOffset = -1;
                   mdom::Node inner = splicer->innerNodeOf(node, &probe);
                   if (inner.isNull() || idOf(inner) == kBody) return Visit::kEnter;
                   context.resultOffset = -1;
                 } else {
                   return Visit::kEnter;
                 }
                 found = node;
                 return Visit::kStop;
               });
  mdom::Node current;
  mdom::Node location;
  if (!found.isNull()) {
    *fellBack = false;
    location = splicer->innerNodeOf(found, &context);
    if (idOf(found) != kText) context.sourceOffset = 0;
    current = found;
  } else {
    context.resultOffset = -1;
    current = deepestElement(element, backward);
  }
  NameId kind = idOf(current);
  for (int depth = 0; depth < kMaxDepth && !current.isNull() && current != element; ++depth) {
    if (location.isNull()) location = splicer->innerNodeOf(current, &context);
    mdom::Node source = location.isNull() ? mdom::Node() : ExpanderDOM::sourceNodeOf(location);
    if (!source.isNull()) {
      source.traversal()->moveToRoot(source);
      if (source == sourceRoot && idOf(location) != kBody) {
        return LocationAndOffset::make(location, context.sourceOffset,
                                       static_cast<int32_t>(kind));
      }
    }
    if (!toParent(current)) break;
    kind = idOf(current);
    location.clear();
    context.sourceOffset = 0;
  }
  return uft::Value();
}

uft::Value ProcessorPageSets::extremeGroupValue(int32_t setNumber, int32_t pageIndex, bool backward) {
  const ResultServices* services = m_processor.services().results;
  SplicerDOM* splicer = m_processor.splicerDOM();
  if (splicer == nullptr || services == nullptr) return uft::Value();
  mdom::Node root;
  splicer->getRootNode(&root);
  mdom::Node page = services->findNodeByNumberAndIndex(root, setNumber, pageIndex);
  if (page.isNull()) return uft::Value();
  uft::Value best;
  bool bestFellBack = true;
  walkElements(page, mdom::kStepReportEntries | mdom::kStepElements,
               [&](const mdom::Node& node, NameId id) {
                 if (id == kContainer) return Visit::kEnter;
                 if (id != kGroup) return Visit::kSkip;
                 bool fellBack = true;
                 uft::Value candidate = boundaryLocation(node, backward, &fellBack);
                 if (best.isNull() || (bestFellBack && !fellBack)) {
                   best = candidate;
                   bestFellBack = fellBack;
                   return Visit::kSkip;
                 }
                 if (candidate.isNull() || (!bestFellBack && fellBack)) return Visit::kSkip;
                 RegionInfo* region = RegionInfo::fromValue(attributeOf(node, kRegionInfoConfig));
                 if (region != nullptr && region->scr != pageIndex) return Visit::kSkip;
                 int order = orderOf(*LocationAndOffset::fromValue(best),
                                     *LocationAndOffset::fromValue(candidate));
                 if (order == (backward ? -1 : 1)) {
                   best = candidate;
                   bestFellBack = fellBack;
                 }
                 return Visit::kSkip;
               });
  return best;
}

}  // namespace xda
