#include "expansion/post_update_queue.h"

#include "dom/node.h"
#include "expansion/event.h"
#include "expansion/event_dispatch.h"
#include "expansion/expander_dom.h"
#include "foundation/vector.h"

namespace xda {

void PostUpdateQueue::add(const uft::Value& nodeReference) {
  if (!uft::Vector::isVector(m_nodes)) m_nodes = uft::Vector::create(0, 10);
  uft::Vector::append(m_nodes, nodeReference);
}

void PostUpdateQueue::dispatch() {
  if (!uft::Vector::isVector(m_nodes) || uft::Vector::length(m_nodes) == 0) return;
  // The nodes queued so far; listeners that queue more leave them for the
  // next call, so a listener that queues its own node cannot keep this loop
  // going.
  uft::Value snapshot = std::move(m_nodes);
  uft::Value event = events::Event::create(postUpdateEventType(), false, false);
  for (uint32_t i = 0; i < uft::Vector::length(snapshot); ++i) {
    mdom::Node node = mdom::Node::fromValue(*uft::Vector::at(snapshot, i));
    if (!node.isNull()) events::dispatchEvent(node, event, &m_processor, true);
  }
  events::Event::reset(event);
}

}  // namespace xda
