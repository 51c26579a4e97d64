// The moments of a document's life that the owner reports to its processor:
// the document has loaded, a node has loaded, the focus moved or is
// activated, the pointer moved over or pressed an element.

#include "dom/dom.h"
#include "dom/traversal.h"
#include "expansion/binding_pass.h"
#include "expansion/event.h"
#include "expansion/event_dispatch.h"
#include "expansion/expander_dom.h"
#include "expansion/node_steps_internal.h"
#include "expansion/processor.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"
#include "vocabulary/known_name_table.h"
#include "vocabulary/vocabulary_namespaces.h"

namespace xda {
namespace {

// The first value of the configuration on start or a node below it.
uft::Value firstValueBelow(const mdom::Node& start, int32_t ordinal) {
  mdom::Node current;
  // Every node, transparent containers (such as the user style's) included.
  int flags = mdom::kStepStart | mdom::kStepReportEntries | mdom::kStepElementsModifier;
  for (;;) {
    flags = start.traversal()->step(start, &current, flags);
    if ((flags & mdom::kStepDone) != 0 || current.isNull()) return uft::Value();
    uft::Value value;
    current.traversal()->getAttribute(&value, current, attributeConfig(ordinal));
    if (!value.isNull()) return value;
  }
}

// Sends a bubbling event of the XML Events namespace at node, as user input
// does.
void sendFocusEvent(Processor& processor, const mdom::Node& node, const char* type) {
  uft::Value event = events::Event::create(makeName(VocabularyNamespace::kEv, type), true, true);
  events::dispatchToNode(node, event, &processor);
  events::Event::reset(event);
}

// The styled value of a configuration at the source node's expanded node.
uft::Value styledValue(Processor& processor, const mdom::Node& source, int32_t ordinal) {
  mdom::Node expanded = processor.expandedNodeOf(source);
  const mdom::Node& at = expanded.isNull() ? source : expanded;
  uft::Value value;
  at.traversal()->getAttribute(&value, at, attributeConfig(ordinal));
  return value;
}

void fillInteractiveInfo(Processor& processor, const mdom::Node& source,
                         Processor::InteractiveInfo& info) {
  const uft::Value inherit = uft::String::atomFromCString("inherit");
  for (mdom::Node up = source; !up.isNull(); up.traversal()->moveToParent(up)) {
    if (mdom::nodeKind(up.traversal()->nodeType(up)) != mdom::kElementNode) continue;
    if (info.cursor.isNull() || info.cursor == inherit) {
      uft::Value cursor = styledValue(processor, up, kCursorOrdinal);
      if (!cursor.isNull() && cursor != inherit) info.cursor = cursor;
    }
    NameId id = static_cast<NameId>(up.traversal()->nodeType(up));
    if (info.link.isNull() && (id == nameIdOf(kXhtmlA) || id == nameIdOf(kSvgA))) {
      uft::Value link = styledValue(processor, up, kLinkXlinkHrefOrdinal);
      info.link = link.isNull() ? styledValue(processor, up, kLinkHrefOrdinal) : link;
    }
    if (info.alt.isNull()) {
      uft::Value alt = styledValue(processor, up, kAltOrdinal);
      if (!alt.isNull()) info.alt = alt.isString() ? alt : alt.toString();
    }
  }
}

}  // namespace

void Processor::referencedDocument(const uft::Value& url) {
  ++m_pendingLoads;
  if (m_owner != nullptr) m_owner->loadReferencedDocument(url, m_pendingLoads);
}

void Processor::attachUserStyleSheet(const mdom::Node& documentNode) {
  // The user sheet is appended and the document bound once; a second call
  // would add a second sheet and count a load that never began.
  if (m_userStyleAttached || documentNode.isNull() || m_sourceDOM == nullptr) return;
  m_userStyleAttached = true;
  if (m_pendingLoads > 0) --m_pendingLoads;
  mdom::Traversal* traversal = documentNode.traversal();
  traversal->setNodeProperty(documentNode, loadPropertyKey(),
                             uft::String::atomFromCString("true"));

  uft::Value empty = uft::String::atomFromCString("");
  mdom::Node container(0, traversal);
  mdom::Node style(0, traversal);
  uft::Value styleName = makeName(VocabularyNamespace::kSvg, "style");
  // createNode answers false for the nodes it makes; the handle tells.
  (void)traversal->createNode(container, mdom::kTransparentNode, &empty);
  (void)traversal->createNode(style, mdom::kElementNode, &styleName);
  if (container.handle() == 0 || style.handle() == 0) return;
  traversal->setAttribute(style, attributeConfig(kUseHrefOrdinal),
                          uft::URL::parse(uft::String::fromCString("res:///userStyle.css")));
  traversal->insertChild(documentNode, container, nullptr);
  traversal->insertChild(container, style, nullptr);

  m_attachment.listenForMutations();
  bindSubtree(*this, documentNode, true);

  uft::Value textLayout = firstValueBelow(style, kKelvaneTextLayoutOrdinal);
  if (!textLayout.isNull()) m_textLayout = textLayout;
  uft::Value shapeBoxes = firstValueBelow(style, kKelvaneReportShapeBoxesOrdinal);
  if (!shapeBoxes.isNull()) {
    traversal->setNodeProperty(documentNode, uft::String::atomFromCString("reportShapeBoxes"),
                               shapeBoxes);
  }
  if (m_owner != nullptr) m_owner->documentChanged();
}

void Processor::fireLoadEvent(const mdom::Node& node) {
  if (!node.isNull() && node.traversal()->getDocument() == m_sourceDOM) {
    uft::Value event = events::Event::create(makeName(VocabularyNamespace::kEv, "load"), true,
                                             false);
    events::dispatchEvent(node, event, this, false);
    events::Event::reset(event);
  }
  if (m_owner != nullptr) m_owner->documentChanged();
}

void Processor::setFocus(const mdom::Node& node) {
  if (m_expanderDOM != nullptr) m_expanderDOM->raiseAttributeCacheDepth();
  mdom::Node old = mdom::Node::fromValue(m_activationTarget);
  if (old != node) {
    // Styles may ask for the focus ("focused").
    if (m_expanderDOM != nullptr) m_expanderDOM->countChange();
    if (!old.isNull()) sendFocusEvent(*this, old, "DOMFocusOut");
    m_activationTarget = uft::Value();
    if (!node.isNull()) {
      sendFocusEvent(*this, node, "DOMFocusIn");
      node.traversal()->getReference(&m_activationTarget, node, mdom::kStrongReference);
    }
  }
  if (m_expanderDOM != nullptr) {
    m_expanderDOM->lowerAttributeCacheDepth();
    if (m_expanderDOM->attributeCacheDepth() == 0) m_expanderDOM->resetCaches();
  }
}

void Processor::setInteractiveNode(uft::Value& slot, const mdom::Node& node,
                                   InteractiveInfo* info) {
  mdom::Node source = !node.isNull() && inExpandingLayer(node) ? ExpanderDOM::sourceNodeOf(node) : node;
  if (info != nullptr) fillInteractiveInfo(*this, source, *info);
  mdom::Node old = mdom::Node::fromValue(slot);
  if (old == source) return;
  // Styles may ask for the interactive state ("hovered", "active").
  if (m_expanderDOM != nullptr) m_expanderDOM->countChange();
  slot = uft::Value();
  if (!source.isNull()) source.traversal()->getReference(&slot, source, mdom::kStrongReference);
  for (const mdom::Node* changed : {&old, &source}) {
    if (!changed->isNull()) changed->traversal()->markChanged(*changed, mdom::kChangedBelow);
  }
  if (m_expanderDOM != nullptr && m_expanderDOM->attributeCacheDepth() == 0) {
    m_expanderDOM->resetCaches();
  }
}

void Processor::setHovered(const mdom::Node& node, InteractiveInfo* info) {
  setInteractiveNode(m_hovered, node, info);
}

void Processor::setActive(const mdom::Node& node, InteractiveInfo* info) {
  setInteractiveNode(m_active, node, info);
}

bool Processor::activateFocus() {
  mdom::Node focused = mdom::Node::fromValue(m_activationTarget);
  if (focused.isNull()) return false;
  sendFocusEvent(*this, focused, "DOMActivate");
  return true;
}

}  // namespace xda
