#pragma once

// Listener records and where they live. A listener Dict maps the key of an
// event type (its qualified-name atom) to a Vector of record Values in
// registration order. Dicts are kept on nodes (node property listenersKey),
// on element kinds (the known-name records and the document's own kinds) and
// the document node keeps the Set of every type registered in it, so that a
// dispatch of a type nobody listens for walks nothing. Missing Dicts,
// Vectors and Sets read as empty; nothing here reports errors.

#include <cstdint>

#include "foundation/value.h"

namespace mdom {
class Node;
}
namespace xda {
class Processor;
}

namespace events {

// Payload of "events::EventListenerRecord".
struct EventListenerRecord {
  uft::Value type;      // QName or plain atom
  uft::Value listener;  // a code listener (ExtEventListener) or a node reference
  uft::Value group;     // null: the default group
  uft::Value filterName;
  uint8_t phase;  // 0: at target and bubbling; 1 to 3: only that phase
  uint8_t filterCode = 0;
  uint16_t filterMask = 0xFFFF;

  EventListenerRecord(const uft::Value& recordType, const uft::Value& recordListener,
                      uint8_t recordPhase)
      : type(recordType), listener(recordListener), phase(recordPhase) {}
  EventListenerRecord(const uft::Value& recordType, const uft::Value& recordListener,
                      uint8_t recordPhase, const uft::Value& name)
      : type(recordType), listener(recordListener), filterName(name), phase(recordPhase) {}
  EventListenerRecord(const uft::Value& recordType, const uft::Value& recordListener,
                      uint8_t recordPhase, uint16_t mask, uint8_t code)
      : type(recordType),
        listener(recordListener),
        phase(recordPhase),
        filterCode(code),
        filterMask(mask) {}

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static EventListenerRecord* fromValue(const uft::Value& value);

  // Same type and filter name (as qualified names), same listener word, same
  // phase, code and mask; the group takes no part.
  [[nodiscard]] static bool equals(const EventListenerRecord& a, const EventListenerRecord& b);
  // The phase rule (phase 0 fires in every phase but capturing) and the group
  // rule (the record's group is not in the stopped Set, which may be null).
  [[nodiscard]] static bool matches(const EventListenerRecord& record, const uft::Value& stopped,
                                    uint8_t eventPhase);
  // matches, and mask & filterMask nonzero, and filterCode 0 or code.
  [[nodiscard]] static bool matchesKey(const EventListenerRecord& record,
                                       const uft::Value& stopped, uint8_t eventPhase,
                                       uint16_t mask, uint8_t code);
  // matches, and filterName null or the same qualified name as name.
  [[nodiscard]] static bool matchesName(const EventListenerRecord& record,
                                        const uft::Value& stopped, uint8_t eventPhase,
                                        const uft::Value& name);
};

// The private node-property keys of listener Dicts and of the document's
// registered-type Set.
[[nodiscard]] const uft::Value& listenersKey();
[[nodiscard]] const uft::Value& registeredTypesKey();

// The key of an event type: its qualified-name atom.
[[nodiscard]] const uft::Value& typeKey(const uft::Value& type);

// Appends a copy of record under its type's key (a null Dict becomes a new
// one); false, and nothing added, when an equal record is there.
bool addListenerRecord(uft::Value& dict, const EventListenerRecord& record);
// Removes the first equal record (the key goes with the last one); false
// when none is equal.
bool removeListenerRecord(uft::Value& dict, const EventListenerRecord& record);
// A non-empty Vector under the type's qualified or local name.
[[nodiscard]] bool hasListenerRecords(const uft::Value& dict, const uft::Value& type);

// Adds the type's key (resp. every key of dict) to the registered-type Set of
// the document node; an empty or null Dict creates no Set.
void registerEventType(const mdom::Node& document, const uft::Value& type);
void registerEventTypes(const mdom::Node& document, const uft::Value& dict);
// Whether the Set of node (read one layer down for the expanding layer)
// holds a plain type, or the local or qualified name of a QName type.
[[nodiscard]] bool isEventTypeRegistered(const mdom::Node& node, const uft::Value& type);
// Whether the node's own Dict (one layer down with throughInnerLayer) or
// its kind's Dict has an entry, even an empty Vector, under the type's
// qualified or local name.
[[nodiscard]] bool hasListenersAt(const mdom::Node& node, const uft::Value& type,
                                  const xda::Processor* processor, bool throughInnerLayer);

// --- For the dispatcher ---
// The listener Dict of element kind id: the known-name record's, else the
// processor's own kind (null processor: none).
[[nodiscard]] uft::Value kindListeners(const xda::Processor* processor, uint32_t id);
// The node's own listener Dict, read one layer down with throughInnerLayer.
[[nodiscard]] uft::Value nodeListeners(const mdom::Node& node, bool throughInnerLayer);
// The Set of the registered types of node's document.
[[nodiscard]] uft::Value registeredTypesOf(const mdom::Node& document);
// The membership test of isEventTypeRegistered on a Set.
[[nodiscard]] bool setHoldsType(const uft::Value& set, const uft::Value& type);

}  // namespace events
