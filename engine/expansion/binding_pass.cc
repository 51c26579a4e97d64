/*
 * Runs element handlers over a subtree entering or leaving a document and sends the events that go
 * with entering. bindSubtree makes several walks in a fixed order: handlers bind inside one
 * BindingScope, the scope finishes and registers new element kinds, styling rules mark their
 * ancestors, and last the events go out. Binding gets its handlers from bindingHandlerOf, which
 * may make new ones, whereas unbindSubtree and notifyResourceLoaded look them up through
 * boundHandlerOf. The processor supplies the state they share: the handler table, the document's
 * own names and the notification mask.
 */
#include "expansion/binding_pass.h"

#include <cstring>

#include "dom/dom.h"
#include "dom/traversal.h"
#include "expansion/binding_scope.h"
#include "expansion/document_processor.h"
#include "expansion/element_handler.h"
#include "expansion/event.h"
#include "expansion/event_dispatch.h"
#include "expansion/event_listener_record.h"
#include "expansion/expander_dom.h"
#include "expansion/node_steps_internal.h"
#include "expansion/processor_attachment.h"
#include "foundation/dict.h"
#include "foundation/qname.h"
#include "foundation/string.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"
#include "vocabulary/handler_table.h"
#include "vocabulary/known_name_services.h"
#include "vocabulary/known_name_table.h"
#include "vocabulary/processor_extension.h"
#include "vocabulary/vocabulary_namespaces.h"

