/*
 * Builds CIDWidths objects from font dictionaries written as PDF source and compares the widths
 * and vertical metrics they give with tables of expected values. A looked-up metric is the
 * dictionary's number divided by 1000, so 500 is expected as 0.5. Bad input has to raise
 * kMalformedData while the dictionary is parsed or the object built, before a lookup. The last
 * test covers cidToUnicodeCMapName, which takes the font dictionary itself and hands back a CMap
 * name together with a collection number.
 */
#include "pdf/fonts/cid_widths.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../store/pdf_test_support.h"
#include "pdf/fonts/predefined_cmaps.h"

namespace quorrin::pdf::text {
namespace {

using store::testing::raisedCode;

class CIDWidthsTest : public store::testing::PdfTest {
 protected:
  // Parses and constructs in one call, so a lambda around it catches an error from either step.
  CIDWidths widths(const std::string& dictionary) {
    return CIDWidths(store::Dictionary(parse(dictionary)));
  }
};

TEST_F(CIDWidthsTest, ReadsWidthsAsRanges) {
  struct Case {
    const char* dictionary;
    std::vector<std::pair<uint32_t, float>> widths;  // CID, width
    // Ranges left after cutting, merging and clamping, so a case checks the stored form as well as
    // the looked-up widths.
    size_t ranges;
  };
  // A fraction is rounded down: -3.2 becomes -4 and thus -0.004. A range that runs backwards, as
  // 10 to 5, adds nothing. In the cutting case 3..7 swallows the earlier 5..5 and leaves 0..2,
  // 3..7 and 8..10, three ranges. The start of a list is clamped before its widths are dealt out:
  // from 70000 the 300 lands on 65535 and the 400 falls off the end, while from -5 the two land on
  // 0 and 1.
  const Case cases[] = {
      {"<<>>", {{0, 1.0f}, {65535, 1.0f}}, 0},
      {"<< /DW 500 /W null >>", {{7, 0.5f}}, 0},
      {"<< /W [1 [500.9 600] 3 3 700 1 [250]] >>", {{1, 0.25f}, {2, 0.6f}, {3, 0.7f}, {4, 1.0f}}, 3},
      {"<< /W [10 5 300] >>", {{5, 1.0f}, {10, 1.0f}}, 0},
      {"<< /W [4 [-3.2]] >>", {{4, -0.004f}}, 1},
      // Later ranges cut earlier ones.
      {"<< /W [0 10 100 5 5 200 3 7 300] >>",
       {{0, 0.1f}, {2, 0.1f}, {3, 0.3f}, {7, 0.3f}, {8, 0.1f}, {10, 0.1f}, {11, 1.0f}}, 3},
      {"<< /W [0 10 100 0 10 200] >>", {{0, 0.2f}, {10, 0.2f}}, 1},
      // CIDs that go on with the same width widen one range.
      {"<< /W [1 [500 500 600] 4 6 600 9 [600]] >>", {{1, 0.5f}, {2, 0.5f}, {3, 0.6f}, {6, 0.6f}, {7, 1.0f}, {9, 0.6f}}, 3},
      // A range before the last one lands in order among them.
      {"<< /W [10 [300] 20 [400] 15 [350] 1 2 250] >>",
       {{1, 0.25f}, {2, 0.25f}, {10, 0.3f}, {14, 1.0f}, {15, 0.35f}, {20, 0.4f}}, 4},
      // A range over many CIDs is one entry, clamped to the collection's CIDs.
      {"<< /W [0 100000000 500] >>", {{0, 0.5f}, {65535, 0.5f}, {65536, 1.0f}}, 1},
      {"<< /W [70000 [300 400]] >>", {{65535, 0.3f}, {65536, 1.0f}}, 1},
      {"<< /W [-5 [300 400]] >>", {{0, 0.3f}, {1, 0.4f}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dictionary);
    CIDWidths w = widths(c.dictionary);
    for (const auto& [cid, width] : c.widths) EXPECT_FLOAT_EQ(w.width(cid), width) << cid;
    EXPECT_EQ(w.widthRangeCount(), c.ranges);
  }
}

TEST_F(CIDWidthsTest, ReadsVerticalMetrics) {
  struct Case {
    const char* dictionary;
    uint32_t cid;
    CIDVerticalMetrics want;
  };
  // Without /DW2 the advance is -1 and vy 0.88; vx defaults to half the glyph's width, so /DW 600
  // gives 0.3. /DW2 drops the fraction of 900.5, but /W2 keeps that of 880.5. A /W2 list that
  // stops before its third number is accepted and leaves the defaults. The last two cases probe
  // one range inside and just past its end.
  const Case cases[] = {
      {"<<>>", 3, {-1.0f, 0.5f, 0.88f}},
      {"<< /DW 600 /DW2 [900.5 -1100] >>", 3, {-1.1f, 0.3f, 0.9f}},
      {"<< /W2 [120 [-1000 500 880.5]] >>", 120, {-1.0f, 0.5f, 0.8805f}},
      {"<< /W2 [120 [-1000 500]] >>", 120, {-1.0f, 0.5f, 0.88f}},
      {"<< /W2 [10 20 -500 250 800] >>", 15, {-0.5f, 0.25f, 0.8f}},
      {"<< /W2 [10 20 -500 250 800] >>", 21, {-1.0f, 0.5f, 0.88f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dictionary);
    CIDVerticalMetrics got = widths(c.dictionary).verticalMetrics(c.cid);
    EXPECT_FLOAT_EQ(got.w1y, c.want.w1y);
    EXPECT_FLOAT_EQ(got.vx, c.want.vx);
    EXPECT_FLOAT_EQ(got.vy, c.want.vy);
  }
}

TEST_F(CIDWidthsTest, RefusesMalformedMetrics) {
  // /DW has to be an integer, so 500.0 is refused although /W takes reals. The array cases end in
  // the middle of an entry or hold a string or name where a number or list belongs.
  for (const char* bad :
       {"<< /DW 500.0 >>", "<< /DW /x >>", "<< /W 5 >>", "<< /W [1 (x)] >>", "<< /W [1 2] >>",
        "<< /W [(a) [1]] >>", "<< /W [1 [/x]] >>", "<< /DW2 [1] >>", "<< /DW2 5 >>",
        "<< /W2 [1 [1 2 (x)]] >>", "<< /W2 [1 2 3 4] >>", "<< /W2 [1 /x] >>"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(raisedCode([&] { (void)widths(bad); }), kMalformedData);
  }
}

TEST_F(CIDWidthsTest, NamesTheCollectionsUnicodeCMap) {
  struct Case {
    const char* font;
    int32_t collection;
    const char* name;
  };
  // The name is joined from the registry and ordering even if the collection is unknown. The match
  // is case-sensitive: "adobe" with GB1 still yields a name but no known collection.
  const Case cases[] = {
      {"<< /DescendantFonts [<< /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) >> >>] >>",
       kCollectionJapan1, "Adobe-Japan1-UCS2"},
      {"<< /DescendantFonts [<< /CIDSystemInfo << /Registry (Adobe) /Ordering (Korea1) >> >>] >>",
       kCollectionKorea1, "Adobe-Korea1-UCS2"},
      {"<< /DescendantFonts [<< /CIDSystemInfo << /Registry (adobe) /Ordering (GB1) >> >>] >>",
       kCollectionUnknown, "adobe-GB1-UCS2"},
      {"<< /DescendantFonts [<< /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) >> >>] >>",
       kCollectionUnknown, "Adobe-Identity-UCS2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    int32_t collection = -1;
    EXPECT_EQ(cidToUnicodeCMapName(store::Dictionary(parse(c.font)), collection), c.name);
    EXPECT_EQ(collection, c.collection);
  }
  // In turn: the descendant fonts are no array, the array is empty, its font lacks /CIDSystemInfo,
  // and the registry is a name instead of a string.
  for (const char* bad :
       {"<< /DescendantFonts << /CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) >> >> >>",
        "<< /DescendantFonts [] >>", "<< /DescendantFonts [<< >>] >>",
        "<< /DescendantFonts [<< /CIDSystemInfo << /Registry /Adobe /Ordering (GB1) >> >>] >>"}) {
    SCOPED_TRACE(bad);
    int32_t collection = 0;
    EXPECT_EQ(raisedCode([&] { (void)cidToUnicodeCMapName(store::Dictionary(parse(bad)), collection); }),
              kMalformedData);
  }
}

}  // namespace
}  // namespace quorrin::pdf::text
