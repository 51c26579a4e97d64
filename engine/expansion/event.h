#pragma once

// DOM events as struct Values: the base kind and the five kinds that extend
// it (mouse, keyboard, text, update, mutation), the accessor objects through
// which other code reads and changes them, and the element-handler listener.
//
// Every kind's payload begins with the base fields of Event. A Value is asked
// for an interface with uft::Value::query: "events::Event::struct" answers
// the Event payload (an Event*), "events::<Kind>::struct" the kind's payload,
// and "events::<Kind>::accessor" the address of the kind's static accessor
// object (a const <Kind>Accessor*). Nothing here raises except allocation
// failure; nothing is locked (events live on the document's thread).

#include <cstdint>

#include "dom/node.h"
#include "foundation/value.h"

namespace xda {
class Processor;
}

namespace events {

// Bits of Event::flags.
enum EventFlags : uint8_t {
  kBubbles = 0x01,
  kCancelable = 0x02,
  kStopPropagation = 0x10,    // request, consumed by the listener pass
  kStopImmediate = 0x20,      // request, consumed by the listener pass
  kDefaultPrevented = 0x40,   // only when cancelable
  kDispatchStarted = 0x80,    // set by dispatchEvent; initEventNS then refuses
};

// Phases of Event::eventPhase. The capturing phase is never entered.
enum EventPhase : uint8_t { kNoPhase = 0, kCapturing = 1, kAtTarget = 2, kBubbling = 3 };

// The base kind ("events::EventStruct"): the fields every kind begins with.
struct Event {
  mdom::Node currentTarget;  // the node whose listeners run; empty before dispatch
  mdom::Node target;         // the node at which dispatch began
  uft::Value type;           // QName or plain atom
  uint8_t eventPhase = kNoPhase;
  uint8_t flags = 0;
  uint16_t detail = 0;
  uft::Value triggerEvent;  // the causing event of an action event, else null

  Event() = default;
  Event(const uft::Value& eventType, uint8_t eventFlags, uint16_t eventDetail)
      : type(eventType), flags(eventFlags), detail(eventDetail) {}

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  // A new base event of type: not yet dispatched, no nodes, detail 0.
  [[nodiscard]] static uft::Value create(const uft::Value& type, bool bubbles, bool cancelable);
  // The base payload of any event kind, or null when value is no event.
  [[nodiscard]] static Event* of(const uft::Value& value);
  // Stores trigger as the event's triggerEvent; nothing for a non-event.
  static void setTriggerEvent(const uft::Value& event, const uft::Value& trigger);
  // Ends an event's use: its nodes are emptied and the Values it holds
  // besides type (trigger, mutation values) dropped. type, flags, phase and
  // detail stay.
  static void reset(const uft::Value& event);
};

// "events::MouseEventStruct".
struct MouseEvent : Event {
  mdom::Node relatedTarget;
  int32_t x = 0;  // whole pixels; screen and client coordinates alike
  int32_t y = 0;
  uint16_t modifiers = 0;  // 0x100 shift, 0x200 control, 0x400 alt
  uint16_t button = 0;
  float embedX = 0;  // position in the embedded object under the pointer
  float embedY = 0;

  using Event::Event;
  [[nodiscard]] static const uft::StructDescriptor* descriptor();
};

// "events::KeyboardEventStruct".
struct KeyboardEvent : Event {
  uint16_t modifiers = 0;
  uint16_t keyLocation = 0;
  uft::Value keyIdentifier;

  using Event::Event;
  [[nodiscard]] static const uft::StructDescriptor* descriptor();
};

// "events::TextEventStruct".
struct TextEvent : Event {
  uft::Value data;

  using Event::Event;
  [[nodiscard]] static const uft::StructDescriptor* descriptor();
};

// "events::UpdateEventStruct": sent by the expanding layer to the handlers
// of changed elements.
struct UpdateEvent : Event {
  uint32_t changeFlags = 0;

  using Event::Event;
  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  // A new update event of type (does not bubble, not cancelable).
  [[nodiscard]] static uft::Value create(const uft::Value& type);
  // Stores flags; false (and nothing changed) for any other Value.
  static bool setChangeFlags(const uft::Value& event, uint32_t flags);
};

// "events::MutationEventStruct".
struct MutationEvent : Event {
  uft::Value attrName;  // attribute name, or its mdom::AttrConfig record
  uft::Value prevValue;
  uft::Value newValue;

