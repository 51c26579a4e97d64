#pragma once

// The accessors through which forwarders read their inputs, the forwarder
// classes of the splicing layer and the length context that resolves a
// length of an expanded element.

#include <vector>

#include "dom/node.h"
#include "foundation/value.h"
#include "style/css_length.h"
#include "vocabulary/attribute_forwarder.h"

namespace mdom {
class Traversal;
}

namespace xda {

// Reads the node's attributes through the node's own traversal.
class NodeAccessor final : public AttributeForwarder::Accessor {
 public:
  explicit NodeAccessor(const mdom::Node& node) : m_node(node) {}
  [[nodiscard]] uft::Value get(const uft::Value& config) override;

 private:
  const mdom::Node& m_node;
};

// Reads the attributes of the node's handle through another traversal.
class TraversalAccessor final : public AttributeForwarder::Accessor {
 public:
  TraversalAccessor(const mdom::Node& node, mdom::Traversal& traversal)
      : m_node(node), m_traversal(traversal) {}
  [[nodiscard]] uft::Value get(const uft::Value& config) override;

 private:
  const mdom::Node& m_node;
  mdom::Traversal& m_traversal;
};

// Answers one configuration (the same Value word as key) with a given value,
// every other one through the node.
class OverrideAccessor final : public AttributeForwarder::Accessor {
 public:
  OverrideAccessor(const mdom::Node& node, const uft::Value& key, const uft::Value& value)
      : m_node(node), m_key(key), m_value(value) {}
  [[nodiscard]] uft::Value get(const uft::Value& config) override;

 private:
  const mdom::Node& m_node;
  const uft::Value& m_key;
  const uft::Value& m_value;
};

// What a length of a forwarded attribute resolves against: the reference
// values of the context node's ancestors (getAttributeValue) and the
// splicing layer's resolution and root font size.
class ForwardingLengthContext final : public css::LengthContext {
 public:
  explicit ForwardingLengthContext(ForwardingContext* context) : m_context(context) {}
  // The atoms "em", "ex", "width" and "height" read the reference values of
  // their environment configurations; any other configuration is asked as
  // it is.
  [[nodiscard]] uft::Value attributeValue(const uft::Value& configuration) override;
  [[nodiscard]] float dpi() override;
  [[nodiscard]] float rootFontSize() override;

 private:
  ForwardingContext* m_context;
};

// The target configuration's own value.
class IdentityForwarder final : public AttributeForwarder {
 public:
  [[nodiscard]] uft::Value computeValue(Accessor& inputs, ForwardingContext* context,
                                        const uft::Value* targetConfig) override;
  [[nodiscard]] uft::Value inputConfigs(const uft::Value* targetConfig) override;
};

// The target configuration's value when it is a link, wrapped to resolve in
// the layer; null otherwise.
class LinkForwarder final : public AttributeForwarder {
 public:
  [[nodiscard]] uft::Value computeValue(Accessor& inputs, ForwardingContext* context,
                                        const uft::Value* targetConfig) override;
  [[nodiscard]] uft::Value inputConfigs(const uft::Value* targetConfig) override;
};

// Another configuration's value, or a default when it has none.
class AttributeDefaultForwarder final : public AttributeForwarder {
 public:
  explicit AttributeDefaultForwarder(const uft::Value& input) : m_input(input) {}
  // The default is parser's reading of text, or the text itself without a
  // parser.
  AttributeDefaultForwarder(const uft::Value& input, const uft::Value& text,
                            const uft::ValueParser* parser);
  [[nodiscard]] uft::Value computeValue(Accessor& inputs, ForwardingContext* context,
                                        const uft::Value* targetConfig) override;
  [[nodiscard]] uft::Value inputConfigs(const uft::Value* targetConfig) override;

 private:
  uft::Value m_input;
  uft::Value m_defaultValue;
};

// Another configuration's length resolved to user units (percentages of the
// axis "width" or "height"); any other value unchanged.
class LengthForwarder final : public AttributeForwarder {
 public:
  // axisName: the atom "width" or "height"; anything else gives no axis.
  LengthForwarder(const uft::Value& input, const uft::Value& axisName);
  [[nodiscard]] uft::Value computeValue(Accessor& inputs, ForwardingContext* context,
                                        const uft::Value* targetConfig) override;
  [[nodiscard]] uft::Value inputConfigs(const uft::Value* targetConfig) override;
  [[nodiscard]] const uft::Value& axis() const { return m_axis; }

 private:
  uft::Value m_input;
  uft::Value m_axis;
  uft::Value m_inputs;
};

// A value computed by the element handler of the context node from the
// forwarder's inputs (configurations are read through default forwarders).
class HandlerForwarder final : public AttributeForwarder {
 public:
  HandlerForwarder(const uft::Value& functionName, std::vector<uft::Value> inputs);
  [[nodiscard]] uft::Value computeValue(Accessor& inputs, ForwardingContext* context,
                                        const uft::Value* targetConfig) override;
  void apply(ForwardingContext* context, const uft::Value* targetConfig,
             const uft::Value* value) override;
  [[nodiscard]] uft::Value inputConfigs(const uft::Value* targetConfig) override;

 private:
  uft::Value m_functionName;
  std::vector<uft::Value> m_inputs;
  std::vector<uft::Value> m_values;  // scratch: one computation at a time
};

}  // namespace xda
