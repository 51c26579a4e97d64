#pragma once

#include <cstdint>

#include "runtime/counted.h"
#include "runtime/transient_heap.h"

namespace quorrin::pdf::store {

class Store;

// Type tags of the object store's value slots.
enum class ObjectType : uint32_t {
  kNull = 0,
  kInteger = 2,
  kReal = 3,
  kName = 4,
  kString = 5,
  kArray = 6,
  kDictionary = 7,
};

// A value slot of the object store: its type tag and a word holding the value
// (an integer, a float's bits, or the address of the value's body).
struct ObjectSlot {
  ObjectType type;
  uintptr_t value;
};

// The counted block that holds a loaded object's slots: it keeps a transient
// heap for the object's bodies. The object store builds on it.
class ObjectHeap : public CountedObject {
 public:
  ObjectHeap(AppContext& context, uint32_t chunkSize, uint32_t smallLimit)
      : m_heap(context, chunkSize, smallLimit) {}

  [[nodiscard]] TransientHeap& heap() { return m_heap; }

 private:
  TransientHeap m_heap;
};

// A handle on one value slot. A scope object: a copy links itself on the running
// core thread's clean-up chain and holds a reference on the slot's object heap
// (slots that live elsewhere, like the store's shared null slot, have none), so
// an error passing the handle drops that reference.
class Object {
 public:
  Object(AppContext& context, ObjectSlot* node, ObjectHeap* heap, Store* store)
      : m_heap(RCPtr<ObjectHeap>::share(context, heap)), m_node(node), m_store(store) {}

  [[nodiscard]] ObjectSlot* node() const { return m_node; }
  [[nodiscard]] ObjectType type() const { return m_node->type; }
  [[nodiscard]] ObjectHeap* objectHeap() const { return m_heap.get(); }
  [[nodiscard]] Store* store() const { return m_store; }

 protected:
  // A copy of `object` after checking its slot's tag; any other tag raises
  // runtime code 2.
  Object(const Object& object, ObjectType expected);

 private:
  RCPtr<ObjectHeap> m_heap;
  ObjectSlot* m_node;
  Store* m_store;
};

// Dictionary view of a handle.
class Dictionary : public Object {
 public:
  // Raises runtime code 2 when `object` is not a dictionary.
  explicit Dictionary(const Object& object) : Object(object, ObjectType::kDictionary) {}
};

// Name view of a handle. A name's body is {32-bit length, one byte, the bytes}.
class Name : public Object {
 public:
  // Raises runtime code 2 when `object` is not a name.
  explicit Name(const Object& object) : Object(object, ObjectType::kName) {}

  // True when the name's text equals `text`.
  [[nodiscard]] bool equals(const char* text) const;
};

}  // namespace quorrin::pdf::store
