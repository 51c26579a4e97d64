// Block boxes laid out by the block processor: margins that collapse,
// auto margins, borders and paddings, widths between their bounds, heights,
// clearance, and page breaks with one box piece per page.

#include "layout/block_processor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_layout_harness.h"

namespace layout {
namespace {

using test::BlockFlow;
using test::Rect;

// Lays out short markup fragments with BlockFlow and compares the resulting boxes with coordinates
// given by hand. Each test builds a flow from its content, adds floats if it needs them, calls
// run(), and then reads the areas of one page at a time. Geometry cases use a flow 500px wide and
// expect one page, while the break cases set a page height and look at how boxes spread over the
// pages. expectBoxes compares the lists position by position, so document order matters as much as
// the numbers. The tests that lay out text are built only when BOOKENGINE_CORPUS_DIR is defined.
void expectBoxes(const std::vector<Rect>& got, const std::vector<Rect>& want) {
  // Guards the indexing below. A failed ASSERT leaves this helper only, so the calling test goes
  // on with its next check.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    // The float comparison allows a few units in the last place, so results of divisions such as
    // scaling need not match bit for bit.
    EXPECT_FLOAT_EQ(got[i].x, want[i].x);
    EXPECT_FLOAT_EQ(got[i].y, want[i].y);
    EXPECT_FLOAT_EQ(got[i].width, want[i].width);
    EXPECT_FLOAT_EQ(got[i].height, want[i].height);
  }
}

// Nested boxes show the sums best. With a bottom border of 2, the child's 10 plus its margin of 12
// stay inside, giving 10 + 12 + 2 = 24, and the next box starts at 24 + 5 = 29. With a top padding
// of 4 below a margin of 10, the child starts at 10 + 4 + 20 = 34 and the parent is 4 + 20 + 5 =
// 29 high.
TEST(BlockProcessorTest, BoxGeometry) {
  const struct {
    const char* what;
    const char* content;
    // A parent comes before its children. These rectangles include padding and border but no
    // margin: a 10px height with 5px paddings and 3px borders is 10 + 10 + 6 = 26 high, and a left
    // margin of 20 shows as x = 20 with 480 left of the 500.
    std::vector<Rect> boxes;  // border boxes in document order
  } kCases[] = {
      {"the first child's larger top margin moves the parent, not the child in it",
       "<atf:block margin-top='10px'><atf:block margin-top='20px' height='30px'/></atf:block>",
       {{0, 20, 500, 30}, {0, 20, 500, 30}}},
      {"auto margins share what is free", "<atf:block width='200px' margin='0 auto' height='10px'/>",
       {{150, 0, 200, 10}}},
      {"auto margins of an auto width are 0", "<atf:block margin='0 auto' height='10px'/>", {{0, 0, 500, 10}}},
      {"borders and paddings around the content",
       "<atf:block padding='5px' border='3px solid black' height='10px'/>", {{0, 0, 500, 26}}},
      {"min-width beats width", "<atf:block width='200px' min-width='300px' height='1px'/>", {{0, 0, 300, 1}}},
      {"max-width beats width", "<atf:block width='200px' max-width='100px' height='1px'/>", {{0, 0, 100, 1}}},
      {"min-width beats max-width", "<atf:block min-width='300px' max-width='100px' height='1px'/>",
       {{0, 0, 300, 1}}},
      {"a given height beats min-height", "<atf:block height='50px' min-height='80px'/>", {{0, 0, 500, 50}}},
      {"min-height raises the content height", "<atf:block min-height='80px'/>", {{0, 0, 500, 80}}},
      {"sibling margins collapse to the larger",
       "<atf:block height='10px' margin-bottom='30px'/><atf:block height='10px' margin-top='10px'/>",
       {{0, 0, 500, 10}, {0, 40, 500, 10}}},
      {"a negative margin pulls the next box up",
       "<atf:block height='10px' margin-bottom='30px'/><atf:block height='10px' margin-top='-10px'/>",
       {{0, 0, 500, 10}, {0, 30, 500, 10}}},
      {"a bottom border keeps the last child's bottom margin inside",
       "<atf:block border-bottom='2px solid black' margin-bottom='5px'><atf:block height='10px' "
       "margin-bottom='12px'/></atf:block><atf:block height='1px'/>",
       {{0, 0, 500, 24}, {0, 0, 500, 10}, {0, 29, 500, 1}}},
      // The empty block stays where the flow was: it has no edge the
      // collapsed margin would move.
      {"an empty block's margins collapse with its neighbours'",
       "<atf:block height='10px' margin-bottom='5px'/><atf:block margin-top='15px' margin-bottom='8px'/>"
       "<atf:block height='10px' margin-top='3px'/>",
       {{0, 0, 500, 10}, {0, 10, 500, 0}, {0, 25, 500, 10}}},
      {"a top padding stops the child's margin from collapsing through",
       "<atf:block padding-top='4px' margin-top='10px'><atf:block margin-top='20px' height='5px'/></atf:block>",
       {{0, 10, 500, 29}, {0, 34, 500, 5}}},
      {"margins and paddings narrow nested boxes",
       "<atf:block margin-left='20px' padding-right='30px'><atf:block margin-right='50px' height='5px'/>"
       "</atf:block>",
       {{20, 0, 480, 5}, {20, 0, 400, 5}}},
      {"an auto padding and margins that are no number count 0",
       "<atf:block padding-top='auto' margin='nan' height='10px'/><atf:block height='10px'/>",
       {{0, 0, 500, 10}, {0, 10, 500, 10}}},
      {"replaced content scaled to its height",
       "<atf:foreign-object-block intrinsic-width='200' intrinsic-height='100' height='50px'/>", {{0, 0, 100, 50}}},
      {"replaced content scaled down to its max-height",
       "<atf:foreign-object-block intrinsic-width='200' intrinsic-height='100' max-height='80px'/>",
       {{0, 0, 160, 80}}},
      {"replaced content measured in points, at 96 pixels an inch",
       "<atf:foreign-object-block intrinsic-width='150pt' intrinsic-height='75pt'/>", {{0, 0, 200, 100}}},
  };
  // Every case gets a flow of its own, so no margin or float carries over from the case before.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    BlockFlow flow(c.content);
    EXPECT_EQ(flow.run(), 1);
    expectBoxes(flow.areas().boxes, c.boxes);
    // Holds for the odd values too: the auto padding and the 'nan' margin are taken as 0 without a
    // warning.
    EXPECT_TRUE(flow.fixture.reporter.warnings.empty());
  }
}

