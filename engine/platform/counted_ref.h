#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace dp {

// addRef and release for an interface that declares them: the count starts
// at 0, every hand-out adds the receiver's reference, and the release that
// takes the count to 0 (or below) deletes the object.
template <class Base>
class Counted : public Base {
 public:
  void addRef() final { ++m_references; }
  void release() final {
    if (--m_references <= 0) delete this;
  }

 private:
  int32_t m_references = 0;
};

// The owning holder of one counted reference on an object with addRef and
// release (the platform interfaces' locations, lists, streams and documents):
// the reference is released with the holder; copies add a reference, so a
// type without addRef is held move-only. adopt takes over a reference the
// caller was handed, share adds one; release() hands the reference on to a
// caller that releases it itself.
template <class T>
class CountedRef {
 public:
  CountedRef() = default;
  // An empty holder, as `return nullptr;` gives.
  CountedRef(std::nullptr_t) noexcept {}  // NOLINT: implicit like a null pointer
  // Takes over the caller's reference.
  [[nodiscard]] static CountedRef adopt(T* object) {
    CountedRef ref;
    ref.m_object = object;
    return ref;
  }
  // Adds a reference of its own.
  [[nodiscard]] static CountedRef share(T* object) {
    if (object != nullptr) object->addRef();
    return adopt(object);
  }
  CountedRef(const CountedRef& other) : m_object(other.m_object) {
    if (m_object != nullptr) m_object->addRef();
  }
  CountedRef(CountedRef&& other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
  CountedRef& operator=(CountedRef other) noexcept {
    std::swap(m_object, other.m_object);
    return *this;
  }
  ~CountedRef() { reset(); }

  // Drops the reference held, if any. The slot is cleared before the release,
  // which may run destructors that reach this holder.
  void reset() {
    if (T* old = std::exchange(m_object, nullptr)) old->release();
  }
  [[nodiscard]] T* get() const { return m_object; }
  T* operator->() const { return m_object; }
  T& operator*() const { return *m_object; }
  explicit operator bool() const { return m_object != nullptr; }
  // Hands the reference to the caller.
  [[nodiscard]] T* release() {
    T* object = m_object;
    m_object = nullptr;
    return object;
  }

 private:
  T* m_object = nullptr;
};

}  // namespace dp
