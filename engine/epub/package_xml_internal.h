#pragma once

// Reading the package's XML files (container, package document, NCX,
// encryption) into the engine's XML DOM, and the small walks the package
// needs over them.

#include <memory>
#include <string>
#include <vector>

#include "dom/korvel_dom.h"
#include "dom/node.h"
#include "foundation/value.h"
#include "platform/data_string.h"

namespace package {

// A parsed file: the DOM and its document element. The element is declared
// after the DOM, so it is released first.
struct XmlFile {
  std::unique_ptr<mdom::KorvelDOM> dom;
  mdom::Node root;
};

// Parses bytes registered under url; the Dublin Core, DC terms and package
// metadata element names get name ids, so that the metadata reader finds
// them. Null, with *error set to the parser's message, when the bytes are
// not well-formed XML.
[[nodiscard]] std::shared_ptr<XmlFile> parseXml(const dp::Data& bytes, const std::string& url,
                                                std::string* error);

// The element's local name ("" for no element).
[[nodiscard]] std::string localNameOf(const mdom::Node& node);
// The value of an attribute without namespace, or "" when absent.
[[nodiscard]] std::string attributeOf(const mdom::Node& element, const char* name);
// True when the element has the attribute (without namespace).
[[nodiscard]] bool hasAttribute(const mdom::Node& element, const char* name);
// The text of the element's descendants in document order.
[[nodiscard]] std::string textOf(const mdom::Node& element);
// The first element child with that local name (any namespace), or a null
// node.
[[nodiscard]] mdom::Node childNamed(const mdom::Node& parent, const char* localName);
// The element children with that local name (any namespace), in order.
[[nodiscard]] std::vector<mdom::Node> childrenNamed(const mdom::Node& parent,
                                                    const char* localName);

// The text of a foundation string value ("" for anything else).
[[nodiscard]] std::string stringOf(const uft::Value& value);

}  // namespace package
