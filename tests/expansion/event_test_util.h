/*
 * Lets event tests observe a dispatch as strings. A LoggingListener is wrapped in a struct value;
 * a query on that value for the listener interface gives a shared accessor, whose handleEvent
 * finds the tag, action and log in the value's payload. The helper at the end puts such a listener
 * on a node and registers its type with the document.
 */
#pragma once

// A code listener for the event tests: it writes "tag@element:phase" into a
// log and then does what it was made to do to the event.

#include <string>
#include <vector>

#include "dom/traversal.h"
#include "expansion/event.h"
#include "expansion/event_listener_record.h"
#include "expansion_test_util.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "foundation/struct_type.h"

namespace xda {
namespace test {

// Values are single bits and are tested one by one, so kStop | kPrevent does both.
enum ListenerAction : int {
  kNothing = 0,
  kStop = 1,           // stopPropagation
  kStopImmediate = 2,  // stopImmediatePropagation
  kPrevent = 4,        // preventDefault
};

struct LoggingListener {
  std::string tag;
  int action;
  // Not owned: the vector must outlive every dispatch that can reach this listener.
  std::vector<std::string>* log;

  static const uft::StructDescriptor* descriptor();
  static uft::Value make(const std::string& tag, int action, std::vector<std::string>* log) {
    return uft::makeStruct<LoggingListener>(descriptor(), LoggingListener{tag, action, log});
  }
};

class LoggingAccessor final : public events::ExtEventListener {
 public:
  void handleEvent(const uft::Value& listener, Processor*, const mdom::Node& node, uint32_t,
                   const uft::Value& event) const override {
    auto* self = uft::structPayload<LoggingListener>(listener, LoggingListener::descriptor());
    const auto* access = events::accessorOf<events::EventAccessor>(
        event, uft::predefinedAtom(uft::atoms::k_events__Event__accessor));
    std::string entry = self->tag + "@" + localName(node) + ":" +
                        std::to_string(access->eventPhase(event));
    // Update events add their change word.
    if (const auto* update = events::accessorOf<events::UpdateEventAccessor>(
            event, uft::predefinedAtom(uft::atoms::k_events__UpdateEvent__accessor))) {
      entry += "/" + std::to_string(update->changeFlags(event));
    }
    // Written before the action, so a listener that stops the event still shows up in the log.
    self->log->push_back(entry);
    if ((self->action & kStop) != 0) access->stopPropagation(event);
    if ((self->action & kStopImmediate) != 0) access->stopImmediatePropagation(event);
    if ((self->action & kPrevent) != 0) access->preventDefault(event);
  }
};

inline bool queryLogging(const uft::StructDescriptor*, void*, const uft::Value& iface, void* out) {
  // One stateless accessor serves all listeners. It is cast to ExtEventListener before it is
  // stored as void, since the reader gets back an untyped pointer and must take it as exactly that
  // type.
  static const LoggingAccessor accessor;
  if (iface.atomIndex() != uft::atoms::k_events__ExtEventListener__accessor) return false;
  *static_cast<const void**>(out) = static_cast<const events::ExtEventListener*>(&accessor);
  return true;
}

inline const uft::StructDescriptor* LoggingListener::descriptor() {
  // Built once, on the first call, so that all listeners carry the same descriptor address.
  static const uft::StructDescriptor kDescriptor = [] {
    uft::StructDescriptor record = uft::StructTypeOps<LoggingListener>::make("test::Listener");
    record.query = queryLogging;
    return record;
  }();
  return &kDescriptor;
}

inline uft::Value evName(const char* local) {
  return uft::QName::create(uft::predefinedAtom(uft::atoms::kNsXmlEvents), atom("ev"),
                            atom(local));
}

// Adds record to node's own listener Dict (read and written through node's
// traversal) and registers its type with document.
inline void listen(const mdom::Node& node, const mdom::Node& document,
                   const events::EventListenerRecord& record) {
  uft::Value dict;
  node.traversal()->getNodeProperty(&dict, node, events::listenersKey());
  // dict is still null for the first listener of a node; addListenerRecord then creates it.
  events::addListenerRecord(dict, record);
  node.traversal()->setNodeProperty(node, events::listenersKey(), dict);
  // Dispatch skips types the document does not know, apart from update events.
  events::registerEventType(document, record.type);
}

}  // namespace test
}  // namespace xda
