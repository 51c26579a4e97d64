/*
 * Gathers what element handlers add during one binding pass and passes it on when the pass ends.
 * The constructor notes how many own names the processor already has, defineElementKind adds
 * records to the processor at once, and finish registers with the DOM just the records beyond that
 * mark. Pending values are collected separately and reach the owner before the registration.
 * Destroying the scope does none of this, so finish has to be called.
 */
#include "expansion/binding_scope.h"

#include <vector>

#include "dom/dom.h"
#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "foundation/vector.h"
#include "vocabulary/known_name_table.h"

namespace xda {

BindingScope::BindingScope(Processor* processor, const mdom::Node& node, bool isLoad)
    : m_node(node),
      m_startNameCount(processor->ownNames().count()),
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
  OwnNameRecord* record = m_processor->ownNames().add(name, value);
  record->flags = flags;
  // definingNodeOf turns this reference back into a node when finish groups kinds by the node that
  // defined them.
  record->definingNode = reference;
  record->value2 = value2;
  record->kindListeners = listeners;
  record->value4 = value4;
}

namespace {

// The node a record's definingNode reference names.
mdom::Node definingNodeOf(const Processor& processor, int32_t index) {
  // index counts the document's own names from 0, and their ids follow the known names: own name 3
  // has name index kKnownNameCount + 3.
  const OwnNameRecord* record = processor.ownNames().record(nameIdOf(static_cast<uint32_t>(index) + kKnownNameCount));
  return record != nullptr ? mdom::Node::fromValue(record->definingNode) : mdom::Node();
}

// Registers entries with dom on the root of every other tree that imports
// the definitions of definingNode (an XBL import element linking to it).
void registerWithImporters(const mdom::Node& definingNode, const mdom::Node& root, mdom::DOM* dom,
                           const mdom::ElementClassEntry* entries, int count) {
  if (definingNode.isNull()) return;
  mdom::Traversal* traversal = definingNode.traversal();
  mdom::Node linked;
  // state is the cursor of the link walk: 0 starts it, and a returned 0 ends it.
  for (intptr_t state = traversal->nextLinkTarget(definingNode, -1, 0, &linked, nullptr);
       state != 0; state = traversal->nextLinkTarget(definingNode, -1, state, &linked, nullptr)) {
    if (linked.traversal()->nodeType(linked) != static_cast<int>(nameIdOf(kXblImport))) continue;
    mdom::Node importRoot = linked;
    importRoot.traversal()->moveToRoot(importRoot);
    // The pass's own root is left out because finish has already registered the entries there.
    if (!importRoot.sameNode(root)) dom->registerElementClasses(importRoot, entries, count);
  }
}

}  // namespace

void BindingScope::finish() {
  if (uft::Vector::isVector(m_pending) && uft::Vector::length(m_pending) > 0 &&
      m_processor->owner() != nullptr) {
    m_processor->owner()->scopeFinished(m_pending);
  }
  int32_t count = m_processor->ownNames().count();
  if (count > m_startNameCount && m_node.traversal() != nullptr) {
    mdom::Node root = m_node;
    root.traversal()->moveToRoot(root);
    mdom::DOM* dom = root.traversal()->getDocument();
    std::vector<mdom::ElementClassEntry> entries;
    // entries[0] belongs to own name m_startNameCount, so an own name index must have that count
    // subtracted before it is used on this vector.
    for (int32_t index = m_startNameCount; index < count; ++index) {
      const OwnNameEntry* entry =
          m_processor->ownNames().entry(nameIdOf(static_cast<uint32_t>(index) + kKnownNameCount));
      entries.push_back({static_cast<int32_t>(entry->nameId), entry->name, entry->value1,
                         entry->extraDict});
    }
    dom->registerElementClasses(root, entries.data(), static_cast<int>(entries.size()));
    // Kinds defined by one node are also known to the documents that import
    // that node's definitions.
    for (int32_t first = m_startNameCount; first < count;) {
      mdom::Node definingNode = definingNodeOf(*m_processor, first);
      // Extends the run over neighbouring kinds with the same defining node, so each run needs one
      // walk over the links. Starting at first + 1 guarantees that the outer loop advances.
      int32_t end = first + 1;
      while (end < count && definingNodeOf(*m_processor, end).sameNode(definingNode)) ++end;
      // With m_startNameCount 4, count 7 and a run from 5 up to 7, this passes entries.data() + 1
      // and a length of 2.
      registerWithImporters(definingNode, root, dom, entries.data() + (first - m_startNameCount),
                            end - first);
      first = end;
    }
  }
  m_node.clear();
}

}  // namespace xda
