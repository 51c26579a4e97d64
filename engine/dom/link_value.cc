/*
 * Resolves link values to nodes. The Link functions ask the value for its accessor and fall back
 * to the XPath one, which evaluates the link as an expression on the context node. The delegating
 * accessor unwraps the link, follows it in the tree beneath the layer and brings the target into
 * the layer. An enumeration's state starts at 0 and belongs to the accessor that set it, so later
 * calls must pass the same link, and one left early must be closed with endTargets.
 */
#include "dom/link_value.h"

#include <memory>

#include "dom/delegating_traversal.h"
#include "dom/korvel_links.h"
#include "dom/traversal.h"
#include "dom/xpath/context.h"
#include "dom/xpath/expression_builders.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string_buffer.h"
#include "foundation/struct_type.h"

namespace mdom {

namespace {

bool isAccessorInterface(const uft::Value& iface) {
  return iface.atomIndex() == uft::atoms::k_mdom__Link__accessor;
}

// A new evaluation context on the context node (flags 1, no resolver).
std::unique_ptr<xpath::Context> contextOn(const Node& node) {
  return std::make_unique<xpath::Context>(node, 1, nullptr);
}

uft::Value delegatingLinkText(const uft::StructDescriptor*, void* payload) {
  uft::Value text = uft::StringBuffer::create(32);
  uft::StringBuffer::appendCString(text, "mdom::DelegatingDOMLink[");
  uft::StringBuffer::appendValue(text, static_cast<DelegatingDOMLink*>(payload)->inner);
  uft::StringBuffer::appendCString(text, "]");
  return text.toString();
}

// Answers for the accessor interface alone; other queries are refused, not passed on to the inner
// link. A null out just asks whether the interface is there.
bool queryDelegatingLink(const uft::StructDescriptor*, void*, const uft::Value& iface, void* out) {
  if (!isAccessorInterface(iface)) return false;
  if (out != nullptr) {
    *static_cast<const LinkAccessor**>(out) = &DelegatingLinkAccessor::instance();
  }
  return true;
}

// The descriptor's address stands for the type: make and fromValue both go through here.
const uft::StructDescriptor* delegatingLinkDescriptor() {
  static const uft::StructDescriptor kDescriptor = [] {
    uft::StructDescriptor record =
        uft::StructTypeOps<DelegatingDOMLink>::make("mdom::DelegatingDOMLink");
    record.toString = delegatingLinkText;
    record.query = queryDelegatingLink;
    return record;
  }();
  return &kDescriptor;
}

uft::Value genericText(const uft::StructDescriptor*, void* payload) {
  return static_cast<GenericAttributeValue*>(payload)->text;
}

// A wrapped KRLinkAttrValue makes this value a link with the XPath accessor; other queries are
// answered by the wrapped value itself.
bool queryGeneric(const uft::StructDescriptor*, void* payload, const uft::Value& iface,
                  void* out) {
  const uft::Value& value = static_cast<GenericAttributeValue*>(payload)->value;
  if (isAccessorInterface(iface) && KRLinkAttrValue::fromValue(value) != nullptr) {
    if (out != nullptr) *static_cast<const LinkAccessor**>(out) = &XPathLinkAccessor::instance();
    return true;
  }
  return value.query(iface, out);
}

const uft::StructDescriptor* genericDescriptor() {
  static const uft::StructDescriptor kDescriptor = [] {
    uft::StructDescriptor record =
        uft::StructTypeOps<GenericAttributeValue>::make("mdom::GenericAttributeValue");
    record.toString = genericText;
    record.query = queryGeneric;
    return record;
  }();
  return &kDescriptor;
}

// Gives an accessor for any value. One that is not a link gets the XPath accessor, which yields a
// null node when no expression can be had from it.
const LinkAccessor& accessorFor(const uft::Value& link) {
  const LinkAccessor* accessor = Link::accessorOf(link);
  return accessor != nullptr ? *accessor : XPathLinkAccessor::instance();
}

}  // namespace

const XPathLinkAccessor& XPathLinkAccessor::instance() {
  static const XPathLinkAccessor kInstance;
  return kInstance;
}

// Takes the first node of the expression, or a null node when there is none.
void XPathLinkAccessor::target(Node* out, const uft::Value& link, const Node& context) const {
  *out = Node();
  uft::Value expression;
  xpath::XPathExpression::fromValue(&expression, link);
  if (expression.isNull()) return;
  std::unique_ptr<xpath::Context> evaluation = contextOn(context);
  // A node found leaves the walk open, so it is ended here; with none, the walk has already run
  // out and out just has to be reset.
  if (Node::nextValueNode(out, expression, evaluation.get()))
    Node::endValueNodes(expression, evaluation.get());
  else
    *out = Node();
}

// The state word is an xpath::Context owned by the enumeration: made on the first call, kept while
// targets are found, and deleted with the state set back to 0 at the end.
void XPathLinkAccessor::nextTarget(Node* out, const uft::Value& link, const Node& context,
                                   intptr_t* state) const {
  uft::Value expression;
  xpath::XPathExpression::fromValue(&expression, link);
  if (expression.isNull()) {
    // The link may have given an expression on an earlier call, so a context can still be open. On
    // a first call the state is 0 and this does nothing.
    endTargets(link, context, *state);
    *state = 0;
    *out = Node();
    return;
  }
  // release hands the context over to the state word; from here on nothing frees it but the end of
  // the walk or endTargets.
  if (*state == 0) *state = reinterpret_cast<intptr_t>(contextOn(context).release());
  auto* evaluation = reinterpret_cast<xpath::Context*>(*state);
  // The caller may have changed the tree since the previous target.
  evaluation->forgetSiblingCountsIfWritten();
  if (Node::nextValueNode(out, expression, evaluation)) return;
  delete evaluation;
  *state = 0;
  *out = Node();
}

void XPathLinkAccessor::endTargets(const uft::Value&, const Node&, intptr_t state) const {
  // Deleting null has no effect, so a state of 0 is allowed.
  delete reinterpret_cast<xpath::Context*>(state);
}

const DelegatingLinkAccessor& DelegatingLinkAccessor::instance() {
  static const DelegatingLinkAccessor kInstance;
  return kInstance;
}

namespace {

// The context as the tree beneath the layer sees it, and the layer.
struct LayerView {
  Node context;
  DelegatingTraversal* layer;
};

// Takes off one layer: the handle stays the same and just the traversal changes. A context that is
// not in a delegating traversal comes back unchanged with a null layer, which turns bringIntoLayer
// into a no-op.
LayerView viewBeneath(const Node& context) {
  auto* layer = dynamic_cast<DelegatingTraversal*>(context.traversal());
  if (layer == nullptr) return LayerView{context, nullptr};
  return LayerView{Node(context.handle(), layer->target()), layer};
}

// Null when the link is not a DelegatingDOMLink.
uft::Value innerOf(const uft::Value& link) {
  const DelegatingDOMLink* payload = DelegatingDOMLink::fromValue(link);
  return payload != nullptr ? payload->inner : uft::Value();
}

// A target found beneath the layer by following a link from source is
// brought into it.
void bringIntoLayer(Node* out, DelegatingTraversal* layer, const Node& source) {
  if (layer == nullptr || out->isNull() || out->traversal() == nullptr) return;
  // A target whose document is already the layer's is left alone; adopting is for nodes from
  // another document. source is the context as the layer sees it, not the one beneath.
  if (out->traversal()->getDocument() != layer->getDocument()) layer->adoptIntoMainView(*out, source);
}

}  // namespace

void DelegatingLinkAccessor::target(Node* out, const uft::Value& link,
                                    const Node& context) const {
  LayerView view = viewBeneath(context);
  // Goes back through Link, so the inner link picks its own accessor. If it is a delegating link
  // too, the next layer is taken off in the same way.
  Link::target(out, innerOf(link), view.context);
  bringIntoLayer(out, view.layer, context);
}

// The state is the inner link's and is passed through untouched. At the end of the walk out is
// null and nothing is brought into the layer.
void DelegatingLinkAccessor::nextTarget(Node* out, const uft::Value& link, const Node& context,
                                        intptr_t* state) const {
  LayerView view = viewBeneath(context);
  Link::nextTarget(out, innerOf(link), view.context, state);
  bringIntoLayer(out, view.layer, context);
}

void DelegatingLinkAccessor::endTargets(const uft::Value& link, const Node& context,
                                        intptr_t state) const {
  // The state was made by the inner link's accessor for the context beneath, so both are unwrapped
  // again to reach the accessor that can free it.
  LayerView view = viewBeneath(context);
  Link::endTargets(innerOf(link), view.context, state);
}

const LinkAccessor* Link::accessorOf(const uft::Value& value) {
  const LinkAccessor* accessor = nullptr;
  // Values that are not blocks are turned away before the query.
  if (!value.isBlock()) return nullptr;
  static const uft::Value kInterface = uft::predefinedAtom(uft::atoms::k_mdom__Link__accessor);
  return value.query(kInterface, &accessor) ? accessor : nullptr;
}

void Link::target(Node* out, const uft::Value& link, const Node& context) {
  accessorFor(link).target(out, link, context);
}

void Link::nextTarget(Node* out, const uft::Value& link, const Node& context, intptr_t* state) {
  accessorFor(link).nextTarget(out, link, context, state);
}

void Link::endTargets(const uft::Value& link, const Node& context, intptr_t state) {
  // A state of 0 means no enumeration is open, so no accessor is looked up.
  if (state != 0) accessorFor(link).endTargets(link, context, state);
}

bool Link::isLink(const uft::Value& value) {
  // The second test is needed because a KRLinkAttrValue counts as a link even when its query gives
  // no accessor; accessorFor then falls back to the XPath one.
  return accessorOf(value) != nullptr || KRLinkAttrValue::fromValue(value) != nullptr;
}

// Takes off at most one delegating wrapper, then reduces a selector link to its value. A
// delegating link around a selector link thus gives the selector link's value, and a plain value
// comes back as it is.
uft::Value Link::parsedValue(const uft::Value& value) {
  const uft::Value* inner = &value;
  if (const DelegatingDOMLink* delegating = DelegatingDOMLink::fromValue(value)) {
    // Points into the wrapper's payload, which value keeps alive until the return.
    inner = &delegating->inner;
  }
  if (const KRSelectorLink* link = KRSelectorLink::fromValue(*inner)) return link->value;
  return *inner;
}

uft::Value DelegatingDOMLink::make(const uft::Value& inner) {
  return uft::makeStruct<DelegatingDOMLink>(delegatingLinkDescriptor(), inner);
}

// Null for other types, so callers use this as the type test.
DelegatingDOMLink* DelegatingDOMLink::fromValue(const uft::Value& value) {
  return uft::structPayload<DelegatingDOMLink>(value, delegatingLinkDescriptor());
}

// Keeps the parsed value together with its text: toString gives the text, while queries go to the
// value.
uft::Value GenericAttributeValue::make(const uft::Value& value, const uft::Value& text) {
  return uft::makeStruct<GenericAttributeValue>(genericDescriptor(), value, text);
}

GenericAttributeValue* GenericAttributeValue::fromValue(const uft::Value& value) {
  return uft::structPayload<GenericAttributeValue>(value, genericDescriptor());
}

}  // namespace mdom
