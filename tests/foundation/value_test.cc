/*
 * Pins down how a Value packs null, integers and floats into one word, when a number needs a block
 * instead, and how blocks are counted, copied and destroyed. Helpers at the top compute the
 * expected words independently of Value and build raw tuples, so a change of encoding shows up
 * here. The counting tests read the count straight from the block after each step, which makes the
 * order of statements and the scopes part of what is checked. Storage taken in a test has to be
 * given back by its end.
 */
#include "foundation/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <new>

#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/struct_descriptor.h"
#include "runtime_balance.h"

namespace uft {
namespace {

static_assert(sizeof(Value) == sizeof(void*), "a Value is one pointer-sized word");
static_assert(sizeof(Block) == 2 * sizeof(void*), "two header words");

// The bits are copied with memcpy because reading a float through an integer pointer is undefined.
// Clearing the low bit keeps the word even, so it can't be taken for null (1) or an integer (low
// bits 11): 0x3F800001 becomes 0x3F800000.
uintptr_t floatWordOf(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof(bits));
  return bits & ~uint32_t{1};
}

// Widening while still signed carries the sign into the upper half, and the unsigned
// multiplication can't overflow with undefined behavior. For -1 the result is all ones, for 1 it
// is 7.
uintptr_t intWordOf(int32_t i) { return static_cast<uintptr_t>(static_cast<intptr_t>(i)) * 4 + 3; }

// A raw tuple block (kind 4) holding one reference to each element.
Value makeTuple(std::initializer_list<Value> elements) {
  Block* block = Value::allocBlock(kKindTuple, elements.size() * sizeof(uintptr_t));
  auto* words = static_cast<uintptr_t*>(block->payload());
  // The loop variable is a copy and so holds its own reference; leakWord passes that reference to
  // the tuple's slot instead of dropping it at the end of the round.
  for (Value element : elements) *words++ = element.leakWord();
  return Value::fromBlock(block);
}

Value makeAtom(const char* text) { return Runtime::instance()->intern(String::fromCString(text)); }

class ValueTest : public RuntimeBalanceTest {};

// --- The word ---

TEST_F(ValueTest, WordFormsAndIntegerRange) {
  EXPECT_EQ(Value().word(), 1u);
  EXPECT_TRUE(Value().isNull());
  struct Case {
    int32_t i;
    uintptr_t word;
  };
  // The largest integer gives 4 * (2^29 - 1) + 3 = 0x7FFFFFFF at either pointer size. The smallest
  // is computed, since its sign extension depends on the width of the word.
  const Case kCases[] = {{0, 3}, {1, 7}, {-1, ~uintptr_t{0}}, {Value::kMaxInt, 0x7FFFFFFF},
                         {Value::kMinInt, intWordOf(Value::kMinInt)}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.i);
    Value v = Value::fromInt(c.i);
    EXPECT_EQ(v.word(), c.word);
    EXPECT_TRUE(v.isInt());
    EXPECT_FALSE(v.isFloat() || v.isNull() || v.isBlock());
    EXPECT_EQ(v.asInt(), c.i);
  }
  // Three kinds of nothing stay apart: float zero is word 0, null is 1 and integer zero is 3.
  Value zero = Value::fromFloat(0.0f);
  EXPECT_EQ(zero.word(), 0u);
  EXPECT_TRUE(zero.isFloat());
  // The lowest mantissa bit is dropped toward zero.
  EXPECT_EQ(Value::fromFloat(std::nextafter(1.0f, 2.0f)).asFloat(), 1.0f);
}

