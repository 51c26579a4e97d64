#pragma once

#include <new>
#include <utility>

#include "foundation/string.h"
#include "foundation/struct_descriptor.h"
#include "foundation/value.h"

namespace mdom {

// Descriptor callbacks for a payload type T that is an ordinary C++ class:
// copy is T's copy constructor (adding references to its Values), destroy is
// its destructor, and the string form is the type name.
template <typename T>
struct StructTypeOps {
  static void destroy(const uft::StructDescriptor*, void* payload) {
    static_cast<T*>(payload)->~T();
  }
  static void copy(const uft::StructDescriptor*, void* destination, const void* source) {
    new (destination) T(*static_cast<const T*>(source));
  }
  static uft::Value typeName(const uft::StructDescriptor* descriptor, void*) {
    return uft::String::fromCString(descriptor->typeName);
  }
  // A descriptor filled once with these callbacks.
  static uft::StructDescriptor make(const char* name) {
    uft::StructDescriptor record;
    uft::StructDescriptor::init(&record, sizeof(T), name, destroy, copy);
    record.toString = typeName;
    return record;
  }
};

// A new struct Value of descriptor whose payload is T{args...}.
template <typename T, typename... Args>
[[nodiscard]] uft::Value makeStruct(const uft::StructDescriptor* descriptor, Args&&... args) {
  uft::Value result;
  new (result.allocStruct(descriptor)) T{std::forward<Args>(args)...};
  return result;
}

// The payload of value as a T when value is a struct of descriptor; null
// otherwise.
template <typename T>
[[nodiscard]] T* structPayload(const uft::Value& value, const uft::StructDescriptor* descriptor) {
  return value.isStructOf(descriptor) ? static_cast<T*>(value.payload()) : nullptr;
}

}  // namespace mdom
