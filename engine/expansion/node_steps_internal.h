#pragma once

// Small node steps shared by the files of the expansion area.

#include "dom/dom.h"
#include "dom/node.h"
#include "dom/traversal.h"
#include "expansion/expander_dom.h"

namespace xda {

// Moves node to its parent; false (node emptied) at the top.
inline bool toParent(mdom::Node& node) {
  if (node.traversal() == nullptr) return false;
  node.traversal()->moveToParent(node);
  return !node.isNull();
}

// Whether node belongs to a view of the expanding layer.
inline bool inExpandingLayer(const mdom::Node& node) {
  return node.traversal() != nullptr &&
         dynamic_cast<ExpanderDOM*>(node.traversal()->getDocument()) != nullptr;
}

}  // namespace xda
