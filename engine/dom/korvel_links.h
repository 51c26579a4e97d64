#pragma once

// Typed attribute values of the Korvel DOM that tie nodes together: id
// values (registered in id indexes) and link values (waiting on the id they
// refer to). They name traversals through traversal tokens, never by a bare
// pointer, so a value that outlives its traversal reads as unresolved
// instead of dangling.

#include <cstdint>

#include "foundation/value.h"

namespace mdom {

class KorvelTraversal;

// A Value that names a traversal until the traversal dies (the weak
// reference of its document node, which the traversal clears at its end).
[[nodiscard]] uft::Value korvelTraversalToken(KorvelTraversal* traversal);
// The traversal a token names, or null once it is gone (or for null).
[[nodiscard]] KorvelTraversal* korvelTokenTraversal(const uft::Value& token);

// Payload of "KRIdAttrValue": the value of an id attribute and the entry of
// an id index.
struct KRIdAttrValue {
  uft::Value id;         // the id as an atom
  int32_t owner;         // element index carrying the id; 0 = none (placeholder)
  uft::Value traversal;  // token of the traversal whose store holds owner
  uft::Value waiting;    // uft::Set of KRLinkAttrValue values, or null

  [[nodiscard]] static uft::Value make(const uft::Value& id, int32_t owner,
                                       KorvelTraversal* traversal);
  [[nodiscard]] static KRIdAttrValue* fromValue(const uft::Value& value);
};

// Payload of "KRLinkAttrValue": a link attribute's value (a reference to an
// id), or with a null value the back-link entry of a selector link.
struct KRLinkAttrValue {
  uft::Value config;              // the attribute's mdom::AttrConfig
  uft::Value value;               // the parsed value (answers for the link URL)
  uft::Value referringTraversal;  // token
  int32_t referringNode;          // element carrying the link; 0 = none
  uft::Value targetTraversal;     // token, or null
  int32_t targetNode;             // 0 = not resolved

  [[nodiscard]] static uft::Value make(const uft::Value& config, const uft::Value& value,
                                       KorvelTraversal* referring, int32_t referringNode);
  [[nodiscard]] static KRLinkAttrValue* fromValue(const uft::Value& value);
};

// Payload of "KRSelectorLink": the value of a selector-link attribute, with
// the nodes its expression currently selects.
struct KRSelectorLink {
  uft::Value value;       // the parsed attribute value (what getAttribute gives)
  uft::Value expression;  // the xpath::XPathExpression of the value
  uft::Value owner;       // KRNodeReference of the element carrying the link
  uft::Value config;      // the attribute's mdom::AttrConfig
  uft::Value matches;     // uft::Vector of weak KRNodeReference values

  [[nodiscard]] static uft::Value make(const uft::Value& value, const uft::Value& expression,
                                       const uft::Value& owner, const uft::Value& config);
  [[nodiscard]] static KRSelectorLink* fromValue(const uft::Value& value);
};

}  // namespace mdom
