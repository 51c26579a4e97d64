/*
 * Drives Set through its static functions and checks the members against sorted words or a
 * std::set of words. A member is identified by its value word, and a walk yields the words in
 * ascending order, so an ordered standard container can serve as the model. Insertions may wait
 * unmerged inside the Set until something reads it, which is why several tests vary how many
 * insertions come between two reads. The larger tests use random generators with fixed seeds, so a
 * failing step comes back on the next run.
 */
#include "foundation/set.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The shared empty Set is made before the balance is taken: it lives on.
class SetTest : public RuntimeBalanceTest {
 protected:
  void SetUp() override {
    (void)Set::empty();
    RuntimeBalanceTest::SetUp();
  }
};

// Position 0 both starts the walk and ends it, so an empty Set gives an empty vector. The result
// holds plain words, not references: it keeps no block alive and is meaningful only while
// something else holds the members.
std::vector<uintptr_t> membersOf(const Value& set) {
  std::vector<uintptr_t> members;
  const Value* member;
  for (uint32_t p = Set::next(set, 0, &member); p != 0; p = Set::next(set, p, &member)) {
    members.push_back(member->word());
  }
  return members;
}

uint32_t capacityOf(const Value& set) { return Set::payload(set)->capacity; }

// The result of lookup tells whether the value is a member after the call, not whether the call
// changed anything. Inserting twice therefore gives true both times, and removing gives false both
// times.
TEST_F(SetTest, LookupModes) {
  Value set = Set::fromArray(nullptr, 0, 4);
  Value atom = String::atomFromCString("member");
  EXPECT_TRUE(Set::lookup(set, atom, kLookupFindOrInsert));
  EXPECT_TRUE(Set::lookup(set, atom, kLookupFindOrInsert));
  EXPECT_EQ(Set::length(set), 1u);
  EXPECT_TRUE(Set::lookup(set, atom, kLookupFind));
  EXPECT_TRUE(Set::contains(set, String::atomFromCString("member")));
  EXPECT_FALSE(Set::lookup(set, atom, kLookupRemove));
  EXPECT_FALSE(Set::lookup(set, atom, kLookupRemove));
  EXPECT_FALSE(Set::lookup(set, atom, kLookupFind));
  EXPECT_EQ(Set::length(set), 0u);
}

TEST_F(SetTest, CapacityDoubles) {
  Value set = Set::fromArray(nullptr, 0, 0);
  EXPECT_EQ(capacityOf(set), 1u);
  // Entry i is the capacity after i + 1 insertions. The third insertion finds 2 places full and
  // doubles to 4, the fourth fits, and the fifth doubles to 8.
  const uint32_t kCapacities[] = {1, 2, 4, 4, 8};
  for (int32_t i = 0; i < 5; ++i) {
    Set::lookup(set, Value::fromInt(i), kLookupFindOrInsert);
    EXPECT_EQ(capacityOf(set), kCapacities[i]) << "after " << i + 1 << " insertions";
  }
  // Reserve sets the exact capacity and can shrink: 5 members in 8 places end up in 5. Clear then
  // drops the members but keeps the room.
  Set::reserve(set, 5);
  EXPECT_EQ(capacityOf(set), 5u);
  Set::clear(set);
  EXPECT_EQ(Set::length(set), 0u);
  EXPECT_EQ(capacityOf(set), 5u);
}

TEST_F(SetTest, MakersSortTheirMembers) {
  Value x = Value::fromInt(1), y = Value::fromInt(2), z = String::fromCString("z");
  Value pair = Set::pair(y, x);
  EXPECT_EQ(membersOf(pair), (std::vector<uintptr_t>{x.word(), y.word()}));
  EXPECT_EQ(capacityOf(pair), 2u);

  // The word of z is not known in advance, so the expected order is computed from the words
  // instead of being written out.
  std::vector<uintptr_t> sorted = {x.word(), y.word(), z.word()};
  std::sort(sorted.begin(), sorted.end());
  for (const auto& order : {std::vector<Value>{x, y, z}, {z, y, x}, {y, z, x}}) {
    Value set = Set::fromArray(order.data(), 3, 3);
    EXPECT_EQ(membersOf(set), sorted);
    for (const Value& member : order) EXPECT_TRUE(Set::contains(set, member));
  }
  EXPECT_EQ(membersOf(Set::triple(z, x, y)), sorted);
  EXPECT_EQ(Set::length(Set::single(z)), 1u);
  // A null Value counts as a member like any other.
  EXPECT_EQ(Set::length(Set::quad(z, x, y, Value())), 4u);
  EXPECT_EQ(Set::length(Set::quint(z, x, y, Value(), Value::fromInt(3))), 5u);
}

