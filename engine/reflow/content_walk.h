#pragma once

#include "dom/node.h"

namespace pxf {

// A walk of the expanded tree in document order (backward: the mirror
// order, an element met before its content) from a start node, which never
// enters a non-content element (text_nodes.h). The walk leaves out the
// content of the start node when told so (a position after it, or going
// backward).
class ContentWalk {
 public:
  ContentWalk(const mdom::Node& root, const mdom::Node& start, bool forward, bool enterStart);
  // Moves to the next node; false when none is left.
  bool next();
  [[nodiscard]] const mdom::Node& node() const { return m_node; }

 private:
  mdom::Node m_root;
  mdom::Node m_node;
  int m_flags;
  bool m_enter;
};

}  // namespace pxf
