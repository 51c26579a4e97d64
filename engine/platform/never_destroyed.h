#pragma once

#include <new>
#include <utility>

namespace dp {

// An object built in static storage and never destroyed: for singletons
// that destructors of other statics may still reach at exit, whatever order
// the statics go in. Its own destructor is trivial, so a static of it
// registers nothing to run at exit.
template <class T>
class NeverDestroyed {
 public:
  template <class... Args>
  explicit NeverDestroyed(Args&&... args) {
    new (m_storage) T(std::forward<Args>(args)...);
  }
  NeverDestroyed(const NeverDestroyed&) = delete;
  NeverDestroyed& operator=(const NeverDestroyed&) = delete;

  [[nodiscard]] T& get() { return *std::launder(reinterpret_cast<T*>(m_storage)); }

 private:
  alignas(T) unsigned char m_storage[sizeof(T)];
};

}  // namespace dp
