#pragma once

#include "foundation/value.h"

namespace xda {

class Processor;

// The nodes that wait for the "post-update" event of a processing step: the
// update pass queues each node that has a listener for it, once per step,
// and the event goes out after the step. Owned by its processor, through
// which the event is dispatched; nothing raises.
class PostUpdateQueue {
 public:
  explicit PostUpdateQueue(Processor& processor) : m_processor(processor) {}
  PostUpdateQueue(const PostUpdateQueue&) = delete;
  PostUpdateQueue& operator=(const PostUpdateQueue&) = delete;

  // Waits for a "post-update" event after the current step (a reference).
  void add(const uft::Value& nodeReference);
  // Sends "post-update" to the nodes queued before the call; nodes queued
  // by its listeners wait for the next call.
  void dispatch();

 private:
  Processor& m_processor;
  uft::Value m_nodes;  // Vector of node references, or null
};

}  // namespace xda
