// Baseline offsets of vertical-align and baseline-shift over a font of
// ascent 12 and descent 4 at 16 px.

#include <gtest/gtest.h>

#include <string>

#include "layout/box_records.h"
#include "layout_test_util.h"

namespace layout {
namespace {

using test::LayoutFixture;

struct Offsets {
  LayoutFixture fixture;
  explicit Offsets(const std::string& body) : fixture(body) {
    fixture.quality = test::SquareTextEngine(0.75f, 0.25f);
  }
};

TEST(VerticalAlignmentTest, OffsetsOfKeywordsLengthsAndShifts) {
  const struct {
    const char* body;
    std::initializer_list<int> path;
    float offset;
  } kCases[] = {
      {"<atf:inline vertical-align='baseline'/>", {0}, 0},
      {"<atf:inline vertical-align='middle'/>", {0}, 0},
      {"<atf:inline vertical-align='text-bottom'/>", {0}, 0},
      {"<atf:inline vertical-align='text-top'/>", {0}, 0},
      {"<atf:inline vertical-align='super'/>", {0}, 6},
      {"<atf:inline vertical-align='sub'/>", {0}, -6},
      // A larger element: its ascent line meets the parent's.
      {"<atf:inline vertical-align='text-top' font-size='32px'/>", {0}, -12},
      {"<atf:inline vertical-align='3px'/>", {0}, 3},
      // Shifts read while the declarations are read: the parent's line height.
      {"<atf:block line-height='20px'><atf:inline baseline-shift='50%'/></atf:block>", {0, 0}, 10},
      {"<atf:inline baseline-shift='sub'/>", {0}, -4},
      {"<atf:inline baseline-shift='super'/>", {0}, 12 - 0.4f * 16},
      {"<atf:inline baseline-shift='2px'/>", {0}, 2},
      // Offsets add up down the tree, and top alignment starts again at 0.
      {"<atf:inline vertical-align='super'><atf:inline vertical-align='3px'/></atf:inline>", {0, 0}, 9},
      {"<atf:inline vertical-align='super'><atf:inline vertical-align='top'/></atf:inline>", {0, 0}, 0},
      // East Asian text centres on the em box.
      {"<atf:inline xml:lang='ja' vertical-align='middle'/>", {0}, 0},
      {"<atf:inline xml:lang='ja' vertical-align='text-bottom'/>", {0}, 0},
      {"<atf:inline xml:lang='ja' vertical-align='sub'/>", {0}, -10},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.body);
    Offsets offsets(c.body);
    offsets.fixture.pushPath(c.path);
    EXPECT_FLOAT_EQ(offsets.fixture.context->elements().top().baselineOffset, c.offset);
    EXPECT_TRUE(offsets.fixture.reporter.warnings.empty());
  }
}

TEST(VerticalAlignmentTest, TopAlignmentMarksTheSubtreeAndBadWordsAreReported) {
  Offsets offsets("<atf:inline vertical-align='top'><atf:inline vertical-align='wobble'/></atf:inline>");
  offsets.fixture.pushPath({0, 0});
  const AlignedSubtreeId* id = AlignedSubtreeId::fromValue(offsets.fixture.context->alignedSubtreeId());
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id->top, 1);
  EXPECT_EQ(offsets.fixture.reporter.warnings,
            std::vector<std::string>{"W_LYT_BAD_PROPERTY vertical-align wobble"});
  offsets.fixture.context->popElement();
  offsets.fixture.context->popElement();
  EXPECT_TRUE(offsets.fixture.context->alignedSubtreeId().isNull());
}

}  // namespace
}  // namespace layout
