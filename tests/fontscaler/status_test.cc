/*
 * Checks the arithmetic and error-reporting base of the font scaler: the status word, fixed-point
 * multiplication, division and square root, and the growable array. A status word starts at 0 and
 * is passed by pointer, so a sequence of calls can run on and be checked once at the end. The
 * array tests depend on this, since the array keeps the pointer given to init and reports its
 * errors there. The arithmetic functions take no status and show overflow or a bad operand by
 * saturating.
 */
#include "fontscaler/status.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "fontscaler/fraction.h"
#include "fontscaler/growable_array.h"

namespace mtext::cts {
namespace {

TEST(StatusWord, FirstErrorWins) {
  int32_t status = 0;
  setError(&status, 0);
  EXPECT_EQ(status, 0);
  setError(&status, 0x00A90A01);
  setError(&status, 0x00C30A07);
  EXPECT_EQ(status, 0x00A90A01);
}

// Every listed code is unique, of a module of the font scaler and of a known
// kind, with a message; the messages are found by code.
TEST(StatusWord, CodeListIsConsistent) {
  const std::set<int32_t> modules = {0x02, 0x04, 0x05, 0x06, 0x0A, 0x0F, 0x10, 0x11, 0x12, 0x13,
                                     0x1A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x31, 0x32, 0x33, 0x34};
  const std::set<int32_t> kinds = {kKindOutOfMemory, kKindIndexRange,   kKindInvalidCall,   kKindUnsupported,
                                   kKindTableMissing, kKindReadOutside, kKindMalformed,     kKindNoClientBuffer,
                                   kKindCapacity,     kKindNumericRange};
  std::set<int32_t> seen;
  int32_t previousModule = 0;
  for (const StatusEntry& e : kStatusEntries) {
    SCOPED_TRACE(::testing::Message() << std::hex << e.code);
    EXPECT_TRUE(seen.insert(e.code).second);
    // The low byte is the kind and the next byte the module: 0x00A90A01 has module 0x0A and kind
    // 0x01.
    const int32_t module = (e.code >> 8) & 0xFF;
    EXPECT_EQ(modules.count(module), 1u);
    // Equal neighbours pass, so a module may have a run of entries, but it cannot come back after
    // a higher one.
    EXPECT_GE(module, previousModule);  // grouped by module
    previousModule = module;
    EXPECT_EQ(kinds.count(e.code & 0xFF), 1u);
    EXPECT_GT(std::strlen(e.message), 0u);
    EXPECT_STREQ(statusMessage(e.code), e.message);
  }
  // Success and unlisted codes both give an empty string, not null.
  EXPECT_STREQ(statusMessage(0), "");
  EXPECT_STREQ(statusMessage(0x00FF0A01), "");
  // Names stand for the codes the clients and tests know.
  EXPECT_EQ(kStatusStreamNoMemory, 0x00A90A01);
  EXPECT_EQ(kStatusCffGlyphIndex, 0x012F2E03);
  EXPECT_EQ(kStatusScanBufferSmall, 0x02D22F0F);
  EXPECT_STREQ(statusMessage(kStatusCmapMissing), "character map: no cmap table");
}

struct BinaryCase {
  int32_t a, b, want;
};

// Operands are 16.16, so 0x10000 is 1.0. Half is added before the shift down: 0x8000 * 1 becomes
// 0x10000 >> 16 = 1, while -0x8000 * 1 becomes 0.
TEST(FixedArithmetic, MultiplyRoundsAndSaturates) {
  const BinaryCase cases[] = {
      {0x7FFF0000, 0x7FFF0000, 0x7FFFFFFF},
      {int32_t(0x80000000), -0x10000, 0x7FFFFFFF},       // exactly +2^47
      {int32_t(0x80000000), 0x10000, int32_t(0x80000000)},  // exactly -2^47
      {0x18000, 0x10000, 0x18000},
      {0x8000, 0x1, 0x1},  // half rounds upward
      {-0x8000, 0x1, 0x0},
  };
  for (const BinaryCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.a << " * " << c.b);
    EXPECT_EQ(fixedMul(c.a, c.b), c.want);
  }
}

// A zero divisor saturates by the sign of the dividend. 1.0 / 3.0 is 65536 / 3 = 21845.33, which
// rounds to 0x5555.
TEST(FixedArithmetic, DivideRoundsAndSaturates) {
  const BinaryCase cases[] = {
      {0x10000, 0, 0x7FFFFFFF}, {-1, 0, int32_t(0x80000000)}, {0x10000, 0x30000, 0x5555},
      {0x7FFF0000, 0x8000, 0x7FFFFFFF}, {-0x10000, 0x30000, -0x5555}, {0x30000, 0x20000, 0x18000},
  };
  for (const BinaryCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.a << " / " << c.b);
    EXPECT_EQ(fixedDiv(c.a, c.b), c.want);
  }
}

