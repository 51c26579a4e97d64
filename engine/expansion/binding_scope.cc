#include "expansion/binding_scope.h"

#include <vector>

#include "dom/dom.h"
#include "dom/traversal.h"
#include "expansion/processor.h"
#include "foundation/vector.h"

namespace xda {

BindingScope::BindingScope(Processor* processor, const mdom::Node& node, bool isLoad)
    : m_node(node),
      m_startNameCount(processor->ownNameCount()),
      m_processor(processor),
      m_pending(uft::Vector::create(0, 10)),
      m_isLoad(isLoad) {}

void BindingScope::addPending(const uft::Value& value) {
  if (uft::Vector::isVector(m_pending)) uft::Vector::append(m_pending, value);
}

void BindingScope::defineElementKind(const uft::Value& name, const uft::Value& value,
                                     uint32_t flags, const mdom::Node& definingNode,
                                     const uft::Value& value2, const uft::Value& listeners,
                                     const uft::Value& value4) {
  uft::Value reference;
  if (!definingNode.isNull()) {
    definingNode.traversal()->getReference(&reference, definingNode, mdom::kStrongReference);
  }
  OwnNameRecord* record = m_processor->addOwnName(name, value);
  record->flags = flags;
  record->definingNode = reference;
  record->value2 = value2;
  record->kindListeners = listeners;
  record->value4 = value4;
}

void BindingScope::finish() {
  if (uft::Vector::isVector(m_pending) && uft::Vector::length(m_pending) > 0 &&
      m_processor->owner() != nullptr) {
    m_processor->owner()->scopeFinished(m_pending);
  }
  int32_t count = m_processor->ownNameCount();
  if (count > m_startNameCount && m_node.traversal() != nullptr) {
    mdom::Node root = m_node;
    root.traversal()->moveToRoot(root);
    std::vector<mdom::ElementClassEntry> entries;
    for (int32_t index = m_startNameCount; index < count; ++index) {
      const OwnNameEntry* entry = m_processor->ownNameEntry(nameIdOf(
          static_cast<uint32_t>(index) + kKnownNameCount));
      entries.push_back({static_cast<int32_t>(entry->nameId), entry->name, entry->value1,
                         entry->extraDict});
    }
    root.traversal()->getDocument()->registerElementClasses(root, entries.data(),
                                                           static_cast<int>(entries.size()));
  }
  m_node.clear();
}

}  // namespace xda
