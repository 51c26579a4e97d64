#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/value.h"

namespace uft {

// The type of a struct value (a block of kind 15). A descriptor is a static
// record that never changes once filled and is never freed; its address is the
// identity of the type, so a type test is one comparison of the block's
// second word with it.
//
// Defining a struct type: the type owns one static descriptor and one function
// returning its address, by convention `static const StructDescriptor*
// descriptor()` of the type's class. A descriptor of constant callbacks is best
// a constant-initialised static (it is then filled before anything runs);
// otherwise fill it under a function-local static. Values are made with
// Value::allocStruct(descriptor()); the type's operations take payload
// addresses (Value::fromPayload turns one back into a Value).
//
// Every entry but `purge` is set; types with nothing to do use the trivial
// callbacks below.
struct StructDescriptor {
  // Releases everything the payload holds; runs once, at count 0.
  using DestroyFn = void (*)(const StructDescriptor* descriptor, void* payload);
  // Fills a fresh, uninitialised payload as an independent copy, adding a
  // reference for every Value copied.
  using CopyFn = void (*)(const StructDescriptor* descriptor, void* destination,
                          const void* source);
  // The string form; returns a new Value (one reference for the caller).
  using ToStringFn = Value (*)(const StructDescriptor* descriptor, void* payload);
  // The interface protocol (Value::query): `iface` names the interface by a
  // predefined atom; `out` may be null.
  using QueryFn = bool (*)(const StructDescriptor* descriptor, void* payload, const Value& iface,
                           void* out);
  // The payload word that holds the payload address of the value's weak
  // reference, or null for a type that cannot be referenced weakly.
  using WeakSlotFn = void** (*)(const StructDescriptor* descriptor, void* payload);
  // Drops what the payload merely caches; non-null makes the type tracked.
  using PurgeFn = void (*)(const StructDescriptor* descriptor, void* payload);

  size_t payloadSize;
  const char* typeName;  // text, not an atom
  DestroyFn destroy;
  CopyFn copy;
  ToStringFn toString;
  QueryFn query;
  WeakSlotFn weakSlot;
  PurgeFn purge;
  uintptr_t reserved;  // always 0

  // Trivial callbacks shared by types with nothing to do in an entry.
  static void destroyNothing(const StructDescriptor*, void*) {}
  static void copyNothing(const StructDescriptor*, void*, const void*) {}
  static bool defaultQuery(const StructDescriptor*, void*, const Value&, void*) { return false; }
  static void** defaultWeakSlot(const StructDescriptor*, void*) { return nullptr; }
  // The type name, "@" and the payload address in decimal.
  static Value defaultToString(const StructDescriptor* descriptor, void* payload);
  // Copies the payload byte for byte (types of plain data).
  static void copyBytes(const StructDescriptor* descriptor, void* destination, const void* source);

  // Fills the nine words: the four given, the default toString, query and
  // weakSlot, no purge, reserved 0. Returns the record.
  static StructDescriptor* init(StructDescriptor* record, size_t payloadSize, const char* typeName,
                                DestroyFn destroy, CopyFn copy);
};

// The built-in "Token" type: no payload; each token equals only itself.
class Token {
 public:
  // A new token value (count 1).
  [[nodiscard]] static Value create();
  static const StructDescriptor* descriptor();
};

}  // namespace uft
