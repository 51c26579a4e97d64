#pragma once

#include "dom/node.h"
#include "foundation/value.h"

namespace xda {

class Processor;

// What lies under the pointer, read from a node up: the nearest cursor that
// is not "inherit", the address of the nearest xhtml:a or svg:a, the nearest
// "alt" text. Fields already set are kept (a cursor of "inherit" is
// replaced).
struct InteractiveInfo {
  uft::Value cursor;
  uft::Value link;
  uft::Value alt;
};

// The reader's interactive state of a document: the focused node, the
// element under the pointer and the one being pressed, each kept as a
// reference to its source node. Styles may ask for any of them, so every
// change counts as a change of the expanding layer. Owned by its processor,
// through which the events go; nothing raises.
class InteractiveState {
 public:
  explicit InteractiveState(Processor& processor) : m_processor(processor) {}
  InteractiveState(const InteractiveState&) = delete;
  InteractiveState& operator=(const InteractiveState&) = delete;

  // Moves the focus to node (null clears it), with "DOMFocusOut" to the node
  // that had it and "DOMFocusIn" to the new one.
  void setFocus(const mdom::Node& node);
  // Sends "DOMActivate" to the focused node; false when none has the focus.
  bool activateFocus();
  // The element under the pointer and the one being pressed (null clears
  // it); the styles that depend on either are evaluated again. With info,
  // the new node's cursor, link and alternative text are filled in.
  void setHovered(const mdom::Node& node, InteractiveInfo* info = nullptr);
  void setActive(const mdom::Node& node, InteractiveInfo* info = nullptr);
  // References of the source nodes of the interactive state, or null.
  [[nodiscard]] const uft::Value& hoveredNode() const { return m_hovered; }
  [[nodiscard]] const uft::Value& activeNode() const { return m_active; }
  [[nodiscard]] const uft::Value& focusedNode() const { return m_focused; }

 private:
  // Stores node's source node in slot and marks the old and the new one for
  // restyling.
  void setInteractiveNode(uft::Value& slot, const mdom::Node& node, InteractiveInfo* info);

  Processor& m_processor;
  uft::Value m_focused;  // node reference of the node that receives "DOMActivate", or null
  uft::Value m_hovered;
  uft::Value m_active;
};

}  // namespace xda