namespace xda {
namespace {

// Calls visit on start and every node below it, in document order.
template <typename Visit>
void forEachNode(const mdom::Node& start, Visit&& visit) {
  mdom::Node current;
  // Every node, transparent containers (such as the user style's) included.
  int flags = mdom::kStepStart | mdom::kStepReportEntries | mdom::kStepElementsModifier;
  for (;;) {
    // The flags that step returns go into the next call together with current, so the walk's state
    // lives in these two variables and neither may be reset inside the loop.
    flags = start.traversal()->step(start, &current, flags);
    if ((flags & mdom::kStepDone) != 0 || current.isNull()) return;
    visit(current);
  }
}

NameId typeOf(const mdom::Node& node) {
  return static_cast<NameId>(node.traversal()->nodeType(node));
}

bool isProcessingInstruction(const mdom::Node& node) {
  return typeOf(node) == static_cast<NameId>(mdom::kProcessingInstructionNode);
}

HandlerContext contextOf(Processor& processor) { return HandlerContext{processor.attachment().source(), &processor}; }

// The handler the binding pass gives node: a processing instruction's, a
// shared kind's, or a new one from the kind's factory (replacing the one
// cached before). Kinds whose handlers work on the expanding layer only
// have none here.
ProcessorExtension* bindingHandlerOf(const HandlerTable& handlers, const mdom::Node& node, NameId id) {
  if (isProcessingInstruction(node)) return styleSheetPIHandler(handlers, node);
  const KnownNameRecord* record = knownNameRecord(id);
  if (record == nullptr || record->handler == HandlerKind::kNone) return nullptr;
  // Tested before the shared flag, so a kind carrying both flags gets no handler from this pass.
  if ((record->flags & kPerNodeHandler) != 0) return nullptr;
  if ((record->flags & kSharedHandler) != 0) return handlers.sharedHandlerOf(*record);
  ProcessorExtension* made = handlers.newHandlerFor(*record);
  if (made != nullptr) {
    // Storing the new handler as a node property keeps it with the node after the pass. When the
    // factory makes nothing, a property set earlier stays as it was.
    node.traversal()->setNodeProperty(node, elementHandlerKey(), ElementHandlerRef::wrap(made));
  }
  return made;
}

const uft::Value& loadEventType() {
  static const uft::Value type = makeName(VocabularyNamespace::kEv, "load");
  return type;
}

const uft::Value& insertionEventType() {
  static const uft::Value type = makeName(VocabularyNamespace::kEv, "DOMNodeInsertedIntoDocument");
  return type;
}

// Sends a plain event of type (neither bubbling nor cancelable) at node.
void sendEvent(Processor& processor, const mdom::Node& node, const uft::Value& type) {
  uft::Value event = events::Event::create(type, false, false);
  events::dispatchEvent(node, event, &processor, false);
  events::Event::reset(event);
}

}  // namespace

const uft::Value& loadPropertyKey() {
  static const uft::Value key = uft::String::atomFromCString("load");
  return key;
}

ProcessorExtension* styleSheetPIHandler(const HandlerTable& handlers, const mdom::Node& pi) {
  if (pi.isNull() || !isProcessingInstruction(pi)) return nullptr;
  uft::Value name;
  pi.traversal()->nodeName(&name, pi);
  // When localName gives no string, the name itself is compared instead.
  uft::Value target = uft::QName::localName(name);
  if (!target.isString()) target = name;
  static const char kTarget[] = "xml-stylesheet";
  // sizeof counts the closing NUL, so 15 - 1 = 14 characters are compared. The length test has to
  // come first: it keeps memcmp from reading past the end of a shorter target.
  if (!target.isString() || uft::String::length(target) != sizeof(kTarget) - 1 ||
      std::memcmp(uft::String::data(target), kTarget, sizeof(kTarget) - 1) != 0) {
    return nullptr;
  }
  return handlers.shared(HandlerKind::kStyleSheet);
}

ProcessorExtension* boundHandlerOf(const HandlerTable& handlers, const mdom::Node& node, bool wantsChanges) {
  if (node.isNull()) return nullptr;
  // wantsChanges plays no part for a processing instruction; it filters element kinds only.
  if (isProcessingInstruction(node)) return styleSheetPIHandler(handlers, node);
  NameId id = typeOf(node);
  return handlerFor(handlers, node, id, wantsChanges ? static_cast<uint32_t>(kChangeNotifications) : 0);
}

void bindSubtree(Processor& processor, const mdom::Node& start, bool isLoad) {
  if (start.isNull()) return;
  BindingScope scope(&processor, start, isLoad);
  // Taken before any handler runs, because bind can define more kinds through the scope. The last
  // walk uses this count to leave those new kinds out of the binding events.
  const int32_t namesBefore = processor.ownNames().count();
  mdom::Node root = start;
  root.traversal()->moveToRoot(root);

  // Handlers first, in document order.
  forEachNode(start, [&](const mdom::Node& node) {
    NameId id = typeOf(node);
    if (!isProcessingInstruction(node) && !isStaticNameSetType(static_cast<int32_t>(id))) return;
    ProcessorExtension* handler = bindingHandlerOf(processor.services().handlers, node, id);
    uft::Value listeners = processor.ownNames().kindListenersOf(id);
    // A kind's listener types are registered even when its node gets no handler, and on the root,
    // where the event check further down looks for them.
    if (!listeners.isNull()) events::registerEventTypes(root, listeners);
    if (handler != nullptr) handler->bind(scope, node, id);
  });
  // Has to wait until the whole walk is over, since it registers all kinds defined since the scope
  // was made, and has to precede the event walk, which reads node types again.
  scope.finish();

  // Styling rules without a selector style their parent.
  forEachNode(start, [&](const mdom::Node& node) {
    if (typeOf(node) != nameIdOf(kKvqStylingRule)) return;
    uft::Value selector;
    node.traversal()->getAttribute(&selector, node, attributeConfig(kSelectorOrdinal));
    // Flags of 1 give bit 0 to the rule's parent alone; the ancestors above it are marked with 0.
    if (selector.isNull()) markRuleAncestors(node, 1);
  });

  const uft::Value& type = isLoad ? loadEventType() : insertionEventType();
  // Asked only after the handler walk, which may itself have registered the type. The answer is
  // fixed for the whole event walk, even if sendBindingEvents registers more types during it.
  bool send = events::isEventTypeRegistered(root, type);
  if (namesBefore == 0 && !send) return;
  forEachNode(start, [&](const mdom::Node& node) {
    NameId id = typeOf(node);
    // With namesBefore 2, the name indexes kKnownNameCount and kKnownNameCount + 1 qualify, while
    // a kind added by this pass starts at kKnownNameCount + 2 and is passed over.
    if (isDocumentNameId(id) && nameIndexOf(id) < kKnownNameCount + static_cast<uint32_t>(namesBefore)) {
      if (const OwnNameRecord* record = processor.ownNames().record(id)) {
        sendBindingEvents(processor, node, root, *record);
      }
    }
    // Comes after the binding events, so an element of a document-defined kind hears "prebind" and
    // "bound" before its load or insertion event.
    if (send) sendEvent(processor, node, type);
  });
}

// The binding events of an element of a kind the document defined: its
// listener types become the document's, and it hears "prebind" and "bound".
void sendBindingEvents(Processor& processor, const mdom::Node& node, const mdom::Node& root,
                       const OwnNameRecord& record) {
  if (!record.kindListeners.isNull()) {
    events::registerEventTypes(root, record.kindListeners);
    const uft::Value& listeners = record.kindListeners;
    // Listener records may be keyed by the name in the event namespace or by the bare atom, so
    // both forms are tried.
    auto has = [&](const char* local) {
      return events::hasListenerRecords(listeners, makeName(VocabularyNamespace::kEv, local)) ||
             events::hasListenerRecords(listeners, uft::String::atomFromCString(local));
    };
    if (has("DOMAttrModified")) processor.attachment().raiseNotificationMask(0x100);
    if (has("DOMCharacterDataModified")) processor.attachment().raiseNotificationMask(0x40);
  }
  static const uft::Value prebind = makeName(VocabularyNamespace::kXbl, "prebind");
  static const uft::Value bound = makeName(VocabularyNamespace::kXbl, "bound");
  // Sent whether or not the kind has listeners of its own, and in this order.
  sendEvent(processor, node, prebind);
  sendEvent(processor, node, bound);
}

void markRuleAncestors(const mdom::Node& node, int32_t flags) {
  mdom::Node current = node;
  for (int visited = 1; !current.isNull(); ++visited) {
    // visited is 1 for the rule itself and 2 for its parent. With flags 1 the rule gets 0, the
    // parent 1 and the grandparent 0.
    int32_t bits = visited == 2 ? flags : flags & ~1;
    uft::Value stored;
    current.traversal()->getNodeProperty(&stored, current, styleRuleFlagKey());
    if (stored.isNull()) {
      // Written even when bits is 0, because the mere presence of the property lets a later climb
      // stop here.
      current.traversal()->setNodeProperty(current, styleRuleFlagKey(), uft::Value::fromInt(bits));
    } else {
      int32_t have = stored.isInt() ? stored.asInt() : 0;
      // A node that already holds the bits was reached by an earlier climb, which went on to mark
      // what lies above it. The rule itself is exempt, so its parent is always looked at. With
      // bits 0 any stored value ends the climb.
      if (visited >= 2 && (have & bits) == bits) return;
      current.traversal()->setNodeProperty(current, styleRuleFlagKey(),
                                           uft::Value::fromInt(have | bits));
    }
    current.traversal()->moveToParent(current);  // the empty node above the root
  }
}

void unbindSubtree(Processor& processor, const mdom::Node& start) {
  if (start.isNull()) return;
  HandlerContext context = contextOf(processor);
  forEachNode(start, [&](const mdom::Node& node) {
    NameId id = typeOf(node);
    if (!isProcessingInstruction(node) && !isStaticNameSetType(static_cast<int32_t>(id))) return;
    const KnownNameRecord* record = knownNameRecord(id);
    // Matches the test in bindingHandlerOf: these kinds were given no bind by the pass, so they
    // get no unbind either.
    if (record != nullptr && (record->flags & kPerNodeHandler) != 0) return;
    if (ProcessorExtension* handler = boundHandlerOf(processor.services().handlers, node, false)) {
      handler->unbind(context, node, id);
    }
  });
}

void notifyResourceLoaded(Processor& processor, const mdom::Node& node, const uft::Value& data,
                          const uft::Value& url, const uft::Value& contentType) {
  // Passing false admits handlers whose kind does not ask for changes. A node without a handler
  // ignores the resource.
  if (ProcessorExtension* handler = boundHandlerOf(processor.services().handlers, node, false)) {
    handler->resourceLoaded(node, data, url, contentType);
  }
}

}  // namespace xda
