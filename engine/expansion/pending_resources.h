#pragma once

#include "foundation/value.h"

namespace xda {

class ResourceReceiver;

// The resource requests of a processor that are still in flight: at most
// one receiver per URL key (the URL without its fragment). A receiver
// leaves the set when it completes or is deleted, whichever comes first;
// receivers still in the set when the processor goes are detached, since
// the owner keeps them. Receivers are not owned; nothing raises.
class PendingResources {
 public:
  PendingResources() = default;
  PendingResources(const PendingResources&) = delete;
  PendingResources& operator=(const PendingResources&) = delete;

  // The receiver pending under key, or null.
  [[nodiscard]] ResourceReceiver* find(const uft::Value& key) const;
  // Enters receiver under key, in place of any receiver there.
  void put(const uft::Value& key, ResourceReceiver* receiver);
  // Removes the entry of key when it is receiver's.
  void remove(const uft::Value& key, ResourceReceiver* receiver);
  // Detaches every receiver in the set and empties it.
  void detachAll();

 private:
  uft::Value m_receivers;  // Dict: URL key -> receiver (opaque), or null
};

}  // namespace xda
