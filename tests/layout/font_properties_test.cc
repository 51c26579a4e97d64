// The element's font: the keyword scale of sizes, relative sizes and
// weights from the parent's, and line heights.

#include <gtest/gtest.h>

#include <string>

#include "foundation/string.h"
#include "layout/property_ordinals.h"
#include "layout_test_util.h"
#include "style/css_length.h"

namespace layout {
namespace {

using test::LayoutFixture;

// Pushes the elements along the path and leaves them on the stack, so each case needs a fixture of
// its own. The size is that of the innermost element.
float fontSizeAt(LayoutFixture& fixture, std::initializer_list<int> path) {
  fixture.pushPath(path);
  return fixture.context->currentFontSize();
}

TEST(FontPropertiesTest, SizesOnTheKeywordScaleAndRelativeToTheParent) {
  const struct {
    const char* body;
    std::initializer_list<int> path;
    // In pixels. Relative sizes take the parent's 20: 150% and 1.5em both give 30. 12pt is 12 * 96
    // / 72 = 16, and 2rem is twice the root's 16.
    float size;
  } kCases[] = {
      {"<atf:block font-size='xx-small'/>", {0}, 10},
      {"<atf:block font-size='x-small'/>", {0}, 11},
      {"<atf:block font-size='small'/>", {0}, 13},
      {"<atf:block font-size='medium'/>", {0}, 16},
      {"<atf:block font-size='large'/>", {0}, 21},
      {"<atf:block font-size='x-large'/>", {0}, 26},
      {"<atf:block font-size='xx-large'/>", {0}, 34},
      {"<atf:block font-size='larger'/>", {0}, 21},
      {"<atf:block font-size='smaller'/>", {0}, 13},
      // Each step starts from the rounded running size: 21 then 27, not 26.
      {"<atf:block font-size='larger'><atf:block font-size='larger'/></atf:block>", {0, 0}, 27},
      {"<atf:block font-size='20px'><atf:block font-size='inherit'/></atf:block>", {0, 0}, 20},
      {"<atf:block font-size='20px'><atf:block font-size='150%'/></atf:block>", {0, 0}, 30},
      {"<atf:block font-size='20px'><atf:block font-size='1.5em'/></atf:block>", {0, 0}, 30},
      {"<atf:block font-size='12pt'/>", {0}, 16},
      {"<atf:block font-size='2rem'/>", {0}, 32},
      {"<atf:block/>", {0}, 16},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.body);
    LayoutFixture fixture(c.body);
    EXPECT_FLOAT_EQ(fontSizeAt(fixture, c.path), c.size);
    // Needed beside the size: a rejected 12pt would keep the running 16, which is also the size
    // expected of it.
    EXPECT_TRUE(fixture.reporter.warnings.empty());
  }
}

TEST(FontPropertiesTest, BadSizesAndWeightsAreReportedAndKeepTheRunningValue) {
  // The percent sign in the value is there for the report, which writes it as %25, so "huge%20"
  // appears as "huge%2520".
  LayoutFixture fixture("<atf:block font-size='huge%20' font-weight='heavy'/>");
  EXPECT_EQ(fontSizeAt(fixture, {0}), 16);
  const std::vector<std::string> expected = {"W_LYT_BAD_PROPERTY  font-size huge%2520",
                                             "W_LYT_BAD_PROPERTY font-weight heavy"};
  // The order counts as well: the size is reported before the weight.
  EXPECT_EQ(fixture.reporter.warnings, expected);
  // No element around the block sets a weight, so the running value is the initial 400.
  EXPECT_EQ(fixture.context->elements().getProperty(config(kFontWeightOrdinal)), uft::Value::fromInt(400));
}

TEST(FontPropertiesTest, WeightsRelativeToTheParent) {
  const struct {
    const char* parent;
    const char* child;
    // bolder adds 200 to the parent's weight and lighter takes 200 off: 550 gives 750, and 300
    // gives 100. This is not the CSS table, by which 600 would become 900 and 400 would become
    // 100. Plain keywords ignore the parent.
    int32_t weight;
  } kCases[] = {
      {"600", "bolder", 800}, {"700", "bolder", 900}, {"300", "lighter", 100},
      {"400", "lighter", 200}, {"100", "bold", 700},  {"900", "normal", 400},
      {"500", "inherit", 500}, {"550", "bolder", 750},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.parent) + " " + c.child);
    LayoutFixture fixture(std::string("<atf:block font-weight='") + c.parent +
                          "'><atf:block font-weight='" + c.child + "'/></atf:block>");
    fixture.pushPath({0, 0});
    EXPECT_EQ(fixture.context->elements().getProperty(config(kFontWeightOrdinal)), uft::Value::fromInt(c.weight));
  }
}

TEST(FontPropertiesTest, LineHeights) {
  const struct {
    const char* body;
    std::initializer_list<int> path;
    bool singleFlow;
    // A factor's product is rounded to whole pixels, 14 * 1.25 = 17.5 giving 18, while a length of
    // 17.5px stays as it is. The inherited factor gives 20 * 1.5 = 30, but 150% was already fixed
    // at 14 * 1.5 = 21 on the parent.
    float height;
  } kCases[] = {
      {"<atf:block font-size='14px' line-height='1.5'/>", {0}, false, 21},
      // A factor is inherited as a factor, a percentage as the pixels it gave.
      {"<atf:block font-size='14px' line-height='1.5'><atf:block font-size='20px'/></atf:block>", {0, 0}, false, 30},
      {"<atf:block font-size='14px' line-height='150%'><atf:block font-size='20px'/></atf:block>", {0, 0}, false, 21},
      {"<atf:block font-size='14px' line-height='1.5em'><atf:block font-size='20px'/></atf:block>", {0, 0}, false, 21},
      {"<atf:block font-size='14px' line-height='17.5px'/>", {0}, false, 17.5f},
      {"<atf:block font-size='14px' line-height='1.25'/>", {0}, false, 18},
      {"<atf:block font-size='15px'/>", {0}, false, 15},
      {"<atf:block font-size='15px' line-height='normal'/>", {0}, true, 15},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.body);
    LayoutFixture fixture(c.body, c.singleFlow);
    fixture.pushPath(c.path);
    float height = 0;
    float size = 0;
    // The call fills in both values, but only the height is compared.
    fixture.context->lineHeight(&height, &size);
    EXPECT_FLOAT_EQ(height, c.height);
  }
}

}  // namespace
}  // namespace layout