TEST(BlockProcessorTest, ClearanceMovesBelowTheFloats) {
  BlockFlow flow("<atf:block clear='both' height='10px'/>");
  // Floats have to be in the float area before run(), since clearance is worked out during layout.
  // They reach down to 40 and 70, and clear='both' must pass the lower one, so the block starts at
  // 70. Its x and width stay as they would be without floats.
  flow.flow->floatArea().addFloat(true, 100, 0, 40);
  flow.flow->floatArea().addFloat(false, 300, 0, 70);
  EXPECT_EQ(flow.run(), 1);
  expectBoxes(flow.areas().boxes, {{0, 70, 500, 10}});
}

// Pages of 100px: which page each block lands on and where.
TEST(BlockProcessorTest, PageBreaks) {
  const struct {
    const char* what;
    const char* content;
    // One entry per expected page, so the length of the list is also the expected page count. In
    // the break inside a block, the first block takes 31px and each child 30px: 31 + 30 + 30 = 91
    // fits into 100 and a third child would reach 121. Page 1 then holds the first block, the
    // parent's piece and two children, which is 4, and page 2 the parent's second piece and the
    // last child. With 'avoid' the parent moves as a whole, and its 90px fit on page 2.
    std::vector<int32_t> boxesPerPage;
  } kCases[] = {
      {"blocks that do not fit move to the next page",
       "<atf:block height='60px' border-top='1px solid black'/><atf:block height='60px' border-top='1px solid "
       "black'/>",
       {1, 1}},
      {"page-break-after always ends the page after the block",
       "<atf:block height='10px' page-break-after='always'/><atf:block height='10px'/><atf:block height='10px'/>",
       {1, 2}},
      {"page-break-before always ends the page before the block",
       "<atf:block height='10px'/><atf:block height='10px' page-break-before='always'/>", {1, 1}},
      // Boxes per page: a broken block has a piece on each page.
      {"a break inside a block is taken before the last child that fits",
       "<atf:block height='30px' border-top='1px solid'/><atf:block><atf:block height='29px' border-top='1px "
       "solid'/><atf:block height='29px' border-top='1px solid'/><atf:block height='29px' border-top='1px "
       "solid'/></atf:block>",
       {4, 2}},
      {"page-break-inside avoid prefers the earlier break before the block",
       "<atf:block height='30px' border-top='1px solid'/><atf:block page-break-inside='avoid'><atf:block "
       "height='29px' border-top='1px solid'/><atf:block height='29px' border-top='1px solid'/><atf:block "
       "height='29px' border-top='1px solid'/></atf:block>",
       {1, 4}},
      {"a forced break before a bordered block is taken at its set-up",
       "<atf:block height='10px' page-break-after='always'/><atf:block height='10px' border-top='2px solid "
       "black'/>",
       {1, 1}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    BlockFlow flow(c.content, 500, 100);
    flow.run();
    // Must stop the test on a mismatch, because the loop below uses the page number as an index
    // into boxesPerPage.
    ASSERT_EQ(flow.regionCount(), static_cast<int32_t>(c.boxesPerPage.size()));
    for (int32_t page = 0; page < flow.regionCount(); ++page) {
      EXPECT_EQ(static_cast<int32_t>(flow.areas(page).boxes.size()), c.boxesPerPage[static_cast<size_t>(page)]);
    }
  }
}

#ifdef BOOKENGINE_CORPUS_DIR

// The tops of the text areas.
std::vector<float> topsOf(const test::AreaWalk& walk) {
  std::vector<float> tops;
  for (const Rect& r : walk.textBoxes) tops.push_back(r.y);
  return tops;
}

// Ahem's letters and spaces are all 1em wide, here 10px, so a 60px line takes six characters: "aa
// bbb" fills it exactly, and "cc ddddd" would need 80px and is split.
TEST(BlockProcessorTest, InlineRunsBecomeLinesInsideTheirBlock) {
  BlockFlow flow(
      "<atf:block font-family='Ahem' font-size='10px' line-height='10px' padding='2px' width='60px'>aa bbb cc "
      "ddddd<atf:block margin-top='4px'>e ff</atf:block>ggg</atf:block>");
  EXPECT_EQ(flow.run(), 1);
  const test::AreaWalk walk = flow.areas();
  EXPECT_EQ(walk.texts, (std::vector<std::string>{"aa bbb", "cc", "ddddd", "e ff", "ggg"}));
  // The three lines start at the top padding of 2 and end at 32. The nested block's margin of 4
  // puts its line at 36, and "ggg" follows at 46 as a line of the outer block.
  EXPECT_EQ(topsOf(walk), (std::vector<float>{2, 12, 22, 36, 46}));
  // The outer box is 60 + 2 * 2 = 64 wide and 56 + 2 = 58 high. The nested block has the full
  // content width of 60, though its text needs only 40.
  expectBoxes(walk.boxes, {{0, 0, 64, 58}, {2, 36, 60, 10}});
}

TEST(BlockProcessorTest, ShrinkToFitMeasuresThenLaysOutAgain) {
  BlockFlow flow("<atf:block width='shrink-to-fit' font-family='Ahem' font-size='10px' line-height='10px' "
                 "border='1px solid black'>aa bbb<atf:block>cccc</atf:block></atf:block>");
  EXPECT_EQ(flow.run(), 1);
  const test::AreaWalk walk = flow.areas();
  EXPECT_EQ(walk.texts, (std::vector<std::string>{"aa bbb", "cccc"}));
  // The longest line, "aa bbb", needs 60px, and two 1px borders make 62. The inner block is laid
  // out again at that final width, so it is 60 wide and not the 40 of its own "cccc".
  expectBoxes(walk.boxes, {{0, 0, 62, 22}, {1, 11, 60, 10}});
}

TEST(BlockProcessorTest, ABlockBrokenAcrossPagesKeepsWhatIsLeftOfItsHeight) {
  // The bordered block offers a break before it, which its first line,
  // past the page end, takes; on page 2 its content ends at 12 where it
  // offers the next break, and the 290px left of its height and its bottom
  // border go to page 3. Its top margin is dropped at the top of page 2.
  BlockFlow flow("<atf:block height='80px' margin-bottom='40px'/><atf:block height='300px' margin-top='10px' "
                 "border='2px solid black' font-family='Ahem' font-size='10px' line-height='10px'>a b c d e f g "
                 "h</atf:block>",
                 500, 120);
  // Three pages must exist before areas(2) is read below. The margins of 40 and 10 collapse to 40,
  // so the bordered block would start at 80 + 40 = 120, just at the page end.
  ASSERT_EQ(flow.run(), 3);
  expectBoxes(flow.areas(0).boxes, {{0, 0, 500, 80}});
  const test::AreaWalk second = flow.areas(1);
  // Border entries keep all four widths; only the drawn sides differ.
  expectBoxes(second.contents, {{2, 2, 496, 10}});
  // All 15 characters take 150px of the 496px content width, so the text stays on one line and
  // only 10px of the height are used on this page.
  EXPECT_EQ(second.texts, std::vector<std::string>{"a b c d e f g h"});
  EXPECT_EQ(topsOf(second), std::vector<float>{2});
  const test::AreaWalk third = flow.areas(2);
  // 300 - 10 = 290 is left. It starts at y = 0 because the continued piece has no top border, and
  // it stays in one piece although the page is only 120px high.
  expectBoxes(third.contents, {{2, 0, 496, 290}});
  EXPECT_TRUE(third.texts.empty());
}

#endif  // BOOKENGINE_CORPUS_DIR

}  // namespace
}  // namespace layout
