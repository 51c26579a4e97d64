// The area nodes of the layout context's frames and the checkpoints of its
// element stack.

#include <algorithm>
#include <string>
#include <unordered_map>

#include "dom/traversal.h"
#include "foundation/dict.h"
#include "foundation/string.h"
#include "foundation/struct_descriptor.h"
#include "foundation/struct_type.h"
#include "foundation/vector.h"
#include "layout/area_tree_node.h"
#include "layout/layout_context.h"
#include "vocabulary/known_name_table.h"

namespace layout {

namespace {

// The branch keys "layout<n>" and "layout<n>.<m>", made once each.
const uft::Value& branchKey(int32_t branch, int32_t subIndex) {
  static std::unordered_map<uint64_t, uft::Value> table;
  // The branch fills the high 32 bits and subIndex + 1 the low ones, so -1 (no sub-index) becomes
  // 0 and stays apart from sub-index 0. Branch 2 with sub-index 3 is filed under 2 and 4 and reads
  // "layout2.3".
  const uint64_t code = (static_cast<uint64_t>(static_cast<uint32_t>(branch)) << 32) |
                        static_cast<uint32_t>(subIndex + 1);
  // An unordered_map does not move its elements when it grows, so the returned reference stays
  // valid.
  uft::Value& slot = table[code];
  if (slot.isNull()) {
    std::string text = "layout" + std::to_string(branch);
    if (subIndex >= 0) text += "." + std::to_string(subIndex);
    slot = uft::String::atomFromCString(text.c_str());
  }
  return slot;
}

NodeClass classOfCode(AreaCode code) {
  switch (code) {
    case kLeafArea:
    case kSubLeafArea:
      return NodeClass::kLeaf;
    case kBoxArea:
      return NodeClass::kBox;
    default:
      return NodeClass::kContainer;
  }
}

// Kind 0 asks for the default type, text for leaves and group for boxes and containers. It has to
// agree with what makeNode picks for kind 0, or openArea would not recognise such a node for
// reuse.
uint32_t kindOrDefault(uint32_t kind, NodeClass nodeClass) {
  if (kind != 0) return kind;
  return xda::nameIdOf(nodeClass == NodeClass::kLeaf ? xda::kRvtText : xda::kRvtGroup);
}

// breaks becomes the branch that the next openArea without an explicit branch uses for this frame.
void resetArea(ElementFrame& frame, int32_t breaks) {
  frame.area = uft::Value();
  frame.areaKey = uft::Value();
  frame.areaBreaks = breaks;
  frame.areaIsSubArea = false;
}

}  // namespace

const uft::Value& branchKeyAttribute() {
  static const uft::Value key = uft::String::atomFromCString("branchKey");
  return key;
}

const uft::Value& chunkKey(int32_t chunk) { return branchKey(chunk, -1); }

const uft::Value& pieceKey(int32_t chunk, int32_t piece) { return branchKey(chunk, piece); }

const uft::StructDescriptor* CounterRestoreRecord::descriptor() {
  static const uft::StructDescriptor record =
      uft::StructTypeOps<CounterRestoreRecord>::make("layout::CounterRestoreRecord");
  return &record;
}

const CounterRestoreRecord* CounterRestoreRecord::fromValue(const uft::Value& value) {
  return uft::structPayload<CounterRestoreRecord>(value, descriptor());
}

// The namespace under which the children of this frame's area cache their nodes. An unbroken main
// area passes on the key it got itself. A later branch or a sub-area gets a token of its own, kept
// on the area node, so an element laid out again under another area of the same parent does not
// find the nodes made for the first one.
uft::Value LayoutContext::parentKey(int32_t level) {
  ElementFrame& parent = m_elements.frame(level);
  if (parent.areaBreaks == 0 && !parent.areaIsSubArea) return parent.areaKey;
  AreaTreeNode* area = nodeOf(parent.area);
  if (area == nullptr) return parent.areaKey;
  uft::Value key = attribute(area, branchKeyAttribute());
  if (key.isNull()) {
    key = uft::Token::create();
    setAttribute(area, branchKeyAttribute(), key);
  }
  return key;
}

// Finds or makes the area of one frame and makes it the frame's current area. A negative level
// means the top frame and a negative branch the frame's break count. The node is looked up under
// its branch key in the element's cache, so laying out the same element again in the same place
// gets the same node back.
AreaTreeNode* LayoutContext::openArea(uint32_t kind, int32_t level, int32_t branch,
                                      int32_t subIndex, AreaCode code) {
  if (level < 0) level = m_elements.depth();
  ElementFrame& f = m_elements.frame(level);
  if (branch < 0) branch = f.areaBreaks;
  const uft::Value& key = branchKey(branch, subIndex);
  AreaTreeNode* parent = nullptr;
  uft::Value space;
  // A main area hangs in the area of the frame below and refreshes areaKey from it; at level 0 it
  // has neither parent nor namespace. A sub-area hangs in this frame's current area and keeps the
  // key already there.
  if (subIndex < 0 && level > 0) {
    f.areaKey = parentKey(level - 1);
    space = f.areaKey;
    parent = nodeOf(m_elements.frame(level - 1).area);
  } else if (subIndex >= 0) {
    parent = nodeOf(f.area);
    space = f.areaKey;
  }
  // The cache: a Dict on the node under the namespace, or the node's own
  // attached values.
  mdom::Traversal* traversal = f.node.traversal();
  uft::Value cache;
  if (!space.isNull() && traversal != nullptr) {
    traversal->getNodeProperty(&cache, f.node, space);
    if (!uft::Dict::isDict(cache)) {
      cache = uft::Dict::create(1);
      traversal->setNodeProperty(f.node, space, cache);
    }
  }
  uft::Value cached;
  if (uft::Dict::isDict(cache)) {
    const uft::Value* found = uft::Dict::find(cache, key);
    if (found != nullptr) cached = *found;
  } else if (traversal != nullptr) {
    traversal->getNodeProperty(&cached, f.node, key);
  }
  const NodeClass nodeClass = classOfCode(code);
  AreaTreeNode* node = nodeOf(cached);
  // A cached node counts only if class, type and parent all still fit. Otherwise a new node is
  // made, and its cache entry replaces the old one below.
  const bool reused = node != nullptr && layout::nodeClass(node) == nodeClass &&
                      nodeType(node) == kindOrDefault(kind, nodeClass) &&
                      node->parent == asContainer(parent);
  uft::Value made;
  if (!reused) {
    made = makeNode(nodeClass, kind);
    node = nodeOf(made);
    if (parent != nullptr) insertChild(parent, node, nullptr);
  }
  // The sign matters later: restoreCheckpoint takes a negative sourceIndex as the mark of a
  // sub-area and any other as the area of an element.
  node->sourceIndex = subIndex < 0 ? f.ordinal : -1;
  f.area = valueOf(node);
  f.areaBreaks = branch;
  f.areaIsSubArea = subIndex >= 0;
  // Done for reused nodes too, so they take on the frame's present attributes.
  mergeAttributes(node, f.presentation);
  if (!reused) {
    if (uft::Dict::isDict(cache)) {
      *uft::Dict::lookup(cache, key, uft::kLookupFindOrInsert) = made;
    } else if (traversal != nullptr) {
      traversal->setNodeProperty(f.node, key, made);
    }
  }
  return node;
}

AreaTreeNode* LayoutContext::openLeafArea(uint32_t kind, int32_t level, int32_t branch) {
  ensureAncestorAreas(level);
  return openArea(kind, level, branch, -1, kLeafArea);
}

AreaTreeNode* LayoutContext::openContainerArea(uint32_t kind, int32_t level, int32_t branch) {
  ensureAncestorAreas(level);
  return openArea(kind, level, branch, -1, kContainerArea);
}

AreaTreeNode* LayoutContext::openBoxArea(uint32_t kind, int32_t level, int32_t branch) {
  ensureAncestorAreas(level);
  return openArea(kind, level, branch, -1, kBoxArea);
}

AreaTreeNode* LayoutContext::openSubLeafArea(uint32_t kind, int32_t level, int32_t subIndex) {
  // One level more than for a main area, because a sub-area needs the frame's own area as its
  // parent, not just those below it.
  ensureAncestorAreas((level < 0 ? m_elements.depth() : level) + 1);
  return openArea(kind, level, -1, subIndex, kSubLeafArea);
}

AreaTreeNode* LayoutContext::openSubContainerArea(uint32_t kind, int32_t level, int32_t subIndex) {
  ensureAncestorAreas((level < 0 ? m_elements.depth() : level) + 1);
  return openArea(kind, level, -1, subIndex, kSubContainerArea);
}

AreaTreeNode* LayoutContext::ensureAncestorAreas(int32_t level) {
  if (level < 0) level = m_elements.depth();
  if (level - 1 < 1 || hasArea(level - 1)) return level - 1 >= 0 ? nodeOf(m_elements.frame(level - 1).area) : nullptr;
  // Walks down to the lowest frame of the gap, never below level 1. For level 4 with an area at
  // level 1 only, lowest ends at 2 and groups are opened at 2 and 3.
  int32_t lowest = level - 1;
  while (lowest > 1 && !hasArea(lowest - 1)) --lowest;
  AreaTreeNode* area = nullptr;
  // Goes upwards because openArea takes the parent from the frame just below, which must have its
  // area by then.
  for (int32_t at = lowest; at <= level - 1; ++at) {
    area = openArea(xda::nameIdOf(xda::kRvtGroup), at, 0, -1, kContainerArea);
  }
  return area;
}

bool LayoutContext::hasArea(int32_t level) const { return !m_elements.frame(level).area.isNull(); }

// The area belonging to the element itself: when the frame currently holds a sub-area, that is the
// node's parent.
AreaTreeNode* LayoutContext::areaAt(int32_t level) const {
  const ElementFrame& f = m_elements.frame(level);
  AreaTreeNode* area = nodeOf(f.area);
  return f.areaIsSubArea && area != nullptr ? area->parent : area;
}

AreaTreeNode* LayoutContext::elementAreaAt(int32_t level) const {
  return hasArea(level) ? areaAt(level) : nullptr;
}

// Ends the areas above level so that later content goes into new ones. Each registered checkpoint
// first notes the lowest level changed, which restorePlan needs to know how many frames it can
// still keep.
void LayoutContext::breakAreasAbove(int32_t level, bool closeSubArea) {
  for (ContextCheckpoint* c = m_checkpoints; c != nullptr; c = c->m_next) {
    c->m_lowestTouched = std::min(c->m_lowestTouched, level);
  }
  int32_t from;
  ElementFrame& at = m_elements.frame(level);
  if (at.areaIsSubArea && closeSubArea) {
    at.area = valueOf(areaAt(level));
    at.areaIsSubArea = false;
    from = level + 1;
  } else {
    // Raising the count makes the next area of that frame a new branch: after a count of 0 it is
    // looked up as "layout1". Frames further up can restart at 0, since parentKey gives them a new
    // namespace under a broken parent.
    if (level + 1 <= m_elements.depth())
      resetArea(m_elements.frame(level + 1), m_elements.frame(level + 1).areaBreaks + 1);
    from = level + 2;
  }
  clearAreasFrom(from);
}

// Only points the frame at the node; the area tree, the cache, areaKey and the break count are
// left as they are.
void LayoutContext::adoptArea(int32_t level, AreaTreeNode* node, bool subArea) {
  ElementFrame& f = m_elements.frame(level < 0 ? m_elements.depth() : level);
  f.area = valueOf(node);
  f.areaIsSubArea = subArea;
}

void LayoutContext::clearAreasFrom(int32_t level) {
  for (int32_t at = std::max(level, 0); at <= m_elements.depth(); ++at) resetArea(m_elements.frame(at), 0);
}

// Copies the area fields for the levels both stacks have, except level 0. The elements are not
// compared, so the two stacks should hold the same ones up to that depth. Own areas above are
// cleared first, which also informs this context's checkpoints.
void LayoutContext::takeAreaState(const LayoutContext& other) {
  const int32_t j = std::min(other.elements().depth(), m_elements.depth());
  if (j < 0) return;
  breakAreasAbove(j, true);
  for (int32_t level = j; level >= 1; --level) {
    const ElementFrame& from = other.elements().frame(level);
    ElementFrame& to = m_elements.frame(level);
    to.area = from.area;
    to.areaKey = from.areaKey;
    to.areaBreaks = from.areaBreaks;
    to.areaIsSubArea = from.areaIsSubArea;
  }
}

void LayoutContext::unregister(ContextCheckpoint* checkpoint) {
  // Walks the links rather than the checkpoints, so removing the first one needs no special case.
  for (ContextCheckpoint** link = &m_checkpoints; *link != nullptr; link = &(*link)->m_next) {
    if (*link == checkpoint) {
      *link = checkpoint->m_next;
      break;
    }
  }
  checkpoint->m_next = nullptr;
  checkpoint->m_owner = nullptr;
}

void LayoutContext::saveCheckpoint(ContextCheckpoint* c) {
  // A checkpoint is linked once per context. Saving again into the same one must skip this, as a
  // second insertion would make the list loop back on itself.
  if (c->m_owner != this) {
    c->detach();
    c->m_owner = this;
    c->m_next = m_checkpoints;
    m_checkpoints = c;
  }
  c->m_counterRecords = uft::Value();
  const uft::Value counters = m_counters.snapshot();
  if (!counters.isNull()) {
    // Level -1 marks the record as the whole counter state, not that of one element level.
    c->m_counterRecords =
        uft::Vector::single(uft::makeStruct<CounterRestoreRecord>(CounterRestoreRecord::descriptor(), -1, counters));
  }
  c->m_savedDepth = m_elements.depth();
  const size_t levels = static_cast<size_t>(m_elements.depth() + 1);
  c->m_ordinals.resize(levels);
  c->m_bases.resize(levels);
  for (size_t level = 0; level < levels; ++level) {
    const ElementFrame& f = m_elements.frame(static_cast<int32_t>(level));
    c->m_ordinals[level] = f.ordinal;
    c->m_bases[level] = {f.inlineBase, f.blockBase};
  }
  c->m_areaLevel = -1;
  c->m_area = uft::Value();
  for (int32_t level = m_elements.depth(); level >= 0; --level) {
    if (hasArea(level)) {
      c->m_areaLevel = level;
      c->m_area = m_elements.frame(level).area;
      break;
    }
  }
  // Starts at the topmost level with an area; breakAreasAbove can only lower it from here.
  c->m_lowestTouched = c->m_areaLevel;
}

// Decides whether and how c can be restored without changing anything, so canRestoreCheckpoint can
// ask the same question and a refused restore leaves the context as it was. chain receives the
// nodes from the saved area up to, but not including, the area of the frame at areaLevel.
bool LayoutContext::restorePlan(const ContextCheckpoint& c, int32_t* keptDepth, int32_t* areaLevel,
                                std::vector<AreaTreeNode*>* chain) const {
  if (c.levelCount() == 0) return false;
  // The frames from the lowest touched level up are popped (one more when
  // that level is above the root); a kept top frame holding a sub-area goes
  // back to its own area.
  const int32_t lowest = c.m_lowestTouched;
  // A lowest touched level of 3 keeps frames 0 to 2, while 0 keeps the root. The minimum covers a
  // stack that has since become shorter.
  const int32_t kept = std::min(lowest > 0 ? lowest - 1 : lowest, m_elements.depth());
  // Shows a frame's area as it will be once restoreCheckpoint has closed the sub-area of the kept
  // top frame; the two conditions must agree.
  auto areaOf = [&](int32_t level) -> AreaTreeNode* {
    if (level == kept && lowest <= 0 && m_elements.frame(level).areaIsSubArea) return areaAt(level);
    return nodeOf(m_elements.frame(level).area);
  };
  int32_t i = -1;
  for (int32_t level = kept; level >= 0 && i < 0; --level) {
    if (areaOf(level) != nullptr) i = level;
  }
  chain->clear();
  if (c.m_areaLevel >= i) {
    // A saved area level is at least -1, so a plan with i at -1 ends here. After success frame i
    // exists and has an area.
    if (i < 0 || c.m_area.isNull()) return false;
    AreaTreeNode* target = areaOf(i);
    AreaTreeNode* at = nodeOf(c.m_area);
    while (at != nullptr && at != target) {
      chain->push_back(at);
      at = at->parent;
    }
    // The walk ran out of parents without meeting the kept area, so the saved area no longer hangs
    // below it.
    if (at == nullptr) return false;
  }
  *keptDepth = kept;
  *areaLevel = i;
  return true;
}

bool LayoutContext::canRestoreCheckpoint(const ContextCheckpoint& c) const {
  int32_t kept, i;
  std::vector<AreaTreeNode*> chain;
  return restorePlan(c, &kept, &i, &chain);
}

// Pops to the kept depth, then climbs again from frame i: each round either enters a sub-area or
// moves to the child with the saved ordinal, pushing its frame if needed and giving it the next
// area of the chain.
bool LayoutContext::restoreCheckpoint(ContextCheckpoint* c) {
  int32_t kept, i;
  std::vector<AreaTreeNode*> chain;  // from the saved area up to (excluding) frame i's
  // Must come before the first pop, since a refusal promises an unchanged stack.
  if (!restorePlan(*c, &kept, &i, &chain)) return false;
  while (m_elements.depth() > kept) popElement();
  if (c->m_lowestTouched <= 0 && m_elements.depth() >= 0 && m_elements.top().areaIsSubArea &&
      hasArea(m_elements.depth())) {
    m_elements.top().area = valueOf(areaAt(m_elements.depth()));
    m_elements.top().areaIsSubArea = false;
  }
  mdom::Node node = m_elements.frame(i).node;
  // The chain was collected from the deepest node upwards, so it is read from its end.
  auto entry = chain.rbegin();
  while (true) {
    AreaTreeNode* e = entry != chain.rend() ? *entry : nullptr;
    // A sub-area belongs to the element already reached, so it replaces that frame's area and the
    // level stays the same.
    if (e != nullptr && e->sourceIndex < 0) {
      ElementFrame& f = m_elements.frame(i);
      f.area = valueOf(e);
      f.areaBreaks = 0;
      f.areaIsSubArea = true;
      ++entry;
      continue;
    }
    if (i + 1 >= c->levelCount()) break;
    const int32_t ordinal = c->m_ordinals[static_cast<size_t>(i + 1)];
    if (node.isNull()) break;
    node.traversal()->moveToChild(node, ordinal, false);
    // The saved child is not there, so rebuilding stops at the levels reached so far.
    if (node.isNull()) break;
    const std::pair<float, float>& bases = c->m_bases[static_cast<size_t>(i + 1)];
    // Kept frames above i are still on the stack, just without an area; only levels beyond them
    // are pushed, with the bases they had when saved.
    if (m_elements.depth() < i + 1) {
      pushElement(node, ordinal);
      m_elements.top().inlineBase = bases.first;
      m_elements.top().blockBase = bases.second;
    }
    ElementFrame& f = m_elements.frame(i + 1);
    if (uft::Vector::isVector(c->m_counterRecords) && uft::Vector::length(c->m_counterRecords) > 0) {
      const CounterRestoreRecord* last =
          CounterRestoreRecord::fromValue(uft::Vector::last(c->m_counterRecords));
      // Level records are taken from the end as the level rises, so deeper levels must stand
      // nearer the front, after the -1 record.
      if (last != nullptr && last->level == i + 1) {
        m_counters.restoreLog(i + 1, last->counters);
        uft::Vector::setLength(c->m_counterRecords, uft::Vector::length(c->m_counterRecords) - 1);
      }
    }
    f.areaIsSubArea = false;
    // Needs frame i to have its final area, because parentKey reads that area and may store a
    // token on it.
    f.areaKey = parentKey(i);
    // Null once the chain is used up: elements above the saved area get their frames back but no
    // area.
    f.area = valueOf(e);
    f.areaBreaks = 0;
    if (e != nullptr) ++entry;
    ++i;
  }
  // saveCheckpoint leaves the records null when the snapshot was null, so the same null goes back
  // to the counters.
  if (c->m_counterRecords.isNull()) {
    m_counters.restore(uft::Value());
  } else if (uft::Vector::length(c->m_counterRecords) > 0) {
    const CounterRestoreRecord* first =
        CounterRestoreRecord::fromValue(*uft::Vector::at(c->m_counterRecords, 0));
    if (first != nullptr && first->level == -1) m_counters.restore(first->counters);
    uft::Vector::setLength(c->m_counterRecords, uft::Vector::length(c->m_counterRecords) - 1);
  }
  return true;
}

// The copy registers with the source's owner as well, so later breaks lower its touched level too.
// A source without an owner leaves this checkpoint empty.
ContextCheckpoint& ContextCheckpoint::operator=(const ContextCheckpoint& source) {
  // Without this test detach would wipe the very data about to be copied.
  if (this == &source) return *this;
  detach();
  if (source.m_owner == nullptr) return *this;
  m_ordinals = source.m_ordinals;
  m_bases = source.m_bases;
  m_savedDepth = source.m_savedDepth;
  m_lowestTouched = source.m_lowestTouched;
  m_areaLevel = source.m_areaLevel;
  m_area = source.m_area;
  // Restoring shortens the record vector in place, so the copy needs a vector of its own; a shared
  // one would lose records for both.
  m_counterRecords =
      source.m_counterRecords.isNull() ? uft::Value() : uft::Value::copyUnique(source.m_counterRecords);
  m_owner = source.m_owner;
  m_next = m_owner->m_checkpoints;
  m_owner->m_checkpoints = this;
  return *this;
}

// The context's list holds plain pointers, so a checkpoint has to unlink itself before its memory
// goes away.
ContextCheckpoint::~ContextCheckpoint() { detach(); }

void ContextCheckpoint::detach() {
  if (m_owner != nullptr) m_owner->unregister(this);
  clear();
}

void ContextCheckpoint::clear() {
  m_ordinals.clear();
  m_bases.clear();
  m_areaLevel = 0;
  m_area = uft::Value();
  m_counterRecords = uft::Value();
}

}  // namespace layout
