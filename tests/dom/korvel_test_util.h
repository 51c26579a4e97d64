#pragma once

// Helpers of the Korvel tests: parsing text into a document, writing a tree
// back as XML and dumping it (of any traversal) in the format of
// xml_tree_dump.py.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../test_io.h"
#include "dom/attr_config.h"
#include "dom/data_sink.h"
#include "dom/delegating_traversal.h"
#include "dom/korvel_dom.h"
#include "dom/korvel_traversal.h"
#include "dom/node.h"
#include "dom/parse_error.h"
#include "dom/traversal.h"
#include "dom/tree_writer.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "foundation/string.h"

namespace mdom {

inline std::string textOf(const uft::Value& value) {
  if (!value.isString()) return value.isNull() ? "<null>" : "<not a string>";
  return std::string(uft::stringBytes(value.block()), uft::stringLength(value.block()));
}

inline uft::Value str(const char* text) { return uft::String::fromCString(text); }

inline uft::Value atomOf(const char* text) {
  return uft::Runtime::instance()->intern(uft::String::fromCString(text));
}

using testio::readFile;

inline std::string fixturePath(const char* name) {
  return std::string(BOOKENGINE_TEST_DATA) + "/xml/" + name;
}

// A document parsed from text. Members are destroyed in reverse order: the
// root node goes before its document.
struct Parsed {
  std::unique_ptr<KorvelDOM> dom;
  bool ok = false;
  std::string error;  // the parse error's message
  Node root;
};

// The traversal of the parsed document.
inline KorvelTraversal* korvel(const Parsed& parsed) {
  return static_cast<KorvelTraversal*>(parsed.root.traversal());
}

// The node reached from start by a path of child indexes ({0, 1}: the second
// child of the first child); with elementsOnly the indexes count element
// children only.
inline Node nodeAt(const Node& start, std::initializer_list<int> path, bool elementsOnly) {
  Node node = start;
  for (int index : path) node.traversal()->moveToChild(node, index, elementsOnly);
  return node;
}

inline Node elementAt(const Node& start, std::initializer_list<int> path) {
  return nodeAt(start, path, true);
}

// The smallest document layer: delegates everything and answers no
// interface.
class TestLayer : public DelegationHost {
 public:
  using DelegationHost::DelegationHost;
  void getTypeName(uft::Value* out) override { *out = atomOf("test::Layer"); }
  int getCapabilities() override { return 8; }
  bool queryInterface(const uft::Value&, void**) override { return false; }
};

// Parses xml in chunks of at most chunk bytes (0: one chunk), then ends the
// input. Store flags as KorvelDOM::create takes them; the element classes
// given are registered before parsing.
inline Parsed parseXML(const std::string& xml, uint32_t flags = 0, size_t chunk = 0,
                       EntityResolver* resolver = nullptr, const char* url = nullptr,
                       const ElementClassEntry* classes = nullptr, int classCount = 0) {
  Parsed parsed;
  parsed.dom.reset(KorvelDOM::create(0, flags));
  if (classCount > 0) parsed.dom->registerElementClasses(Node(), classes, classCount);
  void* facet = nullptr;
  parsed.dom->queryInterface(uft::predefinedAtom(uft::atoms::k_mdom__DataSink), &facet);
  auto* sink = static_cast<DataSink*>(facet);
  uft::Value urlValue = url ? str(url) : uft::Value();
  sink->begin(url ? &urlValue : nullptr);
  ParseError error;
  bool ok = true;
  size_t step = chunk == 0 ? std::max<size_t>(xml.size(), 1) : chunk;
  for (size_t at = 0; ok && at < xml.size(); at += step) {
    size_t n = std::min(step, xml.size() - at);
    ok = sink->write(url ? &urlValue : nullptr, xml.data() + at, static_cast<int>(n), &error,
                     resolver);
  }
  if (ok) ok = sink->write(url ? &urlValue : nullptr, nullptr, 0, &error, resolver);
  parsed.ok = ok;
  if (!ok) parsed.error = textOf(error.message());
  parsed.dom->getRootNode(&parsed.root);
  return parsed;
}

inline std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

inline std::string expandedName(const uft::Value& name) {
  const uft::Value& uri = uft::QName::namespaceURI(name);
  return "{" + (uri.isNull() ? std::string() : textOf(uri)) + "}" +
         textOf(uft::QName::localName(name));
}

inline void dumpNode(const Node& node, int depth, std::string& out) {
  Traversal* t = node.traversal();
  std::string pad(static_cast<size_t>(depth) * 2, ' ');
  uft::Value name, text;
  t->nodeName(&name, node);
  switch (nodeKind(t->nodeType(node))) {
    case kElementNode: {
      out += pad + "E " + expandedName(name) + "\n";
      std::vector<std::string> declarations, attributes;
      const uft::Value* attributeName = nullptr;
      const uft::Value* value = nullptr;
      uintptr_t xmlnsURI = uft::predefinedAtomBareWord(uft::atoms::kNsXmlns);
      for (intptr_t p = t->nextAttribute(node, -1, 0, &attributeName, &value); p != 0;
           p = t->nextAttribute(node, -1, p, &attributeName, &value)) {
        if (uft::QName::namespaceURI(*attributeName).word() == xmlnsURI) {
          std::string prefix = textOf(uft::QName::localName(*attributeName));
          declarations.push_back((prefix == "xmlns" ? "" : prefix) + "=" + textOf(*value));
        } else {
          attributes.push_back(expandedName(AttrConfig::plainName(*attributeName)) + "=" +
                               quoted(textOf(value->toString())));
        }
      }
      std::sort(declarations.begin(), declarations.end());
      std::sort(attributes.begin(), attributes.end());
      for (const auto& d : declarations) out += pad + "  N " + d + "\n";
      for (const auto& a : attributes) out += pad + "  A " + a + "\n";
      break;
    }
    case kTextNode:
      t->textValue(&text, node, 0, -1);
      out += pad + "T " + quoted(textOf(text)) + "\n";
      break;
    case kCommentNode:
      t->textValue(&text, node, 0, -1);
      out += pad + "C " + quoted(textOf(text)) + "\n";
      break;
    case kProcessingInstructionNode:
      t->textValue(&text, node, 0, -1);
      out += pad + "P " + textOf(uft::QName::localName(name)) + " " + quoted(textOf(text)) + "\n";
      break;
    default:
      break;
  }
  Node child = node;
  child.traversal()->moveToChild(child, 0, false);
  for (; !child.isNull(); child.traversal()->moveToSibling(child, 1, false)) {
    dumpNode(child, nodeKind(t->nodeType(node)) == kDocumentNode ? depth : depth + 1, out);
  }
}

// The XML text the tree writer makes of a tree.
inline std::string writeXML(const Node& root) {
  XMLWriter writer;
  EXPECT_EQ(writeTree(root, &writer), 1);
  uft::Value text;
  writer.getResult(&text);
  return textOf(text);
}

// The dump of a tree from its document node.
inline std::string dumpTree(const Node& document) {
  std::string out;
  dumpNode(document, 0, out);
  return out;
}

}  // namespace mdom
