/*
 * Checks the growable vector of Values: how capacity grows, which calls share or move references,
 * and how slices, searches and common subsequences treat their limits. Changing calls take the
 * holder by reference and may replace its block, which matters most for the shared empty vector.
 * Contents are compared either as text or, through wordsOf, as words, where atoms help because
 * equal text gives an equal word.
 */
#include "foundation/vector.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "foundation/string.h"
#include "foundation/tuple.h"
#include "runtime_balance.h"
#include "test_text.h"

namespace uft {
namespace {

// The shared empty value is made before the balance is taken: it lives on.
class VectorTest : public RuntimeBalanceTest {
 protected:
  void SetUp() override {
    (void)Vector::empty();
    RuntimeBalanceTest::SetUp();
  }
};

// The collected words hold no references, so they are good for comparing just as long as the
// elements are alive.
std::vector<uintptr_t> wordsOf(const Value& vector) {
  std::vector<uintptr_t> words;
  for (uint32_t i = 0; i < Vector::length(vector); ++i) words.push_back(Vector::at(vector, i)->word());
  return words;
}

Value atom(const char* text) { return String::atomFromCString(text); }

TEST_F(VectorTest, CapacityGrowsByTheAppendRule) {
  struct Case {
    uint32_t initial;
    std::vector<uint32_t> capacities;  // the capacities it passes through
  };
  // A full vector of capacity c goes to 2 * c + 2 on append: 1, 4, 10, 22, 46. A requested
  // capacity of 0 is raised to 1, so the first two rows match.
  const Case kCases[] = {
      {0, {1, 4, 10, 22, 46}},
      {1, {1, 4, 10, 22, 46}},
      {10, {10, 22, 46}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.initial);
    Value vector = Vector::create(0, c.initial);
    EXPECT_EQ(Vector::capacity(vector), c.capacities.front());
    for (uint32_t n = 1; n <= c.capacities.back(); ++n) {
      Vector::append(vector, Value::fromInt(static_cast<int32_t>(n)));
      uint32_t want = 0;
      // Picks the first listed capacity that holds n elements; for n = 5 that is 10.
      for (uint32_t capacity : c.capacities) {
        if (capacity >= n) {
          want = capacity;
          break;
        }
      }
      ASSERT_EQ(Vector::capacity(vector), want) << "after " << n << " appends";
    }
    // The first element has been carried through every growth step.
    EXPECT_EQ(Vector::indexOf(vector, Value::fromInt(1)), 0);
    EXPECT_EQ(Vector::length(vector), c.capacities.back());
  }
}

TEST_F(VectorTest, AppendingKValuesGrowsToKPlusTwiceTheCapacity) {
  Value vector = Vector::create(0, 3);
  Value source = Vector::create(5, 5);
  Vector::appendAll(vector, source);
  // Appending many at once follows another rule than a single append, which would have gone from 3
  // to 8.
  EXPECT_EQ(Vector::capacity(vector), 5u + 2 * 3);
  EXPECT_EQ(Vector::length(vector), 5u);
}

TEST_F(VectorTest, AppendingItselfSurvivesTheReallocation) {
  Value vector = Vector::pair(atom("p"), atom("q"));
  Vector::appendAll(vector, vector);
  // The last two arguments are a start and a count: from p, q, p, q it appends q and p.
  Vector::appendRange(vector, vector, 1, 2);
  // The argument lies in the vector's own storage, so it must be read before growth gives that
  // storage up.
  Vector::append(vector, *Vector::at(vector, 0));
  Value p = atom("p"), q = atom("q");
  EXPECT_EQ(wordsOf(vector),
            (std::vector<uintptr_t>{p.word(), q.word(), p.word(), q.word(), q.word(), p.word(), p.word()}));
}

TEST_F(VectorTest, FromArrayOfNothingIsAFreshVector) {
  Value vector = Vector::fromArray(nullptr, 0);
  EXPECT_EQ(Vector::length(vector), 0u);
  EXPECT_EQ(Vector::capacity(vector), 1u);
  // The caller gets a vector of its own, not the shared empty one.
  EXPECT_NE(vector, Vector::empty());
}

TEST_F(VectorTest, SetLengthReleasesOrAddsNulls) {
  Value text = String::fromCString("dropped");
  Value vector = Vector::create(0, 4);
  Vector::append(vector, Value::fromInt(1));
  Vector::append(vector, text);
  EXPECT_EQ(text.block()->count(), 2u);
  // Shortening drops the reference to the removed string but keeps the storage for reuse.
  Vector::setLength(vector, 1);
  EXPECT_EQ(text.block()->count(), 1u);
  EXPECT_EQ(Vector::capacity(vector), 4u);

  Vector::setLength(vector, 6);  // max(2 * 4, 6)
  EXPECT_EQ(Vector::capacity(vector), 8u);
  Vector::setLength(vector, 20);  // max(2 * 8, 20)
  EXPECT_EQ(Vector::capacity(vector), 20u);
  EXPECT_EQ(Vector::length(vector), 20u);
  EXPECT_TRUE(Vector::at(vector, 19)->isNull());
}

TEST_F(VectorTest, IndexOfComparesWords) {
  // Two strings with the same text are separate blocks, so looking for the second one finds
  // nothing.
  Value first = String::fromCString("same");
  Value second = String::fromCString("same");
  Value vector = Vector::quad(atom("needle"), Value::fromInt(5), first, atom("needle"));
  EXPECT_EQ(Vector::indexOf(vector, atom("needle")), 0);
  EXPECT_EQ(Vector::lastIndexOf(vector, atom("needle")), 3);
  EXPECT_EQ(Vector::indexOf(vector, Value::fromInt(5)), 1);
  EXPECT_EQ(Vector::lastIndexOf(vector, Value::fromInt(5)), 1);
  EXPECT_EQ(Vector::indexOf(vector, first), 2);
  EXPECT_EQ(Vector::indexOf(vector, second), -1);
  EXPECT_EQ(Vector::lastIndexOf(vector, second), -1);
  // Null is not found even though the empty vector has capacity 1: the search stops at the length,
  // not the capacity.
  EXPECT_EQ(Vector::indexOf(Vector::empty(), Value()), -1);
  EXPECT_EQ(Vector::lastIndexOf(Vector::empty(), Value()), -1);
}

TEST_F(VectorTest, InsertRemovePopAndLast) {
  Value vector = Vector::pair(Value::fromInt(1), Value::fromInt(3));
  Vector::insertAt(vector, 1, Value::fromInt(2));
  Vector::insertAt(vector, 0, Value::fromInt(0));
  EXPECT_EQ(textOf(vector), "[0,1,2,3]");
  Vector::removeAt(vector, 1);
  EXPECT_EQ(textOf(vector), "[0,2,3]");
  EXPECT_EQ(Vector::last(vector), Value::fromInt(3));

  Value single = Vector::single(String::fromCString("only"));
  uint32_t capacity = Vector::capacity(single);
  Value popped = Vector::pop(single);
  EXPECT_EQ(textOf(popped), "only");
  // The vector's reference moved to the caller; had the slot kept one, the count would be 2.
  EXPECT_EQ(popped.block()->count(), 1u);
  EXPECT_EQ(Vector::length(single), 0u);
  EXPECT_EQ(Vector::capacity(single), capacity);
}

TEST_F(VectorTest, ReserveSetsTheCapacityExactly) {
  Value vector = Vector::pair(Value::fromInt(1), Value::fromInt(2));
  Vector::reserve(vector, 7);
  EXPECT_EQ(Vector::capacity(vector), 7u);
  // A smaller request shrinks the storage, here down to the length, and the elements survive.
  Vector::reserve(vector, 2);
  EXPECT_EQ(Vector::capacity(vector), 2u);
  EXPECT_EQ(textOf(vector), "[1,2]");
}

TEST_F(VectorTest, SlicesStopAtTheEnd) {
  Value vector = Vector::quad(Value::fromInt(1), Value::fromInt(2), Value::fromInt(3), Value::fromInt(4));
  // An end past the length is cut back to it, so [2, 100) yields the last two elements.
  EXPECT_EQ(textOf(Vector::sliceToTuple(vector, 2, 100)), "3 4");
  EXPECT_EQ(textOf(Vector::toTuple(vector)), "1 2 3 4");
  Value slice = Vector::slice(vector, 1, 3);
  EXPECT_EQ(textOf(slice), "[2,3]");
  EXPECT_EQ(Vector::capacity(slice), 2u);
  // The start equals the length, so the slice is empty; its capacity is still 1, the minimum.
  EXPECT_EQ(Vector::capacity(Vector::slice(vector, 4, 9)), 1u);
  Value tuple = Tuple::triple(Value::fromInt(7), Value::fromInt(8), Value::fromInt(9));
  // Here too the numbers are a start and a count, which adds 8 and 9; slice above takes a start
  // and an end.
  Vector::appendTupleRange(vector, tuple, 1, 2);
  Vector::appendTuple(vector, tuple);
  EXPECT_EQ(textOf(vector), "[1,2,3,4,8,9,7,8,9]");
}

TEST_F(VectorTest, StringForm) {
  EXPECT_EQ(textOf(Vector::pair(Value::fromInt(1), Value::fromInt(2))), "[1,2]");
  EXPECT_EQ(textOf(Vector::empty()), "[]");
  // Strings appear without quotes, so the text does not show where an element containing a comma
  // would end.
  EXPECT_EQ(textOf(Vector::pair(Value(), String::fromCString("a b"))), "[null,a b]");
}

TEST_F(VectorTest, CopyHasCapacityOfItsLength) {
  Value vector = Vector::create(0, 10);
  Vector::append(vector, Value::fromInt(4));
  Value copy = vector;
  // Until this call both names refer to one block. The copy is sized to its length, 1, not to the
  // original capacity of 10.
  copy.makeUnique();
  ASSERT_NE(copy, vector);
  EXPECT_EQ(Vector::capacity(copy), 1u);
  Vector::append(copy, Value::fromInt(5));
  EXPECT_EQ(textOf(vector), "[4]");
  EXPECT_EQ(textOf(copy), "[4,5]");
}

TEST_F(VectorTest, TheSharedEmptyVectorNeverChanges) {
  struct Case {
    const char* name;
    // The change receives the holder by reference, so an operation can put a new vector in it and
    // leave the shared one alone.
    std::function<void(Value&)> change;
  };
  Value source = Vector::single(Value::fromInt(1));
  const Case kCases[] = {
      {"append", [](Value& v) { Vector::append(v, Value::fromInt(1)); }},
      {"insertAt", [](Value& v) { Vector::insertAt(v, 0, Value::fromInt(1)); }},
      {"appendAll", [&](Value& v) { Vector::appendAll(v, source); }},
      {"appendTuple", [](Value& v) { Vector::appendTuple(v, Tuple::single(Value::fromInt(1))); }},
      {"setLength", [](Value& v) { Vector::setLength(v, 3); }},
      {"reserve", [](Value& v) { Vector::reserve(v, 8); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Value holder = Vector::empty();
    c.change(holder);
    EXPECT_NE(holder, Vector::empty());
    EXPECT_EQ(Vector::length(Vector::empty()), 0u);
    EXPECT_EQ(Vector::capacity(Vector::empty()), 1u);
  }
}

TEST_F(VectorTest, CommonSubsequence) {
  Value a = atom("a"), b = atom("b"), c = atom("c"), x = atom("x"), y = atom("y");
  struct Case {
    const char* name;
    std::vector<Value> left;
    std::vector<Value> right;
    std::vector<uintptr_t> want;
  };
  // Crossed pair: x or y alone would both be longest. On a tie the walk skips an element of the
  // first vector, so x is passed over and y matches. In the interleaved row, skipping a leads to
  // x, then b matches, and at y against c the tie skips y, which gives x, b, c.
  const Case kCases[] = {
      {"crossed pair, ties advance in the first", {x, y}, {y, x}, {y.word()}},
      {"one left out", {a, b, c}, {a, c}, {a.word(), c.word()}},
      {"equal", {a, b, c}, {a, b, c}, {a.word(), b.word(), c.word()}},
      {"disjoint", {a, b}, {x, y}, {}},
      {"interleaved, tie advances in the first", {a, x, b, y, c}, {x, a, b, c, y}, {x.word(), b.word(), c.word()}},
  };
  for (const Case& t : kCases) {
    SCOPED_TRACE(t.name);
    Value left = Vector::fromArray(t.left.data(), static_cast<uint32_t>(t.left.size()));
    Value right = Vector::fromArray(t.right.data(), static_cast<uint32_t>(t.right.size()));
    Value common = Vector::commonSubsequence(left, right);
    EXPECT_EQ(wordsOf(common), t.want);
    // The result is sized to its length, with 1 as the minimum when nothing is common.
    EXPECT_EQ(Vector::capacity(common), t.want.empty() ? 1u : t.want.size());
  }
  Value some = Vector::pair(a, b);
  // An operand of length 0 gives the shared empty vector itself, whatever its capacity.
  EXPECT_EQ(Vector::commonSubsequence(some, Vector::create(0, 3)), Vector::empty());
  EXPECT_EQ(Vector::commonSubsequence(Vector::empty(), some), Vector::empty());
}

TEST_F(VectorTest, CommonSubsequenceTableTooLargeIsRefused) {
  // With a 64-bit size_t the product is correct, and the test would ask for about 17 GB.
  if (sizeof(size_t) > 4) GTEST_SKIP() << "the table size fits 64-bit arithmetic";
  // (65537 * 65537) cells of 4 bytes wrap around 32 bits; the table must be
  // refused instead of being allocated short.
  Value left = Vector::create(65536, 65536);
  Value right = Vector::create(65536, 65536);
  // Unchecked, 65537 * 65537 * 4 would wrap to 524292 bytes, far too few for the table.
  EXPECT_THROW((void)Vector::commonSubsequence(left, right), std::bad_alloc);
}

}  // namespace
}  // namespace uft
