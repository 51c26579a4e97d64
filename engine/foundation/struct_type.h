#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "foundation/string.h"
#include "foundation/struct_descriptor.h"
#include "foundation/value.h"

namespace uft {

// Helpers for struct value types whose payload is an ordinary C++ class T
// (members that own their Values): descriptor callbacks, construction of a
// new value and checked access to the payload.

// Descriptor callbacks for a payload type T that is an ordinary C++ class:
// copy is T's copy constructor (adding references to its Values), destroy is
// its destructor, and the string form is the type name.
template <typename T>
struct StructTypeOps {
  static void destroy(const StructDescriptor*, void* payload) {
    static_cast<T*>(payload)->~T();
  }
  static void copy(const StructDescriptor*, void* destination, const void* source) {
    new (destination) T(*static_cast<const T*>(source));
  }
  static Value typeName(const StructDescriptor* descriptor, void*) {
    return String::fromCString(descriptor->typeName);
  }
  // A descriptor filled once with these callbacks.
  static StructDescriptor make(const char* name) {
    StructDescriptor record;
    StructDescriptor::init(&record, sizeof(T), name, destroy, copy);
    record.toString = typeName;
    return record;
  }
};

// A new struct Value of descriptor whose payload is T(args...), or the
// aggregate T{args...} when T has no such constructor.
template <typename T, typename... Args>
[[nodiscard]] Value makeStruct(const StructDescriptor* descriptor, Args&&... args) {
  Value result;
  void* payload = result.allocStruct(descriptor);
  if constexpr (std::is_constructible_v<T, Args&&...>) {
    new (payload) T(std::forward<Args>(args)...);
  } else {
    new (payload) T{std::forward<Args>(args)...};
  }
  return result;
}

// The payload of value as a T when value is a struct of descriptor; null
// otherwise.
template <typename T>
[[nodiscard]] T* structPayload(const Value& value, const StructDescriptor* descriptor) {
  return value.isStructOf(descriptor) ? static_cast<T*>(value.payload()) : nullptr;
}

}  // namespace uft
