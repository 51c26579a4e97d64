// The default importNode of the traversal base class: copies a subtree of
// any traversal into this one through createNode, insertChild and
// setAttribute.

#include "dom/traversal.h"

#include <utility>
#include <vector>

#include "foundation/value.h"

namespace mdom {

namespace {

bool isCopyable(int kind) {
  switch (kind) {
    case kElementNode:
    case kAttributeNode:
    case kTextNode:
    case kCDATASectionNode:
    case kEntityReferenceNode:
    case kProcessingInstructionNode:
    case kCommentNode:
    case kDocumentFragmentNode:
    case kNamespaceNode:
      return true;
    default:
      return false;
  }
}

// Makes the copy of one source node in target and appends it to parentCopy
// (when that is a node). Namespace nodes make no copy (handle 0).
Node copyOne(Traversal* target, const Node& source, const Node& parentCopy) {
  Traversal* from = source.traversal();
  int kind = nodeKind(from->nodeType(source));
  uft::Value init[2];
  std::vector<std::pair<uft::Value, uft::Value>> attributes;
  switch (kind) {
    case kElementNode: {
      from->nodeName(&init[0], source);
      const uft::Value* name = nullptr;
      const uft::Value* value = nullptr;
      for (intptr_t p = from->nextAttribute(source, -1, 0, &name, &value); p != 0;
           p = from->nextAttribute(source, -1, p, &name, &value)) {
        attributes.emplace_back(*name, *value);
      }
      break;
    }
    case kAttributeNode:
    case kProcessingInstructionNode:
      from->nodeName(&init[0], source);
      from->textValue(&init[1], source, 0, -1);
      break;
    case kTextNode:
    case kCDATASectionNode:
    case kCommentNode:
      from->textValue(&init[0], source, 0, -1);
      break;
    case kEntityReferenceNode:
      from->nodeName(&init[0], source);
      break;
    case kDocumentFragmentNode:
      break;
    default:
      return Node();
  }
  Node copy(0, target);
  target->createNode(copy, kind, init);
  if (copy.isNull()) return Node();
  if (!parentCopy.isNull()) copy.traversal()->insertChild(parentCopy, copy, nullptr);
  for (const auto& attribute : attributes) {
    copy.traversal()->setAttribute(copy, attribute.first, attribute.second);
  }
  return copy;
}

}  // namespace

bool Traversal::importNode(Node& node, const Node& document, bool deep) {
  if (document.traversal() == nullptr ||
      nodeKind(document.traversal()->nodeType(document)) != kDocumentNode)
    return false;
  if (node.traversal() == nullptr) return false;
  int kind = nodeKind(node.traversal()->nodeType(node));
  if (!isCopyable(kind)) return false;
  Node top = copyOne(this, node, Node());
  if (deep || kind == kAttributeNode) {
    // copies[i] is the copy of the i-th node on the path from node to cur.
    std::vector<Node> copies{top};
    Node cur = node;
    Node next = cur;
    next.traversal()->moveToChild(next, 0, false);
    if (top.isNull()) next.clear();
    while (true) {
      if (!next.isNull()) {
        Node copy = copyOne(this, next, copies.back());
        cur = next;
        copies.push_back(copy);
        next = cur;
        if (copy.isNull()) {
          next.clear();  // nothing to copy into: skip the subtree
        } else {
          next.traversal()->moveToChild(next, 0, false);
        }
        continue;
      }
      // No further child: the next sibling of cur, climbing towards node.
      bool finished = false;
      while (true) {
        if (copies.size() == 1) {
          finished = true;
          break;
        }
        copies.pop_back();
        next = cur;
        next.traversal()->moveToSibling(next, 1, false);
        if (!next.isNull()) break;
        cur.traversal()->moveToParent(cur);
      }
      if (finished) break;
    }
  }
  if (top.isNull()) return false;
  node = top;
  return true;
}

}  // namespace mdom
