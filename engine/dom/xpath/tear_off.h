#pragma once

#include "dom/node.h"
#include "foundation/value.h"

namespace mdom {

// Tear-off nodes: attributes, their text and namespace declarations seen as
// nodes of any DOM. A tear-off node has no storage: its handle is the
// attribute's name (an interned expanded-name string) and everything else is
// read from and written to its owner element through the owner's traversal.
// One small traversal per owner element and node kind is cached as a node
// property of the owner while nodes of it are held.

// The node of kind 2 (attribute), 3 (the text of an attribute) or 13
// (namespace) of owner for name (a string, QName or AttrConfig; for kind 13
// the prefix). A Node with handle 0 when the element has no such attribute
// or declaration on itself, and for every other kind.
[[nodiscard]] Node tearOffNode(const Node& owner, const uft::Value& name, int kind);
// The value of owner's attribute name as tearOffNode reads it for an
// attribute node (null when owner has none): the attribute node's text is
// its string form. Makes no node.
[[nodiscard]] uft::Value tearOffAttributeValue(const Node& owner, const uft::Value& name);

}  // namespace mdom
