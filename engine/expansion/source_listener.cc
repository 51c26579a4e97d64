#include "expansion/source_listener.h"

#include "dom/dom.h"
#include "dom/traversal.h"
#include "expansion/binding_pass.h"
#include "expansion/processor.h"
#include "expansion/processor_attachment.h"
#include "vocabulary/processor_extension.h"

namespace xda {

void SourceListener::inserted(const mdom::Node& node, const mdom::Node&) {
  // Before the document has loaded, insertions wait for the load's pass
  // over the whole document.
  if (m_processor->pendingLoads() != 0) {
    mdom::Node root = node;
    root.traversal()->moveToRoot(root);
    uft::Value loaded;
    root.traversal()->getNodeProperty(&loaded, root, loadPropertyKey());
    if (loaded.isNull()) return;
  }
  bindSubtree(*m_processor, node, false);
}

void SourceListener::willRemove(const mdom::Node& node, const mdom::Node&) {
  unbindSubtree(*m_processor, node);
}

bool SourceListener::wantsAttributeChange(const mdom::Node& node, const uft::Value&) {
  return boundHandlerOf(node, true) != nullptr;
}

void SourceListener::attributeChanged(const mdom::Node& node, const uft::Value& name,
                                      const uft::Value& newValue, const uft::Value&) {
  ProcessorExtension* handler = boundHandlerOf(node, true);
  if (handler == nullptr) return;
  mdom::DOM* source = m_processor->sourceDOM();
  HandlerContext context{source != nullptr ? SourceAttachment::fromValue(source->value()) : nullptr,
                         m_processor};
  handler->attributeChanged(context, node, static_cast<uint32_t>(node.traversal()->nodeType(node)),
                            name, newValue);
}

}  // namespace xda
