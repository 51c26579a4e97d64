/*
 * Orders content locations by reading order: findLeaf maps a location to a leaf, isAfter compares
 * the leaves' sequence numbers, and rangeContains builds on isAfter.
 */
#include "pdf/content/content_tree.h"

namespace quorrin::pdf::text {

const ContentTree* ContentTree::findLeaf(const ContentLocation& location) const {
  if (children.empty()) {
    // Both ends count, so a location shared by two neighbouring leaves goes to the earlier child.
    bool holds = compareContentLocations(start, location) <= 0 && compareContentLocations(location, end) <= 0;
    return holds ? this : nullptr;
  }
  for (const ContentTree& child : children) {
    if (const ContentTree* found = child.findLeaf(location)) return found;
  }
  return nullptr;
}

bool isAfter(const TextStructure& structure, const ContentLocation& a, const ContentLocation& b) {
  const ContentTree* tree = structure.trees[structure.useSecond ? 1 : 0];
  if (tree != nullptr) {
    const ContentTree* leafA = tree->findLeaf(a);
    const ContentTree* leafB = tree->findLeaf(b);
    // Leaves with sequences 5 and 2 put `a` after `b`, even where `a` was written first.
    if (leafA != nullptr && leafB != nullptr && leafA != leafB) return leafA->sequence > leafB->sequence;
  }
  return compareContentLocations(a, b) > 0;
}

bool rangeContains(const TextStructure& structure, const ContentLocation& start, const ContentLocation& end,
                   const ContentLocation& location) {
  return !isAfter(structure, start, location) && !isAfter(structure, location, end);
}

}  // namespace quorrin::pdf::text
