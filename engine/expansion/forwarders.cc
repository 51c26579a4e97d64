/*
 * Computes attributes of expanded elements from attributes of other nodes or from element
 * handlers. A forwarder asks an Accessor for its input configurations, and the accessor decides
 * which node, traversal or overriding value answers. Simple forwarders pass the value on, wrap it
 * or replace a null; LengthForwarder resolves lengths through ForwardingLengthContext, and
 * HandlerForwarder evaluates its inputs and then queries the context node's handler. A null Value
 * means "no value" throughout, and inputConfigs reports the configurations a forwarder declares as
 * its inputs.
 */
#include "expansion/forwarders.h"

#include "dom/attr_config.h"
#include "dom/link_value.h"
#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "expansion/element_handler.h"
#include "expansion/processor_attachment.h"
#include "expansion/splicer_dom.h"
#include "foundation/predefined_atoms.h"
#include "foundation/set.h"
#include "foundation/tuple.h"
#include "foundation/value_parsers.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/known_name_table.h"
#include "vocabulary/processor_extension.h"

namespace xda {
namespace {

// The handler the context node already has for its kind (a shared kind's
// handler, or the node's own), or null.
ProcessorExtension* handlerOf(ForwardingContext* context) {
  // A missing context, node, processor or handler all end in null, which callers treat as nothing
  // to compute or apply.
  if (context == nullptr || context->node == nullptr || context->node->isNull()) return nullptr;
  const mdom::Node& node = *context->node;
  Processor* processor = processorOf(node, nullptr);
  if (processor == nullptr) return nullptr;
  return existingHandlerFor(processor->services().handlers, node, static_cast<NameId>(node.traversal()->nodeType(node)));
}

// Dereferences the context and its node unchecked, so call it only after handlerOf has returned a
// handler for the same context.
HandlerContext handlerContextOf(ForwardingContext* context) {
  return HandlerContext{nullptr, processorOf(*context->node, nullptr)};
}

}  // namespace

// A node without a traversal reads as null instead of failing. The accessor keeps only a reference
// to the node, which must outlive it.
uft::Value NodeAccessor::get(const uft::Value& config) {
  uft::Value value;
  if (m_node.traversal() != nullptr) m_node.traversal()->getAttribute(&value, m_node, config);
  return value;
}

uft::Value TraversalAccessor::get(const uft::Value& config) {
  uft::Value value;
  m_traversal.getAttribute(&value, m_node, config);
  return value;
}

// The override replaces just the one key; other configurations still see the node's real values,
// so a computation can be tried with a single changed input.
uft::Value OverrideAccessor::get(const uft::Value& config) {
  if (config == m_key) return m_value;
  return NodeAccessor(m_node).get(config);
}

uft::Value ForwardingLengthContext::attributeValue(const uft::Value& configuration) {
  struct Named {
    uft::AtomIndex atom;
    EnvironmentKey key;
  };
  // Maps plain atoms to environment configurations, so that a length in em asks for the kEm
  // reference value and not for an attribute called em.
  static constexpr Named kNamed[] = {{uft::atoms::k_em, EnvironmentKey::kEm},
                                     {uft::atoms::k_ex, EnvironmentKey::kEx},
                                     {uft::atoms::k_width, EnvironmentKey::kWidth},
                                     {uft::atoms::k_height, EnvironmentKey::kHeight}};
  uft::AtomIndex index = configuration.atomIndex();
  for (const Named& named : kNamed) {
    if (index == named.atom) return getAttributeValue(m_context, environmentConfig(named.key));
  }
  return getAttributeValue(m_context, configuration);
}

float ForwardingLengthContext::dpi() {
  // The context's traversal need not belong to the splicing layer; the cast then gives null and
  // the default resolution applies. The context itself must not be null.
  auto* splice = dynamic_cast<SplicerTraversal*>(m_context->traversal);
  return splice != nullptr ? splice->layer()->dpi() : kDefaultDpi;
}

float ForwardingLengthContext::rootFontSize() {
  auto* splice = dynamic_cast<SplicerTraversal*>(m_context->traversal);
  return splice != nullptr ? splice->layer()->rootFontSize() : kDefaultRootFontSize;
}

// Without a target configuration there is nothing to read, so the value is null and inputConfigs
// correspondingly reports an empty set.
uft::Value IdentityForwarder::computeValue(Accessor& inputs, ForwardingContext*,
                                           const uft::Value* targetConfig) {
  return targetConfig != nullptr ? inputs.get(*targetConfig) : uft::Value();
}

uft::Value IdentityForwarder::inputConfigs(const uft::Value* targetConfig) {
  return targetConfig != nullptr ? uft::Set::single(*targetConfig) : uft::Set::empty();
}

// Anything but a link becomes null, so a plain string in the attribute is not passed through; the
// null test comes before the link test.
uft::Value LinkForwarder::computeValue(Accessor& inputs, ForwardingContext*,
                                       const uft::Value* targetConfig) {
  if (targetConfig == nullptr) return uft::Value();
  uft::Value value = inputs.get(*targetConfig);
  if (value.isNull() || !mdom::Link::isLink(value)) return uft::Value();
  return mdom::DelegatingDOMLink::make(value);
}

uft::Value LinkForwarder::inputConfigs(const uft::Value* targetConfig) {
  return targetConfig != nullptr ? uft::Set::single(*targetConfig) : uft::Set::empty();
}

// The default is parsed once here, with a null parse context, and reused by later computations.
AttributeDefaultForwarder::AttributeDefaultForwarder(const uft::Value& input,
                                                     const uft::Value& text,
                                                     const uft::ValueParser* parser)
    : m_input(input), m_defaultValue(parser != nullptr ? parser->parse(nullptr, text) : text) {}

uft::Value AttributeDefaultForwarder::computeValue(Accessor& inputs, ForwardingContext*,
                                                   const uft::Value*) {
  uft::Value value = inputs.get(m_input);
  // Only null selects the default; an empty string or a zero that is present counts as a value and
  // is returned.
  return value.isNull() ? m_defaultValue : value;
}

uft::Value AttributeDefaultForwarder::inputConfigs(const uft::Value*) {
  return uft::Set::single(m_input);
}

// The input set is built once and returned by every inputConfigs call. With any other axis name
// m_axis stays null.
LengthForwarder::LengthForwarder(const uft::Value& input, const uft::Value& axisName)
    : m_input(input), m_inputs(uft::Set::single(input)) {
  if (axisName == uft::predefinedAtom(uft::atoms::k_width)) {
    m_axis = environmentConfig(EnvironmentKey::kWidth);
  } else if (axisName == uft::predefinedAtom(uft::atoms::k_height)) {
    m_axis = environmentConfig(EnvironmentKey::kHeight);
  }
}

uft::Value LengthForwarder::computeValue(Accessor& inputs, ForwardingContext* context,
                                         const uft::Value*) {
  uft::Value value = inputs.get(m_input);
  // Keywords, numbers already resolved and null leave here unchanged; only a length is turned into
  // a float, using the axis configuration for percentages.
  if (!css::Length::isLength(value)) return value;
  ForwardingLengthContext lengths(context);
  return uft::Value::fromFloat(css::Length::resolve(value, &lengths, m_axis));
}

uft::Value LengthForwarder::inputConfigs(const uft::Value*) { return m_inputs; }

// m_values is sized from the member m_inputs, not from the moved-from parameter, so m_inputs must
// stay declared before m_values.
HandlerForwarder::HandlerForwarder(const uft::Value& functionName, std::vector<uft::Value> inputs)
    : m_functionName(functionName), m_inputs(std::move(inputs)), m_values(m_inputs.size()) {
  // Configurations are read through default forwarders owned by the inputs.
  for (uft::Value& input : m_inputs) {
    if (mdom::AttrConfig::fromValue(input) != nullptr) {
      input = AttributeForwarderRef::wrap(new AttributeDefaultForwarder(input), true);
    }
  }
}

uft::Value HandlerForwarder::computeValue(Accessor& inputs, ForwardingContext* context,
                                          const uft::Value*) {
  ProcessorExtension* handler = handlerOf(context);
  if (handler == nullptr) return uft::Value();
  for (size_t i = 0; i < m_inputs.size(); ++i) {
    AttributeForwarder* forwarder = AttributeForwarderRef::forwarderOf(m_inputs[i]);
    // Forwarder inputs are computed without a target configuration, so an IdentityForwarder or
    // LinkForwarder used as an input gives null. Inputs that are no forwarder are passed as
    // constants.
    m_values[i] = forwarder != nullptr ? forwarder->computeValue(inputs, context, nullptr)
                                       : m_inputs[i];
  }
  HandlerContext handlerContext = handlerContextOf(context);
  uft::Value result = handler->queryProperty(handlerContext, m_functionName,
                                             static_cast<int>(m_values.size()), m_values.data());
  // The scratch vector keeps its size for the next call, but its references are dropped so that
  // argument values do not live on in the forwarder.
  for (uft::Value& value : m_values) value.release();
  return result;
}

// Writing uses the same function name as reading, but passes the new value as the sole argument
// and does not evaluate the stored inputs. The handler's answer is discarded.
void HandlerForwarder::apply(ForwardingContext* context, const uft::Value*,
                             const uft::Value* value) {
  ProcessorExtension* handler = handlerOf(context);
  if (handler == nullptr || value == nullptr) return;
  HandlerContext handlerContext = handlerContextOf(context);
  (void)handler->queryProperty(handlerContext, m_functionName, 1, value);
}

// Reports no configurations, not even those read by the default forwarders among its inputs.
uft::Value HandlerForwarder::inputConfigs(const uft::Value*) { return uft::Set::empty(); }

}  // namespace xda
