// The default importNode of the traversal base class: copies a subtree of
// any traversal into this one through createNode, insertChild and
// setAttribute.

#include "dom/traversal.h"

#include <utility>
#include <vector>

#include "foundation/tuple.h"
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
// (when that is a node) after previous. Namespace nodes make no copy
// (handle 0).
template <typename Append>
Node copyOne(Traversal* target, const Node& source, const Node& parentCopy, const Node& previous,
             const Append& append) {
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
    case kProcessingInstructionNode: {
      // createNode takes these as one (name, text) pair.
      uft::Value name, text;
      from->nodeName(&name, source);
      from->textValue(&text, source, 0, -1);
      init[0] = uft::Tuple::pair(name, text);
      break;
    }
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
  if (!parentCopy.isNull()) append(parentCopy, copy, previous);
  for (const auto& attribute : attributes) {
    copy.traversal()->setAttribute(copy, attribute.first, attribute.second);
  }
  return copy;
}

}  // namespace

bool Traversal::importNode(Node& node, const Node& document, bool deep) {
  return importWith(node, document, deep,
                    [](const Node& parent, const Node& child, const Node&) {
                      child.traversal()->insertChild(parent, child, nullptr);
                    });
}

bool Traversal::importWith(Node& node, const Node& document, bool deep,
                           const ImportAppend& append) {
  if (document.traversal() == nullptr ||
      nodeKind(document.traversal()->nodeType(document)) != kDocumentNode)
    return false;
  if (node.traversal() == nullptr) return false;
  int kind = nodeKind(node.traversal()->nodeType(node));
  if (!isCopyable(kind)) return false;
  Node top = copyOne(this, node, Node(), Node(), append);
  if (deep || kind == kAttributeNode) {
    // copies[i] is the copy of the i-th node on the path from node to cur,
    // with the last copy appended to it so far.
    struct Level {
      Node copy;
      Node lastChild;
    };
    std::vector<Level> copies{Level{top, Node()}};
    Node cur = node;
    Node next = cur;
    next.traversal()->moveToChild(next, 0, false);
    if (top.isNull()) next.clear();
    while (true) {
      if (!next.isNull()) {
        Level& parent = copies.back();
        Node copy = copyOne(this, next, parent.copy, parent.lastChild, append);
        if (!copy.isNull()) parent.lastChild = copy;
        cur = next;
        copies.push_back(Level{copy, Node()});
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
