/*
 * Links a processor with its source DOM and expanding layer, and finds it again from any of their
 * nodes. Each DOM's value slot holds an attachment that owns a TreeListener, and that listener
 * carries the processor pointer. The DOMs are handed raw listener pointers, so ownership rests
 * with the attachment and the order of registering and removing matters.
 */
#include "expansion/processor_attachment.h"

#include "dom/node.h"
#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "expansion/source_listener.h"
#include "expansion/xbl_shadow.h"
#include "foundation/struct_type.h"

namespace xda {

// A change inside a shadow tree restyles its bound element only, in the
// layer the change was made in; any other change is the document's.
void TreeListener::nodeChanged(const mdom::Node& root) {
  if (!root.isNull() && root.traversal()->nodeType(root) == mdom::kSubtreeRootNode) {
    const bool inSource = m_dom == m_processor->sourceDOM();
    // Bound elements are looked up in the source tree. A shadow root of the expanding layer is
    // therefore mapped to its source node first, and the element found is mapped back, so that the
    // mark lands in the layer that changed.
    mdom::Node bound = boundElementOf(inSource ? root : m_processor->sourceNodeOf(root));
    if (!inSource) bound = m_processor->expandedNodeOf(bound);
    if (!bound.isNull()) bound.traversal()->markChanged(bound, mdom::kChangedBelow);
    return;
  }
  m_processor->treeChanged();
}

// The source document needs another document: one more load to wait for.
void TreeListener::documentReferenced(const uft::Value& url) {
  // References reported by the expanding layer are not counted, so only those from the source DOM
  // add to the load.
  if (m_dom == m_processor->sourceDOM()) m_processor->documentLoad().referencedDocument(url);
}

// Document notices are the document listeners' business.
void TreeListener::documentNotice(intptr_t) {}

const uft::StructDescriptor* SourceAttachment::descriptor() {
  // make() and fromValue() share this one descriptor, built on the first call, by which a value is
  // recognised as this payload type.
  static const uft::StructDescriptor kDescriptor =
      uft::StructTypeOps<SourceAttachment>::make("SourceDOMAttachment");
  return &kDescriptor;
}

uft::Value SourceAttachment::make(std::unique_ptr<TreeListener> listener) {
  return uft::makeStruct<SourceAttachment>(descriptor(), std::move(listener));
}

SourceAttachment* SourceAttachment::fromValue(const uft::Value& value) {
  return uft::structPayload<SourceAttachment>(value, descriptor());
}

const uft::StructDescriptor* ExpandedAttachment::descriptor() {
  static const uft::StructDescriptor kDescriptor =
      uft::StructTypeOps<ExpandedAttachment>::make("ExpandedDOMAttachment");
  return &kDescriptor;
}

uft::Value ExpandedAttachment::make(std::unique_ptr<TreeListener> listener) {
  return uft::makeStruct<ExpandedAttachment>(descriptor(), std::move(listener));
}

ExpandedAttachment* ExpandedAttachment::fromValue(const uft::Value& value) {
  return uft::structPayload<ExpandedAttachment>(value, descriptor());
}

void ProcessorAttachment::attach(mdom::DOM& source, mdom::DOM& expanded) {
  auto sourceListener = std::make_unique<TreeListener>(&m_processor, &source);
  // The observer is set from the raw pointer before the move, because the local pointer is empty
  // afterwards.
  source.setChangeObserver(sourceListener.get());
  source.setValue(SourceAttachment::make(std::move(sourceListener)));

  auto expandedListener = std::make_unique<TreeListener>(&m_processor, &expanded);
  expanded.setChangeObserver(expandedListener.get());
  expanded.setValue(ExpandedAttachment::make(std::move(expandedListener)));
}

void ProcessorAttachment::detach() {
  mdom::DOM* dom = m_processor.sourceDOM();
  // Once gone, the DOM would call listeners that point at a dead processor.
  if (dom == nullptr || resourceContextOf(dom) != &m_processor) return;
  // Not null here: resourceContextOf() has just reached the processor through this same
  // attachment.
  SourceAttachment* attachment = SourceAttachment::fromValue(dom->value());
  if (attachment->mutations != nullptr) dom->setListener(attachment->mutations.get(), 0);
  dom->setChangeObserver(nullptr);
  // Comes last, because clearing the slot lets go of the attachment that owns both listeners the
  // DOM was still pointing to above.
  dom->setValue(uft::Value());
}

SourceAttachment* ProcessorAttachment::source() const {
  mdom::DOM* dom = m_processor.sourceDOM();
  return dom != nullptr ? SourceAttachment::fromValue(dom->value()) : nullptr;
}

void ProcessorAttachment::listenForMutations() {
  SourceAttachment* attachment = source();
  // The active flag makes repeated calls harmless: a second one would otherwise replace, and so
  // destroy, the listener the DOM has registered.
  if (attachment == nullptr || attachment->active != 0) return;
  attachment->mutations = std::make_unique<SourceListener>(&m_processor);
  m_processor.sourceDOM()->setListener(attachment->mutations.get(), SourceListener::kNotices);
  attachment->active = 1;
}

void ProcessorAttachment::raiseNotificationMask(int32_t bits) {
  SourceAttachment* attachment = source();
  if (attachment == nullptr) return;
  // Bits are only ever added. From 0x200c, bits 0x4 change nothing and return early, while 0x10
  // gives 0x201c.
  int32_t mask = attachment->notificationMask | bits;
  if (mask == attachment->notificationMask) return;
  attachment->notificationMask = mask;
  // Before listenForMutations() has run there is no listener to register again, and the new mask
  // is just stored.
  if (attachment->active != 0 && attachment->mutations != nullptr) {
    m_processor.sourceDOM()->setListener(attachment->mutations.get(), SourceListener::kNotices);
  }
}

Processor* processorOf(const mdom::Node& node, bool* isExpanded) {
  if (isExpanded != nullptr) *isExpanded = false;
  mdom::Traversal* traversal = node.traversal();
  mdom::DOM* dom = traversal != nullptr ? traversal->getDocument() : nullptr;
  if (dom == nullptr) return nullptr;
  // The attachment's type tells the layers apart: fromValue() answers null for a source DOM's
  // value, which then falls through to resourceContextOf().
  if (ExpandedAttachment* expanded = ExpandedAttachment::fromValue(dom->value())) {
    if (expanded->listener == nullptr) return nullptr;
    if (isExpanded != nullptr) *isExpanded = true;
    return expanded->listener->processor();
  }
  return resourceContextOf(dom);
}

Processor* resourceContextOf(mdom::DOM* sourceDOM) {
  if (sourceDOM == nullptr) return nullptr;
  SourceAttachment* source = SourceAttachment::fromValue(sourceDOM->value());
  // The listener is checked too, since a copied attachment has none.
  return source != nullptr && source->listener != nullptr ? source->listener->processor() : nullptr;
}

}  // namespace xda
