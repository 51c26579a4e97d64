/*
 * Checks Huffman decoding by packing hand-written bit strings into bytes, reading them through a
 * JBIG2ByteReader and comparing the decoded value or out-of-band mark with the expected one. The
 * tables come from three places: the shared standard set, a coded tables segment, and direct calls
 * to the builder. The fixture holds one reference to the shared set for the length of each test,
 * so a test that acquires or releases must leave the count at one. Malformed line lists and bit
 * strings are expected to give a null table or a raised code.
 */
#include "codecs/jbig2/jbig2_huffman.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../runtime/raised_code.h"
#include "codecs/jbig2/jbig2_memory.h"
#include "codecs/jbig2/jbig2_segment.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"

namespace quorrin::jbig2 {
namespace {

using quorrin::testing::raisedCode;

// Bits written as text ("0101"), with blanks for reading, packed MSB first.
std::vector<uint8_t> pack(const std::string& text) {
  std::vector<uint8_t> bytes;
  // Counts only the binary digits, so blanks do not shift the packing. The last byte is padded
  // with zero bits: "0 1111" becomes 0x78.
  int n = 0;
  for (char c : text) {
    if (c != '0' && c != '1') continue;
    if (n % 8 == 0) bytes.push_back(0);
    if (c == '1') bytes.back() |= static_cast<uint8_t>(0x80 >> (n % 8));
    ++n;
  }
  return bytes;
}

// The offset bits of a lower-range or upper-range line. With all of them zero, the decoded value
// is the end of the range nearest the table's other lines.
const std::string k32Zero(32, '0');
// Stands in for the out-of-band flag so that one column can hold both outcomes; no vector expects
// this number as an ordinary value.
constexpr int32_t kOob = INT32_MIN;

struct Vector {
  int table;
  std::string bits;
  int32_t want;  // kOob for out-of-band
};

class HuffmanTest : public ::testing::Test {
 protected:
  // m_scope is a member, so it is built before this body runs and destroyed after the destructor's
  // body. The tables are therefore acquired and released inside the allocation scope.
  HuffmanTest() { JBIG2AcquireStandardTables(); }
  ~HuffmanTest() override { JBIG2ReleaseStandardTables(); }
  JBIG2AllocationScope m_scope{defaultAppContext()};
};

TEST_F(HuffmanTest, StandardTablesDecodeTheirCodes) {
  // Each string is a prefix code followed by its offset bits. In table 2, "1110 111" is prefix
  // 1110 and offset 7 on a line that starts at 3, which gives 10.
  const Vector kVectors[] = {
      {1, "0 1111", 15},
      {1, "10 00000000", 16},
      {1, "110 0000000000000000", 272},
      {1, "111" + k32Zero, 65808},
      {2, "0", 0},
      {2, "1110 111", 10},
      {2, "111110" + k32Zero, 75},
      {2, "111111", kOob},
      {3, "11111111" + k32Zero, -257},
      {3, "11111110 00000000", -256},
      {3, "111110", kOob},
      {3, "1111110" + k32Zero, 75},
      {4, "0", 1},
      {4, "11110 000000", 12},
      {4, "11111" + k32Zero, 76},
      {5, "1111110 00000000", -256},
      {5, "1111111" + k32Zero, -257},
      {5, "111110" + k32Zero, 76},
      {6, "00 0000101", 5},
      {6, "11100 0000000000", -2048},
      {6, "111110" + k32Zero, -2049},
      {6, "111111" + k32Zero, 2048},
      {7, "000 00000000", -512},
      {7, "1011 00011", 3},
      {7, "11110" + k32Zero, -1025},
      {7, "11111" + k32Zero, 2048},
      {8, "01", kOob},
      {8, "00 1", 1},
      {8, "1010", -1},
      {8, "111111110" + k32Zero, -16},
      {8, "111111111" + k32Zero, 1670},
      {9, "00", kOob},
      {9, "010 0", -1},
      {9, "111111110" + k32Zero, -32},
      {10, "00 00", -2},
      {10, "01 000000", 6},
      {10, "11111110" + k32Zero, -22},
      {11, "0", 1},
      {11, "10 1", 3},
      {11, "1111111" + k32Zero, 141},
      {12, "0", 1},
      {12, "11111111" + k32Zero, 73},
      {13, "0", 1},
      {13, "1111111" + k32Zero, 141},
      {14, "0", 0},
      {14, "100", -2},
      {14, "111", 2},
      {15, "0", 0},
      {15, "100", -1},
      {15, "1111110" + k32Zero, -25},
      {15, "1111111" + k32Zero, 25},
  };
  for (const Vector& v : kVectors) {
    SCOPED_TRACE("B." + std::to_string(v.table) + " " + v.bits);
    std::vector<uint8_t> bytes = pack(v.bits);
    JBIG2ByteReader reader(bytes.data(), bytes.size());
    const JBIG2HuffmanTable* table = JBIG2StandardTable(v.table);
    ASSERT_NE(table, nullptr);
    bool oob = false;
    // Decoding is a statement of its own because it sets oob, which the comparison below reads
    // first.
    int32_t value = table->decode(reader, oob);
    EXPECT_EQ(oob ? kOob : value, v.want);
  }
}

// The count goes 1 (fixture), 2, 1, 0, stays at 0 on the extra release, then returns to 1. The
// pointer must stay the same while a reference remains and become null at zero.
TEST_F(HuffmanTest, ReferenceCountBuildsOnceAndFreesAtZero) {
  EXPECT_EQ(JBIG2StandardTableReferences(), 1);
  JBIG2AcquireStandardTables();
  const JBIG2HuffmanTable* held = JBIG2StandardTable(1);
  JBIG2ReleaseStandardTables();
  EXPECT_EQ(JBIG2StandardTable(1), held);
  JBIG2ReleaseStandardTables();
  EXPECT_EQ(JBIG2StandardTable(1), nullptr);
  JBIG2ReleaseStandardTables();  // at zero: ignored
  EXPECT_EQ(JBIG2StandardTableReferences(), 0);
  // Besides showing that the tables can be built again, this restores the reference that the
  // fixture's destructor releases.
  JBIG2AcquireStandardTables();
  EXPECT_NE(JBIG2StandardTable(1), nullptr);
}

TEST_F(HuffmanTest, TablesSegmentBuildsLowerUpperAndOutOfBandLines) {
  // HTOOB, HTPS 3, HTRS 2, HTLOW 0, HTHIGH 8; lines (1,1) (2,2) (3,1), then
  // prefix lengths 4 (lower), 5 (upper), 5 (out-of-band).
  std::vector<uint8_t> data = {0x15, 0, 0, 0, 0, 0, 0, 0, 8};
  // Each line has a 3-bit prefix length and a 2-bit range length. From 0 the lines cover 0-1, 2-5
  // and 6-7, which reaches HTHIGH and ends the list; the last three fields have prefix lengths
  // only.
  std::vector<uint8_t> lines = pack("00101 01010 01101 100 101 101");
  data.insert(data.end(), lines.begin(), lines.end());
  JBIG2Segment segment;
  segment.type = kTables;
  // Taken after the insert, which may move the vector's storage; data must also outlive the
  // decoding.
  segment.data = data.data();
  segment.dataLength = static_cast<uint32_t>(data.size());
  ASSERT_EQ(statusOf([&] { segment.decode(); }), 0);
  ASSERT_NE(segment.table, nullptr);
  EXPECT_EQ(segment.table->lineCount(), 6u);
  // Prefix lengths 1, 2, 3, 4, 5, 5 give the codes 0, 10, 110, 1110, 11110 and 11111. "10 11" is 2
  // + 3 = 5, while the lower line counts down from -1, so offset 1 gives -2.
  const struct {
    std::string bits;
    int32_t want;
  } kCases[] = {{"0 1", 1}, {"10 11", 5}, {"110 1", 7}, {"1110" + k32Zero, -1},
                {"1110" + std::string(31, '0') + "1", -2}, {"11110" + k32Zero, 8}, {"11111", kOob}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.bits);
    std::vector<uint8_t> bytes = pack(c.bits);
    JBIG2ByteReader reader(bytes.data(), bytes.size());
    bool oob = false;
    int32_t value = segment.table->decode(reader, oob);
    EXPECT_EQ(oob ? kOob : value, c.want);
  }
}

TEST_F(HuffmanTest, LongOrInconsistentPrefixesGiveNoTableAndBadCodesRaise) {
  const JBIG2HuffmanLine tooLong[] = {{1, 0, 0}, {32, 0, 1}};
  EXPECT_EQ(JBIG2HuffmanTable::build(tooLong, 2, 0, false), nullptr);
  // Only two codes of length 1 exist, 0 and 1, so a third line cannot have one.
  const JBIG2HuffmanLine overfull[] = {{1, 0, 0}, {1, 0, 1}, {1, 0, 2}};
  EXPECT_EQ(JBIG2HuffmanTable::build(overfull, 3, 0, false), nullptr);
  // A prefix of 27 bits costs nothing like 2^27 entries.
  const JBIG2HuffmanLine deep[] = {{1, 0, 0}, {27, 0, 1}};
  auto table = JBIG2HuffmanTable::build(deep, 2, 0, false);
  ASSERT_NE(table, nullptr);
  // "1" then 26 more ones: no code of this table.
  std::vector<uint8_t> ones = pack(std::string(40, '1'));
  JBIG2ByteReader reader(ones.data(), ones.size());
  bool oob = false;
  ASSERT_EQ(raisedCode([&] { (void)table->decode(reader, oob); }), kMalformedData);
  // Running out of bits raises the data error.
  std::vector<uint8_t> one = pack("1");
  JBIG2ByteReader shortReader(one.data(), one.size());
  ASSERT_EQ(raisedCode([&] { (void)table->decode(shortReader, oob); }), kLimitExceeded);
}

}  // namespace
}  // namespace quorrin::jbig2
