/*
 * Checks how bitmaps are created, composed and extracted by comparing rows drawn as text. fromRows
 * paints strings pixel by pixel and rowText reads them back, so a failure shows the row itself.
 * Refusals surface in two ways: create is checked through its status, extract through the code it
 * raises.
 */
#include "codecs/jbig2/jbig2_bitmap.h"

#include <gtest/gtest.h>

#include <string>

#include "../../runtime/raised_code.h"
#include "codecs/jbig2/jbig2_internal.h"
#include "codecs/jbig2/jbig2_status.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"

namespace quorrin::jbig2 {
namespace {

using quorrin::testing::raisedCode;

// A bitmap from rows of '#' (1) and '.' (0).
JBIG2Bitmap fromRows(std::initializer_list<std::string> rows, int defaultPixel = 0) {
  JBIG2Bitmap b;
  // The first row sets the width for all of them, so the list must hold at least one row.
  EXPECT_EQ(statusOf([&] { b.create(rows.begin()->size(), rows.size(), defaultPixel); }), kStatusOk);
  int y = 0;
  for (const std::string& row : rows) {
    for (size_t x = 0; x < row.size(); ++x) b.setPixel(x, y, row[x] == '#');
    ++y;
  }
  return b;
}

std::string rowText(const JBIG2Bitmap& b, int y) {
  std::string s;
  for (int x = 0; x < b.width(); ++x) s += b.pixel(x, y) ? '#' : '.';
  return s;
}

class BitmapTest : public ::testing::Test {
 protected:
  // As a fixture member it is opened before the test body and closed after it, so it outlasts the
  // bitmaps made there.
  JBIG2AllocationScope m_scope{defaultAppContext()};
};

TEST_F(BitmapTest, ComposeWithEachOperatorAndClipping) {
  const struct {
    const char* name;
    int op;
    int32_t x;
    bool clipped;
    const char* target;
    const char* source;
    const char* want;
  } kCases[] = {
      {"or", kComposeOr, 0, false, "#...#...#...", "##..", "##..#...#..."},
      {"and", kComposeAnd, 4, false, "#.#.#.#.#.#.", "##..", "#.#.#...#.#."},
      {"xor", kComposeXor, 8, false, "#.#.#.#.#.#.", "##..", "#.#.#.#..##."},
      {"xnor of zeros makes ones", kComposeXnor, 2, false, "............", "....", "..####......"},
      {"replace copies zeros", kComposeReplace, 1, false, "############", "#..#", "##..########"},
      {"past the right edge", kComposeOr, 9, false, "............", "##########", ".........###"},
      {"operator 5 changes nothing", 5, 0, false, "#.#.#.#.#.#.", "####", "#.#.#.#.#.#."},
      {"negative x shows the rest", kComposeOr, -2, true, "............", "#.##", "##.........."},
      {"unaligned across bytes", kComposeOr, 5, false, "............", "#.#.#.#", ".....#.#.#.#"},
      {"wide source, shifted whole bytes", kComposeXor, 3, false, "####....####....####....", "#.##..#.###...#.#.#",
       "###..##.#.#.##..#.#..#.."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    JBIG2Bitmap target = fromRows({c.target});
    JBIG2Bitmap source = fromRows({c.source});
    if (c.clipped) {
      // The offset travels as unsigned: -2 becomes 0xFFFFFFFE, which composeClipped takes as two
      // columns left of the target. Source "#.##" loses its first two columns and the remaining
      // "##" lands at column 0.
      target.composeClipped(source, static_cast<uint32_t>(c.x), 0, c.op);
    } else {
      target.compose(source, static_cast<uint32_t>(c.x), 0, c.op);
    }
    EXPECT_EQ(rowText(target, 0), c.want);
  }
}

TEST_F(BitmapTest, CreationDefaultsAndRefusals) {
  JBIG2Bitmap black;
  ASSERT_EQ(statusOf([&] { black.create(13, 2, 1); }), kStatusOk);
  EXPECT_EQ(rowText(black, 1), "#############");
  // 13 columns need two bytes a row; the second holds columns 8 to 12, so 11111000 = 0xF8.
  EXPECT_EQ(black.row(1)[1], 0xF8);  // bits past the width stay 0
  EXPECT_EQ(black.row(-1)[0], 0);    // border rows above are zero
  JBIG2Bitmap b;
  EXPECT_EQ(statusOf([&] { b.create(-1, 4, 0); }), kStatusBadValue);
  EXPECT_EQ(statusOf([&] { b.create(0, 4, 1); }), kStatusInvalid);
  // Each side is a valid int32_t on its own; it is the area, near 2^62 pixels, that cannot be had.
  EXPECT_EQ(statusOf([&] { b.create(INT32_MAX, INT32_MAX, 0); }), kStatusNoMemory);
  EXPECT_FALSE(b.hasPixels());
}

TEST_F(BitmapTest, ExtractCopiesARectangleAndRefusesOneOutside) {
  JBIG2Bitmap source = fromRows({"..#####.....", "...#..##...."});
  JBIG2Bitmap part = source.extract(3, 0, 6, 2);
  EXPECT_EQ(rowText(part, 0), "####..");
  EXPECT_EQ(rowText(part, 1), "#..##.");
  // 7 + 6 = 13 is one column past the source's 12. 0xFFFFFFF0 reads as -16 when signed, and a
  // signed test of the right edge alone (-16 + 6 = -10) would accept it.
  for (uint32_t x : {7u, 0xFFFFFFF0u}) {
    ASSERT_EQ(raisedCode([&] { (void)source.extract(x, 0, 6, 2); }), kMalformedData);
  }
}

}  // namespace
}  // namespace quorrin::jbig2
