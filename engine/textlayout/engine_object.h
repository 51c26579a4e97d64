#pragma once

#include <cstdint>
#include <utility>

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

// A counted pointer to an engine object: constructing from a raw pointer
// adds a reference (objects start at 0, so this is also how a new object is
// adopted); copies add one, destruction drops one.
template <class T>
class Ref {
 public:
  Ref() = default;
  explicit Ref(T* object) : m_object(object) {
    if (m_object != nullptr) m_object->addRef();
  }
  Ref(const Ref& other) : Ref(other.m_object) {}
  Ref(Ref&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  template <class U>
  Ref(const Ref<U>& other) : Ref(other.get()) {}  // NOLINT: upcasts are implicit
  ~Ref() { reset(); }
  Ref& operator=(Ref other) noexcept {
    std::swap(m_object, other.m_object);
    return *this;
  }
  // Clears the slot before the old object is released, so that a destructor
  // reaching this pointer sees it empty.
  void reset() {
    if (T* old = std::exchange(m_object, nullptr)) old->release();
  }

  [[nodiscard]] T* get() const { return m_object; }
  T* operator->() const { return m_object; }
  T& operator*() const { return *m_object; }
  explicit operator bool() const { return m_object != nullptr; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.m_object == b.m_object; }
  friend bool operator!=(const Ref& a, const Ref& b) { return a.m_object != b.m_object; }

 private:
  T* m_object = nullptr;
};

}  // namespace mtext
