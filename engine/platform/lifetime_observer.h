#pragma once

namespace dp {

class Interface;

// Told when a platform object whose life the host may follow (a partition, a
// device) is destroyed. One process-wide observer is installed at a time;
// the engine installs none itself.
class LifetimeObserver {
 public:
  virtual ~LifetimeObserver() = default;
  // Called from the destructor of `object`, which must not be used further.
  virtual void objectDestroyed(Interface* object) = 0;
  // Three further operations of the interface, reserved for the host and its
  // application: the engine never calls them, but an installed observer
  // receives whatever the host sends through getLifetimeObserver(). The
  // built-in observer ignores the first two and answers 1 to the third.
  virtual void reservedNotice(Interface* object) = 0;
  virtual void secondReservedNotice(Interface* object) = 0;
  [[nodiscard]] virtual int reservedQuery(Interface* object) = 0;
};

// Installs the observer (not owned; null goes back to the built-in one,
// which does nothing).
void setLifetimeObserver(LifetimeObserver* observer);
// The installed observer, or the built-in one; never null. The built-in one
// is never destroyed, so destructors of statics may use it at exit.
[[nodiscard]] LifetimeObserver* getLifetimeObserver();

}  // namespace dp
