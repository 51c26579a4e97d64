/*
 * Builds an AncestorPath by climbing from the node towards the stop.
 */
#include "dom/node_list.h"

#include <algorithm>

#include "dom/traversal.h"

namespace mdom {

AncestorPath::AncestorPath(const Node& node, const Node& stop) {
  for (Node current = node; !current.isNull() && !current.sameNode(stop);) {
    m_nodes.push_back(current);
    current.traversal()->moveToParent(current);
  }
  // Climbing from c through b to a stored c, b, a; item 0 must be a.
  std::reverse(m_nodes.begin(), m_nodes.end());
}

void AncestorPath::item(Node* out, int index) {
  if (index < 0 || index >= length()) {
    out->clear();
    return;
  }
  *out = m_nodes[static_cast<size_t>(index)];
}

}  // namespace mdom
