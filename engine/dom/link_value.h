#pragma once

// The link protocol: attribute values that designate nodes (an id link, a
// reference into another document, an XPath expression) answer the
// interface atom "mdom::Link::accessor" with a stateless accessor that finds
// their targets relative to a context node.

#include <cstdint>

#include "dom/node.h"
#include "foundation/value.h"

namespace mdom {

class LinkAccessor {
 public:
  // out receives the first node the link designates, or a null Node.
  virtual void target(Node* out, const uft::Value& link, const Node& context) const = 0;
  // out receives the next designated node. *state (0 to start) belongs to
  // the accessor and is handed back unchanged; after the last node out is
  // null and the accessor has freed the state (it is 0 again).
  virtual void nextTarget(Node* out, const uft::Value& link, const Node& context,
                          intptr_t* state) const = 0;
  // Frees the state of an iteration left before its end (0: nothing).
  virtual void endTargets(const uft::Value& link, const Node& context, intptr_t state) const = 0;

 protected:
  LinkAccessor() = default;
  ~LinkAccessor() = default;
};

// Evaluates the link as an XPath expression on the context node.
class XPathLinkAccessor final : public LinkAccessor {
 public:
  static const XPathLinkAccessor& instance();
  void target(Node* out, const uft::Value& link, const Node& context) const override;
  void nextTarget(Node* out, const uft::Value& link, const Node& context,
                  intptr_t* state) const override;
  void endTargets(const uft::Value& link, const Node& context, intptr_t state) const override;
};

// Follows a DelegatingDOMLink in the tree beneath a delegating layer and
// brings the targets found there into the layer.
class DelegatingLinkAccessor final : public LinkAccessor {
 public:
  static const DelegatingLinkAccessor& instance();
  void target(Node* out, const uft::Value& link, const Node& context) const override;
  void nextTarget(Node* out, const uft::Value& link, const Node& context,
                  intptr_t* state) const override;
  void endTargets(const uft::Value& link, const Node& context, intptr_t state) const override;
};

// The link operations on any Value: its own accessor, else the XPath one.
struct Link {
  static void target(Node* out, const uft::Value& link, const Node& context);
  static void nextTarget(Node* out, const uft::Value& link, const Node& context,
                         intptr_t* state);
  static void endTargets(const uft::Value& link, const Node& context, intptr_t state);
  // True when the Value answers "mdom::Link::accessor" or is a link
  // attribute value of the engine's XML DOM.
  [[nodiscard]] static bool isLink(const uft::Value& value);
  // The accessor a Value answers, or null.
  [[nodiscard]] static const LinkAccessor* accessorOf(const uft::Value& value);
  // The parsed value a selector link of the XML DOM was made from (seen
  // through a delegating layer too); any other Value itself.
  [[nodiscard]] static uft::Value parsedValue(const uft::Value& value);
};

// Payload of "mdom::DelegatingDOMLink": a link as seen in the target tree of
// a delegating layer.
struct DelegatingDOMLink {
  uft::Value inner;

  [[nodiscard]] static uft::Value make(const uft::Value& inner);
  [[nodiscard]] static DelegatingDOMLink* fromValue(const uft::Value& value);
};

// Payload of "mdom::GenericAttributeValue": a parsed attribute value with
// its source text (its string form).
struct GenericAttributeValue {
  uft::Value value;
  uft::Value text;

  [[nodiscard]] static uft::Value make(const uft::Value& value, const uft::Value& text);
  [[nodiscard]] static GenericAttributeValue* fromValue(const uft::Value& value);
};

}  // namespace mdom
