/*
 * Supplies the default operations of Traversal, built from the moves and queries that each tree
 * implements. Loops run until a move leaves handle 0, and after each move they ask the node's
 * current traversal, because a move may have put it into another one. A node passed in must
 * therefore carry a traversal, except in compareDocumentPosition, which first turns away handle 0.
 * The optional look-ups at the end answer false, leaving their outputs unwritten.
 */
#include "dom/traversal.h"

#include <vector>

#include "dom/node_list.h"
#include "dom/string_compare_internal.h"
#include "dom/traversal_step_internal.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"

namespace mdom {

namespace {

bool isTextLike(int kind) {
  return kind == kTextNode || kind == kCDATASectionNode || kind == kEntityReferenceNode;
}

// The second test reads the whole word, so plain 201 and 202 do not count, while 202 with a class
// code, such as 256 + 202 = 458, does.
bool isElementForCount(int type) {
  return nodeKind(type) == kElementNode || type > kTransparentNode;
}

}  // namespace

int Traversal::childCount(const Node& node, bool elementsOnly) {
  Node child = node;
  int count = 0;
  child.traversal()->moveToChild(child, 0, elementsOnly);
  while (!child.isNull()) {
    ++count;
    child.traversal()->moveToSibling(child, 1, elementsOnly);
  }
  return count;
}

bool Traversal::childPosition(const Node& parent, const Node& child, int* elementCount,
                              int* textCount) {
  int elements = 0, texts = 0;
  Node current = parent;
  moveToChild(current, 0, false);
  for (; !current.isNull(); current.traversal()->moveToSibling(current, 1, false)) {
    int type = current.traversal()->nodeType(current);
    if (isTextLike(nodeKind(type))) ++texts;
    if (isElementForCount(type)) ++elements;
    // Tested after counting, so child itself is included: for children text, element, text, the
    // last gives 1 element and 2 texts.
    if (current.sameNode(child)) {
      if (elementCount) *elementCount = elements;
      if (textCount) *textCount = texts;
      return true;
    }
  }
  return false;
}

bool Traversal::findChildByName(const Node& parent, const uft::Value& name, int* elementCount,
                                int* textCount, Node* child, int occurrence) {
  int elements = 0, texts = 0, matches = 0;
  Node current = parent;
  moveToChild(current, 0, false);
  for (; !current.isNull(); current.traversal()->moveToSibling(current, 1, false)) {
    Traversal* traversal = current.traversal();
    int type = traversal->nodeType(current);
    if (isTextLike(nodeKind(type))) ++texts;
    if (isElementForCount(type)) ++elements;
    uft::Value nodeName;
    traversal->nodeName(&nodeName, current);
    if (nodeName.isNull() || !stringsEqual(uft::QName::localName(nodeName), name)) continue;
    // Siblings passed over have already been counted above. An occurrence below 1 is never met,
    // and the scan ends in false.
    if (++matches != occurrence) continue;
    if (elementCount) *elementCount = elements;
    if (textCount) *textCount = texts;
    if (child) *child = current;
    return true;
  }
  return false;
}

namespace {

// Moves of the generic walk: Nodes through their own traversal's interface
// (a walk may cross from one traversal into another's nodes).
struct NodeMoves {
  const Node& root;
  bool isNull(const Node& n) const { return n.isNull(); }
  // sameNode lets any two nodes with handle 0 match, so the traversals are compared as well.
  bool isRoot(const Node& n) const { return n.sameNode(root) && n.traversal() == root.traversal(); }
  bool isDetached(const Node& n) const { return n.traversal() == nullptr; }
  int type(const Node& n) const { return n.traversal()->nodeType(n); }
  void toSibling(Node& n, int offset, bool elementsOnly) const {
    n.traversal()->moveToSibling(n, offset, elementsOnly);
  }
  void toParent(Node& n) const { n.traversal()->moveToParent(n); }
  void toChild(Node& n, int index, bool elementsOnly) const {
    n.traversal()->moveToChild(n, index, elementsOnly);
  }
  void clear(Node& n) const { n.clear(); }
};

}  // namespace

int Traversal::step(const Node& root, Node* cur, int flags) {
  if (flags & kStepStart) *cur = root;
  NodeMoves moves{root};
  return walkStep(moves, *cur, flags);
}

int Traversal::stepMasked(const Node& root, Node* current, int flags) {
  int result = step(root, current, flags);
  while (!(result & (kStepDone | kStepLost))) {
    // An unchanged node has nothing changed below it, as kChangedBelow is set on every ancestor,
    // so its children can be skipped. The skip bit comes off before returning, so that the next
    // call can enter the changed node's children.
    if (current->traversal()->changeFlags(*current) != 0) return result & ~kStepSkipChildren;
    result = step(root, current, result | kStepSkipChildren);
  }
  return result;
}

int Traversal::compareDocumentPosition(const Node& a, const Node& b) {
  if (a.isNull() || b.isNull()) return kPositionDisconnected;
  if (a.sameNode(b)) return kPositionSame;
  AncestorPath path(a, Node());
  int length = path.length();
  Node p = b, q;
  int found = -1;
  // Climbs from b until p lies on a's path, with q one step behind. If x holds a and y, and y
  // holds b, the path is root, x, a: p stops at x (found = 1) and q is y.
  while (true) {
    for (int i = 0; i < length; ++i) {
      Node item;
      path.item(&item, i);
      if (item.sameNode(p)) {
        found = i;
        break;
      }
    }
    if (found >= 0) break;
    q = p;
    p.traversal()->moveToParent(p);
    if (p.isNull()) return kPositionDisconnected;
  }
  // Here p is a itself, so b lies below it; a null q means b was already on the path.
  if (found == length - 1) return kPositionContaining;
  if (q.isNull()) return kPositionContained;
  Node sideA;
  path.item(&sideA, found + 1);
  for (Node walk = sideA; !walk.isNull();) {
    walk.traversal()->moveToSibling(walk, 1, false);
    if (walk.sameNode(q)) return kPositionPreceding;
  }
  for (Node walk = sideA; !walk.isNull();) {
    walk.traversal()->moveToSibling(walk, -1, false);
    if (walk.sameNode(q)) return kPositionFollowing;
  }
  // Reached when neither sibling walk met q. An attribute or namespace node comes before its
  // element's children, and two of them get no order.
  auto isTearOff = [](const Node& n) {
    int kind = nodeKind(n.traversal()->nodeType(n));
    return kind == kAttributeNode || kind == kNamespaceNode;
  };
  bool aSide = isTearOff(sideA), bSide = isTearOff(q);
  if (aSide && bSide) return kPositionDisconnected;
  if (aSide) return kPositionPreceding;
  if (bSide) return kPositionFollowing;
  return kPositionDisconnected;
}

void Traversal::getAttributes(uft::Value* out, const Node& node, const uft::Value* names, size_t count) {
  for (size_t i = 0; i < count; ++i) getAttribute(&out[i], node, names[i]);
}

bool Traversal::textBytes(const Node&, const char**, size_t*) { return false; }

bool Traversal::soleTextBytes(const Node&, const char**, size_t*) { return false; }

int Traversal::cacheID(const Node& node) {
  static int32_t s_nextCacheID = 1;
  uft::Value key = uft::predefinedAtom(uft::atoms::k_cacheID);
  uft::Value stored;
  getNodeProperty(&stored, node, key);
  // The id is made on first request and then kept; a stored value that is not an int is replaced.
  if (stored.isInt()) return stored.asInt();
  int32_t id = s_nextCacheID++;
  setNodeProperty(node, key, uft::Value::fromInt(id));
  return id;
}

bool Traversal::indexedIdNode(const Node&, const uft::Value&, uint8_t, Node*) { return false; }

bool Traversal::writeGeneration(uint32_t*) { return false; }

}  // namespace mdom
