#include "platform/lifetime_observer.h"

#include "platform/never_destroyed.h"

namespace dp {

namespace {

class SilentObserver final : public LifetimeObserver {
 public:
  void objectDestroyed(Interface* /*object*/) override {}
  void reservedNotice(Interface* /*object*/) override {}
  void secondReservedNotice(Interface* /*object*/) override {}
  int reservedQuery(Interface* /*object*/) override { return 1; }
};

LifetimeObserver*& installedObserver() {
  static LifetimeObserver* observer = nullptr;
  return observer;
}

// Never destroyed: partitions and devices held in statics report to it from
// their destructors at exit, in whatever order the statics go.
LifetimeObserver* silentObserver() {
  static NeverDestroyed<SilentObserver> observer;
  return &observer.get();
}

}  // namespace

void setLifetimeObserver(LifetimeObserver* observer) { installedObserver() = observer; }

LifetimeObserver* getLifetimeObserver() {
  LifetimeObserver* observer = installedObserver();
  return observer != nullptr ? observer : silentObserver();
}

}  // namespace dp
