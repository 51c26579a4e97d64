#pragma once

#include <cstdint>

#include "platform/counted_ref.h"

// Counted objects of the text engines (runs, inline objects, paragraphs,
// annotations, font instances). The count starts at 0; whoever creates an
// object adopts it into a Ref, which adds the first reference, and the last
// Ref to go destroys it. Everything runs on the layout thread, so the count
// is a plain integer.
namespace mtext {

class EngineObject {
 public:
  EngineObject(const EngineObject&) = delete;
  EngineObject& operator=(const EngineObject&) = delete;

  void addRef() { ++m_refCount; }
  // Destroys the object when this was its last reference.
  void release() {
    if (--m_refCount == 0) delete this;
  }
  [[nodiscard]] int32_t refCount() const { return m_refCount; }

 protected:
  EngineObject() = default;
  virtual ~EngineObject() = default;

 private:
  int32_t m_refCount = 0;
};

// The counted holder of an engine object: constructing from a raw pointer
// shares it (objects start at 0, so this is also how a new object is
// adopted); copies add a reference, destruction drops one.
template <class T>
class Ref : public dp::CountedRef<T> {
 public:
  Ref() = default;
  explicit Ref(T* object) : dp::CountedRef<T>(dp::CountedRef<T>::share(object)) {}
  template <class U>
  Ref(const Ref<U>& other) : Ref(other.get()) {}  // NOLINT: upcasts are implicit
  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator!=(const Ref& a, const Ref& b) { return a.get() != b.get(); }
};

}  // namespace mtext
