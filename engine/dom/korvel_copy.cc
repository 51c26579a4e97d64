// Copying Korvel nodes inside their document: a copy becomes a new group of
// the detached-run list, ready to be inserted.

#include "dom/korvel_traversal.h"

#include <vector>

#include "dom/korvel_dom.h"

namespace mdom {

void KorvelTraversal::copyChildren(int32_t source, int32_t copy, int32_t depth) {
  KorvelStore& store = *m_store;
  struct Frame {
    int32_t sourceParent;
    int32_t next;  // the next source child to copy
    int32_t copyParent;
    int32_t previous;  // the last copy made under copyParent
    int32_t depth;
  };
  // An explicit stack: the nesting comes from the document.
  std::vector<Frame> stack{Frame{source, firstChild(source), copy, -1, depth}};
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
    frame.previous = copied;
    if (store.record(child).isElementLike()) {
      Frame inner{child, firstChild(child), copied, -1, frame.depth + 1};
      stack.push_back(inner);
    }
  }
}

int32_t KorvelTraversal::copySubtree(int32_t index) {
  KorvelStore& store = *m_store;
  if (store.record(index).orderPosition < 0) return -1;
  int32_t root = store.copyRecord(index);
  int32_t countCell = store.detachedLength;
  store.appendDetachedCell(0);
  store.appendDetachedCell(root);
  if (store.record(index).isElementLike()) copyChildren(index, root, 1);
  store.detached[static_cast<size_t>(countCell)] = store.detachedLength - countCell - 1;
  store.appendDetachedCell(-1);  // the terminator becomes part of the group
  return root;
}

bool KorvelTraversal::cloneNode(Node& node, bool deep) {
  int32_t index = recordIndex(node);
  if (index < 0) return false;
  KorvelStore& store = *m_store;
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
  ListenerList& listeners = m_dom->listeners();
  if (store.record(index).typeWord == kKorvelSubtreeRoot && listeners.has(kListenInserted)) {
    listeners.inserted(node, Node());
  }
  return true;
}

}  // namespace mdom
