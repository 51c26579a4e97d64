// Page sets of the layout result: page counts and set numbers, read from
// the splicing layer.

#include "dom/dom.h"
#include "dom/traversal.h"
#include "expansion/node_steps_internal.h"
#include "expansion/processor.h"
#include "expansion/splicer_dom.h"
#include "foundation/predefined_atoms.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/known_name_table.h"

namespace xda {
namespace {

constexpr int kWalk = mdom::kStepStart | mdom::kStepReportEntries | mdom::kStepElements;
constexpr int32_t kChunksConfig = 361;
constexpr int32_t kFinishedConfig = 53;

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

bool isFinished(const mdom::Node& set) {
  return attributeOf(set, kFinishedConfig).atomIndex() == uft::atoms::k_true;
}

enum class Visit { kEnter, kSkip, kStop };

// Walks the elements of root's subtree in document order; visit says
// whether to enter each one's children.
template <typename F>
void walkElements(const mdom::Node& root, F visit) {
  if (root.isNull()) return;
  mdom::Node current;
  int flags = kWalk;
  for (;;) {
    flags = root.traversal()->step(root, &current, flags);
    if ((flags & mdom::kStepDone) != 0 || current.isNull()) return;
    Visit next = visit(current, static_cast<NameId>(current.traversal()->nodeType(current)));
    if (next == Visit::kStop) return;
    if (next == Visit::kSkip) {
      flags |= mdom::kStepSkipChildren;
    } else {
      flags &= ~mdom::kStepSkipChildren;
    }
  }
}

constexpr NameId kPage = nameIdOf(kRvtPage);
constexpr NameId kPageSet = nameIdOf(kRvtPageset);
constexpr NameId kContainer = nameIdOf(kXdaContainer);

}  // namespace

void Processor::countPages(PageSetRecord* records, int32_t count) {
  if (records == nullptr || count <= 0) return;
  for (int32_t i = 0; i < count; ++i) records[i] = PageSetRecord();
  if (m_splicerDOM == nullptr) return;
  mdom::Node root;
  m_splicerDOM->getRootNode(&root);
  int32_t current = 0;
  walkElements(root, [&](const mdom::Node& element, NameId id) {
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

int32_t Processor::countPagesOfSet(int32_t setNumber, bool* finished) {
  *finished = false;
  if (m_splicerDOM == nullptr) return 0;
  mdom::Node root;
  m_splicerDOM->getRootNode(&root);
  mdom::Node set;
  walkElements(root, [&](const mdom::Node& element, NameId id) {
    if (id == kPageSet && setNumberOf(element) == setNumber) {
      set = element;
      return Visit::kStop;
    }
    return id == kContainer ? Visit::kEnter : Visit::kSkip;
  });
  if (set.isNull()) return 0;
  *finished = isFinished(set);
  int32_t pages = 0;
  walkElements(set, [&](const mdom::Node&, NameId id) {
    if (id == kPage) {
      ++pages;
      return Visit::kSkip;
    }
    return id == kPageSet || id == kContainer ? Visit::kEnter : Visit::kSkip;
  });
  return pages;
}

int32_t Processor::chunkNumberOf(const mdom::Node& node) {
  mdom::Node current = node;
  for (bool more = !current.isNull(); more; more = toParent(current)) {
    if (mdom::nodeKind(current.traversal()->nodeType(current)) != mdom::kElementNode) continue;
    uft::Value chunks = attributeOf(current, kChunksConfig);
    if (chunks.isNull()) continue;
    if (!chunks.isInt() || chunks.asInt() < 0 || chunks.asInt() > kMaxPageSets) return -1;
    return chunks.asInt();
  }
  return 0;
}

}  // namespace xda
