// The base traversal's operations whose defaults are XPath's: attribute and
// namespace nodes are tear-off nodes, and values go through the XPath value
// protocol. They live here so that the tree's own code does not reach into
// the evaluator.

#include "dom/traversal.h"
#include "dom/xpath/tear_off.h"
#include "dom/xpath/value_protocol.h"

namespace mdom {

bool Traversal::moveToAttribute(Node& node, const uft::Value& name) {
  if (nodeKind(nodeType(node)) != kElementNode) return false;
  node = tearOffNode(node, name, kAttributeNode);
  return true;
}

bool Traversal::moveToNamespace(Node& node, const uft::Value& prefix) {
  if (nodeKind(nodeType(node)) != kElementNode) return false;
  node = tearOffNode(node, prefix, kNamespaceNode);
  return true;
}

void Traversal::convertValue(uft::Value* out, const uft::Value& value, const Node& contextNode,
                             xpath::Context* context, const uft::Value& type) {
  xpath::convertValue(out, value, contextNode, context, type);
}

bool Traversal::nextValueNode(const uft::Value& value, xpath::Context* context, Node* current) {
  return xpath::nextNode(value, context, current);
}

void Traversal::endValueNodes(const uft::Value& value, xpath::Context* context) {
  xpath::endNodes(value, context);
}

}  // namespace mdom
