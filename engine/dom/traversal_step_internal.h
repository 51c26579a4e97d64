#pragma once

// The depth-first walk behind Traversal::step, written once over a "moves"
// policy. The generic policy moves Nodes through the virtual interface; a
// traversal that can move between its own handles directly (the Korvel
// store) runs the same walk on plain handles, without Node copies or
// virtual calls per move.
//
// A policy provides, for its Position type P:
//   bool isNull(const P&), bool isRoot(const P&), bool isDetached(const P&),
//   int type(const P&), void toSibling(P&, int offset, bool elementsOnly),
//   void toParent(P&), void toChild(P&, int index, bool elementsOnly),
//   void clear(P&).

#include "dom/node.h"
#include "dom/traversal.h"

namespace mdom {

// Filtered mode (both element bits set, or both clear): which nodes count.
inline bool stepAccepts(int type, bool elementsOnly) {
  if (elementsOnly) return nodeKind(type) == kElementNode || type == kTransparentNode;
  return type != kTransparentNode;
}

// One step from cur; the Position starts at the root when kStepStart is set
// (the caller has placed it there).
template <class Moves, class Position>
int walkStep(Moves& moves, Position& cur, int flags) {
  const bool elements = flags & kStepElements;
  const bool modifier = flags & kStepElementsModifier;
  const bool filtered = elements == modifier;
  const bool reverse = flags & kStepReverse;
  int F = flags;
  bool skipEntry = false;  // continue at the "entered" stage without reporting
  if (F & kStepStart) {
    F &= ~kStepStart;
    if (F & kStepReportEntries) {
      if (!elements) return F;
      if (nodeKind(moves.type(cur)) == kElementNode) return F;
    }
    skipEntry = true;
  }
  while (true) {
    if (!skipEntry && (F & kStepFinished)) {
      if (moves.isNull(cur)) {
        moves.clear(cur);
        return F | kStepLost;
      }
      if (moves.isRoot(cur)) {
        moves.clear(cur);
        return F | kStepDone;
      }
      Position sibling = cur;
      int offset = reverse ? -1 : 1;
      if (!filtered) {
        moves.toSibling(sibling, offset, elements);
      } else {
        do {
          moves.toSibling(sibling, offset, false);
        } while (!moves.isNull(sibling) && !stepAccepts(moves.type(sibling), elements));
      }
      if (!moves.isNull(sibling)) {
        cur = std::move(sibling);
        F &= ~kStepFinished;
        if (F & kStepReportEntries) return F;
        skipEntry = true;
        continue;
      }
      moves.toParent(cur);
      if (moves.isNull(cur)) {
        moves.clear(cur);
        return F | kStepLost;
      }
      if (F & kStepReportEnds) return F;
      continue;
    }
    skipEntry = false;
    if (moves.isDetached(cur)) {
      moves.clear(cur);
      return F | kStepLost;
    }
    // The current node is entered: descend unless told not to.
    Position child = cur;
    bool found = false;
    if (!(F & kStepSkipChildren)) {
      moves.toChild(child, reverse ? -1 : 0, elements && !modifier);
      found = !moves.isNull(child);
    }
    if (found) {
      F |= kStepEnteredChild;
      cur = std::move(child);
      if (filtered && !stepAccepts(moves.type(cur), elements)) {
        skipEntry = true;  // passed through: not reported, its children are
        continue;
      }
      if (F & kStepReportEntries) return F;
      skipEntry = true;
      continue;
    }
    F = (F & ~kStepEnteredChild) | kStepFinished;
    if (F & kStepReportEnds) return F;
  }
}

}  // namespace mdom
