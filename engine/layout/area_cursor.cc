#include "layout/area_cursor.h"

#include <algorithm>
#include <string>
#include <vector>

#include "dom/traversal.h"
#include "foundation/dict.h"
#include "foundation/string.h"
#include "foundation/struct_descriptor.h"
#include "layout/area_tree_node.h"
#include "layout/element_stack.h"
#include "vocabulary/known_name_table.h"

namespace layout {

namespace {

uft::Value makeBranchKey(int32_t branch, int32_t subIndex) {
  std::string text = "layout" + std::to_string(branch);
  if (subIndex >= 0) text += "." + std::to_string(subIndex);
  return uft::String::atomFromCString(text.c_str());
}

// The branch keys "layout<n>" and "layout<n>.<m>". The common ones are made
// once for the process, all together under the guard of a function-local
// static, so that layouts on several threads only read the table; the rare
// others are made when asked.
constexpr int32_t kTabledBranches = 16;
constexpr int32_t kTabledSubIndices = 8;

uft::Value branchKey(int32_t branch, int32_t subIndex) {
  using Table = std::vector<uft::Value>;
  static const Table table = [] {
    Table made;
    made.reserve(static_cast<size_t>(kTabledBranches) * (kTabledSubIndices + 1));
    for (int32_t b = 0; b < kTabledBranches; ++b) {
      for (int32_t sub = -1; sub < kTabledSubIndices; ++sub) made.push_back(makeBranchKey(b, sub));
    }
    return made;
  }();
  if (branch < 0 || branch >= kTabledBranches || subIndex < -1 || subIndex >= kTabledSubIndices) {
    return makeBranchKey(branch, subIndex);
  }
  return table[static_cast<size_t>(branch) * (kTabledSubIndices + 1) + static_cast<size_t>(subIndex + 1)];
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

uint32_t kindOrDefault(uint32_t kind, NodeClass nodeClass) {
  if (kind != 0) return kind;
  return xda::nameIdOf(nodeClass == NodeClass::kLeaf ? xda::kRvtText : xda::kRvtGroup);
}

void resetArea(AreaCursor::FrameArea& frame, int32_t breaks) {
  frame.area = uft::Value();
  frame.key = uft::Value();
  frame.breaks = breaks;
  frame.isSubArea = false;
}

}  // namespace

const uft::Value& branchKeyAttribute() {
  static const uft::Value key = uft::String::atomFromCString("branchKey");
  return key;
}

const uft::Value& showsCharactersAttribute() {
  static const uft::Value key = uft::String::atomFromCString("showsCharacters");
  return key;
}

uft::Value chunkKey(int32_t chunk) { return branchKey(chunk, -1); }

uft::Value pieceKey(int32_t chunk, int32_t piece) { return branchKey(chunk, piece); }

uft::Value AreaCursor::parentKey(int32_t level) {
  const FrameArea& parent = at(level);
  if (parent.breaks == 0 && !parent.isSubArea) return parent.key;
  AreaTreeNode* area = nodeOf(parent.area);
  if (area == nullptr) return parent.key;
  uft::Value key = attribute(area, branchKeyAttribute());
  if (key.isNull()) {
    key = uft::Token::create();
    setAttribute(area, branchKeyAttribute(), key);
  }
  return key;
}

AreaTreeNode* AreaCursor::openArea(uint32_t kind, int32_t level, int32_t branch, int32_t subIndex, AreaCode code) {
  if (level < 0) level = depth();
  const ElementFrame& element = m_elements->frame(level);
  FrameArea& f = at(level);
  if (branch < 0) branch = f.breaks;
  const uft::Value key = branchKey(branch, subIndex);
  AreaTreeNode* parent = nullptr;
  uft::Value space;
  if (subIndex < 0 && level > 0) {
    f.key = parentKey(level - 1);
    space = f.key;
    parent = nodeOf(at(level - 1).area);
  } else if (subIndex >= 0) {
    parent = nodeOf(f.area);
    space = level > 0 ? f.key : m_rootSpace;
  } else {
    f.key = m_rootSpace;
    space = m_rootSpace;
  }
  // The cache: a Dict on the node under the namespace, or the node's own
  // attached values.
  const mdom::Node& source = element.node;
  mdom::Traversal* traversal = source.traversal();
  uft::Value cache;
  if (!space.isNull() && traversal != nullptr) {
    traversal->getNodeProperty(&cache, source, space);
    if (!uft::Dict::isDict(cache)) {
      cache = uft::Dict::create(1);
      traversal->setNodeProperty(source, space, cache);
    }
  }
  uft::Value cached;
  if (uft::Dict::isDict(cache)) {
    const uft::Value* found = uft::Dict::find(cache, key);
    if (found != nullptr) cached = *found;
  } else if (traversal != nullptr) {
    traversal->getNodeProperty(&cached, source, key);
  }
  const NodeClass nodeClass = classOfCode(code);
  AreaTreeNode* node = nodeOf(cached);
  const bool reused = node != nullptr && layout::nodeClass(node) == nodeClass &&
                      nodeType(node) == kindOrDefault(kind, nodeClass) && node->parent == asContainer(parent);
  uft::Value made;
  if (!reused) {
    made = makeNode(nodeClass, kind);
    node = nodeOf(made);
    if (parent != nullptr) insertChild(parent, node, nullptr);
  }
  node->sourceIndex = subIndex < 0 ? element.ordinal() : -1;
  f.area = valueOf(node);
  f.breaks = branch;
  f.isSubArea = subIndex >= 0;
  mergeAttributes(node, element.presentation);
  if (!reused) {
    if (uft::Dict::isDict(cache)) {
      *uft::Dict::lookup(cache, key, uft::kLookupFindOrInsert) = made;
    } else if (traversal != nullptr) {
      traversal->setNodeProperty(source, key, made);
    }
  }
  return node;
}

AreaTreeNode* AreaCursor::openLeafArea(uint32_t kind, int32_t level, int32_t branch) {
  ensureAncestorAreas(level);
  return openArea(kind, level, branch, -1, kLeafArea);
}

AreaTreeNode* AreaCursor::openContainerArea(uint32_t kind, int32_t level, int32_t branch) {
  ensureAncestorAreas(level);
  return openArea(kind, level, branch, -1, kContainerArea);
}

AreaTreeNode* AreaCursor::openBoxArea(uint32_t kind, int32_t level, int32_t branch) {
  ensureAncestorAreas(level);
  return openArea(kind, level, branch, -1, kBoxArea);
}

AreaTreeNode* AreaCursor::openSubLeafArea(uint32_t kind, int32_t level, int32_t subIndex) {
  ensureAncestorAreas((level < 0 ? depth() : level) + 1);
  return openArea(kind, level, -1, subIndex, kSubLeafArea);
}

AreaTreeNode* AreaCursor::openSubContainerArea(uint32_t kind, int32_t level, int32_t subIndex) {
  ensureAncestorAreas((level < 0 ? depth() : level) + 1);
  return openArea(kind, level, -1, subIndex, kSubContainerArea);
}

AreaTreeNode* AreaCursor::ensureAncestorAreas(int32_t level) {
  if (level < 0) level = depth();
  if (level - 1 < 1 || hasArea(level - 1)) return level - 1 >= 0 ? nodeOf(at(level - 1).area) : nullptr;
  int32_t lowest = level - 1;
  while (lowest > 1 && !hasArea(lowest - 1)) --lowest;
  AreaTreeNode* area = nullptr;
  for (int32_t open = lowest; open <= level - 1; ++open) {
    area = openArea(xda::nameIdOf(xda::kRvtGroup), open, 0, -1, kContainerArea);
  }
  return area;
}

AreaTreeNode* AreaCursor::areaAt(int32_t level) const {
  const FrameArea& f = at(level);
  AreaTreeNode* area = nodeOf(f.area);
  return f.isSubArea && area != nullptr ? area->parent : area;
}

AreaTreeNode* AreaCursor::elementAreaAt(int32_t level) const { return hasArea(level) ? areaAt(level) : nullptr; }

void AreaCursor::breakAbove(int32_t level, bool closeSubArea) {
  int32_t from;
  FrameArea& f = at(level);
  if (f.isSubArea && closeSubArea) {
    f.area = valueOf(areaAt(level));
    f.isSubArea = false;
    from = level + 1;
  } else {
    if (level + 1 <= depth()) resetArea(at(level + 1), at(level + 1).breaks + 1);
    from = level + 2;
  }
  clearAreasFrom(from);
}

void AreaCursor::clearAreasFrom(int32_t level) {
  for (int32_t from = std::max(level, 0); from <= depth(); ++from) resetArea(at(from), 0);
}

}  // namespace layout
