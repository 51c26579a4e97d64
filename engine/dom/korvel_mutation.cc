// Editing a Korvel tree: creating unattached nodes, inserting a node with
// its subtree and removing one. Removed subtrees wait as groups of the
// detached-run list ([n, i1 .. in, -1], depths relative to the first entry)
// until they are inserted again. Every edit is checked before anything
// changes, so a refused edit leaves the store as it was.

#include "dom/korvel_traversal.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dom/dom_internal.h"
#include "dom/korvel_dom.h"
#include "dom/korvel_edit_internal.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "foundation/string.h"
#include "foundation/tuple.h"
#include "foundation/url.h"

namespace mdom {

namespace {

// The parts of a name given to createNode: a QName as it is; text split at
// '^' into namespace, local name and prefix, as the parser's names are.
uft::Value elementName(const uft::Value* init) {
  if (init != nullptr && uft::QName::fromValue(*init) != nullptr) return *init;
  uft::Value text = init == nullptr ? uft::Value().toString() : init->toString();
  uft::Value empty = uft::predefinedAtom(uft::atoms::kEmptyString);
  const char* bytes = uft::String::data(text);
  const char* first = std::strchr(bytes, '^');
  if (first == nullptr) return uft::QName::create(empty, empty, text.atomize());
  const char* second = std::strchr(first + 1, '^');
  uft::Value uri = uft::String::atomFromBytes(bytes, static_cast<size_t>(first - bytes));
  size_t localLength =
      second ? static_cast<size_t>(second - first - 1) : std::strlen(first + 1);
  uft::Value local = uft::String::atomFromBytes(first + 1, localLength);
  uft::Value prefix = second ? uft::String::atomFromCString(second + 1) : empty;
  return uft::QName::create(uri, prefix, local);
}

// The text of a new data node: the init value's string form ("null" without one).
std::string textOfValue(const uft::Value* init) {
  return bytesOf(init == nullptr ? uft::Value().toString() : init->toString());
}

}  // namespace

KorvelTraversal* KorvelDOM::createHiddenDocument() {
  int32_t number = m_hiddenDocumentCounter.asInt();
  m_hiddenDocumentCounter = uft::Value::fromInt(number + 1);
  std::string name = "korvel:hidden:doc" + std::to_string(number);
  uft::Value document =
      KorvelTraversal::create(this, uft::URL::parse(uft::String::fromCString(name.c_str())));
  m_hiddenDocuments.push_back(document);
  KorvelTraversal* traversal = KorvelTraversal::fromValue(document);
  traversal->store().ensureDocumentRecord();
  return traversal;
}

int32_t KorvelTraversal::createElementRecord(int type, const uft::Value* init) {
  uft::Value name = elementName(init);
  bool element = (type & 0xff) == kKorvelElement;
  uint32_t typeWord = element ? elementTypeWord(name) : static_cast<uint32_t>(type);
  int32_t index = store().createRecord(typeWord, 0, -1, -1, name, false);
  if (element) store().record(index).flags = kChangedCreated;
  return index;
}

// A text, comment or processing-instruction record over its bytes in the
// character or markup pool; -1 when they do not fit a record.
int32_t KorvelTraversal::createDataRecord(uint32_t type, const std::string& bytes,
                                          const uft::Value& name) {
  KorvelStore& store = this->store();
  int32_t length = static_cast<int32_t>(bytes.size());
  if (bytes.size() > static_cast<size_t>(kKorvelMaxDataLength)) return -1;
  if (type == kKorvelText && dom()->listeners().has(kListenWillCreate))
    dom()->listeners().willCreate(nodeOf(store.nodeCount()));
  KorvelPool& pool = type == kKorvelText ? store.characters : store.markup;
  int32_t offset = pool.append(bytes.data(), length, true);
  // The record's length is that of the text its readers see: the bytes
  // before the first NUL.
  int32_t visible = static_cast<int32_t>(std::strlen(pool.at(offset)));
  return store.createRecord(type, 0, offset, visible, name, false);
}

bool KorvelTraversal::createNode(Node& out, int type, const uft::Value* init) {
  m_builder.flushText(true);
  KorvelStore& store = this->store();
  int32_t index = -1;
  switch (type & 0xff) {
    case kKorvelElement:
    case kKorvelFragment:
    case kKorvelSubtreeRoot:
    case kKorvelTransparent:
      index = createElementRecord(type, init);
      break;
    case kKorvelText:
      index = createDataRecord(kKorvelText, textOfValue(init), store.textName);
      break;
    case kKorvelProcessingInstruction: {
      if (store.flags & kDropProcessingInstructions) return false;
      // (target, data), or the data alone for the target "createPI".
      bool pair = init != nullptr && uft::Tuple::isTuple(*init) && uft::Tuple::length(*init) >= 2;
      uft::Value target = pair ? uft::Tuple::at(*init, 0).toString()
                               : uft::String::fromCString("createPI");
      uft::Value data = pair ? uft::Tuple::at(*init, 1) : init ? *init : uft::Value();
      uft::Value empty = uft::predefinedAtom(uft::atoms::kEmptyString);
      index = createDataRecord(kKorvelProcessingInstruction, textOfValue(&data),
                               uft::QName::create(empty, empty, target.atomize()));
      break;
    }
    case kKorvelComment:
      if (store.flags & kDropComments) return false;
      index = createDataRecord(kKorvelComment, textOfValue(init), store.commentName);
      break;
    case kKorvelDocument:
      out = Node(kKorvelDocumentHandle, dom()->createHiddenDocument());
      return true;
    case kAttributeNode: {
      if (init == nullptr || !uft::Tuple::isTuple(*init) || uft::Tuple::length(*init) < 2)
        return false;
      int32_t added =
          store.addOverflowAttribute(kKorvelNoOwnerElement, uft::Tuple::at(*init, 0), uft::Tuple::at(*init, 1), -1);
      out.setHandle(korvelAttributeHandle(added | kKorvelOverflowRef));
      return false;
    }
    default:
      return false;
  }
  if (index < 0) return false;
  if (index > 0) KorvelDetachedList(store).appendGroup(&index, 1);
  out.setHandle(korvelRecordHandle(index));
  if (type == kKorvelSubtreeRoot && dom()->listeners().has(kListenInserted)) {
    dom()->listeners().inserted(out, Node());
  }
  return false;
}

void KorvelTraversal::removeNode(const Node& node) {
  int32_t index = topology().recordIndex(node);
  // The document record stays the head of document order.
  if (index <= 0 || index >= store().nodeCount() || node.traversal() != this) return;
  KorvelStore& store = this->store();
  KorvelDetachedList groups(store);
  KorvelRecord& record = store.record(index);
  bool inOrder = record.orderPosition >= 0;
  KorvelGroupPlace place = groups.find(index);
  // Already the top of a detached tree, or unknown: nothing to remove.
  if (!inOrder && (place.cell < 0 || place.offset == 1)) return;
  int32_t parent = record.parent;
  Node parentNode = parent < 0 ? Node(0, this) : nodeOf(parent);
  ListenerList& listeners = dom()->listeners();
  bool connected = parent >= 0 && topology().isConnected(parent);
  if (connected) {
    m_changes.markRecordChanged(parent, kChangedReplaced);
    if (listeners.has(kListenWillRemove)) listeners.willRemove(node, parentNode);
    m_ids.unregisterSubtreeIds(index);
  }
  store.unlinkSibling(index);
  if (inOrder) {
    detachFromOrder(index);
  } else {
    groups.splitOff(place);
  }
  store.previousSiblingsBuiltFor = -1;
  if (!connected) return;
  if (listeners.has(kListenAttributeRewrite)) m_selectorLinks.resolveSelectorLinksOver(index, true);
  if (listeners.has(kListenRemoved)) listeners.removed(node, parentNode);
}

// Moves index and its subtree out of document order into a new group.
void KorvelTraversal::detachFromOrder(int32_t index) {
  KorvelStore& store = this->store();
  ++store.detachGeneration;
  int32_t position = store.record(index).orderPosition;
  int32_t baseDepth = store.record(index).depth;
  std::vector<int32_t> run;
  run.push_back(index);
  if (store.record(index).isElementLike()) {
    for (int32_t p = position + 1; p < store.orderLength; ++p) {
      int32_t entry = store.order[static_cast<size_t>(p)];
      if (entry < 0 || store.record(entry).depth <= baseDepth) break;
      run.push_back(entry);
    }
  }
  for (int32_t entry : run) {
    KorvelRecord& moved = store.record(entry);
    moved.depth = static_cast<int16_t>(moved.depth - baseDepth);
    moved.orderPosition = -1;
  }
  int32_t count = static_cast<int32_t>(run.size());
  auto begin = store.order.begin() + position;
  store.order.erase(begin, begin + count);
  store.orderLength -= count;
  for (int32_t p = position; p < store.orderLength; ++p)
    store.record(store.order[static_cast<size_t>(p)]).orderPosition = p;
  KorvelDetachedList(store).appendGroup(run.data(), count);
  ++store.writeGeneration;
}

void KorvelTraversal::insertChild(const Node& parentNode, const Node& childNode,
                                  const Node* beforeNode) {
  int32_t parent = topology().recordIndex(parentNode);
  int32_t child = topology().recordIndex(childNode);
  int32_t before = beforeNode != nullptr && !beforeNode->isNull() ? topology().recordIndex(*beforeNode) : -1;
  // Nodes of another tree name other records here.
  bool own = parentNode.traversal() == this && childNode.traversal() == this &&
             (before < 0 || beforeNode->traversal() == this);
  if (!own || !canInsert(parent, child, before, beforeNode)) return;
  KorvelStore& store = this->store();
  ListenerList& listeners = dom()->listeners();
  // The child becomes the top of a detached group of its own first.
  if (store.record(child).orderPosition >= 0) {
    removeNode(childNode);
  } else {
    KorvelDetachedList groups(store);
    KorvelGroupPlace place = groups.find(child);
    if (place.offset != 1) {
      store.unlinkSibling(child);
      groups.splitOff(place);
    }
  }
  bool inOrder = store.record(parent).orderPosition >= 0;
  bool connected = topology().isConnected(parent);
  if (inOrder && connected && listeners.has(kListenWillInsert))
    listeners.willInsert(childNode, parentNode);
  if (!inOrder && before < 0 && appendAtGroupEnd(parent, child)) {
    finishInsert(childNode, parentNode, false, connected);
    return;
  }
  // The sibling the child follows: before's previous one, or the last child.
  int32_t previous = -1;
  if (before >= 0) {
    previous = store.previousSibling(before);
  } else {
    for (int32_t c = topology().firstChild(parent); c > 0; c = store.record(c).nextSibling) previous = c;
  }
  std::vector<int32_t> run = KorvelDetachedList(store).takeGroup(child);
  linkUnder(parent, child, before, previous, run.data(), run.data() + run.size());
  if (inOrder) {
    int32_t at = before >= 0 ? store.record(before).orderPosition
                             : subtreeEnd(store.record(parent).orderPosition);
    store.order.insert(store.order.begin() + at, run.begin(), run.end());
    store.orderLength += static_cast<int32_t>(run.size());
    for (int32_t p = at; p < store.orderLength; ++p)
      store.record(store.order[static_cast<size_t>(p)]).orderPosition = p;
  } else {
    KorvelDetachedList(store).insertAfterSubtree(parent, before, run);
  }
  ++store.writeGeneration;
  finishInsert(childNode, parentNode, inOrder, connected);
}

bool KorvelTraversal::appendAtGroupEnd(int32_t parent, int32_t child) {
  KorvelStore& store = this->store();
  KorvelGroupPlace place = KorvelDetachedList(store).find(parent);
  if (place.cell < 0) return false;
  const int32_t n = store.detached[static_cast<size_t>(place.cell)];
  const int32_t top = store.detached[static_cast<size_t>(place.cell + 1)];
  // The group's last entry must be parent or below it; then the child of
  // parent it lies under is parent's last child. Only the group's top has
  // a parent outside the group.
  int32_t previous = -1;
  for (int32_t at = store.detached[static_cast<size_t>(place.cell + n)]; at != parent; at = store.record(at).parent) {
    if (at == top) return false;
    previous = at;
  }
  return absorbAsLastChild(place.cell, parent, child, previous);
}

bool KorvelTraversal::absorbAsLastChild(int32_t groupCell, int32_t parent, int32_t child, int32_t previous) {
  KorvelStore& store = this->store();
  int32_t moved = KorvelDetachedList(store).absorbLastGroup(groupCell, child);
  if (moved == 0) return false;
  // The moved entries end the group.
  const int32_t* end = store.detached.data() + groupCell + store.detached[static_cast<size_t>(groupCell)] + 1;
  linkUnder(parent, child, -1, previous, end - moved, end);
  ++store.writeGeneration;
  return true;
}

void KorvelTraversal::linkUnder(int32_t parent, int32_t child, int32_t before, int32_t previous, const int32_t* first,
                                const int32_t* last) {
  KorvelStore& store = this->store();
  int32_t depth = store.record(parent).depth + 1;
  for (const int32_t* entry = first; entry != last; ++entry) {
    KorvelRecord& moved = store.record(*entry);
    moved.depth = static_cast<int16_t>(moved.depth + depth);
  }
  KorvelRecord& record = store.record(child);
  record.parent = parent;
  record.nextSibling = before;
  if (previous >= 0) store.record(previous).nextSibling = child;
}

void KorvelTraversal::finishInsert(const Node& childNode, const Node& parentNode, bool inOrder,
                                   bool connected) {
  int32_t child = topology().recordIndex(childNode);
  store().previousSiblingsBuiltFor = -1;
  m_ids.registerSubtreeIds(child);
  // Links follow nodes moved into a detached tree at once; elsewhere when a
  // listener asks for it.
  if (!inOrder) m_selectorLinks.resolveSelectorLinksOver(child, false);
  if (!connected) return;
  ListenerList& listeners = dom()->listeners();
  m_changes.markRecordChanged(child, kChangedInserted);
  if (inOrder && listeners.has(kListenAttributeRewrite))
    m_selectorLinks.resolveSelectorLinksOver(child, true);
  if (listeners.has(kListenInserted)) listeners.inserted(childNode, parentNode);
}

// The first order position after the subtree of the node at position.
int32_t KorvelTraversal::subtreeEnd(int32_t position) const {
  const KorvelStore& store = this->store();
  int32_t depth = store.record(store.order[static_cast<size_t>(position)]).depth;
  int32_t p = position + 1;
  while (p < store.orderLength && store.record(store.order[static_cast<size_t>(p)]).depth > depth)
    ++p;
  return p;
}

bool KorvelTraversal::canInsert(int32_t parent, int32_t child, int32_t before,
                                const Node* beforeNode) {
  const KorvelStore& store = this->store();
  int32_t count = store.nodeCount();
  if (parent < 0 || child <= 0 || parent == child || parent >= count || child >= count ||
      before >= count)
    return false;
  const KorvelRecord& parentRecord = store.record(parent);
  if (!parentRecord.isElementLike() && parentRecord.typeWord != kKorvelFragment) return false;
  uint32_t childType = store.record(child).typeWord;
  if (childType == kKorvelDocument || childType == kKorvelSubtreeRoot) return false;
  // Both must be somewhere: in document order or in a detached tree.
  KorvelDetachedList groups(this->store());
  for (int32_t index : {parent, child}) {
    if (store.record(index).orderPosition < 0 && groups.find(index).cell < 0) return false;
  }
  // A before that is given must be a child of parent (and not the child).
  if (beforeNode != nullptr && !beforeNode->isNull()) {
    if (before < 0 || before == child || topology().liveParent(before) != parent) return false;
  }
  // The child may not become its own ancestor. A detached parent's
  // ancestors are in its group, up to the group's first entry.
  int32_t parentTop = topology().detachedTop(parent);
  for (int32_t up = parent; up >= 0;) {
    if (up == child) return false;
    if (parentTop < 0 || store.record(up).orderPosition >= 0)
      up = topology().liveParent(up);
    else
      up = up == parentTop ? -1 : store.record(up).parent;
  }
  // Every moved node must fit the depth field at its new place.
  int32_t deepest = 0;
  int32_t base = store.record(child).depth;
  if (store.record(child).orderPosition >= 0) {
    int32_t end = subtreeEnd(store.record(child).orderPosition);
    for (int32_t p = store.record(child).orderPosition; p < end; ++p)
      deepest = std::max(deepest, store.record(store.order[static_cast<size_t>(p)]).depth - base);
  } else {
    for (int32_t entry : groups.subtreeOf(groups.find(child)))
      deepest = std::max(deepest, store.record(entry).depth - base);
  }
  return parentRecord.depth + 1 + deepest <= kKorvelMaxDepth;
}

}  // namespace mdom
