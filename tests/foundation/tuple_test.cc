/*
 * Checks how tuples are built, changed and searched, comparing members by their raw words so that
 * identity, not text, decides. The fixture creates the shared empty tuple before it hands over to
 * RuntimeBalanceTest. wordsOf reads a tuple back through length and at, and the tests compare that
 * list with the words of the values that went in. The later tests tell freshly made blocks from
 * the one shared empty tuple.
 */
#include "foundation/tuple.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "foundation/string.h"
#include "runtime_balance.h"

namespace uft {
namespace {

// The shared empty value is made before the balance is taken: it lives on.
class TupleTest : public RuntimeBalanceTest {
 protected:
  void SetUp() override {
    (void)Tuple::empty();
    RuntimeBalanceTest::SetUp();
  }
};

// Words are plain integers, so the list keeps no member alive; the caller must hold the values
// while it compares.
std::vector<uintptr_t> wordsOf(const Value& tuple) {
  std::vector<uintptr_t> words;
  for (size_t i = 0; i < Tuple::length(tuple); ++i) words.push_back(Tuple::at(tuple, i).word());
  return words;
}

TEST_F(TupleTest, MakersKeepArgumentOrder) {
  Value a = Value::fromInt(1), b = Value::fromInt(2), c = Value::fromInt(3), d = Value::fromInt(4);
  EXPECT_EQ(wordsOf(Tuple::single(a)), (std::vector<uintptr_t>{a.word()}));
  EXPECT_EQ(wordsOf(Tuple::pair(a, b)), (std::vector<uintptr_t>{a.word(), b.word()}));
  EXPECT_EQ(wordsOf(Tuple::triple(a, b, c)), (std::vector<uintptr_t>{a.word(), b.word(), c.word()}));
  EXPECT_EQ(wordsOf(Tuple::quad(a, b, c, d)),
            (std::vector<uintptr_t>{a.word(), b.word(), c.word(), d.word()}));
}

TEST_F(TupleTest, ChangingOperationsMakeNewTuplesAndLeaveTheArgument) {
  Value one = Value::fromInt(1), two = Value::fromInt(2), three = Value::fromInt(3);
  Value x = String::fromCString("x");
  Value base = Tuple::triple(one, two, three);
  struct Case {
    const char* name;
    std::function<Value()> make;
    std::vector<uintptr_t> want;
  };
  // The lambdas capture by reference, so the table adds no reference to x, and at the end the
  // local x is the one reference left. Index 3 of a triple is valid for insertAt and for a slice
  // of length 0, because it is the position just past the last member.
  const Case kCases[] = {
      {"append", [&] { return Tuple::append(base, x); }, {one.word(), two.word(), three.word(), x.word()}},
      {"insert at 0", [&] { return Tuple::insertAt(base, 0, x); },
       {x.word(), one.word(), two.word(), three.word()}},
      {"insert at end", [&] { return Tuple::insertAt(base, 3, x); },
       {one.word(), two.word(), three.word(), x.word()}},
      {"replace", [&] { return Tuple::replaceAt(base, 1, x); }, {one.word(), x.word(), three.word()}},
      {"remove first", [&] { return Tuple::removeAt(base, 0); }, {two.word(), three.word()}},
      {"remove last", [&] { return Tuple::removeAt(base, 2); }, {one.word(), two.word()}},
      {"slice", [&] { return Tuple::slice(base, 1, 2); }, {two.word(), three.word()}},
      {"empty slice", [&] { return Tuple::slice(base, 3, 0); }, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Value result = c.make();
    EXPECT_TRUE(Tuple::isTuple(result));
    EXPECT_EQ(wordsOf(result), c.want);
    // The base is read again after each operation, so a change made in place shows up under the
    // case that caused it.
    EXPECT_EQ(wordsOf(base), (std::vector<uintptr_t>{one.word(), two.word(), three.word()}));
  }
  // Only the base holds x now: the results released their references.
  EXPECT_EQ(x.block()->count(), 1u);
}

TEST_F(TupleTest, EmptyResultsAreNewBlocksButEmptyIsShared) {
  Value shared = Tuple::empty();
  EXPECT_EQ(Tuple::empty(), shared);
  EXPECT_EQ(Tuple::length(shared), 0u);

  Value removed = Tuple::removeAt(Tuple::single(Value::fromInt(7)), 0);
  EXPECT_EQ(Tuple::length(removed), 0u);
  // Both tuples have no members, so only a difference of blocks can make them unequal.
  EXPECT_NE(removed, shared);
  Value fromNothing = Tuple::fromArray(nullptr, 0);
  EXPECT_EQ(Tuple::length(fromNothing), 0u);
  EXPECT_NE(fromNothing, shared);
}

TEST_F(TupleTest, ContainsComparesWords) {
  Value atom = String::atomFromCString("tuple-member");
  Value text = String::fromCString("tuple-member");
  Value tuple = Tuple::pair(Value::fromInt(5), atom);
  EXPECT_TRUE(Tuple::contains(tuple, Value::fromInt(5)));
  EXPECT_TRUE(Tuple::contains(tuple, String::atomFromCString("tuple-member")));
  // The text has the same bytes as the atom but its own block, so its word differs and it is not
  // found.
  EXPECT_FALSE(Tuple::contains(tuple, text));
  EXPECT_FALSE(Tuple::contains(tuple, Value()));
}

}  // namespace
}  // namespace uft
