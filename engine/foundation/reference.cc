#include "foundation/reference.h"

#include <new>

#include "foundation/predefined_atoms.h"
#include "foundation/struct_descriptor.h"

namespace uft {

namespace {

// --- The one-word kinds: the payload is the target ---

Value& targetOf(void* payload) { return *static_cast<Value*>(payload); }

void destroyTarget(const StructDescriptor*, void* payload) { targetOf(payload).release(); }

void copyTarget(const StructDescriptor*, void* destination, const void* source) {
  new (destination) Value(*static_cast<const Value*>(source));
}

Value targetToString(const StructDescriptor*, void* payload) { return targetOf(payload).toString(); }

// Answers "Value" with the target and "ValueRef" with true.
bool queryTarget(const StructDescriptor*, void* payload, const Value& iface, void* out) {
  switch (iface.atomIndex()) {
    case atoms::k_Value:
      if (out != nullptr) static_cast<Value*>(out)->assign(targetOf(payload));
      return true;
    case atoms::k_ValueRef:
      return true;
    default:
      return false;
  }
}

const MutableRef::Accessor kAccessor{};

// The mutable kinds also hand out the accessor.
bool queryMutable(const StructDescriptor* descriptor, void* payload, const Value& iface, void* out) {
  if (iface.atomIndex() != atoms::k_MutableRef__accessor) {
    return queryTarget(descriptor, payload, iface, out);
  }
  if (out != nullptr) *static_cast<const void**>(out) = &kAccessor;
  return true;
}

// A cache lets go of a cached value that nobody else holds.
void dropIfSoleHolder(Value& cached) {
  if (!cached.isBlock() || cached.block()->count() == 1) cached.release();
}

void purgeTarget(const StructDescriptor*, void* payload) { dropIfSoleHolder(targetOf(payload)); }

constexpr StructDescriptor oneWordDescriptor(const char* typeName, StructDescriptor::QueryFn query,
                                             StructDescriptor::PurgeFn purge) {
  return StructDescriptor{sizeof(Value), typeName,  &destroyTarget, &copyTarget, &targetToString,
                          query,         &StructDescriptor::defaultWeakSlot, purge, 0};
}

constexpr StructDescriptor kValueRefDescriptor = oneWordDescriptor("ValueRef", &queryTarget, nullptr);
constexpr StructDescriptor kMutableRefDescriptor =
    oneWordDescriptor("MutableRef", &queryMutable, nullptr);
constexpr StructDescriptor kCacheRefDescriptor =
    oneWordDescriptor("CacheRef", &queryTarget, &purgeTarget);
constexpr StructDescriptor kMutableCacheRefDescriptor =
    oneWordDescriptor("MutableCacheRef", &queryMutable, &purgeTarget);

// --- The weak reference: the payload holds the target's word uncounted ---

// The target's type keeps the payload address of its weak reference in its
// weak slot; both sides clear the link when they die.
void destroyWeak(const StructDescriptor*, void* payload) {
  Value& target = targetOf(payload);
  if (target.isNull()) return;
  const StructDescriptor* type = target.descriptor();
  *type->weakSlot(type, target.payload()) = nullptr;
  (void)target.leakWord();  // uncounted: nothing to release
}

// A copy cannot share the target's one weak slot with the original, and must
// not count the target either: it starts as a weak reference whose target
// has already gone. The original keeps its target and its slot.
void copyWeak(const StructDescriptor*, void* destination, const void*) { new (destination) Value(); }

constexpr StructDescriptor kWeakRefDescriptor = {sizeof(Value),
                                                 "WeakRef",
                                                 &destroyWeak,
                                                 &copyWeak,
                                                 &targetToString,
                                                 &queryTarget,
                                                 &StructDescriptor::defaultWeakSlot,
                                                 nullptr,
                                                 0};

// --- The lazy kinds ---

struct LazyPayload {
  Value result;               // null until computed
  Value argument;             // handed to the generator
  LazyRef::Generator generator;  // null once it has run for good
};

LazyPayload& lazyOf(void* payload) { return *static_cast<LazyPayload*>(payload); }

// The result, computed first when it is null and a generator is left. The
// generator sees `generatorFlag`; with `drop` set it and its argument are let
// go afterwards.
const Value& evaluate(LazyPayload& lazy, bool generatorFlag, bool drop) {
  if (!lazy.result.isNull() || lazy.generator == nullptr) return lazy.result;
  lazy.result = lazy.generator(lazy.argument, generatorFlag);
  if (drop) {
    lazy.generator = nullptr;
    lazy.argument.release();
  }
  return lazy.result;
}

void destroyLazy(const StructDescriptor*, void* payload) {
  lazyOf(payload).argument.release();
  lazyOf(payload).result.release();
}

void copyLazy(const StructDescriptor*, void* destination, const void* source) {
  const LazyPayload& from = *static_cast<const LazyPayload*>(source);
  new (destination) LazyPayload{from.result, from.argument, from.generator};
}

// A query computes the target at most once: the generator is dropped after it.
bool queryLazy(const StructDescriptor*, void* payload, const Value& iface, void* out) {
  switch (iface.atomIndex()) {
    case atoms::k_Value: {
      const Value& value = evaluate(lazyOf(payload), false, true);
      if (out != nullptr) static_cast<Value*>(out)->assign(value);
      return true;
    }
    case atoms::k_ValueRef:
      return true;
    default:
      return false;
  }
}

Value lazyToString(const StructDescriptor*, void* payload) {
  Value value = evaluate(lazyOf(payload), false, true);
  return value.toString();
}

void purgeLazy(const StructDescriptor*, void* payload) { dropIfSoleHolder(lazyOf(payload).result); }

constexpr StructDescriptor lazyDescriptor(const char* typeName, StructDescriptor::PurgeFn purge) {
  return StructDescriptor{sizeof(LazyPayload), typeName,   &destroyLazy,
                          &copyLazy,           &lazyToString, &queryLazy,
                          &StructDescriptor::defaultWeakSlot, purge, 0};
}

constexpr StructDescriptor kLazyRefDescriptor = lazyDescriptor("LazyRef", nullptr);
constexpr StructDescriptor kLazyCacheRefDescriptor = lazyDescriptor("LazyCacheRef", &purgeLazy);

constexpr const StructDescriptor* kRefDescriptors[] = {
    &kValueRefDescriptor, &kMutableRefDescriptor, &kCacheRefDescriptor,
    &kMutableCacheRefDescriptor};

}  // namespace

// --- Ref ---

Value Ref::create(const Value& target, int kind) {
  Value reference;
  void* payload = reference.allocStruct(kRefDescriptors[static_cast<unsigned>(kind) & 3]);
  new (payload) Value(target);
  return reference;
}

const StructDescriptor* Ref::valueRefDescriptor() { return &kValueRefDescriptor; }
const StructDescriptor* Ref::mutableRefDescriptor() { return &kMutableRefDescriptor; }
const StructDescriptor* Ref::cacheRefDescriptor() { return &kCacheRefDescriptor; }
const StructDescriptor* Ref::mutableCacheRefDescriptor() { return &kMutableCacheRefDescriptor; }

// --- MutableRef ---

void MutableRef::Accessor::set(const Value& reference, const Value& newValue) const {
  targetOf(reference.payload()).assign(newValue);
}

void MutableRef::set(const Value& reference, const Value& newValue) {
  const void* accessor = nullptr;
  if (reference.query(predefinedAtom(atoms::k_MutableRef__accessor), &accessor)) {
    static_cast<const Accessor*>(accessor)->set(reference, newValue);
  }
}

// --- WeakRef ---

const StructDescriptor* WeakRef::descriptor() { return &kWeakRefDescriptor; }

Value WeakRef::get(const Value& source) {
  if (source.query(predefinedAtom(atoms::k_WeakRef), nullptr)) return source;
  const StructDescriptor* type = source.descriptor();
  if (type == nullptr) return Value();
  void** slot = type->weakSlot(type, source.payload());
  if (slot == nullptr) return Value();
  if (*slot != nullptr) return Value::fromPayload(*slot);
  Value reference;
  void* payload = reference.allocStruct(&kWeakRefDescriptor);
  new (payload) Value(Value::adoptWord(source.word()));  // uncounted
  *slot = payload;
  return reference;
}

void WeakRef::clearTarget(void** weakSlot) {
  if (*weakSlot == nullptr) return;
  (void)targetOf(*weakSlot).leakWord();  // uncounted: nothing to release
  *weakSlot = nullptr;
}

// --- LazyRef ---

const StructDescriptor* LazyRef::descriptor() { return &kLazyRefDescriptor; }
const StructDescriptor* LazyRef::cacheDescriptor() { return &kLazyCacheRefDescriptor; }

Value LazyRef::create(const Value& initial, Generator generator, bool cache) {
  Value reference;
  void* payload = reference.allocStruct(cache ? &kLazyCacheRefDescriptor : &kLazyRefDescriptor);
  new (payload) LazyPayload{initial, Value(), generator};
  return reference;
}

Value LazyRef::get(void* payload, bool drop) { return evaluate(lazyOf(payload), drop, drop); }

}  // namespace uft
