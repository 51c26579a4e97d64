/*
 * Looks up the handler object of an element and delivers events to it. A lookup starts at the
 * known-name record of the kind and ends at a shared handler or at one stored as a property on a
 * node; the making and the non-making lookup share resolveHandler. For events, a struct Value
 * carries an operation pointer, its query hook hands out one common accessor, and the accessor
 * resolves the handler anew at each event and calls the operation on it. Callers get borrowed
 * pointers, since a node's own handler lives with the node.
 */
#include "expansion/element_handler.h"

#include "dom/dom.h"
#include "dom/node.h"
#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "expansion/event.h"
#include "expansion/expander_dom.h"
#include "expansion/node_steps_internal.h"
#include "expansion/processor_attachment.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/struct_type.h"
#include "vocabulary/handler_table.h"
#include "vocabulary/known_name_table.h"
#include "vocabulary/processor_extension.h"

namespace xda {
namespace {


// Finds the handler of the node the event reached and runs the operation
// with a holder of the processor, cleared after the call.
class ElementHandlerAccessor final : public events::ExtEventListener {
 public:
  void handleEvent(const uft::Value& listener, Processor* processor, const mdom::Node& node,
                   uint32_t kind, const uft::Value& event) const override {
    auto* payload = uft::structPayload<ElementHandlerExtEventListener>(
        listener, ElementHandlerExtEventListener::descriptor());
    // An event dispatched without a processor reaches the handlers of the
    // node's own document.
    Processor* owner = processor != nullptr ? processor : processorOf(node, nullptr);
    if (payload == nullptr || owner == nullptr) return;
    // Mask 0 accepts the kind whatever its flags. This lookup makes a missing handler, so an event
    // can be what first creates the handler of a node.
    ProcessorExtension* handler = handlerFor(owner->services().handlers, node, kind, 0);
    if (handler == nullptr) return;
    ProcessorHolder holder(processor);
    payload->operation(*handler, holder, node, kind, event);
    holder.clear();
  }
};

// One stateless accessor serves the listener Values of this type; what differs between them is the
// operation in the payload. Its address is handed out by queryListener, so it has static storage.
const ElementHandlerAccessor kAccessor;

bool queryListener(const uft::StructDescriptor*, void*, const uft::Value& iface, void* out) {
  if (iface.atomIndex() != uft::atoms::k_events__ExtEventListener__accessor) return false;
  // The cast to the interface comes before the pointer loses its type, because the receiver sees
  // only a void pointer to an ExtEventListener. A null out merely asks whether the interface is
  // answered.
  if (out != nullptr) *static_cast<const void**>(out) = static_cast<const events::ExtEventListener*>(&kAccessor);
  return true;
}

uft::Value listenerText(const uft::StructDescriptor*, void*) {
  return uft::String::fromCString("ElementHandlerExtEventListener");
}

}  // namespace

// The token is made on the first call and kept, so that storing and reading a handler use the same
// key.
const uft::Value& elementHandlerKey() {
  static const uft::Value key = uft::Token::create();
  return key;
}

namespace {

// The handler cached on node, or null.
ProcessorExtension* cachedHandlerOf(const mdom::Node& node) {
  mdom::Traversal* traversal = node.traversal();
  if (traversal == nullptr) return nullptr;
  uft::Value cached;
  traversal->getNodeProperty(&cached, node, elementHandlerKey());
  return ElementHandlerRef::handlerOf(cached);
}

}  // namespace

// The cached handler wins before id is looked at: id matters only when a handler has to be made.
ProcessorExtension* elementHandlerOf(const HandlerTable& handlers, const mdom::Node& node, NameId id) {
  if (node.traversal() == nullptr) return nullptr;
  if (ProcessorExtension* handler = cachedHandlerOf(node)) return handler;
  const KnownNameRecord* record = knownNameRecord(id);
  ProcessorExtension* made = record != nullptr ? handlers.newHandlerFor(*record) : nullptr;
  // A failed making is not cached, so the next call tries the factory again.
  if (made != nullptr) {
    node.traversal()->setNodeProperty(node, elementHandlerKey(), ElementHandlerRef::wrap(made));
  }
  return made;
}

namespace {

// Whether a node's own handler that is not cached yet is made.
enum class OwnHandler { kCachedOnly, kMadeWhenMissing };

// The handler for node of kind id; a node's own handler is the cached one,
// made first when own says so.
ProcessorExtension* resolveHandler(const HandlerTable& handlers, const mdom::Node& node, NameId id, uint32_t mask,
                                   OwnHandler own) {
  const KnownNameRecord* record = knownNameRecord(id);
  if (record == nullptr || record->handler == HandlerKind::kNone) return nullptr;
  // The mask is tested before any handler is made, so a kind it rejects leaves nothing on the
  // node. For example, flags 0x4 with mask 0x3 share no bit and answer null.
  if (mask != 0 && (record->flags & mask) == 0) return nullptr;
  // Shared handlers are answered without touching the node, so existingHandlerFor returns them
  // too.
  if ((record->flags & kSharedHandler) != 0) return handlers.sharedHandlerOf(*record);
  auto ownHandler = [&](const mdom::Node& target, NameId kind) {
    return own == OwnHandler::kMadeWhenMissing ? elementHandlerOf(handlers, target, kind) : cachedHandlerOf(target);
  };
  bool expanded = inExpandingLayer(node);
  // A kind with one handler per node has handlers on the expanding layer only; a node of another
  // layer answers null here.
  if ((record->flags & kPerNodeHandler) != 0) return expanded ? ownHandler(node, id) : nullptr;
  if (!expanded) return ownHandler(node, id);
  mdom::Node inner = ExpanderDOM::sourceNodeOf(node);
  // The kind is read again from the inner node, because id describes the expanded node and the
  // handler is made for and cached on the one below.
  return ownHandler(inner, static_cast<NameId>(inner.traversal()->nodeType(inner)));
}

}  // namespace

ProcessorExtension* handlerFor(const HandlerTable& handlers, const mdom::Node& node, NameId id, uint32_t mask) {
  return resolveHandler(handlers, node, id, mask, OwnHandler::kMadeWhenMissing);
}

ProcessorExtension* existingHandlerFor(const HandlerTable& handlers, const mdom::Node& node, NameId id) {
  return resolveHandler(handlers, node, id, 0, OwnHandler::kCachedOnly);
}

const uft::StructDescriptor* ElementHandlerExtEventListener::descriptor() {
  static const uft::StructDescriptor kDescriptor = [] {
    uft::StructDescriptor record{};
    // The payload is a single function pointer, so copying its bytes is enough and there is
    // nothing to destroy.
    uft::StructDescriptor::init(&record, sizeof(ElementHandlerExtEventListener),
                                "events::ElementHandlerExtEventListener",
                                uft::StructDescriptor::destroyNothing,
                                uft::StructDescriptor::copyBytes);
    record.toString = listenerText;
    record.query = queryListener;
    return record;
  }();
  return &kDescriptor;
}

uft::Value ElementHandlerExtEventListener::make(Operation operation) {
  return uft::makeStruct<ElementHandlerExtEventListener>(descriptor(), operation);
}

const uft::Value& ElementHandlerExtEventListener::handleEventListener() {
  static const uft::Value listener =
      make([](ProcessorExtension& handler, ProcessorHolder& holder, const mdom::Node& node,
              uint32_t nameId, const uft::Value& event) {
        handler.handleEvent(holder, node, nameId, event);
      });
  return listener;
}

}  // namespace xda
