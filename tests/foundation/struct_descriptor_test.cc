#include "foundation/struct_descriptor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "foundation/predefined_atoms.h"
#include "foundation/runtime.h"
#include "foundation/string.h"
#include "runtime_balance.h"
#include "test_text.h"

namespace uft {
namespace {

// A struct type holding one Value: its callbacks keep the counts right and
// record how often they ran.
int g_destroyed = 0;
int g_copied = 0;

void destroyHolder(const StructDescriptor*, void* payload) {
  static_cast<Value*>(payload)->release();
  ++g_destroyed;
}

void copyHolder(const StructDescriptor*, void* destination, const void* source) {
  new (destination) Value(*static_cast<const Value*>(source));
  ++g_copied;
}

// Answers "Value" with what it holds, writing only when asked to.
bool queryHolder(const StructDescriptor*, void* payload, const Value& iface, void* out) {
  if (iface.atomIndex() != atoms::k_Value) return false;
  if (out != nullptr) static_cast<Value*>(out)->assign(*static_cast<Value*>(payload));
  return true;
}

constexpr StructDescriptor kHolderDescriptor = {
    sizeof(Value),     "test::Holder",    &destroyHolder, &copyHolder, &StructDescriptor::defaultToString,
    &queryHolder,      &StructDescriptor::defaultWeakSlot, nullptr, 0};

Value makeHolder(const Value& held) {
  Value holder;
  new (holder.allocStruct(&kHolderDescriptor)) Value(held);
  return holder;
}

std::string decimalAddress(const void* payload) {
  char text[32];
  std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(reinterpret_cast<intptr_t>(payload)));
  return text;
}

class StructDescriptorTest : public RuntimeBalanceTest {
 protected:
  void SetUp() override {
    RuntimeBalanceTest::SetUp();
    g_destroyed = 0;
    g_copied = 0;
  }
};

TEST_F(StructDescriptorTest, PayloadAndValueConvertBothWays) {
  Value holder = makeHolder(Value::fromInt(3));
  void* payload = holder.payload();
  EXPECT_EQ(reinterpret_cast<uintptr_t>(payload), holder.word() - 1 + sizeof(Block));
  EXPECT_EQ(Block::fromPayload(payload), holder.block());
  EXPECT_EQ(holder.descriptor(), &kHolderDescriptor);
  EXPECT_TRUE(holder.isStructOf(&kHolderDescriptor));
  EXPECT_FALSE(holder.isStructOf(doubleDescriptor()));

  { Value again = Value::fromPayload(payload); }
  EXPECT_EQ(holder.block()->count(), 1u);
  Value::addRefPayloadTwice(payload);
  EXPECT_EQ(holder.block()->count(), 3u);
  Value::dropPayloadRef(payload);
  holder.dropRef();
  EXPECT_EQ(holder.block()->count(), 1u);
  Value::addRefPayload(payload);
  Value::releasePayload(payload);
  EXPECT_EQ(g_destroyed, 0);
  holder.release();
  EXPECT_EQ(g_destroyed, 1);
}

TEST_F(StructDescriptorTest, CopyOnWriteRunsTheCopyCallback) {
  Value held = String::fromCString("held");
  Value a = makeHolder(held);
  Value b = a;
  b.makeUnique();
  EXPECT_EQ(g_copied, 1);
  EXPECT_NE(a, b);
  EXPECT_EQ(held.block()->count(), 3u);  // held, and once by each holder
  b.makeUnique();                         // already private
  EXPECT_EQ(g_copied, 1);

  Block* bare = Value::allocStructBlock(&kHolderDescriptor);
  EXPECT_EQ(bare->count(), 0u);
  EXPECT_EQ(bare->descriptor(), &kHolderDescriptor);
  new (bare->payload()) Value();
  Value adopted = Value::fromBlock(bare);
  EXPECT_EQ(bare->count(), 1u);
}

TEST_F(StructDescriptorTest, QueryByValueForm) {
  const Value xpathType = predefinedAtom(atoms::k_xpath__XPathExpressionOrSimpleType);
  const Value valueAtom = predefinedAtom(atoms::k_Value);
  Block* utf16 = Value::allocBlock(kKindUTF16, 2 * sizeof(uint16_t));
  std::memset(utf16->payload(), 0, 2 * sizeof(uint16_t));
  struct Case {
    const char* name;
    Value v;
    bool answersXPathType;
  };
  const Case kCases[] = {
      {"integer", Value::fromInt(5), true},
      {"float", Value::fromFloat(0.5f), true},
      {"null", Value(), true},
      {"UTF-8 string", String::fromCString("s"), true},
      {"UTF-16 string", Value::fromBlock(utf16), false},
      {"tuple", Value::fromBlock(Value::allocBlock(kKindTuple, 0)), false},
      {"token", Token::create(), false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Value out = Value::fromInt(-1);
    EXPECT_EQ(c.v.query(xpathType, &out), c.answersXPathType);
    EXPECT_EQ(out, c.answersXPathType ? c.v : Value::fromInt(-1));
    EXPECT_EQ(c.v.query(xpathType, nullptr), c.answersXPathType);
    EXPECT_FALSE(c.v.query(valueAtom, &out));
  }
}

TEST_F(StructDescriptorTest, InterfacesAreNamedByTheAtomOnly) {
  Value holder = makeHolder(Value::fromInt(3));
  Value out;
  EXPECT_TRUE(holder.query(predefinedAtom(atoms::k_Value), &out));
  EXPECT_EQ(out, Value::fromInt(3));
  // A test without an out word writes nothing.
  EXPECT_TRUE(holder.query(predefinedAtom(atoms::k_Value), nullptr));
  // The atom's index as an integer, or its text as a plain string, names nothing.
  Value unchanged;
  EXPECT_FALSE(holder.query(Value::fromInt(atoms::k_Value), &unchanged));
  EXPECT_FALSE(holder.query(String::fromCString("Value"), &unchanged));
  EXPECT_TRUE(unchanged.isNull());
}

TEST_F(StructDescriptorTest, TokensAreUniqueAndPrintTheirAddress) {
  Value first = Token::create();
  Value second = Token::create();
  EXPECT_NE(first, second);
  EXPECT_EQ(first, Value(first));
  EXPECT_EQ(first.descriptor()->payloadSize, 0u);
  EXPECT_EQ(first.block()->size(), sizeof(Block));
  std::string firstText = textOf(first.toString());
  std::string secondText = textOf(second.toString());
  EXPECT_EQ(firstText, "token" + decimalAddress(first.payload()));
  EXPECT_EQ(secondText, "token" + decimalAddress(second.payload()));
  EXPECT_NE(firstText, secondText);
}

TEST_F(StructDescriptorTest, InitFillsTheDefaults) {
  StructDescriptor foo;
  EXPECT_EQ(StructDescriptor::init(&foo, 4, "Foo", &StructDescriptor::destroyNothing, &StructDescriptor::copyBytes),
            &foo);
  EXPECT_EQ(foo.payloadSize, 4u);
  EXPECT_EQ(foo.purge, nullptr);
  EXPECT_EQ(foo.reserved, 0u);
  Value v;
  std::memset(v.allocStruct(&foo), 0, 4);
  EXPECT_FALSE(v.query(predefinedAtom(atoms::k_Value), nullptr));
  EXPECT_EQ(foo.weakSlot(&foo, v.payload()), nullptr);
  EXPECT_EQ(textOf(v.toString()), "Foo@" + decimalAddress(v.payload()));
}

}  // namespace
}  // namespace uft
