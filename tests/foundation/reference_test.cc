/*
 * Checks values that stand for another value: plain, mutable and cache references, weak
 * references, and lazy ones filled by a generator. The usual pattern is to build a reference,
 * disturb it with a set, release or purge, and look through it again with resolve or textOf. Weak
 * references need a target whose payload has a weak slot, which the test's own Referent type
 * supplies. The lazy tests share one call counter and reset it before use. The balance fixture
 * adds a check that the storage was given back.
 */
#include "foundation/reference.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/struct_descriptor.h"
#include "runtime_balance.h"
#include "test_text.h"

namespace uft {
namespace {

class ReferenceTest : public RuntimeBalanceTest {};

// A weakly referenceable type: its payload keeps a weak slot.
struct Referent {
  // Holds the payload address of the weak reference to this value, or null while there is none. It
  // is a bare pointer and does not keep the weak reference alive.
  void* weakSlot;
};

void destroyReferent(const StructDescriptor*, void* payload) {
  // Detaches the weak reference before the payload goes away, so that it resolves to null
  // afterwards instead of naming freed storage.
  WeakRef::clearTarget(&static_cast<Referent*>(payload)->weakSlot);
}

void copyReferent(const StructDescriptor*, void* destination, const void*) {
  // The slot is not copied, because the weak reference in it belongs to the source. With a shared
  // slot, destroying the copy would detach a reference whose real target is still alive.
  static_cast<Referent*>(destination)->weakSlot = nullptr;
}

void** referentWeakSlot(const StructDescriptor*, void* payload) {
  return &static_cast<Referent*>(payload)->weakSlot;
}

// The slot function is what lets WeakRef::get accept this type. The null after it is the purge
// hook, so the purge helper below must not be used on a Referent.
constexpr StructDescriptor kReferentDescriptor = {sizeof(Referent),
                                                  "test::Referent",
                                                  &destroyReferent,
                                                  &copyReferent,
                                                  &StructDescriptor::defaultToString,
                                                  &StructDescriptor::defaultQuery,
                                                  &referentWeakSlot,
                                                  nullptr,
                                                  0};

Value newReferent() {
  Value value;
  // The slot has to be null before the first WeakRef::get, which would otherwise take leftover
  // bytes for an existing weak reference.
  static_cast<Referent*>(value.allocStruct(&kReferentDescriptor))->weakSlot = nullptr;
  return value;
}

// Calls the purge hook directly. The reference must be of a cache kind, since the hook is null for
// plain and mutable references.
void purge(const Value& reference) {
  const StructDescriptor* descriptor = reference.descriptor();
  descriptor->purge(descriptor, reference.payload());
}

TEST_F(ReferenceTest, CreateTakesTheKindModuloFour) {
  struct Case {
    int kind;
    const StructDescriptor* want;
  };
  // The remainder modulo 4 selects the type: 5 behaves as 1 (mutable) and 6 as 2 (cache).
  const Case kCases[] = {
      {0, Ref::valueRefDescriptor()},      {1, Ref::mutableRefDescriptor()},
      {2, Ref::cacheRefDescriptor()},      {3, Ref::mutableCacheRefDescriptor()},
      {5, Ref::mutableRefDescriptor()},    {6, Ref::cacheRefDescriptor()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.kind);
    Value reference = Ref::create(Value::fromInt(3), c.kind);
    EXPECT_EQ(reference.descriptor(), c.want);
    EXPECT_EQ(reference.resolve(), Value::fromInt(3));
    EXPECT_EQ(reference.descriptor()->purge != nullptr, c.kind % 4 >= 2);
  }
}

TEST_F(ReferenceTest, ResolutionGoesOneStep) {
  Value inner = Ref::create(Value::fromInt(3), Ref::kValueRef);
  Value outer = Ref::create(inner, Ref::kValueRef);
  EXPECT_EQ(inner.resolve(), Value::fromInt(3));
  // The outer reference yields the inner reference, not 3; reaching the number takes a second
  // resolve.
  EXPECT_EQ(outer.resolve(), inner);
  EXPECT_EQ(textOf(Ref::create(Value::fromInt(12), Ref::kValueRef)), "12");
  EXPECT_EQ(textOf(Ref::create(Value(), Ref::kValueRef)), "null");
}

TEST_F(ReferenceTest, QueryProtocol) {
  Value valueAtom = predefinedAtom(atoms::k_Value);
  Value accessorAtom = predefinedAtom(atoms::k_MutableRef__accessor);
  Value reference = Ref::create(Value::fromInt(4), Ref::kValueRef);
  Value mutableRef = Ref::create(Value::fromInt(4), Ref::kMutableCacheRef);

  EXPECT_TRUE(reference.query(valueAtom, nullptr));
  // The 99 is a marker: a type query answers through its return value and leaves the out argument
  // alone.
  Value out = Value::fromInt(99);
  EXPECT_TRUE(reference.query(predefinedAtom(atoms::k_ValueRef), &out));
  EXPECT_EQ(out, Value::fromInt(99));
  // The key must be the atom itself. Neither its number as an integer nor the same text as a plain
  // string matches.
  EXPECT_FALSE(reference.query(Value::fromInt(static_cast<int32_t>(atoms::k_Value)), &out));
  EXPECT_FALSE(reference.query(String::fromCString("Value"), &out));
  EXPECT_EQ(out, Value::fromInt(99));

  const void* accessor = nullptr;
  // The accessor is offered by the mutable cache reference but not by the plain one, and here the
  // out argument receives a pointer.
  EXPECT_FALSE(reference.query(accessorAtom, &accessor));
  EXPECT_TRUE(mutableRef.query(accessorAtom, &accessor));
  EXPECT_NE(accessor, nullptr);
}

TEST_F(ReferenceTest, MutableRefChangesInPlace) {
  Value reference = Ref::create(Value(), Ref::kMutableRef);
  // Both holders share one block and set does not split them, so a change made through one shows
  // through the other.
  Value otherHolder = reference;
  EXPECT_TRUE(reference.resolve().isNull());
  MutableRef::set(reference, Value::fromInt(7));
  EXPECT_EQ(otherHolder.resolve(), Value::fromInt(7));

  Value text = String::fromCString("only held by the reference");
  MutableRef::set(reference, text);
  // The two counts are the variable text and the reference. Replacing the content must drop the
  // second, or the string would leak.
  EXPECT_EQ(text.block()->count(), 2u);
  MutableRef::set(reference, Value::fromInt(8));
  EXPECT_EQ(text.block()->count(), 1u);
  EXPECT_EQ(otherHolder.resolve(), Value::fromInt(8));

  Value fixed = Ref::create(Value::fromInt(1), Ref::kValueRef);
  // Setting a plain value reference is silently ignored, so it still resolves to 1.
  MutableRef::set(fixed, Value::fromInt(2));
  EXPECT_EQ(fixed.resolve(), Value::fromInt(1));
}

TEST_F(ReferenceTest, WeakReferenceFollowsItsTarget) {
  Value target = newReferent();
  Value first = WeakRef::get(target);
  Value second = WeakRef::get(target);
  ASSERT_TRUE(first.isStructOf(WeakRef::descriptor()));
  // A target has one weak reference at a time, and a second get hands out the same block, hence
  // its count of 2.
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.block()->count(), 2u);
  EXPECT_EQ(target.block()->count(), 1u);  // not counted
  EXPECT_EQ(first.resolve(), target);
  // This was the sole counted holder, so the release destroys the Referent, and destroyReferent
  // detaches the weak reference that first still holds.
  target.release();
  EXPECT_TRUE(first.resolve().isNull());
  EXPECT_EQ(textOf(first), "null");
}

TEST_F(ReferenceTest, DroppedWeakReferenceClearsTheSlot) {
  Value target = newReferent();
  Value first = WeakRef::get(target);
  Value again = WeakRef::get(target);
  first.release();
  // The slot is emptied when the last holder goes, not the first. If it kept the old address, the
  // next get would return freed storage.
  again.release();
  EXPECT_EQ(static_cast<Referent*>(target.payload())->weakSlot, nullptr);
  Value fresh = WeakRef::get(target);
  EXPECT_EQ(fresh.resolve(), target);
  EXPECT_EQ(static_cast<Referent*>(target.payload())->weakSlot, fresh.payload());
}

TEST_F(ReferenceTest, OnlyWeaklyReferenceableValuesGetWeakReferences) {
  // A type without a weak slot gives a null Value, as do strings and integers.
  EXPECT_TRUE(WeakRef::get(Ref::create(Value::fromInt(1), Ref::kValueRef)).isNull());
  EXPECT_TRUE(WeakRef::get(String::fromCString("text")).isNull());
  EXPECT_TRUE(WeakRef::get(Value::fromInt(1)).isNull());
}

TEST_F(ReferenceTest, CopyOfAWeakReferenceNeitherLeaksNorDangles) {
  Value target = newReferent();
  Value original = WeakRef::get(target);
  Value copy = original;
  // The slot can record a single weak reference, so the copy starts detached and resolves to null
  // while the original keeps the target.
  copy.makeUnique();
  ASSERT_NE(copy, original);
  EXPECT_TRUE(copy.resolve().isNull());
  EXPECT_EQ(original.resolve(), target);
  EXPECT_EQ(target.block()->count(), 1u);
  copy.release();
  // Releasing the detached copy must not empty a slot that names the original.
  EXPECT_EQ(static_cast<Referent*>(target.payload())->weakSlot, original.payload());
  target.release();  // must reach the original, not a freed copy
  EXPECT_TRUE(original.resolve().isNull());
}

// Counts runs of both generators below; a lazy test must zero it first, because it outlives the
// single test.
int g_generatorCalls = 0;

Value generateNine(const Value& argument, bool) {
  ++g_generatorCalls;
  EXPECT_TRUE(argument.isNull());
  return Value::fromInt(9);
}

// Makes a new string on each call, so the lazy reference is its sole holder and a purge can drop
// it.
Value generateText(const Value&, bool) {
  ++g_generatorCalls;
  return String::fromCString("computed");
}

TEST_F(ReferenceTest, LazyReferenceCallsItsGeneratorOnce) {
  g_generatorCalls = 0;
  // Creating the reference runs nothing. The first resolve computes and stores 9, and the later
  // reads reuse it, leaving the counter at 1.
  Value lazy = LazyRef::create(Value(), &generateNine, false);
  EXPECT_EQ(g_generatorCalls, 0);
  EXPECT_EQ(lazy.resolve(), Value::fromInt(9));
  EXPECT_EQ(lazy.resolve(), Value::fromInt(9));
  EXPECT_EQ(textOf(lazy), "9");
  EXPECT_EQ(g_generatorCalls, 1);

  // A non-null initial value counts as already computed, so the generator stays unused.
  Value initial = LazyRef::create(Value::fromInt(4), &generateNine, false);
  EXPECT_EQ(initial.resolve(), Value::fromInt(4));
  EXPECT_EQ(LazyRef::get(initial.payload(), false), Value::fromInt(4));
  EXPECT_EQ(g_generatorCalls, 1);
}

TEST_F(ReferenceTest, LazyGetKeepsTheGeneratorUnlessDropped) {
  g_generatorCalls = 0;
  Value lazy = LazyRef::create(Value(), &generateText, true);
  // With false the generator is kept, so the get after the purge computes the text again and the
  // counter reaches 2.
  EXPECT_EQ(textOf(LazyRef::get(lazy.payload(), false)), "computed");
  purge(lazy);  // the result had no other holder
  EXPECT_EQ(textOf(LazyRef::get(lazy.payload(), false)), "computed");
  EXPECT_EQ(g_generatorCalls, 2);
  Value kept = LazyRef::get(lazy.payload(), false);
  purge(lazy);  // `kept` also holds the result: nothing is dropped
  EXPECT_EQ(LazyRef::get(lazy.payload(), false), kept);
  kept.release();
  purge(lazy);
  // Computing with the drop flag lets the generator go.
  EXPECT_EQ(textOf(LazyRef::get(lazy.payload(), true)), "computed");
  purge(lazy);
  // Result and generator are both gone, so null is the lasting answer. The third and last run was
  // the get with true.
  EXPECT_TRUE(LazyRef::get(lazy.payload(), true).isNull());
  EXPECT_TRUE(lazy.resolve().isNull());
  EXPECT_EQ(g_generatorCalls, 3);

  // After a query the generator is gone: a purged result is not computed again.
  Value queried = LazyRef::create(Value(), &generateText, true);
  EXPECT_EQ(textOf(queried), "computed");
  purge(queried);
  EXPECT_TRUE(queried.resolve().isNull());
  EXPECT_EQ(g_generatorCalls, 4);
}

TEST_F(ReferenceTest, PurgeDropsOnlyWhatNobodyElseHolds) {
  // The string is a temporary, which leaves the reference as its only holder.
  Value cache = Ref::create(String::fromCString("cached"), Ref::kCacheRef);
  purge(cache);
  EXPECT_TRUE(cache.resolve().isNull());

  Value shared = String::fromCString("shared");
  Value held = Ref::create(shared, Ref::kMutableCacheRef);
  purge(held);
  EXPECT_EQ(held.resolve(), shared);

  Value number = Ref::create(Value::fromInt(3), Ref::kCacheRef);
  purge(number);
  // An integer has no other holder that could protect it, so the purge clears the reference.
  EXPECT_TRUE(number.resolve().isNull());
}

TEST_F(ReferenceTest, CacheKindsAreTracked) {
  Runtime* runtime = Runtime::instance();
  Value cache = Ref::create(Value::fromInt(1), Ref::kCacheRef);
  Value plain = Ref::create(Value::fromInt(2), Ref::kValueRef);
  bool sawCache = false;
  bool sawPlain = false;
  // The cursor belongs to the runtime and may stand anywhere after an earlier walk; a new walk
  // needs this rewind and a flag of 0.
  runtime->rewindTracked();
  int flag = 0;
  Value tracked;
  while (runtime->nextTracked(flag, tracked)) {
    // The list may also hold cache values made elsewhere, so the loop looks for these two by
    // identity instead of counting entries.
    sawCache |= tracked == cache;
    sawPlain |= tracked == plain;
  }
  EXPECT_TRUE(sawCache);
  EXPECT_FALSE(sawPlain);
}

}  // namespace
}  // namespace uft
