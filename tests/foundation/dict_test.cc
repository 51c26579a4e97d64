/*
 * Checks the Dict container against its capacity rules, its lookup modes, copying, merging and the
 * shared empty instance. A Dict keeps its entries either in an array sorted by key word or, once
 * it outgrows that, in a hash table, and most tests drive it across that switch by inserting a
 * chosen number of integer keys. The helpers put, keysOf and isHashed write, list and classify a
 * Dict, so the tests read the payload directly only for capacity, count and used. The last test
 * replays a long random sequence against std::map and compares the full contents after each step.
 */
#include "foundation/dict.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/string.h"
#include "foundation/struct_descriptor.h"
#include "foundation/tuple.h"
#include "runtime_balance.h"
#include "test_text.h"

namespace uft {
namespace {

// The shared empty Dict is made before the balance is taken: it lives on.
class DictTest : public RuntimeBalanceTest {
 protected:
  void SetUp() override {
    (void)Dict::empty();
    RuntimeBalanceTest::SetUp();
  }
};

// The used field tells the two layouts apart: it stays 0 while entries are sorted, and a hash
// table keeps it at 1 or more even right after clear. A table without live keys therefore still
// counts as hashed.
bool isHashed(const Value& dict) { return Dict::payload(dict)->used != 0; }

// Stores key -> value.
void put(Value& dict, const Value& key, const Value& value) {
  // The returned slot belongs to the new or the existing entry, so the same call inserts and
  // overwrites. The Dict is passed by non-const reference because a lookup that inserts can make
  // the Value refer to another block, as it does when the Value holds the shared empty Dict.
  Dict::lookup(dict, key, kLookupFindOrInsert)->assign(value);
}

// The live keys in iteration order.
std::vector<uintptr_t> keysOf(const Value& dict) {
  // Raw words are collected instead of Values, so listing the keys does not change the reference
  // counts that some tests check.
  std::vector<uintptr_t> keys;
  const Value* key;
  // Position 0 both starts the walk and reports its end, and each returned position is handed back
  // to get the next entry. The value pointer is passed as null because only keys are wanted.
  for (uint32_t p = Dict::next(Dict::payload(dict), 0, &key, nullptr); p != 0;
       p = Dict::next(Dict::payload(dict), p, &key, nullptr)) {
    keys.push_back(key->word());
  }
  return keys;
}

TEST_F(DictTest, CapacityAndModeFollowTheGrowthRules) {
  struct Case {
    // Capacity handed to Dict::create, before any key is stored.
    uint32_t initial;
    // Number of distinct integer keys inserted, counting up from 0.
    uint32_t keys;
    uint32_t capacity;
    bool hashed;
  };
  // A full Dict doubles, and when the result becomes a hash table its size is a power of two.
  // Capacity 5 goes through 10 and 20 as a sorted array, then the 21st key doubles 20 to 40, which
  // becomes 64 slots. Capacity 3 goes through 6 and 12, and the 13th key asks for 24 and gets 32.
  // Capacity 0 cannot double, so its first key makes room for 2.
  const Case kCases[] = {
      // From capacity 1: sorted 1, 2, 4, 8, 16; a table of 32 at the 17th key.
      {1, 1, 1, false},
      {1, 2, 2, false},
      {1, 3, 4, false},
      {1, 9, 16, false},
      {1, 16, 16, false},
      {1, 17, 32, true},
      // A table of 32 slots takes up to 24 live slots, then doubles.
      {1, 24, 32, true},
      {1, 25, 64, true},
      {20, 20, 20, false},
      {20, 21, 64, true},
      {5, 6, 10, false},
      {5, 20, 20, false},
      {5, 21, 64, true},
      {3, 12, 12, false},
      {3, 13, 32, true},
      {0, 1, 2, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "capacity " << c.initial << ", " << c.keys << " keys");
    Value dict = Dict::create(c.initial);
    for (uint32_t k = 0; k < c.keys; ++k) put(dict, Value::fromInt(static_cast<int32_t>(k)), Value::fromInt(1));
    EXPECT_EQ(Dict::payload(dict)->capacity, c.capacity);
    EXPECT_EQ(isHashed(dict), c.hashed);
    EXPECT_EQ(Dict::length(dict), c.keys);
    // A multiset keeps repeats, so a key that the iteration yields twice after a resize shows up
    // as a count of 2 instead of vanishing.
    std::multiset<uintptr_t> seen;
    for (uintptr_t key : keysOf(dict)) seen.insert(key);
    ASSERT_EQ(seen.size(), c.keys);
    for (uint32_t k = 0; k < c.keys; ++k) {
      Value key = Value::fromInt(static_cast<int32_t>(k));
      EXPECT_EQ(seen.count(key.word()), 1u);
      EXPECT_NE(Dict::find(dict, key), nullptr);
    }
  }
}

TEST_F(DictTest, DictFromPairsStaysSortedUntilItGrows) {
  std::vector<Value> pairs;
  // Keys are supplied in descending order, 39 down to 1, so the ascending result below can only
  // come from sorting. Each key k carries -k, which shows that values move together with their
  // keys.
  for (int32_t k = 39; k > 0; --k) {
    pairs.push_back(Value::fromInt(k));
    pairs.push_back(Value::fromInt(-k));
  }
  Value dict = Dict::fromPairs(pairs.data(), 39);
  EXPECT_FALSE(isHashed(dict));
  // Building from pairs allocates exactly the number given and stays sorted at 39 entries, well
  // past the 16 at which a Dict grown from capacity 1 turns into a table.
  EXPECT_EQ(Dict::payload(dict)->capacity, 39u);
  std::vector<uintptr_t> keys = keysOf(dict);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  EXPECT_EQ(*Dict::find(dict, Value::fromInt(12)), Value::fromInt(-12));
  // The array is full, so the 40th key doubles 39 to 78, and the table takes the next power of
  // two, 128.
  put(dict, Value::fromInt(40), Value());
  EXPECT_TRUE(isHashed(dict));
  EXPECT_EQ(Dict::payload(dict)->capacity, 128u);

  // The two arrays are parallel: key i belongs to value i. Key 2 comes first here, yet the string
  // form lists 1 first because the entries are sorted.
  Value keyArray[] = {Value::fromInt(2), Value::fromInt(1)};
  Value valueArray[] = {String::fromCString("two"), String::fromCString("one")};
  Value fromArrays = Dict::fromArrays(keyArray, valueArray, 2);
  EXPECT_EQ(textOf(*Dict::find(fromArrays, Value::fromInt(2))), "two");
  EXPECT_EQ(textOf(fromArrays), "1:one;2:two");
}

TEST_F(DictTest, LookupModes) {
  // The loop runs the same checks on both layouts: 1 leaves the Dict a sorted array, 32 turns it
  // into a hash table below.
  for (uint32_t initial : {1u, 32u}) {
    SCOPED_TRACE(initial);
    Value dict = Dict::create(1);
    // The resize forces the hashed layout while the Dict is still empty; reaching it by insertion
    // would need 17 keys, which would spoil the length and count checks.
    if (initial == 32) Dict::resize(Dict::payload(dict), 32, true);
    Value key = String::fromCString("key");
    Value* slot = Dict::lookup(dict, key, kLookupFindOrInsert);
    ASSERT_NE(slot, nullptr);
    // A freshly inserted entry starts with a null value, so the caller has to assign through the
    // slot.
    EXPECT_TRUE(slot->isNull());
    EXPECT_EQ(Dict::length(dict), 1u);
    // One reference is the local variable and the other is the Dict's own; removal below must
    // bring the count back to 1.
    EXPECT_EQ(key.block()->count(), 2u);
    slot->assign(Value::fromInt(9));
    EXPECT_EQ(*Dict::lookup(dict, key, kLookupFindOrInsert), Value::fromInt(9));
    EXPECT_EQ(Dict::length(dict), 1u);
    EXPECT_EQ(*Dict::lookup(dict, key, kLookupFind), Value::fromInt(9));
    // Removal returns null whether or not the key was present, so its result cannot tell the two
    // apart. The second call covers the absent key.
    EXPECT_EQ(Dict::lookup(dict, key, kLookupRemove), nullptr);
    EXPECT_EQ(Dict::lookup(dict, key, kLookupRemove), nullptr);
    EXPECT_EQ(Dict::lookup(dict, key, kLookupFind), nullptr);
    EXPECT_EQ(Dict::length(dict), 0u);
    EXPECT_EQ(key.block()->count(), 1u);
  }
}

// The integer 5 and the atom "5" print alike but have different words, and two separately made
// strings with equal text are different blocks, so four entries result. Interning "5" again yields
// the same word and finds its entry, while a third fresh "text" string finds nothing.
TEST_F(DictTest, KeysAreComparedByWord) {
  Value five = Value::fromInt(5);
  Value fiveAtom = String::atomFromCString("5");
  Value first = String::fromCString("text");
  Value second = String::fromCString("text");
  Value dict = Dict::create(1);
  put(dict, five, String::fromCString("int"));
  put(dict, fiveAtom, String::fromCString("atom"));
  put(dict, first, String::fromCString("first"));
  put(dict, second, String::fromCString("second"));
  EXPECT_EQ(Dict::length(dict), 4u);
  EXPECT_EQ(textOf(*Dict::find(dict, Value::fromInt(5))), "int");
  EXPECT_EQ(textOf(*Dict::find(dict, String::atomFromCString("5"))), "atom");
  EXPECT_EQ(textOf(*Dict::find(dict, first)), "first");
  EXPECT_EQ(textOf(*Dict::find(dict, second)), "second");
  EXPECT_EQ(Dict::find(dict, String::fromCString("text")), nullptr);
}

TEST_F(DictTest, SortedOrderIsTotalForWordsFarApart) {
  // Words more than 2^31 apart: a signed difference would make these cycle.
  std::vector<Value> keys = {
      Value::fromInt(0),           Value::fromInt(-1),           Value::fromInt(Value::kMaxInt),
      Value::fromInt(Value::kMinInt), Value::fromFloat(-2.0f),      Value::fromFloat(2.0f),
      Value::fromFloat(-0.5f),     String::fromCString("block"), Value::fromInt(1 << 28),
      Value::fromInt(-(1 << 28)),  Value(),
  };
  // Each round starts the insertion with a different key, so new entries land at the front, middle
  // and end of the array in varying order. The 11 keys fit in 16 sorted places, so the Dict never
  // becomes a table here.
  for (size_t rotation = 0; rotation < keys.size(); ++rotation) {
    SCOPED_TRACE(rotation);
    Value dict = Dict::create(1);
    for (size_t i = 0; i < keys.size(); ++i) put(dict, keys[(i + rotation) % keys.size()], Value::fromInt(1));
    ASSERT_FALSE(isHashed(dict));
    for (const Value& key : keys) EXPECT_NE(Dict::find(dict, key), nullptr) << key.word();
    std::vector<uintptr_t> order = keysOf(dict);
    EXPECT_EQ(order.size(), keys.size());
    // The words are compared as unsigned integers, the order that the sorted array has to follow.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  }
}

TEST_F(DictTest, RemovedSlotsAreReusedAndTablesNeverShrink) {
  Value dict = Dict::create(1);
  // Seventeen keys are the fewest that turn a Dict created with capacity 1 into a table, here one
  // of 32 slots.
  for (int32_t k = 0; k < 17; ++k) put(dict, Value::fromInt(k), Value::fromInt(k));
  ASSERT_TRUE(isHashed(dict));
  DictPayload* payload = Dict::payload(dict);
  uint32_t usedWithAll = payload->used;
  for (int32_t k = 0; k < 17; ++k) Dict::lookup(dict, Value::fromInt(k), kLookupRemove);
  EXPECT_TRUE(isHashed(dict));
  EXPECT_EQ(payload->capacity, 32u);
  EXPECT_EQ(payload->count, 0u);
  EXPECT_EQ(payload->used, usedWithAll);  // the slots are deleted, not empty
  EXPECT_TRUE(keysOf(dict).empty());

  // A key whose probe passes its own deleted slot goes back there.
  put(dict, Value::fromInt(3), Value::fromInt(33));
  EXPECT_EQ(payload->used, usedWithAll);
  EXPECT_EQ(Dict::length(dict), 1u);

  // Churn: insert and remove fresh keys; the deleted slots are dropped by
  // rehashing at the same size, since few entries are live.
  for (int32_t k = 100; k < 400; ++k) {
    put(dict, Value::fromInt(k), Value::fromInt(k));
    Dict::lookup(dict, Value::fromInt(k), kLookupRemove);
  }
  EXPECT_EQ(Dict::payload(dict)->capacity, 32u);
  // Key 3 was live during the whole churn, so it must have been carried over by each rehash with
  // its value.
  EXPECT_EQ(*Dict::find(dict, Value::fromInt(3)), Value::fromInt(33));
}

TEST_F(DictTest, ClearEmptiesEverySlot) {
  Value dict = Dict::create(1);
  Value text = String::fromCString("held");
  for (int32_t k = 0; k < 20; ++k) put(dict, Value::fromInt(k), text);
  // Leaves 19 live entries and one deleted slot, so clear has to deal with both kinds.
  Dict::lookup(dict, Value::fromInt(0), kLookupRemove);
  Dict::clear(Dict::payload(dict));
  // Only the local variable still refers to the string: the removal gave back one reference and
  // clear the other 19.
  EXPECT_EQ(text.block()->count(), 1u);
  EXPECT_EQ(Dict::length(dict), 0u);
  // Clearing a table also forgets deleted slots, and the remaining 1 keeps it marked as hashed.
  EXPECT_EQ(Dict::payload(dict)->used, 1u);
  EXPECT_TRUE(keysOf(dict).empty());
  // Three quarters of the slots take new keys without a resize.
  for (int32_t k = 0; k < 24; ++k) put(dict, Value::fromInt(1000 + k), Value());
  EXPECT_EQ(Dict::payload(dict)->capacity, 32u);

  Value sorted = Dict::create(4);
  put(sorted, Value::fromInt(1), text);
  Dict::clear(Dict::payload(sorted));
  EXPECT_EQ(Dict::length(sorted), 0u);
  // A sorted Dict keeps its array when cleared, so it can be refilled without growing.
  EXPECT_EQ(Dict::payload(sorted)->capacity, 4u);
  EXPECT_EQ(text.block()->count(), 1u);
}

TEST_F(DictTest, CopiesAreIndependent) {
  // A copy of an empty sorted Dict has no array; its first key makes room for 2.
  Value holder = Dict::empty();
  holder.makeUnique();
  ASSERT_NE(holder, Dict::empty());
  EXPECT_EQ(Dict::payload(holder)->capacity, 0u);
  put(holder, Value::fromInt(1), Value());
  EXPECT_EQ(Dict::payload(holder)->capacity, 2u);

  struct Case {
    uint32_t keys;
    uint32_t copyCapacity;
    bool hashed;
  };
  // A sorted copy is trimmed to its entries: 3 keys sit in an array of 4 in the source but 3 in
  // the copy. A hashed copy keeps a power of two, 32 slots for 17 keys and 64 for 40.
  const Case kCases[] = {{3, 3, false}, {16, 16, false}, {17, 32, true}, {40, 64, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.keys);
    Value dict = Dict::create(1);
    for (uint32_t k = 0; k < c.keys; ++k) put(dict, Value::fromInt(static_cast<int32_t>(k)), Value::fromInt(7));
    Value copy = dict;
    copy.makeUnique();
    EXPECT_EQ(Dict::payload(copy)->capacity, c.copyCapacity);
    EXPECT_EQ(isHashed(copy), c.hashed);
    std::vector<uintptr_t> copyKeys = keysOf(copy), keys = keysOf(dict);
    // Both lists are sorted first because only the set of keys has to agree, not the place an
    // entry takes in a hash table.
    std::sort(copyKeys.begin(), copyKeys.end());
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(copyKeys, keys);
    put(copy, Value::fromInt(0), Value::fromInt(8));
    EXPECT_EQ(*Dict::find(dict, Value::fromInt(0)), Value::fromInt(7));
  }
}

TEST_F(DictTest, StringForm) {
  Value a = String::atomFromCString("a");
  Value b = String::atomFromCString("b");
  Value dict = Dict::create(1);
  put(dict, a, Value::fromInt(1));
  put(dict, b, Value::fromInt(2));
  // Entries come out in the order of the key words, which for atoms does not follow their text, so
  // the expected string depends on which word is smaller.
  EXPECT_EQ(textOf(dict), a.word() < b.word() ? "a:1;b:2" : "b:2;a:1");
  EXPECT_EQ(textOf(Dict::empty()), "");
}

TEST_F(DictTest, MergeFillsOrOverwrites) {
  Value a = String::atomFromCString("ma"), b = String::atomFromCString("mb"), c = String::atomFromCString("mc");
  Value source = Dict::create(3);
  put(source, a, Value::fromInt(2));
  put(source, b, Value::fromInt(3));
  put(source, c, Value::fromInt(4));
  // With overwrite off, a keeps its 1 but b still receives 3, because a key whose value is null
  // counts as unfilled. With overwrite on, a becomes 2. The missing key c is added both times.
  for (bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite);
    Value destination = Dict::create(1);
    put(destination, a, Value::fromInt(1));
    put(destination, b, Value());
    Dict::merge(destination, source, overwrite);
    EXPECT_EQ(*Dict::find(destination, a), Value::fromInt(overwrite ? 2 : 1));
    EXPECT_EQ(*Dict::find(destination, b), Value::fromInt(3));
    EXPECT_EQ(*Dict::find(destination, c), Value::fromInt(4));
  }
}

TEST_F(DictTest, TheSharedEmptyDictNeverChanges) {
  // Inserting through a Value that holds the shared Dict gives that Value a Dict of its own, and
  // the shared block stays empty. Merging into such a Value must do the same.
  Value holder = Dict::empty();
  put(holder, Value::fromInt(1), Value::fromInt(2));
  EXPECT_NE(holder, Dict::empty());
  EXPECT_EQ(Dict::length(holder), 1u);

  Value merged = Dict::empty();
  Value source = Dict::create(1);
  put(source, Value::fromInt(3), Value::fromInt(4));
  Dict::merge(merged, source, false);
  EXPECT_NE(merged, Dict::empty());

  EXPECT_EQ(Dict::lookup(holder, Value::fromInt(9), kLookupFind), nullptr);
  Value reader = Dict::empty();
  // Removing an absent key needs no change, so the Value must keep the shared block and not get a
  // private copy.
  EXPECT_EQ(Dict::lookup(reader, Value::fromInt(9), kLookupRemove), nullptr);
  EXPECT_EQ(reader, Dict::empty());
  EXPECT_EQ(Dict::length(Dict::empty()), 0u);
  EXPECT_EQ(Dict::payload(Dict::empty())->capacity, 1u);
}

// Random inserts, removals, finds, clears and copies of integer, atom and
// block keys, checked against std::map after every step.
TEST_F(DictTest, RandomOperationsMatchStdMap) {
  // The fixed seed gives the same sequence on each run, so a reported step number can be
  // reproduced.
  std::mt19937 random(20240611);
  // The pool keeps its keys alive for the whole test. The model stores bare words without
  // references, and a released block could otherwise have its word reused by another key.
  std::vector<Value> pool;
  for (int32_t i = -40; i < 40; ++i) pool.push_back(Value::fromInt(i * 104729));
  pool.push_back(Value::fromInt(Value::kMinInt));
  pool.push_back(Value::fromInt(Value::kMaxInt));
  for (int i = 0; i < 60; ++i) pool.push_back(String::atomFromCString(("key" + std::to_string(i)).c_str()));
  // Sixty blocks with the same text are sixty different keys, since comparison goes by word.
  for (int i = 0; i < 60; ++i) pool.push_back(String::fromCString("block"));
  for (int i = 0; i < 20; ++i) pool.push_back(Token::create());
  for (int i = 0; i < 20; ++i) pool.push_back(Tuple::single(Value::fromInt(i)));

  for (uint32_t initial : {1u, 3u, 20u}) {
    SCOPED_TRACE(initial);
    Value dict = Dict::create(initial);
    std::map<uintptr_t, int32_t> model;
    for (int step = 0; step < 3000; ++step) {
      // About half of the steps insert or overwrite, 40 percent remove, 9 percent only look up,
      // and the remaining 1 percent clear the Dict on even steps or replace it with a copy on odd
      // ones.
      const Value& key = pool[random() % pool.size()];
      uint32_t action = random() % 100;
      if (action < 50) {
        int32_t value = static_cast<int32_t>(random() % 1000);
        put(dict, key, Value::fromInt(value));
        model[key.word()] = value;
      } else if (action < 90) {
        EXPECT_EQ(Dict::lookup(dict, key, kLookupRemove), nullptr);
        model.erase(key.word());
      } else if (action < 99) {
        const Value* found = Dict::find(dict, key);
        ASSERT_EQ(found != nullptr, model.count(key.word()) == 1);
      } else if (step % 2 == 0) {
        Dict::clear(Dict::payload(dict));
        model.clear();
      } else {
        Value copy = dict;
        copy.makeUnique();
        // The test goes on with the copy, so later steps also exercise whatever layout and
        // capacity copying produced.
        dict = copy;
      }
      ASSERT_EQ(Dict::length(dict), model.size()) << "step " << step;
      std::vector<uintptr_t> keys = keysOf(dict);
      // While the Dict is sorted its iteration order must equal that of the map, which is
      // ascending by word. A hash table promises no order, so it gets only the checks below.
      if (!isHashed(dict)) {
        std::vector<uintptr_t> want;
        for (const auto& entry : model) want.push_back(entry.first);
        ASSERT_EQ(keys, want) << "step " << step;
      }
      std::sort(keys.begin(), keys.end());
      // No repeated key, an equal number of keys and, below, each model key found with its value
      // together prove that the contents are identical.
      ASSERT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << "step " << step;
      ASSERT_EQ(keys.size(), model.size());
      for (const auto& entry : model) {
        const Value* found = Dict::find(dict, Value::fromWord(entry.first));
        ASSERT_NE(found, nullptr) << "step " << step;
        ASSERT_EQ(*found, Value::fromInt(entry.second)) << "step " << step;
      }
    }
  }
}

}  // namespace
}  // namespace uft
