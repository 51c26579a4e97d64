#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "runtime/unwindable.h"

namespace quorrin {

class AppContext;

// Base of the core's reference-counted objects. They live in blocks of a
// MemoryContext; the release that brings the count to zero destroys and frees.
// Counts are plain integers: only the running core thread touches them.
class CountedObject {
 public:
  CountedObject() = default;
  CountedObject(const CountedObject&) = delete;
  CountedObject& operator=(const CountedObject&) = delete;
  virtual ~CountedObject() = default;

  [[nodiscard]] uint32_t refCount() const { return m_refCount; }
  void addRef() { ++m_refCount; }
  // Drops one reference; at zero destroys the object and frees its block
  // through `context`'s MemoryContext.
  void release(AppContext& context);

 private:
  uint32_t m_refCount = 1;
};

// Links a scope object on the clean-up chain of `context`'s running core thread.
void linkOnCurrentThread(AppContext& context, Unwindable& record);
// A block of `size` bytes from `context`'s MemoryContext; raises runtime code 0
// when memory runs out.
[[nodiscard]] void* allocOrRaise(AppContext& context, size_t size);
// Frees a block of `context`'s MemoryContext.
void freeBlock(AppContext& context, void* block);

// Builds a T in a new block of `context`'s MemoryContext; the block is freed
// again when the constructor throws. Raises runtime code 0 when memory runs out.
template <typename T, typename... Args>
[[nodiscard]] T* constructInBlock(AppContext& context, Args&&... args) {
  void* block = allocOrRaise(context, sizeof(T));
  try {
    return new (block) T(std::forward<Args>(args)...);
  } catch (...) {
    freeBlock(context, block);
    throw;
  }
}

// A counted reference held by a scope or an object. Constructed with a context
// it is a scope object on the running core thread's clean-up chain, so an error
// passing it drops its reference; an empty default-constructed one (a member
// of a longer-lived object) is on no chain, and assigning to it does not link.
template <typename T>
class RCPtr final : public Unwindable {
 public:
  RCPtr() = default;
  // Takes over the reference the caller holds.
  [[nodiscard]] static RCPtr adopt(AppContext& context, T* object) {
    return RCPtr(context, object);
  }
  // Adds a reference of its own.
  [[nodiscard]] static RCPtr share(AppContext& context, T* object) {
    if (object != nullptr) object->addRef();
    return RCPtr(context, object);
  }
  RCPtr(const RCPtr& other) : RCPtr(other.m_object, other.m_context) {}
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  RCPtr(const RCPtr<U>& other) : RCPtr(other.m_object, other.m_context) {}
  RCPtr& operator=(const RCPtr& other) { return assign(other.m_object, other.m_context); }
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  RCPtr& operator=(const RCPtr<U>& other) {
    return assign(other.m_object, other.m_context);
  }
  ~RCPtr() override {
    unwindNewerRecords();
    reset();
    unlink();
  }

  void unwind() override {
    reset();
    unlink();
  }
  // Drops the reference held, if any.
  void reset() {
    if (T* old = std::exchange(m_object, nullptr)) old->release(*m_context);
  }

  [[nodiscard]] T* get() const { return m_object; }
  T* operator->() const { return m_object; }
  T& operator*() const { return *m_object; }
  explicit operator bool() const { return m_object != nullptr; }

 private:
  template <typename>
  friend class RCPtr;

  RCPtr(AppContext& context, T* object) : m_object(object), m_context(&context) {
    linkOnCurrentThread(context, *this);
  }
  // A copy: shares the object and links when there is a context.
  RCPtr(T* object, AppContext* context) : m_object(object), m_context(context) {
    if (m_object != nullptr) m_object->addRef();
    if (m_context != nullptr) linkOnCurrentThread(*m_context, *this);
  }
  // Takes the new reference first and clears the slot before dropping the old
  // one: the release may reach this pointer.
  RCPtr& assign(T* object, AppContext* context) {
    if (object != nullptr) object->addRef();
    if (context != nullptr) m_context = context;
    T* old = std::exchange(m_object, object);
    if (old != nullptr) old->release(*m_context);
    return *this;
  }

  T* m_object = nullptr;
  AppContext* m_context = nullptr;
};

// A counted reference kept by a longer-lived object or inside a container
// (a state saved and restored in any order, a cache's map or list): its
// copies share the object without linking a scope record on the clean-up
// chain, so an error passing never drops a reference the owner still
// counts on and destroying one never runs records of another scope. An
// RCPtr copied into a container would link there.
template <typename T>
struct HeldRef {
  HeldRef() = default;
  // Shares what `from` holds.
  explicit HeldRef(const RCPtr<T>& from) { ref = from; }
  HeldRef(const HeldRef& other) { ref = other.ref; }
  HeldRef& operator=(const HeldRef& other) {
    ref = other.ref;
    return *this;
  }
  RCPtr<T> ref;
};

// A new counted T built in a block of `context`'s MemoryContext; the caller
// holds its one reference. Raises runtime code 0 when memory runs out.
template <typename T, typename... Args>
[[nodiscard]] RCPtr<T> newCounted(AppContext& context, Args&&... args) {
  return RCPtr<T>::adopt(context, constructInBlock<T>(context, std::forward<Args>(args)...));
}

// The sole owner of an object built in a block of a MemoryContext: a scope
// object that destroys the object and frees the block when it ends or an error
// passes, unless the object was handed out first.
template <typename T>
class OwningPtr final : public Unwindable {
 public:
  OwningPtr(AppContext& context, T* object) : m_object(object), m_context(&context) {
    linkOnCurrentThread(context, *this);
  }
  OwningPtr(const OwningPtr&) = delete;
  OwningPtr& operator=(const OwningPtr&) = delete;
  ~OwningPtr() override {
    unwindNewerRecords();
    unwind();
  }

  void unwind() override {
    if (T* object = std::exchange(m_object, nullptr)) {
      object->~T();
      freeBlock(*m_context, object);
    }
    unlink();
  }
  // Hands the object to a longer-lived owner, who destroys it and frees its
  // block through the same context.
  [[nodiscard]] T* release() {
    unlink();
    return std::exchange(m_object, nullptr);
  }

  [[nodiscard]] T* get() const { return m_object; }
  T* operator->() const { return m_object; }

 private:
  T* m_object;
  AppContext* m_context;
};

// A new T built in a block of `context`'s MemoryContext, owned by the result.
// Raises runtime code 0 when memory runs out.
template <typename T, typename... Args>
[[nodiscard]] OwningPtr<T> newOwned(AppContext& context, Args&&... args) {
  return OwningPtr<T>(context, constructInBlock<T>(context, std::forward<Args>(args)...));
}

// A reference to an interface object that is given back by calling its
// `release` with the cookie it was obtained with. A scope object.
template <typename T>
class InterfacePtr final : public Unwindable {
 public:
  InterfacePtr(AppContext& context, T* object, uintptr_t cookie)
      : m_object(object), m_cookie(cookie) {
    linkOnCurrentThread(context, *this);
  }
  InterfacePtr(const InterfacePtr&) = delete;
  InterfacePtr& operator=(const InterfacePtr&) = delete;
  ~InterfacePtr() override {
    unwindNewerRecords();
    unwind();
  }

  void unwind() override {
    if (T* object = std::exchange(m_object, nullptr)) object->release(m_cookie);
    unlink();
  }

  [[nodiscard]] T* get() const { return m_object; }
  T* operator->() const { return m_object; }

 private:
  T* m_object;
  uintptr_t m_cookie;
};

}  // namespace quorrin