// The integer form is tried first, then the float form if the double converts to float without
// loss, and a boxed double takes the rest.
TEST_F(ValueTest, FromDoubleChoosesTheSmallestExactForm) {
  enum Form { kInt, kFloat, kBoxed };
  struct Case {
    const char* name;
    double x;
    Form form;
    uintptr_t word;  // for kInt and kFloat
  };
  const double inf = std::numeric_limits<double>::infinity();
  // 2^29 is one past the integer range but exact as a float, while -2^29 - 1 needs 30 significant
  // bits and is boxed. Exactness is judged before the low mantissa bit is dropped, so 1 + 2^-23
  // counts as a float yet is stored as 1.0, and 2^-149, whose only set bit is that one, ends up as
  // word 0. Negative zero equals integer 0 and loses its sign.
  const Case kCases[] = {
      {"2^29 - 1", 536870911.0, kInt, intWordOf(536870911)},
      {"2^29", 536870912.0, kFloat, floatWordOf(536870912.0f)},
      {"-2^29", -536870912.0, kInt, intWordOf(-536870912)},
      {"-2^29 - 1", -536870913.0, kBoxed, 0},
      {"0.5", 0.5, kFloat, floatWordOf(0.5f)},
      {"0.1", 0.1, kBoxed, 0},
      {"1 + 2^-23", 1.0 + std::ldexp(1.0, -23), kFloat, floatWordOf(1.0f)},
      {"-0.0", -0.0, kInt, 3},
      {"NaN", std::nan(""), kBoxed, 0},
      {"+inf", inf, kFloat, floatWordOf(std::numeric_limits<float>::infinity())},
      {"2^-149", std::ldexp(1.0, -149), kFloat, 0},
      {"beyond the float range", 1e300, kBoxed, 0},
      {"-12.0", -12.0, kInt, intWordOf(-12)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Value v = Value::fromDouble(c.x);
    switch (c.form) {
      case kInt:
        EXPECT_TRUE(v.isInt());
        EXPECT_EQ(v.word(), c.word);
        break;
      case kFloat:
        EXPECT_TRUE(v.isFloat());
        EXPECT_EQ(v.word(), c.word);
        break;
      case kBoxed:
        // A boxed value's word holds an address that can't be predicted, so the descriptor and the
        // number are checked; the 0 in those rows is a filler.
        ASSERT_TRUE(v.isStructOf(doubleDescriptor()));
        // NaN is unequal to itself, so EXPECT_EQ would fail even on a correct result.
        if (std::isnan(c.x)) {
          EXPECT_TRUE(std::isnan(v.toDouble()));
        } else {
          EXPECT_EQ(v.toDouble(), c.x);
        }
        break;
    }
    EXPECT_TRUE(v.isNumber());
  }
}

TEST_F(ValueTest, TruthIsNotTheNegationOfFalsity) {
  struct Case {
    const char* name;
    Value v;
    bool isTrue;
    bool isFalse;
  };
  // Float +0.0 is neither true nor false, so a caller can't replace one test with the negation of
  // the other. Its word is 0, whereas -0.0 keeps the sign bit and counts as true. Among strings,
  // the atom false is false, but the same text in a plain string is true, as is the empty string.
  const Case kCases[] = {
      {"float +0.0", Value::fromFloat(0.0f), false, false},
      {"integer 0", Value::fromInt(0), false, true},
      {"null", Value(), false, true},
      {"atom true", predefinedAtom(atoms::k_true), true, false},
      {"atom false", predefinedAtom(atoms::k_false), false, true},
      {"empty string", String::fromCString(""), true, false},
      {"string false (not the atom)", String::fromCString("false"), true, false},
      {"float -0.0", Value::fromFloat(-0.0f), true, false},
      {"float NaN", Value::fromFloat(std::nanf("")), true, false},
      {"integer 1", Value::fromInt(1), true, false},
      {"tuple", makeTuple({}), true, false},
      {"struct", Token::create(), true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.v.isTrue(), c.isTrue);
    EXPECT_EQ(c.v.isFalse(), c.isFalse);
  }
  EXPECT_EQ(Value::fromBool(true), predefinedAtom(atoms::k_true));
  EXPECT_EQ(Value::fromBool(false), predefinedAtom(atoms::k_false));
}

TEST_F(ValueTest, ToDoubleAndIsNumber) {
  // 9007199254740993 lies midway between two doubles, and the tie goes to the even one,
  // 9007199254740992. The shift is done in int64_t so that the odd value is exact before boxing.
  const int64_t twoTo53Plus1 = (int64_t{1} << 53) + 1;
  struct Case {
    const char* name;
    Value v;
    bool isNumber;
    double value;
  };
  // Values that are not numbers convert to 0.0, even the string "12", so isNumber is what tells
  // them from a real zero.
  const Case kCases[] = {
      {"int64 2^53 + 1 rounds to nearest", Value::boxInt64(twoTo53Plus1), true, 9007199254740992.0},
      {"boxed double", Value::boxDouble(0.1), true, 0.1},
      {"integer", Value::fromInt(-7), true, -7.0},
      {"float", Value::fromFloat(0.25f), true, 0.25},
      {"string", String::fromCString("12"), false, 0.0},
      {"null", Value(), false, 0.0},
      {"token", Token::create(), false, 0.0},
      {"tuple", makeTuple({Value::fromInt(1)}), false, 0.0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.v.isNumber(), c.isNumber);
    EXPECT_EQ(c.v.toDouble(), c.value);
  }
}

TEST_F(ValueTest, BoxedNumbersPrintInTheCLocaleForms) {
  struct Case {
    Value v;
    const char* text;
  };
  // The numbers are boxed directly because fromDouble would turn 1e10 into a float word. The
  // smallest int64 is written as a subtraction, since 9223372036854775808 does not fit a long long
  // literal.
  const Case kCases[] = {
      {Value::boxDouble(0.1), "0.1"},
      {Value::boxDouble(1e10), "1e+10"},
      {Value::boxDouble(-2.5e-7), "-2.5e-07"},
      {Value::boxInt64(-9223372036854775807LL - 1), "-9223372036854775808"},
      {Value::boxInt64(1234567890123LL), "1234567890123"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    Value text = c.v.toString();
    ASSERT_TRUE(text.isString());
    EXPECT_STREQ(stringBytes(text.block()), c.text);
  }
}

// --- Counting and copy on write ---

TEST_F(ValueTest, CopyMoveAndAssignKeepCountsExact) {
  Value a = String::fromCString("shared");
  EXPECT_EQ(a.block()->count(), 1u);
  {
    Value b = a;
    EXPECT_EQ(a.block()->count(), 2u);
    // A move hands the reference over: the count stays at 2 and the source becomes null.
    Value c = std::move(b);
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(a.block()->count(), 2u);
  }
  EXPECT_EQ(a.block()->count(), 1u);

  // Assigning a location to itself (directly or through an alias) is harmless.
  a.assign(a);
  Value& alias = a;
  a = alias;
  EXPECT_EQ(a.block()->count(), 1u);

  // Moving a Value into another holder of the same block drops one reference.
  Value d = a;
  Value e = a;
  // Three holders exist before this line. The old reference of d is dropped and that of e taken
  // over, which leaves 2.
  d = std::move(e);
  EXPECT_EQ(a.block()->count(), 2u);

  // release stores null before the block can go away.
  d.release();
  EXPECT_TRUE(d.isNull());
  EXPECT_EQ(a.block()->count(), 1u);
}

TEST_F(ValueTest, MakeUniqueCopiesOnlyWhatOthersCanSee) {
  Value solo = String::fromCString("solo");
  uintptr_t soloWord = solo.word();
  // A plain string with one holder is already unique, so the block stays where it is.
  solo.makeUnique();
  EXPECT_EQ(solo.word(), soloWord);

  Value shared = String::fromCString("shared");
  Value other = shared;
  // The copy starts with a count of 1, and the old block falls from 2 to 1 because shared has let
  // go of it.
  shared.makeUnique();
  EXPECT_NE(shared.word(), other.word());
  EXPECT_EQ(shared.block()->count(), 1u);
  EXPECT_EQ(other.block()->count(), 1u);
  EXPECT_STREQ(stringBytes(shared.block()), "shared");

  // Unlike makeUnique, copyUnique makes a new block even if the source has a single holder, and it
  // leaves the source alone.
  Value copy = Value::copyUnique(other);
  EXPECT_NE(copy.word(), other.word());
  EXPECT_EQ(other.block()->count(), 1u);
}

TEST_F(ValueTest, MakeUniqueOnAnAtomLeavesAPlainCopy) {
  Value atom = makeAtom("core value test atom");
  AtomIndex index = atom.atomIndex();
  ASSERT_NE(index, 0u);
  Value second = atom;
  Value third = atom;
  // Three Values, count 3: the atom table's own entry is not counted, which is why an atom can die
  // while still listed.
  EXPECT_EQ(atom.block()->count(), 3u);

  third.makeUnique();
  EXPECT_NE(third.word(), atom.word());
  EXPECT_EQ(third.atomIndex(), 0u);
  EXPECT_STREQ(stringBytes(third.block()), "core value test atom");
  EXPECT_EQ(atom.block()->count(), 2u);

  // An atom's bytes belong to the atom table: even its only holder gets a
  // copy, and the atom then leaves the table.
  second.release();
  EXPECT_FALSE(Value::isShared(third.block()));
  // Its count is 1 here, yet the atom reports as shared; makeUnique below therefore copies it.
  EXPECT_TRUE(Value::isShared(atom.block()));
  atom.makeUnique();
  EXPECT_EQ(atom.atomIndex(), 0u);
  // The last reference to the atom went away in makeUnique, so its index now leads to null.
  EXPECT_TRUE(Runtime::instance()->atomByIndex(index).isNull());
}

TEST_F(ValueTest, CopyBlockByKind) {
  // Strings: the copy is never an atom; kind and bytes are kept.
  Value atom = makeAtom("copied atom");
  Value stringCopy = Value::fromBlock(Value::copyBlock(atom.block()));
  EXPECT_EQ(stringCopy.atomIndex(), 0u);
  EXPECT_EQ(stringCopy.block()->kind(), unsigned{kKindASCII});
  EXPECT_EQ(stringCopy.block()->payloadLength(), atom.block()->payloadLength());
  EXPECT_STREQ(stringBytes(stringCopy.block()), "copied atom");

  // Tuples: each element gains a reference.
  Value element = String::fromCString("element");
  Value tuple = makeTuple({element, Value::fromInt(4)});
  Value tupleCopy = Value::fromBlock(Value::copyBlock(tuple.block()));
  // The three holders are the local variable, the tuple and its copy. Equal payload words below
  // show that elements are shared, not cloned.
  EXPECT_EQ(element.block()->count(), 3u);
  EXPECT_EQ(std::memcmp(tupleCopy.block()->payload(), tuple.block()->payload(), 2 * sizeof(uintptr_t)), 0);

  // Reserved kinds: bytes copied as they are; a copy comes back bare.
  Block* raw = Value::allocBlock(9, 3);
  std::memcpy(raw->payload(), "xyz", 3);
  Value rawValue = Value::fromBlock(raw);
  Block* rawCopy = Value::copyBlock(raw);
  EXPECT_EQ(rawCopy->count(), 0u);
  EXPECT_EQ(rawCopy->kind(), 9u);
  EXPECT_EQ(std::memcmp(rawCopy->payload(), "xyz", 3), 0);
  // The bare copy has count 0 and no owner; wrapping it lets the Value's destructor free it.
  Value rawCopyValue = Value::fromBlock(rawCopy);
}

// Destroying a struct records how much storage was in use at that moment.
int64_t g_bytesAtDestroy = 0;
// The hook's parameters leave no room for a result, so the reading goes into a global.
void recordBytesAtDestroy(const StructDescriptor*, void*) {
  g_bytesAtDestroy = Runtime::instance()->bytesInUse();
}
// Only the destroy hook is the test's own; the others are stock ones.
constexpr StructDescriptor kProbeDescriptor = {0, "Probe", &recordBytesAtDestroy,
                                               &StructDescriptor::copyNothing, &StructDescriptor::defaultToString,
                                               &StructDescriptor::defaultQuery, &StructDescriptor::defaultWeakSlot,
                                               nullptr, 0};

TEST_F(ValueTest, NestedTuplesFallInsideTheOuterElementLoop) {
  int64_t before = Runtime::instance()->bytesInUse();
  Value outer;
  {
    Value probe;
    probe.newStruct(&kProbeDescriptor);
    Value inner = makeTuple({probe});
    outer = makeTuple({Value::fromInt(1), inner, String::fromCString("tail")});
  }
  // Taken after the inner scope has closed, so outer alone keeps the whole nest alive.
  int64_t held = Runtime::instance()->bytesInUse();
  outer.release();
  EXPECT_EQ(Runtime::instance()->bytesInUse(), before);
  // The probe, three levels down, died while every enclosing block was still
  // allocated.
  EXPECT_EQ(g_bytesAtDestroy, held);
}

TEST_F(ValueTest, CountsStickAtTheTopInsteadOfChangingTheKind) {
  Value v = String::fromCString("popular");
  Block* block = v.block();
  // One below the top: the copy into a reaches the maximum and the copy into b must leave it
  // there.
  block->header = Block::makeHeader(kKindASCII, Block::kCountMask - 1);
  Value a = v;
  Value b = v;  // would carry into the kind without the stop
  EXPECT_EQ(block->kind(), unsigned{kKindASCII});
  EXPECT_EQ(block->count(), Block::kCountMask);
  a.release();
  // Once stuck, the count no longer says how many holders exist, so a release must not lower it;
  // the block then stays allocated.
  EXPECT_EQ(block->count(), Block::kCountMask);
  EXPECT_TRUE(Value::isShared(block));
  // Put the count back so the test gives its storage back.
  (void)b.leakWord();
  // With a released and the word of b leaked, v is the last holder, and a count of 1 lets its
  // destructor free the block.
  block->header = Block::makeHeader(kKindASCII, 1);
}

TEST_F(ValueTest, SizesThatCannotBeRepresentedAreRefused) {
  // Adding the block header would wrap: with 16 header bytes on a 64-bit platform, SIZE_MAX - 4
  // turns into 11, a tiny block for a huge request.
  EXPECT_THROW((void)Value::allocBlock(kKindUTF8, SIZE_MAX - 4), std::bad_alloc);
  EXPECT_THROW((void)checkedSizeAdd(SIZE_MAX, 1), std::bad_alloc);
  EXPECT_THROW((void)checkedSizeMul(SIZE_MAX / 2, 3), std::bad_alloc);
  EXPECT_EQ(checkedSizeAdd(40, 2), 42u);
}

}  // namespace
}  // namespace uft
