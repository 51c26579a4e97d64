#include "expansion/event_dispatch.h"

#include "dom/delegating_traversal.h"
#include "dom/dom.h"
#include "dom/node.h"
#include "dom/traversal.h"
#include "expansion/event.h"
#include "expansion/event_listener_record.h"
#include "expansion/expander_dom.h"
#include "expansion/node_steps_internal.h"
#include "expansion/processor_attachment.h"
#include "expansion/xbl_shadow.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "foundation/set.h"
#include "foundation/vector.h"

namespace events {
namespace {


// Adds group to the Set in slot, making the Set when there is none.
void addGroup(uft::Value& slot, const uft::Value& group) {
  if (uft::Set::isSet(slot)) {
    uft::Set::lookup(slot, group, uft::kLookupFindOrInsert);
  } else {
    slot = uft::Set::single(group);
  }
}

// The names a dispatch looks up: the qualified name, then the local name
// when it differs. Returns the count.
int namesOf(const uft::Value& type, uft::Value names[2]) {
  names[0] = typeKey(type);
  names[1] = uft::QName::localName(type);
  return names[0] == names[1] ? 1 : 2;
}

// One dispatch or listener pass, with the depth of action events that led
// to it.
class Dispatch {
 public:
  Dispatch(const uft::Value& event, Event* payload, xda::Processor* processor, int actionDepth)
      : m_event(event), m_payload(payload), m_processor(processor), m_depth(actionDepth) {}

  // Steps of dispatchEvent after the event test.
  bool fromNode(const mdom::Node& node, bool throughInnerLayer) {
    m_payload->flags |= kDispatchStarted;
    if (node.traversal() == nullptr) return true;
    if (typeKey(m_payload->type).atomIndex() != uft::atoms::k_dpdf_update) {
      mdom::Node document;
      node.traversal()->getDocument()->getRootNode(&document);
      if (!setHoldsType(registeredTypesOf(document), m_payload->type)) return true;
    }
    m_payload->target = node;
    uft::Value names[2];
    int count = namesOf(m_payload->type, names);
    uft::Value stopped;
    m_payload->eventPhase = kAtTarget;
    mdom::Node cursor = node;
    while (true) {
      passAt(names, count, cursor, &stopped, throughInnerLayer);
      m_payload->eventPhase = kBubbling;
      if ((m_payload->flags & kBubbles) == 0 || !xda::toParent(cursor)) break;
    }
    return (m_payload->flags & kDefaultPrevented) == 0;
  }

  void passAt(const uft::Value* names, int count, const mdom::Node& node, uft::Value* stopped,
              bool throughInnerLayer) {
    mdom::Traversal* traversal = node.traversal();
    if (traversal == nullptr) return;
    uint32_t kind = static_cast<uint32_t>(traversal->nodeType(node));
    const uft::Value dicts[] = {nodeListeners(node, throughInnerLayer),
                                kindListeners(m_processor, kind)};
    m_payload->currentTarget = node;
    for (const uft::Value& dict : dicts) {
      if (!uft::Dict::isDict(dict)) continue;
      uft::Value local = *stopped;
      for (int i = 0; i < count; ++i) {
        const uft::Value* found = uft::Dict::find(dict, names[i]);
        if (found == nullptr || !uft::Vector::isVector(*found)) continue;
        // Held, so that a listener removing the key leaves the pass intact;
        // the length is read again after each record, so records appended
        // during the pass run in it.
        const uft::Value vector = *found;
        for (uint32_t k = 0; k < uft::Vector::length(vector); ++k) {
          const uft::Value recordValue = *uft::Vector::at(vector, k);
          const EventListenerRecord* record = EventListenerRecord::fromValue(recordValue);
          if (record == nullptr ||
              !EventListenerRecord::matches(*record, *stopped, m_payload->eventPhase)) {
            continue;
          }
          invoke(*record, node, kind, throughInnerLayer);
          consumeStops(record->group, local, *stopped);
        }
      }
      *stopped = local;
    }
  }

 private:
  void invoke(const EventListenerRecord& record, const mdom::Node& node, uint32_t kind,
              bool throughInnerLayer) {
    const auto* code = accessorOf<ExtEventListener>(
        record.listener, uft::predefinedAtom(uft::atoms::k_events__ExtEventListener__accessor));
    if (code != nullptr) {
      code->handleEvent(record.listener, m_processor, node, kind, m_event);
      return;
    }
    mdom::Node handler = mdom::Node::fromValue(record.listener);
    if (!handler.isNull()) sendAction(handler, node, throughInnerLayer);
  }