// These values are 2.30, so 0x40000000 is 1.0 and the range runs from -2.0 to just below 2.0. That
// is why a quotient of +2.0 saturates while -2.0 is exact.
TEST(FractionArithmetic, MultiplyDivideAndSquareRoot) {
  EXPECT_EQ(fracMul(0x40000000, 0x40000000), 0x40000000);
  EXPECT_EQ(fracMul(0x20000000, 0x20000000), 0x10000000);
  EXPECT_EQ(fracMul(int32_t(0x80000000), int32_t(0x80000000)), 0x7FFFFFFF);  // 4.0 saturates
  EXPECT_EQ(fracDiv(0x20000000, 0x10000000), 0x7FFFFFFF);
  EXPECT_EQ(fracDiv(-0x20000000, 0x10000000), int32_t(0x80000000));
  EXPECT_EQ(fracDiv(3, 2), 0x60000000);
  EXPECT_EQ(fracDiv(1, 0), 0x7FFFFFFF);
  EXPECT_EQ(fracSqrt(0x10000000), 0x20000000);
  EXPECT_EQ(fracSqrt(0x40000000), 0x40000000);
  // A negative operand has no root and gives the lowest value instead.
  EXPECT_EQ(fracSqrt(-1), int32_t(0x80000000));
  EXPECT_EQ(fracSqrt(2), 0xB505);  // sqrt(2^31) = 46340.95
}

TEST(GrowableArray, GrowsInStepsOfTenAndChecksIndexes) {
  int32_t status = 0;
  GrowableArray array;
  array.init(mallocClientMemory(), &status, sizeof(int32_t));
  for (int32_t i = 0; i < 11; ++i) array.push(&i);
  // The eleventh push exceeds the first step of ten, so the capacity becomes 20.
  EXPECT_EQ(array.capacity(), 20u);
  EXPECT_EQ(*array.get<int32_t>(10), 10);
  int32_t v = 99;
  array.insert(0, &v);
  EXPECT_EQ(*array.get<int32_t>(0), 99);
  EXPECT_EQ(*array.get<int32_t>(1), 0);
  array.remove(0);
  EXPECT_EQ(*array.get<int32_t>(0), 0);
  EXPECT_TRUE(array.pop(&v));
  EXPECT_EQ(v, 10);
  EXPECT_EQ(status, 0);
  // Ten elements remain after the pop, so index 10 is refused although the capacity is 20: the
  // check is against the count.
  EXPECT_EQ(array.at(10), nullptr);
  EXPECT_EQ(status, 0x00822B02);
  // Cleared before each further failure, because the first error would otherwise hide the next
  // code.
  status = 0;
  array.insert(11, &v);
  EXPECT_EQ(status, 0x00B72B02);
  status = 0;
  array.remove(10);
  EXPECT_EQ(status, 0x00D52B02);
  status = 0;
  // A size below the count of 10 reports an error and also cuts the count to 5.
  array.reserve(5);
  EXPECT_EQ(status, 0x004C2B02);
  EXPECT_EQ(array.count(), 5u);
  array.release();
  EXPECT_EQ(array.count(), 0u);
}

TEST(GrowableArray, FailedGrowthKeepsStorage) {
  // Both the allocating and the reallocating callback return null, so growth fails whichever one
  // the array uses.
  ClientMemory failing{[](ClientMemory*, size_t) -> void* { return nullptr; },
                       [](ClientMemory*, void*, size_t) -> void* { return nullptr; },
                       [](ClientMemory*, void*) {}};
  int32_t status = 0;
  GrowableArray array;
  array.init(&failing, &status, 4);
  int32_t v = 1;
  EXPECT_FALSE(array.push(&v));
  EXPECT_EQ(status, 0x00552B01);
  EXPECT_EQ(array.count(), 0u);
}

}  // namespace
}  // namespace mtext::cts
