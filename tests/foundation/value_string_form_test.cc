/*
 * Checks the text that values turn into, alone, inside tuples and when added to a string buffer,
 * and the one-step resolve of structs that stand for another value. The struct cases share one
 * payload layout, a single Value built in place by makeStruct. Their three descriptors differ,
 * apart from the name, in the query hook, which decides what resolve returns. Equality between
 * Values here means the same word, not the same text.
 */
#include "foundation/value.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/string_buffer.h"
#include "foundation/struct_descriptor.h"
#include "foundation/tuple.h"
#include "test_text.h"

namespace {

using uft::String;
using uft::StringBuffer;
using uft::StructDescriptor;
using uft::Tuple;
using uft::Value;

// A struct type that holds one Value and stands for it, as reference kinds do.
void destroyTarget(const StructDescriptor*, void* payload) {
  // Ends the held Value, which drops its reference; the storage itself belongs to the block and is
  // not freed here.
  static_cast<Value*>(payload)->~Value();
}
// The destination is raw storage, so the copy is constructed in place; an assignment would first
// try to release whatever bits lie there.
void copyTarget(const StructDescriptor*, void* destination, const void* source) {
  new (destination) Value(*static_cast<const Value*>(source));
}
// A null out asks just whether the interface is answered. A non-null out must already hold a live
// Value, because assign replaces its content.
bool answerTarget(const StructDescriptor*, void* payload, const Value& iface, void* out) {
  if (iface.atomIndex() != uft::atoms::k_Value) return false;
  if (out != nullptr) static_cast<Value*>(out)->assign(*static_cast<const Value*>(payload));
  return true;
}
// Says yes but leaves out untouched, so that Resolve can check what a caller gets then: null.
bool answerWithoutWriting(const StructDescriptor*, void*, const Value& iface, void*) {
  return iface.atomIndex() == uft::atoms::k_Value;
}
Value formOfTarget(const StructDescriptor*, void* payload) {
  Value inner = static_cast<const Value*>(payload)->toString();
  return str("[" + textOf(inner) + "]");
}

// The two hooks are set after init because init fills in defaults for them; the other order would
// lose these.
StructDescriptor makeDescriptor(const char* name, StructDescriptor::QueryFn query) {
  StructDescriptor record{};
  StructDescriptor::init(&record, sizeof(Value), name, destroyTarget, copyTarget);
  record.query = query;
  record.toString = formOfTarget;
  return record;
}

const StructDescriptor* refDescriptor() {
  // Blocks refer to their descriptor by address, so it must outlive them; a function-local static
  // gives one address for the whole run.
  static const StructDescriptor kRecord = makeDescriptor("test::Ref", answerTarget);
  return &kRecord;
}
const StructDescriptor* silentDescriptor() {
  static const StructDescriptor kRecord = makeDescriptor("test::Silent", answerWithoutWriting);
  return &kRecord;
}
const StructDescriptor* boxDescriptor() {
  static const StructDescriptor kRecord =
      makeDescriptor("test::Box", StructDescriptor::defaultQuery);
  return &kRecord;
}

Value makeStruct(const StructDescriptor* descriptor, const Value& target) {
  Value result;
  // allocStruct hands back unconstructed payload bytes. Copying target into them gives the block a
  // reference of its own.
  new (result.allocStruct(descriptor)) Value(target);
  return result;
}

// A block of a reserved kind (5), which no engine operation makes.
Value reservedBlock() {
  uft::Block* block = Value::allocBlock(5, 4);
  return Value::fromBlock(block);
}

TEST(ValueStringFormTest, FormsOfEveryValueForm) {
  const uint16_t kHi[] = {0x48, 0x69};
  Value buffer = StringBuffer::substring(str("xyz"), 0, 2);
  struct Case {
    const char* name;
    Value value;
    std::string want;
  };
  // 536870911 is 2^29 - 1, the top of the integer range. 1e10 is 9765625 * 2^10, exact as a float,
  // but its odd mantissa loses the low bit in the word and leaves 9999998976, which reads 1e+10 at
  // six significant digits. The int64 is -(2^53 + 1), which a detour through double would change.
  // Nested tuples are flattened without brackets.
  const Case kCases[] = {
      {"null", Value(), "null"},
      {"integer", Value::fromInt(-7), "-7"},
      {"largest integer", Value::fromInt(Value::kMaxInt), "536870911"},
      {"float", Value::fromDouble(0.5), "0.5"},
      {"float 1e10", Value::fromDouble(1e10), "1e+10"},
      {"boxed double", Value::fromDouble(0.1), "0.1"},
      {"boxed int64", Value::boxInt64(-9007199254740993LL), "-9007199254740993"},
      {"UTF-16 string", uft::UTF16String::fromCodeUnits(kHi, 2), "Hi"},
      {"kind-2 string", String::fromBytesKind2("\xC3\xA9", 2), "\xC3\xA9"},
      {"tuple", Tuple::triple(Value::fromInt(1), str("ab"), Value()), "1 ab null"},
      {"nested tuple", Tuple::single(Tuple::pair(Value::fromInt(1), Value::fromInt(2))), "1 2"},
      {"empty tuple", Tuple::fromArray(nullptr, 0), ""},
      {"tuple of a buffer", Tuple::pair(buffer, Value::fromDouble(2.5)), "xy 2.5"},
      {"struct", makeStruct(boxDescriptor(), Value::fromInt(4)), "[4]"},
      {"reserved kind", reservedBlock(), "unknown"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Value form = c.value.toString();
    ASSERT_TRUE(form.isString());
    EXPECT_EQ(textOf(form), c.want);
  }
  // Text alone can't show the kind: the empty result must still be an ASCII string block.
  EXPECT_EQ(Tuple::fromArray(nullptr, 0).toString().block()->kind(), uft::kKindASCII);
}

TEST(ValueStringFormTest, NullForms) {
  Value first = Value().toString();
  Value second = Value().toString();
  EXPECT_EQ(textOf(first), "null");
  // Both strings are alive at once, so different words prove that null's form is made anew for
  // each call.
  EXPECT_NE(first, second);
  EXPECT_TRUE(Value().toStringKeepNull().isNull());
  EXPECT_EQ(textOf(Value::fromInt(3).toStringKeepNull()), "3");
}

TEST(ValueStringFormTest, StringsAreTheirOwnForm) {
  Value plain = str("text");
  Value atom = String::atomFromCString("strings-form-atom");
  EXPECT_EQ(plain.toString(), plain);
  // The temporary from the line above has given its reference back, so the count is 1 again.
  EXPECT_EQ(plain.block()->count(), 1u);
  Value form = atom.toString();
  EXPECT_EQ(form, atom);
  EXPECT_NE(form.atomIndex(), 0u);
  EXPECT_EQ(Value::blockToString(plain.block()), plain);
}

TEST(ValueStringFormTest, Resolve) {
  Value three = Value::fromInt(3);
  Value ref = makeStruct(refDescriptor(), three);
  Value refToRef = makeStruct(refDescriptor(), ref);
  Value box = makeStruct(boxDescriptor(), three);
  Value s = str("s");
  EXPECT_EQ(three.resolve(), three);
  EXPECT_EQ(ref.resolve(), three);
  EXPECT_EQ(refToRef.resolve(), ref);  // one step only
  EXPECT_TRUE(makeStruct(silentDescriptor(), three).resolve().isNull());
  EXPECT_EQ(box.resolve(), box);
  EXPECT_EQ(s.resolve(), s);
  EXPECT_TRUE(Value().resolve().isNull());
  EXPECT_EQ(ref.block()->count(), 2u);  // held by refToRef and here
}

TEST(ValueStringFormTest, AppendAndReplaceValues) {
  struct Case {
    const char* name;
    Value value;
    std::string want;
  };
  const Case kCases[] = {
      {"null", Value(), "<null"},
      {"integer", Value::fromInt(12), "<12"},
      {"string", str("ab"), "<ab"},
      {"other buffer", StringBuffer::substring(str("xyz"), 1, 3), "<yz"},
      {"tuple", Tuple::pair(Value::fromInt(1), Value::fromInt(2)), "<1 2"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Value buffer = StringBuffer::create(4);
    // The leading mark shows that appending keeps what the buffer already holds.
    StringBuffer::appendChar(buffer, '<');
    EXPECT_TRUE(StringBuffer::appendValue(buffer, c.value));
    EXPECT_EQ(textOf(buffer.toString()), c.want);
  }

  Value self = StringBuffer::fromString(str("ab"));
  // Source and destination are the same buffer, so growth must not lose the bytes still to be
  // copied.
  StringBuffer::appendValue(self, self);
  EXPECT_EQ(textOf(self.toString()), "abab");

  Value target = StringBuffer::fromString(str("a-b"));
  // The range is half open: [1, 2) covers just the dash. The next call replaces everything from 1
  // on, "42b", with the text of another buffer.
  StringBuffer::replaceValue(target, 1, 2, Value::fromInt(42));
  EXPECT_EQ(textOf(target.toString()), "a42b");
  StringBuffer::replaceValue(target, 1, StringBuffer::kToEnd, StringBuffer::fromString(str("!")));
  EXPECT_EQ(textOf(target.toString()), "a!");
}

}  // namespace
