// The columns of a region and the exclusions that regions lying above a
// column make in it.

#include "layout/region_columns.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/dict.h"
#include "foundation/string.h"
#include "layout/box_records.h"
#include "layout/float_area.h"
#include "layout/page_master.h"

namespace layout {
namespace {

// fromValue() points into the record held by the value, so setting fields through it changes the
// region that is returned.
uft::Value region(float x, float y, float width, float height, int32_t columns, float gap) {
  uft::Value value = Region::make(x, y, width, height);
  Region::fromValue(value)->columnCount = columns;
  Region::fromValue(value)->columnGap = gap;
  return value;
}

// The gaps come off first and the rest is shared out: two columns in 210 with a gap of 10 are (210
// - 10) / 2 = 100 wide, and three are (210 - 20) / 3 = 63.33. Offsets step by width plus gap, here
// 110 and 73.33. A vertical page divides the height in the same way: (300 - 10) / 2 = 145, with a
// step of 155.
TEST(RegionColumnsTest, ColumnWidthsAndOffsets) {
  const struct {
    int32_t count;
    bool vertical;
    int32_t languageGroup;
    float width;
    std::vector<float> offsets;
  } kCases[] = {
      {2, false, 1, 100, {0, 110}},
      {2, false, 6, 100, {110, 0}},  // right to left: the column at 110 is filled first
      {2, false, 7, 100, {110, 0}},
      {3, false, 0, 63.333332f, {0, 73.333332f, 146.66667f}},
      {2, true, 1, 145, {0, 155}},   // vertical pages divide the height
      {0, false, 1, 210, {0}},       // no column count: one column, no gap
  };
  for (const auto& c : kCases) {
    const uft::Value value = region(0, 0, 210, 300, c.count, 10);
    const RegionColumns columns(*Region::fromValue(value), c.vertical, c.languageGroup);
    EXPECT_FLOAT_EQ(columns.width, c.width);
    // This must stop the case on a mismatch, because the loop below indexes the expected offsets
    // by the column number.
    ASSERT_EQ(columns.count, static_cast<int32_t>(c.offsets.size()));
    for (int32_t i = 0; i < columns.count; ++i) {
      EXPECT_FLOAT_EQ(columns.offset(i), c.offsets[static_cast<size_t>(i)]) << c.count << " " << i;
    }
  }
}

// The two columns of "body" cover x from 0 to 100 and from 110 to 210. Each is checked against the
// same three overlapping regions, and the edges are measured from the column's own left side.
TEST(RegionColumnsTest, RegionsAboveAColumnBecomeFloats) {
  uft::Value master = uft::Dict::create(4);
  // The returned value is the one stored in the dictionary, so "body" can be handed on as the
  // region whose columns are examined. Its order of 0 puts it below the other three.
  auto add = [&](const char* name, float x, float y, float width, float height, const char* overlap,
                 int32_t order) {
    uft::Value value = region(x, y, width, height, 1, 0);
    Region::fromValue(value)->regionOverlap = uft::String::atomFromCString(overlap);
    Region::fromValue(value)->overlapOrder = order;
    *uft::Dict::lookup(master, uft::String::atomFromCString(name), uft::kLookupFindOrInsert) = value;
    return value;
  };
  const uft::Value body = add("body", 0, 0, 210, 300, "none", 0);
  add("picture", 0, 0, 50, 40, "float", 2);
  add("banner", 150, 100, 100, 20, "clear", 3);
  add("note", 180, 200, 30, 10, "float", 4);
  const DictPageMaster page(master);

  FloatArea first;
  addRegionExclusions(page, body, 0, 100, false, first);
  // Only "picture" reaches into this column, from 0 to 50. "banner" starts at 150 and "note" at
  // 180, both beyond its right side.
  ASSERT_EQ(first.startFloats().size(), 1u);
  EXPECT_EQ(first.startFloats()[0].edge, 50);
  EXPECT_EQ(first.startFloats()[0].top, 0);
  EXPECT_EQ(first.startFloats()[0].bottom, 40);
  EXPECT_TRUE(first.endFloats().empty());

  FloatArea second;
  addRegionExclusions(page, body, 110, 100, false, second);
  // The banner clears: nothing runs beside it in the column.
  ASSERT_EQ(second.startFloats().size(), 1u);
  // By position, "banner" would begin 150 - 110 = 40 into the column, but because it clears, the
  // exclusion covers the full width of 100.
  EXPECT_EQ(second.startFloats()[0].edge, 100);
  EXPECT_EQ(second.startFloats()[0].top, 100);
  EXPECT_EQ(second.startFloats()[0].bottom, 120);
  ASSERT_EQ(second.endFloats().size(), 1u);
  // "note" runs to the right side of the column, so it becomes an end float whose edge is its left
  // side: 180 - 110 = 70.
  EXPECT_EQ(second.endFloats()[0].edge, 70);
  EXPECT_EQ(second.endFloats()[0].top, 200);
  EXPECT_EQ(second.endFloats()[0].bottom, 210);
}

}  // namespace
}  // namespace layout
