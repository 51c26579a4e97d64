// Copying Korvel nodes inside their document: a copy becomes a new group of
// the detached-run list, ready to be inserted.

#include "dom/korvel_traversal.h"

#include <vector>

#include "dom/korvel_dom.h"
#include "dom/korvel_edit_internal.h"

namespace mdom {

void KorvelTraversal::copyChildren(int32_t source, int32_t copy, int32_t depth) {
  KorvelStore& store = this->store();
  struct Frame {
    int32_t sourceParent;
    int32_t next;  // the next source child to copy
    int32_t copyParent;
    int32_t previous;  // the last copy made under copyParent
    int32_t depth;
  };
  // An explicit stack: the nesting comes from the document.
  std::vector<Frame> stack{Frame{source, topology().firstChild(source), copy, -1, depth}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    int32_t child = frame.next;
    if (child <= 0 || store.record(child).parent != frame.sourceParent) {
      stack.pop_back();
      continue;
    }
    frame.next = store.record(child).nextSibling;
    int32_t copied = store.copyRecord(child);
    KorvelRecord& record = store.record(copied);
    record.depth = static_cast<int16_t>(frame.depth);
    record.parent = frame.copyParent;
    store.appendDetachedCell(copied);
    if (frame.previous >= 0) store.record(frame.previous).nextSibling = copied;
    ++store.writeGeneration;
    frame.previous = copied;
    if (store.record(child).isElementLike()) {
      Frame inner{child, topology().firstChild(child), copied, -1, frame.depth + 1};
      stack.push_back(inner);
    }
  }
}

int32_t KorvelTraversal::copySubtree(int32_t index) {
  KorvelStore& store = this->store();
  if (store.record(index).orderPosition < 0) return -1;
  int32_t root = store.copyRecord(index);
  int32_t countCell = store.detachedLength;
  store.appendDetachedCell(0);
  store.appendDetachedCell(root);
  if (store.record(index).isElementLike()) copyChildren(index, root, 1);
  store.detachedChangedFrom(countCell);
  store.detached[static_cast<size_t>(countCell)] = store.detachedLength - countCell - 1;
  store.appendDetachedCell(-1);  // the terminator becomes part of the group
  return root;
}

bool KorvelTraversal::cloneNode(Node& node, bool deep) {
  int32_t index = topology().recordIndex(node);
  if (index < 0) return false;
  KorvelStore& store = this->store();
  int32_t copy;
  if (deep) {
    copy = copySubtree(index);
    if (copy < 0) return false;
  } else {
    copy = store.copyRecord(index);
    store.appendDetachedCell(1);
    store.appendDetachedCell(copy);
    store.appendDetachedCell(-1);
  }
  node.setHandle(korvelRecordHandle(copy));
  ListenerList& listeners = dom()->listeners();
  if (store.record(index).typeWord == kKorvelSubtreeRoot && listeners.has(kListenInserted)) {
    listeners.inserted(node, Node());
  }
  return true;
}

// Appending a copy in import order needs none of insertChild's searches:
// the copy is the single entry of the group just made, its parent's subtree
// ends the import's group, and previous is parent's last child. Anything
// else (another edit of the list in between, a connected group, a refused
// kind) is left to insertChild.
bool KorvelTraversal::appendImported(ImportGroup& group, const Node& parentNode,
                                     const Node& childNode, const Node& previousNode) {
  if (parentNode.traversal() != this || childNode.traversal() != this ||
      (!previousNode.isNull() && previousNode.traversal() != this))
    return false;
  int32_t parent = topology().recordIndex(parentNode);
  int32_t child = topology().recordIndex(childNode);
  int32_t previous = previousNode.isNull() ? -1 : topology().recordIndex(previousNode);
  if (parent <= 0 || child <= 0 || (!previousNode.isNull() && previous <= 0)) return false;
  KorvelStore& store = this->store();
  KorvelDetachedList groups(store);
  if (group.cell < 0) {
    // The first append: parent is the import's top, alone in its group.
    KorvelGroupPlace place = groups.find(parent);
    if (place.offset != 1 || store.detached[static_cast<size_t>(place.cell)] != 1) return false;
    group.cell = place.cell;
    group.generation = store.detachedGeneration;
  }
  if (group.generation != store.detachedGeneration) return false;
  const int32_t n = store.detached[static_cast<size_t>(group.cell)];
  // Only the depth of the child is checked, so it must come alone: the cell
  // after the group is the count of the child's group (or the list's end).
  if (group.cell + n + 2 >= store.detachedLength || store.detached[static_cast<size_t>(group.cell + n + 2)] != 1)
    return false;
  const int32_t top = store.detached[static_cast<size_t>(group.cell + 1)];
  const int32_t last = store.detached[static_cast<size_t>(group.cell + n)];
  const KorvelRecord& parentRecord = store.record(parent);
  uint32_t childType = store.record(child).typeWord;
  if (store.record(top).typeWord == kKorvelSubtreeRoot || parentRecord.orderPosition >= 0 ||
      (!parentRecord.isElementLike() && parentRecord.typeWord != kKorvelFragment) ||
      childType == kKorvelDocument || childType == kKorvelSubtreeRoot ||
      parentRecord.depth + 1 > kKorvelMaxDepth)
    return false;
  if (previous < 0 ? last != parent
                   : store.record(previous).parent != parent ||
                         store.record(previous).nextSibling != -1)
    return false;
  if (!absorbAsLastChild(group.cell, parent, child, previous)) return false;
  group.generation = store.detachedGeneration;
  finishInsert(childNode, parentNode, false, false);
  return true;
}

bool KorvelTraversal::importNode(Node& node, const Node& document, bool deep) {
  ImportGroup group;
  return importWith(node, document, deep,
                    [&](const Node& parent, const Node& child, const Node& previous) {
                      if (!appendImported(group, parent, child, previous))
                        child.traversal()->insertChild(parent, child, nullptr);
                    });
}

}  // namespace mdom
