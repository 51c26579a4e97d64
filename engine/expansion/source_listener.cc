/*
 * Turns mutation notices of the source DOM into work for the processor. Structural and kind
 * changes are counted on the expander layer and bind or unbind the nodes concerned, while
 * attribute and text changes are counted before they happen and reported afterwards as events. The
 * attachment's notification mask and the element's bound handler decide who wants to hear of a
 * change.
 */
#include "expansion/source_listener.h"

#include "dom/dom.h"
#include "dom/traversal.h"
#include "expansion/binding_pass.h"
#include "expansion/document_processor.h"
#include "expansion/event.h"
#include "expansion/event_dispatch.h"
#include "expansion/expander_dom.h"
#include "expansion/processor_attachment.h"
#include "foundation/string.h"
#include "vocabulary/known_name_table.h"
#include "vocabulary/processor_extension.h"
#include "vocabulary/vocabulary_namespaces.h"

namespace xda {
namespace {

// The notification bits of the W3C mutation events (raised by the kinds
// that listen for them).
constexpr int32_t kAttrModifiedNotices = 0x100;
// The two masks are tested separately: an attachment mask of 0x140 asks for both kinds of event,
// 0x40 for text changes only.
constexpr int32_t kCharacterDataNotices = 0x40;

// A mutation event of the XML Events namespace, sent at node.
void sendMutationEvent(Processor& processor, const mdom::Node& node, const char* type,
                       const uft::Value& name, const uft::Value& previous, const uft::Value& now) {
  // The previous value comes before the new one here, the reverse of the order in which
  // attributeChanged receives them. The event is reset only once dispatch has returned.
  uft::Value event = events::MutationEvent::create(makeName(VocabularyNamespace::kEv, type), name,
                                                   previous, now);
  events::dispatchEvent(node, event, &processor, false);
  events::Event::reset(event);
}

void sendXblEvent(Processor& processor, const mdom::Node& node, const char* type) {
  uft::Value event = events::Event::create(makeName(VocabularyNamespace::kXbl, type), false, false);
  events::dispatchEvent(node, event, &processor, false);
  events::Event::reset(event);
}

}  // namespace

// With no expander layer there is nothing to count, so the notice is dropped.
void SourceListener::countChange() const {
  if (ExpanderDOM* layer = m_processor->expanderDOM()) layer->countChange();
}

void SourceListener::inserted(const mdom::Node& node, const mdom::Node&) {
  countChange();
  // Before the document has loaded, insertions wait for the load's pass
  // over the whole document.
  if (m_processor->documentLoad().pendingLoads() != 0) {
    // The root is reached through a copy, because moveToRoot changes the node it is given and the
    // inserted node is still needed for binding. The root is consulted only while loads are
    // pending; if it already carries the load property, the subtree is bound at once.
    mdom::Node root = node;
    root.traversal()->moveToRoot(root);
    uft::Value loaded;
    root.traversal()->getNodeProperty(&loaded, root, loadPropertyKey());
    if (loaded.isNull()) return;
  }
  bindSubtree(*m_processor, node, false);
}

void SourceListener::willRemove(const mdom::Node& node, const mdom::Node&) {
  countChange();
  unbindSubtree(*m_processor, node);
}

// Counts only; the event for a text change goes out from textReplaced.
void SourceListener::willReplaceText(const mdom::Node&, int, int, const uft::Value&) { countChange(); }

// The rewrite is counted here and not in attributeChanged, so it counts once even when nobody
// wants the later notice.
void SourceListener::willSetAttribute(const mdom::Node&, const uft::Value&, const uft::Value&) { countChange(); }

bool SourceListener::notifies(int32_t bits) const {
  SourceAttachment* attachment = m_processor->attachment().source();
  return attachment != nullptr && (attachment->notificationMask & bits) != 0;
}

bool SourceListener::wantsAttributeChange(const mdom::Node& node, const uft::Value&) {
  return notifies(kAttrModifiedNotices) || boundHandlerOf(m_processor->services().handlers, node, true) != nullptr;
}

void SourceListener::attributeChanged(const mdom::Node& node, const uft::Value& name,
                                      const uft::Value& newValue, const uft::Value& oldValue) {
  // Mask and handler are tested again because either one alone is enough for wantsAttributeChange.
  // With a bound handler and a mask of 0x40, the event is skipped and the handler is still called.
  if (notifies(kAttrModifiedNotices)) {
    sendMutationEvent(*m_processor, node, "DOMAttrModified", name, oldValue, newValue);
  }
  ProcessorExtension* handler = boundHandlerOf(m_processor->services().handlers, node, true);
  if (handler == nullptr) return;
  HandlerContext context{m_processor->attachment().source(), m_processor};
  handler->attributeChanged(context, node, static_cast<uint32_t>(node.traversal()->nodeType(node)),
                            name, newValue);
}

bool SourceListener::wantsTextChange(const mdom::Node&, int) {
  return notifies(kCharacterDataNotices);
}

void SourceListener::textReplaced(const mdom::Node& node, int, int, const uft::Value& before) {
  // The XML DOM hands the node's whole text as it was before the change.
  uft::Value now;
  node.traversal()->textValue(&now, node, 0, -1);
  // Text has no attribute name, so the name stays null.
  sendMutationEvent(*m_processor, node, "DOMCharacterDataModified", uft::Value(),
                    before.isString() ? before : before.toString(),
                    now.isString() ? now : now.toString());
}

void SourceListener::classWillChange(const mdom::Node& element, int) {
  if (!isDocumentNameId(static_cast<NameId>(element.traversal()->nodeType(element)))) return;
  sendXblEvent(*m_processor, element, "unbinding");
}

void SourceListener::classChanged(const mdom::Node& element) {
  // Counted before the record is looked up, so a change to a kind without a record of its own
  // still counts.
  countChange();
  // The type read here is the one the element has after the change, so the binding events follow
  // the new kind's record.
  NameId id = static_cast<NameId>(element.traversal()->nodeType(element));
  const OwnNameRecord* record = m_processor->ownNames().record(id);
  if (record == nullptr) return;
  mdom::Node root = element;
  root.traversal()->moveToRoot(root);
  sendBindingEvents(*m_processor, element, root, *record);
}

}  // namespace xda
