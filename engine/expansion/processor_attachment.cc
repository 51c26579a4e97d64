#include "expansion/processor_attachment.h"

#include "dom/node.h"
#include "dom/traversal.h"
#include "expansion/processor.h"
#include "expansion/xbl_shadow.h"
#include "foundation/struct_type.h"

namespace xda {

// A change inside a shadow tree restyles its bound element only, in the
// layer the change was made in; any other change is the document's.
void TreeListener::nodeChanged(const mdom::Node& root) {
  if (!root.isNull() && root.traversal()->nodeType(root) == mdom::kSubtreeRootNode) {
    const bool inSource = m_dom == m_processor->sourceDOM();
    mdom::Node bound = boundElementOf(inSource ? root : m_processor->sourceNodeOf(root));
    if (!inSource) bound = m_processor->expandedNodeOf(bound);
    if (!bound.isNull()) bound.traversal()->markChanged(bound, mdom::kChangedBelow);
    return;
  }
  m_processor->treeChanged();
}

// The source document needs another document: one more load to wait for.
void TreeListener::documentReferenced(const uft::Value& url) {
  if (m_dom == m_processor->sourceDOM()) m_processor->referencedDocument(url);
}

// Document notices are the document listeners' business.
void TreeListener::documentNotice(intptr_t) {}

const uft::StructDescriptor* SourceAttachment::descriptor() {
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

Processor* processorOf(const mdom::Node& node, bool* isExpanded) {
  if (isExpanded != nullptr) *isExpanded = false;
  mdom::Traversal* traversal = node.traversal();
  mdom::DOM* dom = traversal != nullptr ? traversal->getDocument() : nullptr;
  if (dom == nullptr) return nullptr;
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
  return source != nullptr && source->listener != nullptr ? source->listener->processor() : nullptr;
}

}  // namespace xda
