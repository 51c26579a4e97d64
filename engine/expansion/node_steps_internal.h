#pragma once

// Small node steps shared by the files of the expansion area.

#include "dom/dom.h"
#include "dom/node.h"
#include "dom/traversal.h"
#include "expansion/expander_dom.h"
#include "vocabulary/known_name_table.h"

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

enum class Visit { kEnter, kSkip, kStop };

// Walks the elements of root's subtree with the step flags given (with
// kStepStart root itself comes first; without it the walk starts below
// root); visit says whether to enter each one's children.
template <typename F>
void walkElements(const mdom::Node& root, int flags, F visit) {
  if (root.isNull()) return;
  mdom::Node current = (flags & mdom::kStepStart) != 0 ? mdom::Node() : root;
  for (;;) {
    flags = root.traversal()->step(root, &current, flags);
    if ((flags & mdom::kStepDone) != 0 || current.isNull()) return;
    Visit next = visit(current, static_cast<NameId>(current.traversal()->nodeType(current)));
    if (next == Visit::kStop) return;
    if (next == Visit::kSkip) {
      flags |= mdom::kStepSkipChildren;
    } else {
      flags &= ~mdom::kStepSkipChildren;
    }
  }
}

}  // namespace xda
