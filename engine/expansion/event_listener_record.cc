/*
 * Keeps listener records in Dicts keyed by qualified type name and answers what a dispatch asks of
 * them. Adding and removing edit a Dict the caller holds, while registering puts type keys into a
 * Set on the document node; neither does the other's work. dispatchEvent tests that Set first,
 * then fetches the node's Dict and its kind's Dict and filters their records by phase and stopped
 * group.
 */
#include "expansion/event_listener_record.h"

#include "dom/delegating_traversal.h"
#include "dom/dom.h"
#include "dom/node.h"
#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "expansion/expander_dom.h"
#include "expansion/node_steps_internal.h"
#include "foundation/dict.h"
#include "foundation/qname.h"
#include "foundation/set.h"
#include "foundation/struct_type.h"
#include "foundation/vector.h"
#include "vocabulary/known_name_table.h"

namespace events {
namespace {

// The node one layer down when node's traversal delegates, else node.
mdom::Node innerNode(const mdom::Node& node) {
  // A null traversal fails the cast too, so such a node comes back unchanged. Both layers share
  // the handle; only the traversal is swapped.
  auto* delegating = dynamic_cast<mdom::DelegatingTraversal*>(node.traversal());
  return delegating != nullptr ? mdom::Node(node.handle(), delegating->target()) : node;
}


uft::Value nodeProperty(const mdom::Node& node, const uft::Value& key) {
  uft::Value value;
  if (node.traversal() != nullptr) node.traversal()->getNodeProperty(&value, node, key);
  return value;
}

// The Vector under name, or null.
const uft::Value* vectorUnder(const uft::Value& dict, const uft::Value& name) {
  if (!uft::Dict::isDict(dict)) return nullptr;
  const uft::Value* entry = uft::Dict::find(dict, name);
  return entry != nullptr && uft::Vector::isVector(*entry) ? entry : nullptr;
}

bool sameName(const uft::Value& a, const uft::Value& b) {
  // Two nulls are equal, one null never equals a name, and two distinct QName Values with one
  // qualified name count as the same.
  return a == b || (!a.isNull() && !b.isNull() && typeKey(a) == typeKey(b));
}

}  // namespace

const uft::StructDescriptor* EventListenerRecord::descriptor() {
  static const uft::StructDescriptor kDescriptor =
      uft::StructTypeOps<EventListenerRecord>::make("events::EventListenerRecord");
  return &kDescriptor;
}

EventListenerRecord* EventListenerRecord::fromValue(const uft::Value& value) {
  return uft::structPayload<EventListenerRecord>(value, descriptor());
}

bool EventListenerRecord::equals(const EventListenerRecord& a, const EventListenerRecord& b) {
  // With the group left out, addListenerRecord refuses the same listener under another group, and
  // the record present keeps its first group.
  return typeKey(a.type) == typeKey(b.type) && a.listener == b.listener &&
         sameName(a.filterName, b.filterName) && a.phase == b.phase &&
         a.filterCode == b.filterCode && a.filterMask == b.filterMask;
}

bool EventListenerRecord::matches(const EventListenerRecord& record, const uft::Value& stopped,
                                  uint8_t eventPhase) {
  // Phase 0 gives false for eventPhase 1 and true for 2 and 3; a record with phase 3 passes for
  // eventPhase 3 alone.
  bool phase = record.phase == 0 ? eventPhase != 1 : record.phase == eventPhase;
  return phase && (stopped.isNull() || !uft::Set::contains(stopped, record.group));
}

bool EventListenerRecord::matchesKey(const EventListenerRecord& record,
                                     const uft::Value& stopped, uint8_t eventPhase,
                                     uint16_t mask, uint8_t code) {
  // A filterMask of 0x0004 passes mask 0x0006, as they share a bit, and rejects 0x0003. A mask of
  // 0 matches no record, not even one with the default filterMask 0xFFFF.
  return matches(record, stopped, eventPhase) && (mask & record.filterMask) != 0 &&
         (record.filterCode == 0 || record.filterCode == code);
}

bool EventListenerRecord::matchesName(const EventListenerRecord& record,
                                      const uft::Value& stopped, uint8_t eventPhase,
                                      const uft::Value& name) {
  return matches(record, stopped, eventPhase) &&
         (record.filterName.isNull() || sameName(record.filterName, name));
}

const uft::Value& listenersKey() {
  static const uft::Value key = uft::Token::create();
  return key;
}

const uft::Value& registeredTypesKey() {
  static const uft::Value key = uft::Token::create();
  return key;
}

const uft::Value& typeKey(const uft::Value& type) { return uft::QName::qualifiedName(type); }

bool addListenerRecord(uft::Value& dict, const EventListenerRecord& record) {
  // A Value that is not a Dict is replaced. The new Dict lives in the caller's Value; putting it
  // on a node is left to the caller.
  if (!uft::Dict::isDict(dict)) dict = uft::Dict::create(4);
  uft::Value* entry = uft::Dict::lookup(dict, typeKey(record.type), uft::kLookupFindOrInsert);
  if (uft::Vector::isVector(*entry)) {
    for (uint32_t i = 0; i < uft::Vector::length(*entry); ++i) {
      const EventListenerRecord* present = EventListenerRecord::fromValue(*uft::Vector::at(*entry, i));
      if (present != nullptr && EventListenerRecord::equals(*present, record)) return false;
    }
  }
  uft::Value copy = uft::makeStruct<EventListenerRecord>(EventListenerRecord::descriptor(), record);
  if (!uft::Vector::isVector(*entry) || uft::Vector::length(*entry) == 0) {
    *entry = uft::Vector::single(copy);
  } else {
    // Appending keeps registration order, which is the order passAt runs the records in.
    uft::Vector::append(*entry, copy);
  }
  return true;
}

bool removeListenerRecord(uft::Value& dict, const EventListenerRecord& record) {
  const uft::Value& key = typeKey(record.type);
  const uft::Value* vector = vectorUnder(dict, key);
  if (vector == nullptr) return false;
  for (uint32_t i = 0; i < uft::Vector::length(*vector); ++i) {
    const EventListenerRecord* present = EventListenerRecord::fromValue(*uft::Vector::at(*vector, i));
    if (present == nullptr || !EventListenerRecord::equals(*present, record)) continue;
    // The key goes with the last record because hasListenersAt counts even an empty Vector and
    // would go on returning true. The document's registered-type Set is not touched.
    if (uft::Vector::length(*vector) == 1) {
      uft::Dict::lookup(dict, key, uft::kLookupRemove);
    } else {
      uft::Vector::removeAt(*vector, i);
    }
    return true;
  }
  return false;
}

bool hasListenerRecords(const uft::Value& dict, const uft::Value& type) {
  // For the type ev:action this tries the qualified name, then plain action, so a record added
  // under the bare local name is found too.
  for (const uft::Value* name : {&typeKey(type), &uft::QName::localName(type)}) {
    const uft::Value* vector = vectorUnder(dict, *name);
    if (vector != nullptr && uft::Vector::length(*vector) > 0) return true;
  }
  return false;
}

void registerEventType(const mdom::Node& document, const uft::Value& type) {
  if (document.traversal() == nullptr) return;
  uft::Value set = nodeProperty(document, registeredTypesKey());
  if (uft::Set::isSet(set)) {
    uft::Set::lookup(set, typeKey(type), uft::kLookupFindOrInsert);
  } else {
    set = uft::Set::single(typeKey(type));
  }
  // Writing back is what attaches a Set made above. It goes through the given node's own
  // traversal, without the step down a layer that registeredTypesOf takes.
  document.traversal()->setNodeProperty(document, registeredTypesKey(), set);
}

void registerEventTypes(const mdom::Node& document, const uft::Value& dict) {
  if (!uft::Dict::isDict(dict) || uft::Dict::length(dict) == 0) return;
  if (document.traversal() == nullptr) return;
  uft::Value set = nodeProperty(document, registeredTypesKey());
  if (!uft::Set::isSet(set)) set = uft::Set::fromArray(nullptr, 0, uft::Dict::length(dict));
  const uft::Value* key = nullptr;
  // Position 0 both starts the walk and marks its end. Keys written by addListenerRecord have
  // already gone through typeKey, so they enter the Set as they are.
  for (uint32_t position = uft::Dict::next(uft::Dict::payload(dict), 0, &key, nullptr);
       position != 0;
       position = uft::Dict::next(uft::Dict::payload(dict), position, &key, nullptr)) {
    uft::Set::lookup(set, *key, uft::kLookupFindOrInsert);
  }
  document.traversal()->setNodeProperty(document, registeredTypesKey(), set);
}

uft::Value registeredTypesOf(const mdom::Node& document) {
  return nodeProperty(xda::inExpandingLayer(document) ? innerNode(document) : document,
                      registeredTypesKey());
}

bool setHoldsType(const uft::Value& set, const uft::Value& type) {
  if (!uft::Set::isSet(set)) return false;
  if (type.isString()) return uft::Set::contains(set, type);
  // Either name is enough, because a QName event also runs listeners that were registered under
  // its bare local name.
  return uft::Set::contains(set, uft::QName::localName(type)) ||
         uft::Set::contains(set, typeKey(type));
}

bool isEventTypeRegistered(const mdom::Node& node, const uft::Value& type) {
  return setHoldsType(registeredTypesOf(node), type);
}

uft::Value kindListeners(const xda::Processor* processor, uint32_t id) {
  // With a processor, its own names answer for the id. Without one, an id the known-name table
  // lacks gives a null Value, which reads as no listeners.
  if (processor != nullptr) return processor->ownNames().kindListenersOf(id);
  const xda::KnownNameRecord* known = xda::knownNameRecord(id);
  return known != nullptr ? known->listeners : uft::Value();
}

uft::Value nodeListeners(const mdom::Node& node, bool throughInnerLayer) {
  return nodeProperty(throughInnerLayer ? innerNode(node) : node, listenersKey());
}

bool hasListenersAt(const mdom::Node& node, const uft::Value& type,
                    const xda::Processor* processor, bool throughInnerLayer) {
  if (node.traversal() == nullptr) return false;
  uft::Value dicts[] = {nodeListeners(node, throughInnerLayer),
                        kindListeners(processor, static_cast<uint32_t>(
                                                     node.traversal()->nodeType(node)))};
  for (const uft::Value& dict : dicts) {
    if (!uft::Dict::isDict(dict)) continue;
    const uft::Value* entry = uft::Dict::find(dict, typeKey(type));
    // The local name is tried when the qualified one has no entry. Unlike hasListenerRecords, this
    // checks for presence and not for a non-empty Vector.
    if (entry == nullptr) entry = uft::Dict::find(dict, uft::QName::localName(type));
    if (entry != nullptr && !entry->isNull()) return true;
  }
  return false;
}

}  // namespace events
