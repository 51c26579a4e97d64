/*
 * Checks how raw pointers are carried in a Value: an aligned pointer fits into the word itself,
 * while another one is boxed in a struct. Wrapping and unwrapping must give back the same address
 * either way.
 */
#include "foundation/opaque.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/string.h"
#include "runtime_balance.h"
#include "test_text.h"

namespace uft {
namespace {

class OpaqueTest : public RuntimeBalanceTest {};

TEST_F(OpaqueTest, AlignedPointersLiveInTheWord) {
  alignas(8) static char storage[16];
  int64_t before = Runtime::instance()->bytesInUse();
  Value aligned = OpaqueStruct::wrap(storage);
  // Unchanged memory use shows that wrapping an aligned pointer allocates no block.
  EXPECT_EQ(Runtime::instance()->bytesInUse(), before);
  EXPECT_TRUE(aligned.isInt());
  EXPECT_TRUE(OpaqueStruct::isOpaque(aligned));
  EXPECT_EQ(OpaqueStruct::unwrap(aligned), storage);
  EXPECT_EQ(OpaqueStruct::unwrap(OpaqueStruct::wrap(nullptr)), nullptr);
}

TEST_F(OpaqueTest, OtherPointersAreBoxed) {
  alignas(8) static char storage[16];
  // One past an 8-byte boundary is an odd address, which forces the boxed form.
  Value odd = OpaqueStruct::wrap(storage + 1);
  EXPECT_TRUE(odd.isStructOf(OpaqueStruct::descriptor()));
  EXPECT_TRUE(OpaqueStruct::isOpaque(odd));
  EXPECT_EQ(OpaqueStruct::unwrap(odd), storage + 1);
  EXPECT_EQ(textOf(odd), std::to_string(reinterpret_cast<uintptr_t>(storage + 1)));
  Value copy = odd;
  // Making the box unique duplicates the stored address, not the bytes it points to.
  copy.makeUnique();
  EXPECT_EQ(OpaqueStruct::unwrap(copy), storage + 1);
}

// An aligned pointer is stored as an integer Value, so a plain 7 passes the test too; callers have
// to know from context which one they hold.
TEST_F(OpaqueTest, IsOpaqueCannotTellIntegers) {
  EXPECT_TRUE(OpaqueStruct::isOpaque(Value::fromInt(7)));
  EXPECT_FALSE(OpaqueStruct::isOpaque(Value()));
  EXPECT_FALSE(OpaqueStruct::isOpaque(Value::fromFloat(1.0f)));
  EXPECT_FALSE(OpaqueStruct::isOpaque(String::fromCString("x")));
}

}  // namespace
}  // namespace uft
