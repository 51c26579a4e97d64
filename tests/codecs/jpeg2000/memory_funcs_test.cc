#include "codecs/jpeg2000/jp2k_memory_funcs.h"

#include <gtest/gtest.h>

#include <cstring>

#include "test_support.h"

namespace quorrin::jp2k {
namespace {

int32_t codeOf(void (*f)()) {
  try {
    f();
  } catch (const JP2KErrorRecord& e) {
    return e.code;
  }
  return 0;
}

TEST(MemoryFuncsTest, SizeRulesAndErrors) {
  EXPECT_EQ(codeOf([] { (void)JP2KMalloc(-1); }), kJP2KNoMemory);
  EXPECT_EQ(codeOf([] { (void)JP2KCalloc(65536, 32768); }), kJP2KNoMemory);
  EXPECT_EQ(codeOf([] { (void)JP2KNewHandle(-5); }), kJP2KNoMemory);
  EXPECT_EQ(codeOf([] { (void)JP2KCheckedSize(1 << 20, 1 << 20); }), kJP2KNoMemory);
  EXPECT_EQ(codeOf([] { (void)JP2KCheckedSize(-1, 1); }), kJP2KNoMemory);
  EXPECT_EQ(JP2KCheckedSize(65535, 32768), int64_t{65535} * 32768);
  void* one = JP2KMalloc(0);
  EXPECT_NE(one, nullptr);
  JP2KFree(one);
}

TEST(MemoryFuncsTest, ReallocKeepsAndZeroFills) {
  auto* a = static_cast<uint8_t*>(JP2KMalloc(4));
  std::memcpy(a, "\1\2\3\4", 4);
  EXPECT_EQ(JP2KRealloc(a, 4, 4), a);
  auto* b = static_cast<uint8_t*>(JP2KRealloc(a, 4, 8));
  EXPECT_EQ(std::memcmp(b, "\1\2\3\4\0\0\0\0", 8), 0);
  auto* c = static_cast<uint8_t*>(JP2KRealloc(b, 8, 2));
  EXPECT_EQ(c[0], 1);
  EXPECT_EQ(c[1], 2);
  JP2KFree(c);
}

TEST(MemoryFuncsTest, HandlesCarryTheMarker) {
  const uintptr_t h = JP2KNewHandle(16);
  EXPECT_NE(JP2KLockHandle(h), nullptr);
  JP2KUnlockHandle(h);
  JP2KFreeHandle(h);
  uint8_t plain[8] = {0};
  EXPECT_EQ(JP2KLockHandle(reinterpret_cast<uintptr_t>(plain)), nullptr);
  JP2KFreeHandle(reinterpret_cast<uintptr_t>(plain));  // not ours: nothing happens
}

TEST(MemoryFuncsTest, BlockAllocatorAlignsFitsAndRewinds) {
  JP2KBlockAllocator arena;
  ASSERT_EQ(arena.init(16, 8), 0);
  auto* p = static_cast<uint8_t*>(arena.alloc(3));
  auto* q = static_cast<uint8_t*>(arena.alloc(4));
  EXPECT_EQ(q - p, 8);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 8, 0u);
  // 24-byte first block: 8 + 4 used; a request ending exactly at its end
  // goes to a new block.
  auto* r = static_cast<uint8_t*>(arena.alloc(8));
  EXPECT_EQ(arena.blockCount(), 2);
  r[0] = 0x55;
  // With every piece freed the arena rewinds, also with only two blocks, and
  // hands out zeroed memory again.
  arena.free(p);
  arena.free(q);
  arena.free(r);
  EXPECT_EQ(arena.used(), 0);
  auto* again = static_cast<uint8_t*>(arena.alloc(3));
  EXPECT_EQ(again, p);
  EXPECT_EQ(arena.alloc(-1 + 1) != nullptr, true);
  EXPECT_THROW((void)arena.alloc(-1), JP2KErrorRecord);
  JP2KBlockAllocator empty;
  EXPECT_EQ(empty.rewind(), kJP2KNoBlocks);
}

}  // namespace
}  // namespace quorrin::jp2k
