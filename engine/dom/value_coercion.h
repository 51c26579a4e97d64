#pragma once

#include "foundation/value.h"

namespace xpath {
class Context;
}

namespace mdom {

class Node;

// Conversions that XPath and the readers of XML data share. Results are new
// references owned by the caller; arguments are borrowed. Nothing raises:
// unconvertible values give null.

// The value converted to the type atom "number", "string" or "boolean"; any
// other type atom gives the value itself.
void coerceValue(uft::Value* out, const uft::Value& value, const uft::Value& type);
// The "number" rule alone: numbers unchanged, null stays null, a string is
// read as a number between blanks (null when it is not one), anything else
// gives 1.
void toNumberValue(uft::Value* out, const uft::Value& value);
// The "boolean" rule alone.
void toBooleanValue(uft::Value* out, const uft::Value& value);
// The string-value of a node: the text of an element, document or (with the
// context's text flag) transparent node gathered in document order; the
// text value of any other node; the empty string for no node. With a
// context, the nodes the value was read from are recorded in it.
void nodeValue(uft::Value* out, const Node& node, xpath::Context* context);
// "string" and "number": the string-value (converted; null for no node);
// "boolean": whether the node exists; any other type: null.
void coerceNode(uft::Value* out, const Node& node, xpath::Context* context, const uft::Value& type);

}  // namespace mdom
