/*
 * Checks the reading of a CFF INDEX from bytes in memory, in the two stages a caller goes through.
 * readCffIndex takes the position of the INDEX and the end of the data and yields its count and
 * end; cffIndexEntry then uses that result to find the position and length of one entry. Damaged
 * input must come back as a fault with zeroed results, without a read outside the data.
 */
#include "fontdata/cff_index.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace fontdata {
namespace {

// Bytes of a test INDEX; a read at or past `dataEnd` fails the test, since
// the reader must check positions before it reads.
struct TestBytes {
  std::vector<uint8_t> bytes;
  int64_t dataEnd;
  uint32_t readBigEndian(int64_t position, uint32_t size) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < size; ++i) {
      const int64_t at = position + i;
      EXPECT_TRUE(at >= 0 && at < dataEnd) << "read at " << at;
      // A byte outside the data counts as 0 after the failed expectation, so the vector itself is
      // not read out of bounds.
      value = value << 8 | (at >= 0 && at < dataEnd ? bytes[size_t(at)] : 0);
    }
    return value;
  }
};

using Fault = CffIndexFault;

// Offsets count from the byte before the entry data. For "two entries" the offsets lie at 4 to 6,
// so the last one, 4, gives the end 6 + 4 = 10. The huge last offset needs a 64-bit sum: in 32
// bits, 11 + 0xFFFFFFFF would wrap to 10, inside the 12 bytes.
TEST(CffIndex, HeaderFitsTheData) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;  // an INDEX at position 1, after one pad byte
    Fault fault;
    uint32_t count;
    int64_t end;
  } cases[] = {
      {"two entries", {0, 0, 2, 1, 1, 3, 4, 'a', 'b', 'c'}, Fault::kNone, 2, 10},
      {"two-byte offsets", {0, 0, 1, 2, 0, 1, 0, 3, 'a', 'b'}, Fault::kNone, 1, 10},
      {"empty", {0, 0, 0}, Fault::kNone, 0, 3},
      {"count cut", {0, 0}, Fault::kOutsideData, 0, 0},
      {"offset size cut", {0, 0, 1}, Fault::kOutsideData, 0, 0},
      {"offset size 0", {0, 0, 1, 0, 1, 1}, Fault::kOffsetSize, 0, 0},
      {"offset size 5", {0, 0, 1, 5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, Fault::kOffsetSize, 0, 0},
      {"offset array cut", {0, 0, 3, 1, 1, 2}, Fault::kOutsideData, 0, 0},
      {"last offset 0", {0, 0, 1, 1, 1, 0}, Fault::kOutsideData, 0, 0},
      {"last offset past the data", {0, 0, 1, 1, 1, 4, 'a', 'b'}, Fault::kOutsideData, 0, 0},
      {"huge last offset", {0, 0, 1, 4, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}, Fault::kOutsideData, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestBytes bytes{c.bytes, int64_t(c.bytes.size())};
    const CffIndexRead read = readCffIndex(bytes, 1, bytes.dataEnd);
    EXPECT_EQ(read.fault, c.fault);
    EXPECT_EQ(read.index.count, c.count);
    EXPECT_EQ(read.index.end, c.end);
  }
}

TEST(CffIndex, EntriesStayInsideTheIndex) {
  // Three entries "a", "", "bc" (data from position 7) followed by two bytes
  // that are not the INDEX's; some cases damage the offsets.
  struct Case {
    const char* name;
    // An entry runs from its own offset to the next one: entry 2 has 2 and 4, so it starts at 6 +
    // 2 = 8 and has length 2.
    std::vector<uint8_t> offsets;  // count + 1 one-byte offsets
    uint32_t entry;
    Fault fault;
    int64_t offset;
    uint32_t length;
  } cases[] = {
      {"first", {1, 2, 2, 4}, 0, Fault::kNone, 7, 1},
      {"empty entry", {1, 2, 2, 4}, 1, Fault::kNone, 8, 0},
      {"last", {1, 2, 2, 4}, 2, Fault::kNone, 8, 2},
      {"past the count", {1, 2, 2, 4}, 3, Fault::kOutsideData, 0, 0},
      {"offset 0", {0, 2, 2, 4}, 0, Fault::kOutsideData, 0, 0},
      {"running backwards", {1, 3, 2, 4}, 1, Fault::kOutsideData, 0, 0},
      {"past the last offset", {1, 6, 2, 4}, 0, Fault::kOutsideData, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestBytes bytes{{0, 3, 1}, 0};
    bytes.bytes.insert(bytes.bytes.end(), c.offsets.begin(), c.offsets.end());
    for (uint8_t b : {'a', 'b', 'c', 'x', 'y'}) bytes.bytes.push_back(b);
    bytes.dataEnd = int64_t(bytes.bytes.size());
    const CffIndexRead read = readCffIndex(bytes, 0, bytes.dataEnd);
    // Damage to the offsets before the last one passes the header check, so it must be caught when
    // the entry is looked up. With {1, 6, 2, 4}, entry 0 would end at 12, within the data but past
    // the end of the INDEX at 10.
    ASSERT_EQ(read.fault, Fault::kNone);
    const CffIndexEntryRead entry = cffIndexEntry(bytes, read.index, c.entry);
    EXPECT_EQ(entry.fault, c.fault);
    EXPECT_EQ(entry.entry.offset, c.offset);
    EXPECT_EQ(entry.entry.length, c.length);
  }
}

}  // namespace
}  // namespace fontdata
