#pragma once

// Helpers of the XPath tests: documents parsed into the engine's XML DOM,
// expressions compiled from text, and results written as text.

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "../../test_value_text.h"
#include "../text_sink.h"
#include "dom/korvel_dom.h"
#include "dom/node.h"
#include "dom/traversal.h"
#include "dom/xpath/context.h"
#include "dom/xpath/parser.h"
#include "dom/xpath/value_protocol.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "foundation/string.h"

namespace xpath::testing {

using testtext::textOf;

inline uft::Value str(const char* text) { return uft::String::fromCString(text); }

// A document of the engine's XML DOM; the root goes before the document.
struct Document {
  std::unique_ptr<mdom::KorvelDOM> dom;
  mdom::Node root;
};

inline Document parseXML(const std::string& xml) {
  Document document;
  document.dom.reset(mdom::KorvelDOM::create(0, 0));
  static_cast<void>(domtest::writeText(*document.dom, xml));
  document.dom->getRootNode(&document.root);
  return document;
}

// The node reached from node through the element child at each index in
// turn (-1: the last).
inline mdom::Node elementAt(mdom::Node node, std::initializer_list<int> indexes) {
  for (int index : indexes) node.traversal()->moveToChild(node, index, true);
  return node;
}

// The expression of text, or null (the parser prints why).
inline uft::Value compile(const char* text) {
  Parser parser(text, nullptr);
  return parser.parse() ? parser.result() : uft::Value();
}

// A node as text: an element's name, "@name=value" for an attribute,
// "'text'" for a text node, "/" for a document.
inline std::string describe(const mdom::Node& node) {
  if (node.isNull()) return "<none>";
  mdom::Traversal* t = node.traversal();
  uft::Value name;
  uft::Value text;
  switch (mdom::nodeKind(t->nodeType(node))) {
    case mdom::kElementNode:
      t->nodeName(&name, node);
      return textOf(name);
    case mdom::kAttributeNode:
      t->nodeName(&name, node);
      t->textValue(&text, node, 0, -1);
      return "@" + textOf(name) + "=" + textOf(text);
    case mdom::kNamespaceNode:
      t->textValue(&text, node, 0, -1);
      return "ns:" + textOf(text);
    case mdom::kDocumentNode:
      return "/";
    default:
      t->textValue(&text, node, 0, -1);
      return "'" + textOf(text) + "'";
  }
}

// The nodes an expression yields from node, in order, as text (at most
// limit, so a fault cannot loop the test).
inline std::vector<std::string> nodesOf(const uft::Value& expression, const mdom::Node& node,
                                        Context* context, size_t limit = 1000) {
  std::vector<std::string> nodes;
  mdom::Node cursor;
  while (nodes.size() < limit && node.traversal()->nextValueNode(expression, context, &cursor)) {
    nodes.push_back(describe(cursor));
  }
  return nodes;
}

inline std::vector<std::string> nodesOf(const char* text, const mdom::Node& node) {
  Context context(node, 1, nullptr);
  return nodesOf(compile(text), node, &context);
}

// The expression's value for a type atom, as text ("<null>" for null).
inline std::string valueOf(const uft::Value& expression, const mdom::Node& node,
                           Context* context, uft::AtomIndex type) {
  uft::Value out;
  node.traversal()->convertValue(&out, expression, node, context, uft::predefinedAtom(type));
  return textOf(out);
}

inline std::string valueOf(const char* text, const mdom::Node& node,
                           uft::AtomIndex type = uft::atoms::k_string) {
  Context context(node, 1, nullptr);
  return valueOf(compile(text), node, &context, type);
}

}  // namespace xpath::testing
