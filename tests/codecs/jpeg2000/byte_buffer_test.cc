#include "codecs/jpeg2000/jp2k_byte_buffer.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace quorrin::jp2k {
namespace {

std::string bytesOf(const JP2KByteBuffer& buffer) {
  return std::string(reinterpret_cast<const char*>(buffer.data), static_cast<size_t>(buffer.length));
}

// appendUInt writes the low-order bytes most significant first; counts above
// 4 lead with zero bytes; 0 and 129..255 append nothing.
TEST(ByteBufferTest, AppendUIntCounts) {
  struct Case {
    int32_t count;
    std::string expected;
  };
  const Case cases[] = {
      {4, std::string("\x01\x02\x03\x04", 4)}, {2, std::string("\x03\x04", 2)},
      {6, std::string("\x00\x00\x01\x02\x03\x04", 6)}, {0, ""}, {129, ""}, {256 + 1, std::string("\x04", 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    JP2KByteBuffer buffer;
    ASSERT_EQ(buffer.init(16), 0);
    EXPECT_EQ(buffer.appendUInt(0x01020304u, c.count), 0);
    EXPECT_EQ(bytesOf(buffer), c.expected);
    buffer.release();
  }
}

// The buffer grows by its initial size when a byte does not fit; bytes stay.
TEST(ByteBufferTest, GrowsInFixedSteps) {
  for (bool withAllocator : {false, true}) {
    JP2KBlockAllocator arena;
    ASSERT_EQ(arena.init(4096, 8), 0);
    JP2KByteBuffer buffer;
    ASSERT_EQ(withAllocator ? buffer.initWith(16, &arena) : buffer.init(16), 0);
    std::string expected;
    for (int i = 0; i < 16; ++i) expected.push_back(static_cast<char>(i));
    ASSERT_EQ(buffer.appendBytes(reinterpret_cast<const uint8_t*>(expected.data()), 16), 0);
    EXPECT_EQ(buffer.capacity, 16);
    ASSERT_EQ(buffer.appendUInt(0xab, 1), 0);
    expected.push_back(static_cast<char>(0xab));
    EXPECT_EQ(buffer.capacity, 32);
    EXPECT_EQ(bytesOf(buffer), expected);
    EXPECT_EQ(buffer.appendBytes(reinterpret_cast<const uint8_t*>("x"), -3), 0);
    EXPECT_EQ(buffer.length, 17);
    buffer.release();
  }
  // A buffer of size 0 grows a byte at a time.
  JP2KByteBuffer empty;
  ASSERT_EQ(empty.init(0), 0);
  ASSERT_EQ(empty.appendUInt(0x0102, 2), 0);
  EXPECT_EQ(bytesOf(empty), std::string("\x01\x02", 2));
  empty.release();
  JP2KByteBuffer negative;
  EXPECT_EQ(negative.init(-1), 8);
}

// A wrapped block is the caller's: the buffer writes into it and, should it
// have to grow, copies out and leaves the caller's block alone.
TEST(ByteBufferTest, WrappedBlockIsNeverFreed) {
  uint8_t block[4] = {0, 0, 0, 0};
  JP2KByteBuffer buffer;
  buffer.wrap(4, block);
  ASSERT_EQ(buffer.appendUInt(0xdeadbeef, 4), 0);
  EXPECT_EQ(buffer.data, block);
  EXPECT_EQ(block[0], 0xde);
  ASSERT_EQ(buffer.appendUInt(0x11, 1), 0);
  EXPECT_NE(buffer.data, block);
  EXPECT_EQ(bytesOf(buffer), std::string("\xde\xad\xbe\xef\x11", 5));
  EXPECT_EQ(block[3], 0xef);
  buffer.release();  // frees the grown block only
}

}  // namespace
}  // namespace quorrin::jp2k
