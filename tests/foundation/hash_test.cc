#include "foundation/hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Expected hashes come from lookup2_reference.py, an independent Python
// implementation of lookup2; the cases cover every tail length class (0, 1-4,
// 5-8, 9-11 bytes) around the 12-byte blocks and non-zero initial values.
struct HashCase {
  const char* bytes;
  size_t length;
  uint32_t initial;
  uint32_t want;
};

constexpr HashCase kCases[] = {
    {"", 0, 0x0u, 0xbd49d10du},
    {"a", 1, 0x0u, 0x29eec818u},
    {"abc", 3, 0x0u, 0x251e4793u},
    {"abcd", 4, 0x0u, 0x5ae61fa5u},
    {"hello", 5, 0x0u, 0xb706399eu},
    {"abcdefgh", 8, 0x0u, 0x053f775eu},
    {"abcdefghijk", 11, 0x0u, 0xe52b8e4cu},
    {"abcdefghijkl", 12, 0x0u, 0x0b1b3ea5u},
    {"abcdefghijklm", 13, 0x0u, 0x3122b031u},
    {"The quick brown fox jumps over the lazy dog", 43, 0x0u, 0xfc1558deu},
    {"\x00\x00\x00\x00", 4, 0x0u, 0x8965bbe9u},
    {"\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff",
     23, 0x0u, 0xb92c27d7u},
    {"abc", 3, 0x1u, 0x52188305u},
    {"abcdefghijklmnopqrstuvw", 23, 0xdeadbeefu, 0x7cd8842fu},
};

TEST(HashTest, BytesMatchReference) {
  for (const HashCase& c : kCases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(uft::hashBytes(c.bytes, c.length, c.initial), c.want);
  }
}

TEST(HashTest, LongInputMatchesReference) {
  std::vector<uint8_t> bytes;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<uint8_t>(i));
  }
  EXPECT_EQ(uft::hashBytes(bytes.data(), bytes.size(), 0), 0x3fddc8a6u);
}

TEST(HashTest, WordFormsEqualHashOfLittleEndianBytes) {
  constexpr uint32_t kWords[] = {0, 1, 3, 0x12345678, 0x80000000, 0xffffffff};
  for (uint32_t a : kWords) {
    const uint8_t aBytes[4] = {static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8),
                               static_cast<uint8_t>(a >> 16), static_cast<uint8_t>(a >> 24)};
    SCOPED_TRACE(a);
    EXPECT_EQ(uft::hashWord(a), uft::hashBytes(aBytes, 4, 0));
    for (uint32_t b : kWords) {
      const uint8_t pair[8] = {static_cast<uint8_t>(b),
                               static_cast<uint8_t>(b >> 8),
                               static_cast<uint8_t>(b >> 16),
                               static_cast<uint8_t>(b >> 24),
                               aBytes[0],
                               aBytes[1],
                               aBytes[2],
                               aBytes[3]};
      EXPECT_EQ(uft::hashTwoWords(a, b), uft::hashBytes(pair, 8, 0));
    }
  }
  EXPECT_EQ(uft::hashWord(0), 0x8965bbe9u);
}

}  // namespace
