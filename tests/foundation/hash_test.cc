/*
 * Compares the byte hash with fixed reference values, then ties the two word hashes to it. The
 * tables vary length, initial value and alignment, since the hash takes input in 12-byte blocks
 * and treats the remainder separately. The word forms are checked by writing the words out as
 * bytes and hashing those, so they need no reference table of their own.
 */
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
  // The length is stated separately because some inputs contain zero bytes, where a string length
  // would stop early.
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
  // The trace prints the bytes as a C string, so the input of four zero bytes shows up as empty
  // text.
  for (const HashCase& c : kCases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(uft::hashBytes(c.bytes, c.length, c.initial), c.want);
  }
}

// Every length from 0 to 40 over one pattern of bytes below and above 0x80,
// at every alignment: blocks and tails are loaded whole, never byte by byte.
TEST(HashTest, EveryLengthMatchesReference) {
  // Entry n is the hash of the first n pattern bytes, starting with the empty input at index 0.
  constexpr uint32_t kPrefixHashes[] = {
      0xbd49d10du, 0x32d5946au, 0x6d5b2318u, 0xf9678c1du, 0x0b14131cu, 0xafdc121au, 0x59543584u,
      0x26603b7cu, 0xda58dbc3u, 0xdb7dbe7eu, 0x132ff30eu, 0x622585a5u, 0x82193d14u, 0x5fb43120u,
      0x78dafcdfu, 0x01396248u, 0x6f7d5495u, 0xecd70d4au, 0xb5b47d8cu, 0x5d62a62bu, 0xb03b0b27u,
      0x212bfd3fu, 0x24fa1503u, 0x8261b79au, 0x570d4a2eu, 0x8b9796c6u, 0x0696b14du, 0x59909c1du,
      0x11567f2eu, 0x8fbefd7eu, 0x1273494du, 0xd15b185bu, 0x29b8d780u, 0xba9e7303u, 0xc5545271u,
      0xa2533a04u, 0x0d174847u, 0x01330204u, 0x750fc2dfu, 0x5d7fc519u, 0x0602560bu,
  };
  // There are 41 entries for lengths 0 to 40, so the longest length is one less than their number.
  constexpr size_t kLongest = sizeof kPrefixHashes / sizeof kPrefixHashes[0] - 1;
  // Four consecutive offsets cover each remainder modulo 4, wherever the compiler places the
  // array. The last one ends at byte 3 + 40 = 43, within the 44 reserved.
  for (size_t offset = 0; offset < 4; ++offset) {
    uint8_t storage[kLongest + 4];
    // The cast wraps modulo 256: the pattern starts 200, 237, then 274 becomes 18.
    for (size_t i = 0; i < kLongest; ++i) storage[offset + i] = static_cast<uint8_t>(37 * i + 200);
    for (size_t n = 0; n <= kLongest; ++n) {
      SCOPED_TRACE(testing::Message() << "offset " << offset << ", length " << n);
      EXPECT_EQ(uft::hashBytes(storage + offset, n, 0), kPrefixHashes[n]);
    }
  }
}

TEST(HashTest, LongInputMatchesReference) {
  // The 512 bytes make 42 full blocks of 12 and a tail of 8, so the mixing is carried over many
  // blocks.
  std::vector<uint8_t> bytes;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<uint8_t>(i));
  }
  EXPECT_EQ(uft::hashBytes(bytes.data(), bytes.size(), 0), 0x3fddc8a6u);
}

TEST(HashTest, WordFormsEqualHashOfLittleEndianBytes) {
  constexpr uint32_t kWords[] = {0, 1, 3, 0x12345678, 0x80000000, 0xffffffff};
  for (uint32_t a : kWords) {
    // Shifting out the bytes gives little-endian order on any host, which copying the word from
    // memory would not.
    const uint8_t aBytes[4] = {static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8),
                               static_cast<uint8_t>(a >> 16), static_cast<uint8_t>(a >> 24)};
    SCOPED_TRACE(a);
    EXPECT_EQ(uft::hashWord(a), uft::hashBytes(aBytes, 4, 0));
    for (uint32_t b : kWords) {
      // The second argument comes first in the bytes. For a = 1 and b = 3 the input is 3, 0, 0, 0,
      // 1, 0, 0, 0, so swapping the arguments changes the hash input.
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
  // Ties the word form to a fixed number as well: it is the value listed above for four zero
  // bytes.
  EXPECT_EQ(uft::hashWord(0), 0x8965bbe9u);
}

}  // namespace
