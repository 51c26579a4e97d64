/*
 * Exercises the functions that work on bare words instead of Value objects. Words passed in are
 * borrowed, while words handed out carry a reference that somebody must take over; the tests wrap
 * them in adopt, whose Value releases them later. Results are compared with what the Value, String
 * and Tuple calls give for the same data. The last test covers a separate helper, memory blocks
 * that remember their size.
 */
#include "foundation/value_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/string_buffer.h"
#include "foundation/struct_descriptor.h"
#include "foundation/tuple.h"
#include "runtime_balance.h"

namespace uft {
namespace {

class ValueWordTest : public RuntimeBalanceTest {};

// Adopts a word that a ValueWord function handed out.
Value adopt(uintptr_t word) { return Value::adoptWord(word); }

// The argument is only borrowed, so callers may pass the word of a temporary Value: it lives until
// the full expression ends. The bytes are copied out before text is released.
std::string textOf(uintptr_t word) {
  Value text = adopt(ValueWord::toStringWord(word));
  return std::string(String::data(text), String::length(text));
}

TEST_F(ValueWordTest, NumberWords) {
  EXPECT_EQ(ValueWord::intWord(-1), ~uintptr_t{0});
  EXPECT_EQ(ValueWord::intOfWord(ValueWord::intWord(-1)), -1);
  EXPECT_EQ(ValueWord::intOfWord(ValueWord::intWord(Value::kMinInt)), Value::kMinInt);
  EXPECT_FALSE(ValueWord::isIntWord(Value::kNullWord));
  EXPECT_TRUE(ValueWord::isIntWord(ValueWord::intWord(12)));
  EXPECT_TRUE(ValueWord::isFloatWord(0));
  EXPECT_FALSE(ValueWord::isFloatWord(Value::kNullWord));
  float half = 0.5f;
  uint32_t bits;
  std::memcpy(&bits, &half, sizeof bits);
  // Setting the low bit changes nothing, because floatWord clears it. For 0.5 that bit is already
  // 0, so the round trip below is exact.
  EXPECT_EQ(ValueWord::floatWord(bits | 1), Value::fromFloat(0.5f).word());
  EXPECT_EQ(ValueWord::floatOfWord(ValueWord::floatWord(bits)), bits);
}

TEST_F(ValueWordTest, TextWords) {
  Value empty = String::fromCString("");
  Value hello = String::fromCString("hello");
  Value buffer = StringBuffer::substring(hello, 1, 4);
  EXPECT_EQ(ValueWord::textLengthOfWord(empty.word()), 0u);
  // Length 0 does not tell an empty string from a value that isn't text; the null byte pointer
  // below does.
  EXPECT_EQ(ValueWord::textLengthOfWord(ValueWord::intWord(0)), 0u);
  EXPECT_EQ(ValueWord::textLengthOfWord(buffer.word()), 3u);
  EXPECT_EQ(ValueWord::textBytesOfWord(ValueWord::intWord(0)), nullptr);
  EXPECT_EQ(std::string(ValueWord::textBytesOfWord(hello.word()), 5), "hello");
  EXPECT_TRUE(ValueWord::isTextWord(buffer.word()));
  // Text is the wider group: a buffer belongs to it without being a string.
  EXPECT_FALSE(ValueWord::isStringWord(buffer.word()));
  EXPECT_TRUE(ValueWord::isStringWord(hello.word()));

  // Text comes back as the same block with one more reference, while a number gets a new string.
  Value same = adopt(ValueWord::textWord(buffer.word()));
  EXPECT_EQ(same, buffer);
  EXPECT_EQ(textOf(adopt(ValueWord::textWord(ValueWord::intWord(42))).word()), "42");

  EXPECT_EQ(ValueWord::indexOfByteInWord(Value::kNullWord, 0, 'l'), -1);
  // The start position itself is searched. For the buffer, which holds "ell", the answer counts
  // from the buffer's own start, hence 1.
  EXPECT_EQ(ValueWord::indexOfByteInWord(hello.word(), 3, 'l'), 3);
  EXPECT_EQ(ValueWord::indexOfByteInWord(buffer.word(), 0, 'l'), 1);
  EXPECT_EQ(textOf(adopt(ValueWord::viewOfWord(hello.word(), 1, 3)).word()), "el");
  // The null word holds no reference, so it needs no adopting.
  EXPECT_EQ(ValueWord::viewOfWord(ValueWord::intWord(3), 0, 1), Value::kNullWord);
  Value made = adopt(ValueWord::stringWordFromCString("made"));
  EXPECT_EQ(textOf(made.word()), "made");
  EXPECT_EQ(ValueWord::stringWordFromCString(nullptr), Value::kNullWord);
}

TEST_F(ValueWordTest, AtomWords) {
  Value valueAtom = predefinedAtom(atoms::k_Value);
  EXPECT_EQ(ValueWord::atomIndexOfWord(valueAtom.word()), atoms::k_Value);
  Value fresh = String::fromCString("value-word-fresh");
  EXPECT_EQ(ValueWord::atomIndexOfWord(fresh.word()), 0u);
  Value atom = adopt(ValueWord::atomOfWord(fresh.word()));
  EXPECT_NE(atom.atomIndex(), 0u);
  EXPECT_EQ(adopt(ValueWord::atomWordByIndex(atom.atomIndex())), atom);
  EXPECT_EQ(adopt(ValueWord::atomWordFromCString("value-word-fresh")), atom);
  EXPECT_EQ(ValueWord::atomIndexOfCString("value-word-fresh"), atom.atomIndex());
  EXPECT_EQ(adopt(ValueWord::predefinedAtomWord(atoms::k_Value)), valueAtom);
  // A number is interned through its text, so 17 and "17" give the same atom.
  Value number = adopt(ValueWord::atomOfWord(ValueWord::intWord(17)));
  EXPECT_EQ(number, String::atomFromCString("17"));
}

TEST_F(ValueWordTest, TupleAndStructWords) {
  Value tuple = Tuple::pair(Value::fromInt(1), String::fromCString("two"));
  EXPECT_TRUE(ValueWord::isTupleWord(tuple.word()));
  EXPECT_FALSE(ValueWord::isTupleWord(ValueWord::intWord(1)));
  EXPECT_EQ(ValueWord::tupleCountOfWord(tuple.word()), 2u);
  // The element arrives with a reference of its own, so it may outlive the tuple.
  Value second = adopt(ValueWord::tupleElementOfWord(tuple.word(), 1));
  EXPECT_EQ(second, Tuple::at(tuple, 1));
  EXPECT_EQ(second.block()->count(), 2u);  // the tuple's and `second`

  // Left uninitialized on purpose of the check at the end: init itself must set purge to null.
  // Being declared before value, the descriptor also outlives the struct that points to it.
  StructDescriptor foo;
  StructDescriptor::init(&foo, 4, "Foo", &StructDescriptor::destroyNothing, &StructDescriptor::copyBytes);
  Value value = adopt(ValueWord::newStructWord(&foo));
  EXPECT_EQ(ValueWord::descriptorOfWord(value.word()), &foo);
  void* payload = ValueWord::payloadOfWord(value.word());
  EXPECT_EQ(payload, value.payload());
  EXPECT_EQ(ValueWord::payloadOfWord(ValueWord::intWord(1)), nullptr);
  EXPECT_EQ(ValueWord::descriptorOfWord(Value::kNullWord), nullptr);
  // The payload address is enough to find the block again, and the word comes with a new
  // reference.
  EXPECT_EQ(adopt(ValueWord::wordFromPayload(payload)), value);
  EXPECT_EQ(textOf(value.word()), "Foo@" + std::to_string(reinterpret_cast<intptr_t>(payload)));
  // The stock query answers no, and a null out is allowed when just asking.
  EXPECT_FALSE(value.query(predefinedAtom(atoms::k_Value), nullptr));
  EXPECT_EQ(foo.purge, nullptr);
}

TEST_F(ValueWordTest, OpaqueWords) {
  // The alignment leaves the two low address bits clear, so storage + 1 is certain to be odd and
  // both pointer shapes get tested.
  alignas(4) static char storage[8];
  uintptr_t aligned = ValueWord::opaqueWord(storage);
  uintptr_t odd = ValueWord::opaqueWord(storage + 1);
  EXPECT_TRUE(ValueWord::isOpaqueWord(aligned));
  EXPECT_TRUE(ValueWord::isOpaqueWord(odd));
  EXPECT_EQ(ValueWord::pointerOfOpaqueWord(aligned), storage);
  EXPECT_EQ(ValueWord::pointerOfOpaqueWord(odd), storage + 1);
  // These words were not adopted, so they have to be released by hand.
  Value::releaseWord(aligned);
  Value::releaseWord(odd);
}

TEST_F(ValueWordTest, SizedMemoryKeepsItsSize) {
  void* memory = SizedMemory::allocSized(10);
  EXPECT_EQ(SizedMemory::sizeOf(memory), 10u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % alignof(uintptr_t), 0u);
  // Filling all the requested bytes shows that they are usable; the stored size lies outside them.
  std::memset(memory, 0xab, 10);
  SizedMemory::freeSized(memory);
  void* named = SizedMemory::allocSizedNamed(100, "test", 1);
  EXPECT_EQ(SizedMemory::sizeOf(named), 100u);
  // Large requests come from malloc: the prefix keeps their full alignment.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(named) % alignof(std::max_align_t), 0u);
  SizedMemory::freeSized(named);
}

}  // namespace
}  // namespace uft
