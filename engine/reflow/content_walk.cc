/*
 * Steps a node through the tree under a root, turning direction and subtrees to skip into flags
 * for the traversal.
 */
#include "reflow/content_walk.h"

#include "dom/traversal.h"
#include "reflow/text_nodes.h"

namespace pxf {

ContentWalk::ContentWalk(const mdom::Node& root, const mdom::Node& start, bool forward, bool enterStart)
    : m_root(root),
      m_node(start),
      m_flags(mdom::kStepReportEntries | (forward ? 0 : mdom::kStepReverse)),
      m_enter(enterStart) {}

bool ContentWalk::next() {
  if (m_node.isNull() || m_root.isNull()) return false;
  int flags = m_flags;
  if (!m_enter || isNonContent(m_node)) flags |= mdom::kStepSkipChildren;
  // The caller's choice covers the first step alone; later nodes are entered unless non-content.
  m_enter = true;
  const int result = m_root.traversal()->step(m_root, &m_node, flags);
  if ((result & (mdom::kStepDone | mdom::kStepLost)) != 0 || m_node.isNull()) {
    // A null node keeps the walk ended: further calls return false at the top.
    m_node = mdom::Node();
    return false;
  }
  return true;
}

}  // namespace pxf
