/*
 * Translates both ways between a page node and its pair of page set number and index. The search
 * runs two walks over the tree, one to find the set and one to count pages within it, each steered
 * by a callback that decides which children are entered. The reverse direction needs no walk: it
 * counts back over siblings, then climbs the parents. Nothing is kept between calls.
 */
#include "reflow/page_set_numbering.h"

#include "dom/traversal.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/known_name_table.h"

namespace pxf {

namespace {

constexpr int32_t kChunksOrdinal = 361;
constexpr int kWalkFlags = mdom::kStepStart | mdom::kStepReportEntries | mdom::kStepElements;

uint32_t idOf(const mdom::Node& node) { return static_cast<uint32_t>(node.traversal()->nodeType(node)); }
bool isPageSet(const mdom::Node& node) { return idOf(node) == xda::nameIdOf(xda::kRvtPageset); }
bool isPage(const mdom::Node& node) { return idOf(node) == xda::nameIdOf(xda::kRvtPage); }
bool isContainer(const mdom::Node& node) { return idOf(node) == xda::nameIdOf(xda::kXdaContainer); }

int32_t numberOf(const mdom::Node& pageSet) {
  uft::Value chunks;
  pageSet.traversal()->getAttribute(&chunks, pageSet, xda::attributeConfig(kChunksOrdinal));
  // A set without an integer here therefore also matches a search for number 0.
  return chunks.isInt() ? chunks.asInt() : 0;
}

// Walks root's subtree in document order; visit answers whether to enter a
// node's children, or stops the walk by setting *stop.
template <typename Visit>
void walk(const mdom::Node& root, Visit visit) {
  mdom::Node node;
  int flags = kWalkFlags;
  bool enter = true;
  for (;;) {
    // The visitor's answer about a node takes effect here, on the step that leaves that node.
    flags =
        root.traversal()->step(root, &node, (flags & ~mdom::kStepSkipChildren) | (enter ? 0 : mdom::kStepSkipChildren));
    // The flags carry over from step to step, so the start flag must go after the first one.
    flags &= ~mdom::kStepStart;
    if ((flags & (mdom::kStepDone | mdom::kStepLost)) != 0 || node.isNull()) return;
    bool stop = false;
    enter = visit(node, &stop);
    if (stop) return;
  }
}

}  // namespace

mdom::Node findNodeByNumberAndIndex(const mdom::Node& start, int32_t number, int32_t index) {
  if (start.isNull()) return mdom::Node();
  mdom::Node pageSet;
  walk(start, [&](const mdom::Node& node, bool* stop) {
    if (isPageSet(node) && numberOf(node) == number) {
      pageSet = node;
      *stop = true;
    }
    // start is entered whatever its kind; a set of another number below it is not, so sets nested
    // in that one stay unfound.
    return node == start || isContainer(node);
  });
  if (pageSet.isNull()) return mdom::Node();
  mdom::Node page;
  int32_t remaining = index;
  walk(pageSet, [&](const mdom::Node& node, bool* stop) {
    if (isPage(node)) {
      // With index 2, two pages pass (2, then 1) and the third is taken; an index past the last
      // page leaves the result null.
      if (remaining-- == 0) {
        page = node;
        *stop = true;
      }
      // Pages are not entered, so a page nested in another is not counted.
      return false;
    }
    return isPageSet(node) || isContainer(node);
  });
  return page;
}

void getNodeNumberAndIndex(const mdom::Node& node, int32_t* number, int32_t* index) {
  *index = 0;
  if (node.isNull()) return;
  mdom::Node sibling = node;
  for (sibling.traversal()->moveToSibling(sibling, -1, true); !sibling.isNull();
       sibling.traversal()->moveToSibling(sibling, -1, true)) {
    if (isPage(sibling)) ++*index;
  }
  mdom::Node ancestor = node;
  // The climb begins at the parent, so a page set given as node gets the number of a set around
  // it, not its own.
  for (ancestor.traversal()->moveToParent(ancestor); !ancestor.isNull(); ancestor.traversal()->moveToParent(ancestor)) {
    if (isPageSet(ancestor)) {
      *number = numberOf(ancestor);
      return;
    }
  }
}

}  // namespace pxf
