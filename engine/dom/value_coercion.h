#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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
// The node's string-value with its white space normalised as XPath's
// normalize-space() does: runs of blanks made one space, none at either
// end (the label a list of links shows).
[[nodiscard]] std::string normalizedNodeText(const Node& node);

// Text for a reader that only looks at its bytes: they lie in place in the
// tree, in a string held here, or in a buffer of their own. Valid while the
// tree does not change and the ReadText lives.
struct ReadText {
  const char* data = "";
  size_t length = 0;
  // The string the bytes lie in, when the reading made or shared one.
  uft::Value held;
  // The bytes gathered from several texts.
  std::string buffer;
  // Whether the bytes lie in the tree itself (valid until it changes).
  bool inTree = false;

  [[nodiscard]] std::string_view view() const { return {data, length}; }
  // Points at the bytes of a string value (which the caller keeps alive).
  void pointAt(const uft::Value& string);
  // Bytes that lie in the tree are copied into the buffer: a reader that
  // runs code able to change the tree before it looks at them keeps them.
  void keepBytes();
};
// nodeValue's string-value as bytes, without making a string where the
// value is one text read in place; the same nodes are recorded in the
// context. Where nodeValue would answer a string it made or shared, that
// string is held; a held value that is no string is what nodeValue answers
// (and the bytes are then empty).
void nodeText(ReadText* out, const Node& node, xpath::Context* context);
// "string" and "number": the string-value (converted; null for no node);
// "boolean": whether the node exists; any other type: null.
void coerceNode(uft::Value* out, const Node& node, xpath::Context* context, const uft::Value& type);

}  // namespace mdom
