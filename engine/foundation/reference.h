#pragma once

#include "foundation/value.h"

namespace uft {

struct StructDescriptor;

// Reference values: struct values that stand for another value, their target.
// Every kind answers the interface "Value" with its target (so
// Value::resolve() turns a reference into what it stands for) and "ValueRef"
// with true.
//
//   "ValueRef"        target counted
//   "MutableRef"      target counted, changed in place by MutableRef::set
//   "CacheRef"        target counted, dropped by a purge when nobody else holds it
//   "MutableCacheRef" both of the above
//   "WeakRef"         target not counted; becomes null when the target dies
//   "LazyRef"         computes its target on first request
//   "LazyCacheRef"    a lazy reference whose result a purge can drop
//
// The cache kinds are tracked by the runtime (their purge callback is set).
// Nothing here raises except allocation failure (std::bad_alloc).
class Ref {
 public:
  enum Kind : int { kValueRef = 0, kMutableRef = 1, kCacheRef = 2, kMutableCacheRef = 3 };

  // A new reference of kind (kind modulo 4) holding `target` with one
  // reference; one reference for the caller.
  [[nodiscard]] static Value create(const Value& target, int kind);

  [[nodiscard]] static const StructDescriptor* valueRefDescriptor();
  [[nodiscard]] static const StructDescriptor* mutableRefDescriptor();
  [[nodiscard]] static const StructDescriptor* cacheRefDescriptor();
  [[nodiscard]] static const StructDescriptor* mutableCacheRefDescriptor();
};

class MutableRef {
 public:
  // The object a mutable reference hands out for "MutableRef::accessor".
  class Accessor {
   public:
    // Assigns the new target into the reference's payload (the new target
    // gains a reference, the old one is released).
    virtual void set(const Value& reference, const Value& newValue) const;
  };

  // Changes the target of a "MutableRef" or "MutableCacheRef" in place: every
  // holder of the reference sees the new target. Anything else is left alone.
  static void set(const Value& reference, const Value& newValue);
};

class WeakRef {
 public:
  [[nodiscard]] static const StructDescriptor* descriptor();

  // The weak reference to `source`, shared by everyone who asks (a new one
  // when the source has none): a source that answers "WeakRef" is its own
  // weak reference; a struct whose type has a weak slot gets a "WeakRef";
  // anything else gives null. The source's type must clear the weak
  // reference's target word when it dies (see clearTarget). A copy of a weak
  // reference (copy on write) starts without a target: a target names only
  // one weak reference.
  [[nodiscard]] static Value get(const Value& source);

  // For the destroy callback of a weakly referenceable type: when the weak
  // slot names a weak reference, its target becomes null.
  static void clearTarget(void** weakSlot);
};

class LazyRef {
 public:
  // Computes the target from the argument; `drop` is the drop flag of get
  // (a query passes false).
  using Generator = Value (*)(const Value& argument, bool drop);

  [[nodiscard]] static const StructDescriptor* descriptor();       // "LazyRef"
  [[nodiscard]] static const StructDescriptor* cacheDescriptor();  // "LazyCacheRef"

  // A "LazyCacheRef" when `cache` is set, else a "LazyRef": result = the
  // initial value, argument null, the generator. A non-null initial value is
  // the target and the generator never runs.
  [[nodiscard]] static Value create(const Value& initial, Generator generator, bool cache);

  // The value of a lazy reference (given by its payload): the result when it
  // is not null; otherwise the generator's value, kept as the result, and with
  // `drop` set the generator and the argument are let go. Null when there is
  // neither a result nor a generator.
  [[nodiscard]] static Value get(void* payload, bool drop);
};

}  // namespace uft
