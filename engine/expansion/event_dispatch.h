#pragma once

// Dispatch of DOM events over the processor's layers: an at-target pass, then
// a bubbling pass up the ancestors (there is no capturing phase). At each
// node the node's own listener Dict runs, then its element kind's. Event
// groups scope stopPropagation (from the next Dict on) and
// stopImmediatePropagation (at once). A listener record naming a handler
// node makes that node receive an "ev:action" event whose trigger is the
// event being dispatched; action events caused by action events are followed
// to a fixed depth only, so a handler that names itself ends.
//
// Each dispatcher returns true when no listener prevented the default. The
// event object is shared: a nested dispatch of the same event changes its
// phase and nodes for the outer one. Nothing here reports errors.

#include <cstdint>

#include "foundation/value.h"

namespace mdom {
class Node;
}
namespace xda {
class Processor;
}

namespace events {

struct Event;

// How deep action events caused by action events are followed.
constexpr int kMaxActionDepth = 16;

// The type of action events: ev:action.
[[nodiscard]] const uft::Value& actionEventType();

// The processor's dispatcher: marks the event started, and when the node's
// document registered the type (always for "dpdf:update"), runs the pass at
// node and, for a bubbling event, at each parent in node's layer. False for
// a Value that is no event. With throughInnerLayer the listener Dicts of
// nodes are read one layer down.
bool dispatchEvent(const mdom::Node& node, const uft::Value& event, xda::Processor* processor,
                   bool throughInnerLayer);
// The dispatcher of user input, focus and activation: starts at the element
// of a text node and always bubbles, without the registered-type test. True
// for a Value that is no event and for a text node without parent.
bool dispatchToNode(const mdom::Node& node, const uft::Value& event, xda::Processor* processor);

// The node about to receive an update event, pushed by the expanding layer
// for the time of that dispatch. The stack is process-wide, like the rest of
// the expansion statics: one document is processed at a time.
class UpdateScope {
 public:
  explicit UpdateScope(const mdom::Node& node);
  UpdateScope(const UpdateScope&) = delete;
  UpdateScope& operator=(const UpdateScope&) = delete;
  ~UpdateScope();

  struct Entry;  // {node, next}

 private:
  Entry* m_entry;
};

// False with no scope open, and for node inside the innermost scope's node
// (that node included); true for a node elsewhere in a tree whose root is a
// document or a container node.
[[nodiscard]] bool isOutsideUpdateScope(const mdom::Node& node);

}  // namespace events