// An array with repeats is taken as it is, unlike insertion through lookup, which adds no second
// copy. Removing takes out one occurrence: lookup reports false, yet the other copy is still found
// and the length goes from 3 to 2.
TEST_F(SetTest, RepeatedValuesAreKept) {
  Value a = String::atomFromCString("twice");
  Value values[] = {a, Value::fromInt(3), a};
  Value set = Set::fromArray(values, 3, 3);
  EXPECT_EQ(Set::length(set), 3u);
  EXPECT_FALSE(Set::lookup(set, a, kLookupRemove));
  EXPECT_TRUE(Set::contains(set, a));
  EXPECT_EQ(Set::length(set), 2u);
}

// Equal text does not make equal members. The two strings have different words, as do the integer
// 5 and the atom "5", so four members remain, and a third string with the same text is not found.
TEST_F(SetTest, MembersAreComparedByWord) {
  Value first = String::fromCString("same");
  Value second = String::fromCString("same");
  Value set = Set::fromArray(nullptr, 0, 1);
  Set::lookup(set, first, kLookupFindOrInsert);
  Set::lookup(set, second, kLookupFindOrInsert);
  Set::lookup(set, Value::fromInt(5), kLookupFindOrInsert);
  Set::lookup(set, String::atomFromCString("5"), kLookupFindOrInsert);
  EXPECT_EQ(Set::length(set), 4u);
  EXPECT_FALSE(Set::contains(set, String::fromCString("same")));
}

TEST_F(SetTest, StringFormFollowsSetOrder) {
  Value set = Set::pair(Value::fromInt(2), Value::fromInt(1));
  EXPECT_EQ(textOf(set), "[1,2]");
}

// A change replaces the Value in the caller's holder, so the shared Set stays as it was. Removing
// an absent member changes nothing and leaves the holder on the shared Set, while reserve moves it
// to a Set of its own even though no member is added.
TEST_F(SetTest, TheSharedEmptySetNeverChanges) {
  Value holder = Set::empty();
  EXPECT_FALSE(Set::lookup(holder, Value::fromInt(1), kLookupRemove));
  EXPECT_EQ(holder, Set::empty());
  EXPECT_TRUE(Set::lookup(holder, Value::fromInt(1), kLookupFindOrInsert));
  EXPECT_NE(holder, Set::empty());
  Value reserved = Set::empty();
  Set::reserve(reserved, 8);
  EXPECT_NE(reserved, Set::empty());
  EXPECT_EQ(Set::length(Set::empty()), 0u);
  EXPECT_EQ(capacityOf(Set::empty()), 1u);
}

TEST_F(SetTest, SortValuesMatchesStdSort) {
  std::mt19937 random(7);
  for (uint32_t n = 0; n < 60; ++n) {
    SCOPED_TRACE(n);
    std::vector<Value> values;
    for (uint32_t i = 0; i < n; ++i) {
      // Few distinct values, so that runs of equal words are common.
      uint32_t pick = random() % 8;
      // Picks 0 to 5 give integers from -300000000 to 200000000 in steps of 100000000; picks 6 and
      // 7 give the two floats. With eight possible values, repeats are certain from n = 9 on.
      values.push_back(pick < 6 ? Value::fromInt(static_cast<int32_t>(pick) * 100000000 - 300000000)
                                : Value::fromFloat(pick == 6 ? -1.5f : 3.0f));
    }
    std::vector<uintptr_t> want;
    for (const Value& value : values) want.push_back(value.word());
    std::sort(want.begin(), want.end());
    Set::sortValues(values.data(), n);
    std::vector<uintptr_t> got;
    for (const Value& value : values) got.push_back(value.word());
    EXPECT_EQ(got, want);
  }
}

// Random insertions, removals and finds of integer, atom and block members,
// checked against std::set after every step.
TEST_F(SetTest, RandomOperationsMatchStdSet) {
  std::mt19937 random(99);
  // The pool holds a reference to each block for the whole test. The model stores bare words, so a
  // block freed halfway could have its word taken over by a new one and confuse the two.
  std::vector<Value> pool;
  for (int32_t i = -40; i < 40; ++i) pool.push_back(Value::fromInt(i * 7919 * 97));
  pool.push_back(Value::fromInt(Value::kMinInt));
  pool.push_back(Value::fromInt(Value::kMaxInt));
  for (int i = 0; i < 60; ++i) pool.push_back(String::atomFromCString(("member" + std::to_string(i)).c_str()));
  for (int i = 0; i < 60; ++i) pool.push_back(String::fromCString("block"));
  for (int i = 0; i < 20; ++i) pool.push_back(Token::create());
  for (int i = 0; i < 20; ++i) pool.push_back(Tuple::single(Value::fromInt(i)));

  Value set = Set::fromArray(nullptr, 0, 0);
  std::set<uintptr_t> model;
  for (int step = 0; step < 6000; ++step) {
    const Value& value = pool[random() % pool.size()];
    // Out of 100 draws, 50 insert, 40 remove, 9 find and 1 clears, so the Set keeps growing and
    // shrinking.
    uint32_t action = random() % 100;
    bool member;
    if (action < 50) {
      member = Set::lookup(set, value, kLookupFindOrInsert);
      model.insert(value.word());
    } else if (action < 90) {
      member = Set::lookup(set, value, kLookupRemove);
      model.erase(value.word());
    } else if (action < 99) {
      member = Set::lookup(set, value, kLookupFind);
    } else {
      Set::clear(set);
      model.clear();
      member = false;
    }
    // The model is changed before this check, so its count is the membership after the step, the
    // same thing lookup reports. After a clear both sides are false.
    ASSERT_EQ(member, model.count(value.word()) == 1) << "step " << step;
    ASSERT_EQ(membersOf(set), std::vector<uintptr_t>(model.begin(), model.end())) << "step " << step;
  }
}

