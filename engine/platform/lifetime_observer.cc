#include "platform/lifetime_observer.h"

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

}  // namespace

void setLifetimeObserver(LifetimeObserver* observer) { installedObserver() = observer; }

LifetimeObserver* getLifetimeObserver() {
  static SilentObserver silent;
  LifetimeObserver* observer = installedObserver();
  return observer != nullptr ? observer : &silent;
}

}  // namespace dp
