#pragma once

// The element handler of a node and the listener through which element
// handlers receive events.

#include <cstdint>

#include "foundation/value.h"
#include "vocabulary/known_name_services.h"

namespace mdom {
class Node;
}
namespace xda {

class HandlerTable;
class ProcessorExtension;
class ProcessorHolder;

// The node-property key of a node's own handler (an ElementHandlerRef).
[[nodiscard]] const uft::Value& elementHandlerKey();

// The node's own handler: the one cached on it, else a new one made by the
// kind's factory in `handlers` and cached (a known kind only). Null when
// there is none. The node keeps ownership.
[[nodiscard]] ProcessorExtension* elementHandlerOf(const HandlerTable& handlers, const mdom::Node& node, NameId id);

// The handler for a node of kind id from its document's `handlers`: the
// shared handler of a shared kind, else the node's own (for a node of the expanding layer, the handler of the
// node one layer down, unless the kind makes one per node). A nonzero mask
// answers null for a kind whose flags share no bit with it. Null for
// document-defined kinds and anything that is not a known element.
[[nodiscard]] ProcessorExtension* handlerFor(const HandlerTable& handlers, const mdom::Node& node, NameId id,
                                             uint32_t mask);

// The handler handlerFor finds, without making one: a node that has no
// handler yet answers null.
[[nodiscard]] ProcessorExtension* existingHandlerFor(const HandlerTable& handlers, const mdom::Node& node,
                                                     NameId id);

// Payload of "events::ElementHandlerExtEventListener": an operation of the
// element-handler interface, called on the handler of the node an event
// reaches. Its Values answer "events::ExtEventListener::accessor".
struct ElementHandlerExtEventListener {
  using Operation = void (*)(ProcessorExtension& handler, ProcessorHolder& holder,
                             const mdom::Node& node, uint32_t nameId, const uft::Value& event);
  Operation operation;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  // A new listener Value calling operation.
  [[nodiscard]] static uft::Value make(Operation operation);
  // The listener of ProcessorExtension::handleEvent, made once.
  [[nodiscard]] static const uft::Value& handleEventListener();
};

}  // namespace xda
