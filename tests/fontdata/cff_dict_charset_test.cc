#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fontdata/cff_charset.h"
#include "fontdata/cff_dict.h"

namespace fontdata {
namespace {

// Bytes of a test DICT or charset; a read past the bytes fails the test, as
// the readers must check positions against the end they are given.
struct TestBytes {
  std::vector<uint8_t> bytes;
  uint32_t readBigEndian(int64_t position, uint32_t size) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < size; ++i) {
      const int64_t at = position + i;
      EXPECT_TRUE(at >= 0 && at < int64_t(bytes.size())) << "read at " << at;
      value = value << 8 | (at >= 0 && at < int64_t(bytes.size()) ? bytes[size_t(at)] : 0);
    }
    return value;
  }
};

using Kind = CffDictTokenKind;
using Fault = CffDictFault;

TEST(CffDictToken, OperandsOperatorsAndFaults) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;  // the DICT: the token at 0 ends before the last byte or is cut by it
    Fault fault;
    Kind kind;
    int32_t integer;  // the integer, or the operator byte
    bool escaped;
    int64_t next;
  } cases[] = {
      {"one-byte integer", {139}, Fault::kNone, Kind::kInteger, 0, false, 1},
      {"smallest one-byte integer", {32}, Fault::kNone, Kind::kInteger, -107, false, 1},
      {"two-byte positive", {250, 0xFF}, Fault::kNone, Kind::kInteger, 1131, false, 2},
      {"two-byte negative", {251, 0}, Fault::kNone, Kind::kInteger, -108, false, 2},
      {"two-byte cut", {247}, Fault::kCutOff, Kind::kInteger, 0, false, 0},
      {"16-bit integer", {28, 0x80, 0x00}, Fault::kNone, Kind::kInteger, -32768, false, 3},
      {"16-bit cut", {28, 1}, Fault::kCutOff, Kind::kInteger, 0, false, 0},
      {"32-bit integer", {29, 0xFF, 0xFF, 0xFF, 0xFE}, Fault::kNone, Kind::kInteger, -2, false, 5},
      {"32-bit cut", {29, 0, 0, 1}, Fault::kCutOff, Kind::kInteger, 0, false, 0},
      {"one-byte operator", {17}, Fault::kNone, Kind::kOperator, 17, false, 1},
      {"escaped operator", {12, 30}, Fault::kNone, Kind::kOperator, 30, true, 2},
      {"escaped operator cut", {12}, Fault::kCutOff, Kind::kOperator, 0, true, 0},
      {"reserved byte", {24}, Fault::kReservedByte, Kind::kInteger, 0, false, 0},
      {"reserved 255", {255}, Fault::kReservedByte, Kind::kInteger, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestBytes bytes{c.bytes};
    const CffDictTokenRead read = readCffDictToken(bytes, 0, int64_t(c.bytes.size()));
    EXPECT_EQ(read.fault, c.fault);
    if (read.fault != Fault::kNone) continue;
    EXPECT_EQ(read.token.kind, c.kind);
    EXPECT_EQ(c.kind == Kind::kOperator ? int32_t(read.token.op) : read.token.integer, c.integer);
    EXPECT_EQ(read.token.escaped, c.escaped);
    EXPECT_EQ(read.token.next, c.next);
  }
}

TEST(CffDictToken, RealEndsAtItsFirstEndNibble) {
  // -2.25 (nibbles e 2 a 2 5 f), then 1.0 whose end nibble is the first of its byte.
  TestBytes bytes{{30, 0xE2, 0xA2, 0x5F, 30, 0x1F, 0xFF}};
  CffDictTokenRead read = readCffDictToken(bytes, 0, 7);
  EXPECT_EQ(read.fault, Fault::kNone);
  EXPECT_EQ(read.token.kind, Kind::kReal);
  EXPECT_EQ(read.token.realStart, 1);
  EXPECT_EQ(read.token.next, 4);
  read = readCffDictToken(bytes, 4, 7);
  EXPECT_EQ(read.token.realStart, 5);
  EXPECT_EQ(read.token.next, 6);
  // Without an end nibble before the end of the DICT.
  EXPECT_EQ(readCffDictToken(bytes, 0, 3).fault, Fault::kRealCutOff);
}

struct Range {
  uint32_t glyph, first, count;
  bool operator==(const Range& o) const { return glyph == o.glyph && first == o.first && count == o.count; }
};

std::vector<Range> walk(const std::vector<uint8_t>& data, uint32_t glyphs, CffCharsetFault* fault,
                        size_t stopAfter = SIZE_MAX) {
  TestBytes bytes{data};
  std::vector<Range> ranges;
  *fault = readCffCharset(bytes, 0, glyphs, [&](uint32_t glyph, uint32_t first, uint32_t count) {
    ranges.push_back({glyph, first, count});
    return ranges.size() < stopAfter;
  });
  return ranges;
}

TEST(CffCharset, EveryFormatAsRanges) {
  CffCharsetFault fault;
  EXPECT_EQ(walk({0, 0, 5, 0, 9}, 3, &fault), (std::vector<Range>{{1, 5, 1}, {2, 9, 1}}));
  EXPECT_EQ(fault, CffCharsetFault::kNone);
  // Format 1: 8-bit counts of the glyphs after the first; the last range may
  // cover more glyphs than there are.
  EXPECT_EQ(walk({1, 0, 10, 2, 1, 0, 7}, 6, &fault), (std::vector<Range>{{1, 10, 3}, {4, 256, 8}}));
  EXPECT_EQ(walk({2, 0, 3, 1, 0}, 257, &fault), (std::vector<Range>{{1, 3, 257}}));
  // Only .notdef: nothing is read after the format.
  EXPECT_TRUE(walk({0}, 1, &fault).empty());
  // The visitor stops the walk.
  EXPECT_EQ(walk({0, 0, 5, 0, 9}, 3, &fault, 1), (std::vector<Range>{{1, 5, 1}}));
  EXPECT_TRUE(walk({3, 0, 1}, 2, &fault).empty());
  EXPECT_EQ(fault, CffCharsetFault::kFormat);
}

}  // namespace
}  // namespace fontdata