  // The handler node receives an action event; its default-prevented state
  // is ignored. Action events that cause action events stop at
  // kMaxActionDepth: a handler naming itself would otherwise never end.
  void sendAction(mdom::Node handler, const mdom::Node& node, bool throughInnerLayer) {
    if (m_depth >= kMaxActionDepth) return;
    bool actionInner = false;
    if (throughInnerLayer && xda::inExpandingLayer(node)) {
      static_cast<mdom::DelegatingTraversal*>(node.traversal())->adoptNode(handler);
      actionInner = true;
    }
    uft::Value action = Event::create(actionEventType(), false, false);
    Event::setTriggerEvent(action, m_event);
    Dispatch(action, Event::of(action), m_processor, m_depth + 1).fromNode(handler, actionInner);
    Event::reset(action);
  }

  // Acts on the stop requests a listener left in the flags.
  void consumeStops(const uft::Value& group, uft::Value& local, uft::Value& stopped) {
    if ((m_payload->flags & kStopPropagation) != 0) {
      m_payload->flags &= static_cast<uint8_t>(~kStopPropagation);
      local.makeUnique();
      addGroup(local, group);
    }
    if ((m_payload->flags & kStopImmediate) != 0) {
      m_payload->flags &= static_cast<uint8_t>(~kStopImmediate);
      addGroup(local, group);
      addGroup(stopped, group);
    }
  }

  const uft::Value& m_event;
  Event* m_payload;
  xda::Processor* m_processor;
  int m_depth;
};

// The innermost open update scope.
struct ScopeStack {
  static UpdateScope::Entry*& head() {
    static UpdateScope::Entry* top = nullptr;
    return top;
  }
};

}  // namespace

struct UpdateScope::Entry {
  mdom::Node node;
  Entry* next;
};

const uft::Value& actionEventType() {
  static const uft::Value type = uft::QName::create(
      uft::predefinedAtom(uft::atoms::kNsXmlEvents), uft::predefinedAtom(uft::atoms::k_ev),
      uft::predefinedAtom(uft::atoms::k_action));
  return type;
}

bool dispatchEvent(const mdom::Node& node, const uft::Value& event, xda::Processor* processor,
                   bool throughInnerLayer) {
  Event* payload = Event::of(event);
  if (payload == nullptr) return false;
  return Dispatch(event, payload, processor, 0).fromNode(node, throughInnerLayer);
}

bool dispatchToNode(const mdom::Node& node, const uft::Value& event, xda::Processor* processor) {
  Event* payload = Event::of(event);
  if (payload == nullptr || node.traversal() == nullptr) return true;
  mdom::Node cursor = node;
  int kind = mdom::nodeKind(cursor.traversal()->nodeType(cursor));
  if (kind == mdom::kTextNode || kind == mdom::kCDATASectionNode ||
      kind == mdom::kEntityReferenceNode) {
    if (!xda::toParent(cursor)) return true;
  }
  payload->target = cursor;
  uft::Value names[2];
  int count = namesOf(payload->type, names);
  uft::Value stopped;
  payload->eventPhase = kAtTarget;
  Dispatch dispatch(event, payload, processor, 0);
  // The event bubbles up the flattened tree: out of a shadow tree to its
  // bound element, from distributed children through their insertion points.
  do {
    dispatch.passAt(names, count, cursor, &stopped, true);
    payload->eventPhase = kBubbling;
  } while (xda::flattenedParent(cursor, node));
  return (payload->flags & kDefaultPrevented) == 0;
}

UpdateScope::UpdateScope(const mdom::Node& node)
    : m_entry(new Entry{node, ScopeStack::head()}) {
  ScopeStack::head() = m_entry;
}

UpdateScope::~UpdateScope() {
  ScopeStack::head() = m_entry->next;
  delete m_entry;
}

bool isOutsideUpdateScope(const mdom::Node& node) {
  const UpdateScope::Entry* innermost = ScopeStack::head();
  if (innermost == nullptr || node.traversal() == nullptr) return false;
  mdom::Node cursor = node;
  int kind = 0;
  while (true) {
    if (cursor.sameNode(innermost->node)) return false;
    kind = mdom::nodeKind(cursor.traversal()->nodeType(cursor));
    if (!xda::toParent(cursor)) break;
  }
  return kind == mdom::kDocumentNode || kind == mdom::kSubtreeRootNode;
}

}  // namespace events
