#include "platform/lifetime_observer.h"

#include <new>

namespace dp {

namespace {

class SilentObserver final : public LifetimeObserver {
 public:
  void objectDestroyed(Interface* /*object*/) override {}
};

LifetimeObserver*& installedObserver() {
  static LifetimeObserver* observer = nullptr;
  return observer;
}

// The built-in observer is built in static storage and never destroyed:
// partitions and devices held in statics report to it from their
// destructors at exit, in whatever order the statics go.
LifetimeObserver* silentObserver() {
  alignas(SilentObserver) static unsigned char storage[sizeof(SilentObserver)];
  static LifetimeObserver* const observer = new (storage) SilentObserver;
  return observer;
}

}  // namespace

void setLifetimeObserver(LifetimeObserver* observer) { installedObserver() = observer; }

LifetimeObserver* getLifetimeObserver() {
  LifetimeObserver* observer = installedObserver();
  return observer != nullptr ? observer : silentObserver();
}

}  // namespace dp