  using Event::Event;
  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  // A new mutation event (does not bubble, not cancelable).
  [[nodiscard]] static uft::Value create(const uft::Value& type, const uft::Value& attrName,
                                         const uft::Value& prevValue,
                                         const uft::Value& newValue);
};

// --- Accessor objects: one static object per interface ---

// "events::Event::accessor", answered by every kind. The node operations
// read the DOM of a stored node, so they serve only while it is set.
class EventAccessor {
 public:
  // The local name of the type.
  [[nodiscard]] uft::Value type(const uft::Value& event) const;
  // The node as seen one layer down when it belongs to the expanding layer,
  // else as stored.
  [[nodiscard]] mdom::Node target(const uft::Value& event) const;
  [[nodiscard]] mdom::Node currentTarget(const uft::Value& event) const;
  [[nodiscard]] uint8_t eventPhase(const uft::Value& event) const;
  [[nodiscard]] bool bubbles(const uft::Value& event) const;
  [[nodiscard]] bool cancelable(const uft::Value& event) const;
  void stopPropagation(const uft::Value& event) const;
  // Marks the default prevented, only for a cancelable event.
  void preventDefault(const uft::Value& event) const;
  [[nodiscard]] uft::Value namespaceURI(const uft::Value& event) const;
  void stopImmediatePropagation(const uft::Value& event) const;
  [[nodiscard]] bool isDefaultPrevented(const uft::Value& event) const;
  [[nodiscard]] uft::Value triggerEvent(const uft::Value& event) const;
  // Retypes an event not yet dispatched: a plain atom without namespace,
  // else a QName of the namespace; flags become canBubble | cancelable
  // (clearing stops and a prevented default). After dispatch: nothing.
  void initEventNS(const uft::Value& event, const uft::Value& namespaceURI,
                   const uft::Value& localName, bool canBubble, bool cancelable) const;
};

// "events::CustomEvent::accessor": the dispatcher interface.
class CustomEventAccessor {
 public:
  // currentTarget becomes node; the phase only when it is 1 to 3.
  void setDispatchState(const uft::Value& event, const mdom::Node& node, uint16_t phase) const;
};

// "events::UIEvent::accessor".
class UIEventAccessor {
 public:
  [[nodiscard]] uint16_t detail(const uft::Value& event) const;
};

// "events::MouseEvent::accessor". Screen and client coordinates are the same
// fields; there is no meta key.
class MouseEventAccessor {
 public:
  [[nodiscard]] int32_t screenX(const uft::Value& event) const;
  [[nodiscard]] int32_t screenY(const uft::Value& event) const;
  [[nodiscard]] int32_t clientX(const uft::Value& event) const { return screenX(event); }
  [[nodiscard]] bool ctrlKey(const uft::Value& event) const;
  [[nodiscard]] bool shiftKey(const uft::Value& event) const;
  [[nodiscard]] bool altKey(const uft::Value& event) const;
  [[nodiscard]] bool metaKey(const uft::Value&) const { return false; }
  [[nodiscard]] uint16_t button(const uft::Value& event) const;
  [[nodiscard]] mdom::Node relatedTarget(const uft::Value& event) const;
};

// "events::KeyboardEvent::accessor".
class KeyboardEventAccessor {
 public:
  [[nodiscard]] bool ctrlKey(const uft::Value& event) const;
  [[nodiscard]] bool shiftKey(const uft::Value& event) const;
  [[nodiscard]] bool altKey(const uft::Value& event) const;
  [[nodiscard]] bool metaKey(const uft::Value&) const { return false; }
  [[nodiscard]] uft::Value keyIdentifier(const uft::Value& event) const;
  [[nodiscard]] uint16_t keyLocation(const uft::Value& event) const;
};

// "events::TextEvent::accessor".
class TextEventAccessor {
 public:
  [[nodiscard]] uft::Value data(const uft::Value& event) const;
};

// "events::UpdateEvent::accessor".
class UpdateEventAccessor {
 public:
  [[nodiscard]] uint32_t changeFlags(const uft::Value& event) const;
};

// "events::MutationEvent::accessor".
class MutationEventAccessor {
 public:
  // The target's parent for "DOMNodeInserted" and "DOMNodeRemoved", else
  // the empty node.
  [[nodiscard]] mdom::Node relatedNode(const uft::Value& event) const;
  // The string form; the empty string for null.
  [[nodiscard]] uft::Value prevValue(const uft::Value& event) const;
  [[nodiscard]] uft::Value newValue(const uft::Value& event) const;
  // Null, the name of an attribute configuration record, or the string form.
  [[nodiscard]] uft::Value attrName(const uft::Value& event) const;
  // 1 modification, 2 addition, 3 removal ("DOMAttrModified" only; 1 else).
  [[nodiscard]] int attrChange(const uft::Value& event) const;
};

// The pointer position in an embedded object: what a mouse event answers for
// the interface "embed".
struct EmbedPosition {
  float x;
  float y;
};

// "events::ExtEventListener::accessor": a listener made of code.
class ExtEventListener {
 public:
  virtual ~ExtEventListener() = default;
  // The listener's reaction to event at node (of element kind `kind`).
  virtual void handleEvent(const uft::Value& listener, xda::Processor* processor,
                           const mdom::Node& node, uint32_t kind,
                           const uft::Value& event) const = 0;
};

// The accessor of interface iface (an atom index) that value answers, or null.
template <typename Accessor>
[[nodiscard]] const Accessor* accessorOf(const uft::Value& value, const uft::Value& iface) {
  const void* out = nullptr;
  return value.query(iface, &out) ? static_cast<const Accessor*>(out) : nullptr;
}

}  // namespace events
