#pragma once

#include <new>

#include "foundation/string.h"
#include "foundation/struct_descriptor.h"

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

}  // namespace mdom