// Ascending runs past the last member are kept in place; a run that starts
// inside the members is merged. Each value is inserted twice.
TEST_F(SetTest, AscendingRunsKeepOneOfEachMember) {
  Value set = Set::fromArray(nullptr, 0, 0);
  std::set<uintptr_t> model;
  // The runs cover 1000 to 2797, 5000 to 6797 and 0 to 1797. The last one begins below the first
  // member and interleaves with it from 1000 on, but no value coincides, because 1000 leaves
  // remainder 1 when divided by 3.
  for (int32_t first : {1000, 5000, 0}) {
    for (int32_t k = 0; k < 600; ++k) {
      Value value = Value::fromInt(first + k * 3);
      Set::lookup(set, value, kLookupFindOrInsert);
      Set::lookup(set, value, kLookupFindOrInsert);
      model.insert(value.word());
    }
    ASSERT_EQ(membersOf(set), std::vector<uintptr_t>(model.begin(), model.end())) << first;
  }
}

// Runs of insertions between reads (the runs are merged in one pass when
// the set is read), with repeats of pending and of merged members, block
// members whose only other holder goes away, and copies taken while
// insertions are pending; checked against std::set after each run.
TEST_F(SetTest, InsertionRunsMatchStdSet) {
  std::mt19937 random(5);
  std::vector<Value> pool;
  for (int32_t i = 0; i < 3000; ++i) pool.push_back(Value::fromInt(i * 104729 - 150000000));
  for (int i = 0; i < 200; ++i) pool.push_back(Tuple::single(Value::fromInt(i)));
  const uint32_t kRuns[] = {1, 2, 17, 300, 5, 4000, 1, 16, 40, 2500, 3};

  Value set = Set::fromArray(nullptr, 0, 0);
  std::set<uintptr_t> model;
  for (uint32_t run : kRuns) {
    for (uint32_t k = 0; k < run; ++k) {
      const Value& value = pool[random() % pool.size()];
      EXPECT_TRUE(Set::lookup(set, value, kLookupFindOrInsert));
      model.insert(value.word());
      // The copy is made unique and read in the middle of a run, after which the original goes on
      // inserting. Reading the copy must yield all members so far and must not disturb the
      // original. A run of 1 takes its copy right after its single insertion.
      if (k == run / 2) {
        Value copy = set;
        copy.makeUnique();
        std::set<uintptr_t> seen(model);
        EXPECT_EQ(membersOf(copy), std::vector<uintptr_t>(seen.begin(), seen.end()));
      }
    }
    // A remove or find that misses the merged members looks among the
    // pending ones.
    const Value& probe = pool[random() % pool.size()];
    EXPECT_EQ(Set::contains(set, probe), model.count(probe.word()) == 1);
    // This is the pool's integer for i = 0, so the removal sometimes hits a member and sometimes
    // finds nothing. It comes before the full walk, so that it can meet insertions that are still
    // pending.
    Set::lookup(set, Value::fromInt(-150000000), kLookupRemove);
    model.erase(Value::fromInt(-150000000).word());
    ASSERT_EQ(membersOf(set), std::vector<uintptr_t>(model.begin(), model.end())) << "run " << run;
    ASSERT_EQ(Set::length(set), model.size());
  }
  // Members hold the only references to blocks once the pool is gone.
  pool.clear();
  EXPECT_EQ(Set::length(set), model.size());
  Value small = Set::fromArray(nullptr, 0, 0);
  // The string form is the first read here, so it has to put 9, 7, 8 in order and drop the second
  // 7 by itself.
  for (int32_t i : {9, 7, 8, 7}) Set::lookup(small, Value::fromInt(i), kLookupFindOrInsert);
  EXPECT_EQ(textOf(small), "[7,8,9]");
}

}  // namespace
}  // namespace uft
