/*
 * Tracks the focused, hovered and pressed nodes of a document and tells the styles and listeners
 * about changes. A focus change sends bubbling events and is bracketed by the layer's attribute
 * cache depth. Hovered and active share one routine that stores a strong reference to the source
 * node and marks the nodes concerned for restyling. Both paths call countChange before the state
 * moves, and reset the layer's caches afterwards only at depth zero.
 */
#include "expansion/interactive_state.h"

#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "expansion/event.h"
#include "expansion/event_dispatch.h"
#include "expansion/expander_dom.h"
#include "expansion/node_steps_internal.h"
#include "foundation/string.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"
#include "vocabulary/known_name_table.h"
#include "vocabulary/vocabulary_namespaces.h"

namespace xda {
namespace {

// Sends a bubbling event of the XML Events namespace at node, as user input
// does.
void sendFocusEvent(Processor& processor, const mdom::Node& node, const char* type) {
  uft::Value event = events::Event::create(makeName(VocabularyNamespace::kEv, type), true, true);
  events::dispatchToNode(node, event, &processor);
  events::Event::reset(event);
}

// The styled value of a configuration at the source node's expanded node.
uft::Value styledValue(const Processor& processor, const mdom::Node& source, int32_t ordinal) {
  // Styles are evaluated on the expanded tree; a source node without an expanded counterpart is
  // asked directly.
  mdom::Node expanded = processor.expandedNodeOf(source);
  const mdom::Node& at = expanded.isNull() ? source : expanded;
  uft::Value value;
  at.traversal()->getAttribute(&value, at, attributeConfig(ordinal));
  return value;
}

void fillInteractiveInfo(const Processor& processor, const mdom::Node& source, InteractiveInfo& info) {
  const uft::Value inherit = uft::String::atomFromCString("inherit");
  for (mdom::Node up = source; !up.isNull(); up.traversal()->moveToParent(up)) {
    if (mdom::nodeKind(up.traversal()->nodeType(up)) != mdom::kElementNode) continue;
    // An "inherit" is looked through, not kept: over a span with "inherit" inside a div with
    // "pointer", the result is "pointer".
    if (info.cursor.isNull() || info.cursor == inherit) {
      uft::Value cursor = styledValue(processor, up, kCursorOrdinal);
      if (!cursor.isNull() && cursor != inherit) info.cursor = cursor;
    }
    NameId id = static_cast<NameId>(up.traversal()->nodeType(up));
    // An anchor that has neither xlink:href nor href leaves link null, so the walk goes on to an
    // enclosing anchor.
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

// The raised depth keeps the caches from being reset while listeners run, even if one of them
// changes the hovered node. Setting the node that already has the focus sends no events and counts
// no change.
void InteractiveState::setFocus(const mdom::Node& node) {
  ExpanderDOM* layer = m_processor.expanderDOM();
  if (layer != nullptr) layer->raiseAttributeCacheDepth();
  mdom::Node old = mdom::Node::fromValue(m_focused);
  if (old != node) {
    // Styles may ask for the focus ("focused").
    if (layer != nullptr) layer->countChange();
    if (!old.isNull()) sendFocusEvent(m_processor, old, "DOMFocusOut");
    // Cleared between the two events: during "DOMFocusOut" focusedNode() still gives the old node,
    // during "DOMFocusIn" it gives null, and the new reference is stored only after that.
    m_focused = uft::Value();
    if (!node.isNull()) {
      sendFocusEvent(m_processor, node, "DOMFocusIn");
      node.traversal()->getReference(&m_focused, node, mdom::kStrongReference);
    }
  }
  if (layer != nullptr) {
    layer->lowerAttributeCacheDepth();
    // In a nested call the depth is still above zero here, and the reset is left to whoever lowers
    // it last.
    if (layer->attributeCacheDepth() == 0) layer->resetCaches();
  }
}

bool InteractiveState::activateFocus() {
  mdom::Node focused = mdom::Node::fromValue(m_focused);
  if (focused.isNull()) return false;
  sendFocusEvent(m_processor, focused, "DOMActivate");
  return true;
}

void InteractiveState::setInteractiveNode(uft::Value& slot, const mdom::Node& node, InteractiveInfo* info) {
  mdom::Node source = !node.isNull() && inExpandingLayer(node) ? ExpanderDOM::sourceNodeOf(node) : node;
  // Filled before the comparison below, so a caller gets the info even when the pointer stays on
  // the same node.
  if (info != nullptr) fillInteractiveInfo(m_processor, source, *info);
  mdom::Node old = mdom::Node::fromValue(slot);
  if (old == source) return;
  ExpanderDOM* layer = m_processor.expanderDOM();
  // Styles may ask for the interactive state ("hovered", "active").
  if (layer != nullptr) layer->countChange();
  slot = uft::Value();
  if (!source.isNull()) source.traversal()->getReference(&slot, source, mdom::kStrongReference);
  // Either node may be null, when the state is first set or is cleared; only the other one is
  // marked then.
  for (const mdom::Node* changed : {&old, &source}) {
    if (!changed->isNull()) changed->traversal()->markChanged(*changed, mdom::kChangedBelow);
  }
  if (layer != nullptr && layer->attributeCacheDepth() == 0) layer->resetCaches();
}

void InteractiveState::setHovered(const mdom::Node& node, InteractiveInfo* info) {
  setInteractiveNode(m_hovered, node, info);
}

void InteractiveState::setActive(const mdom::Node& node, InteractiveInfo* info) {
  setInteractiveNode(m_active, node, info);
}

}  // namespace xda
