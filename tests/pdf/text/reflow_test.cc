#include "pdf/text/reflow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/matrix.h"
#include "pdf/text/reflow_page.h"

namespace quorrin::pdf::text {
namespace {

// A horizontal line of `text` (spaces part words) at (x, y), each
// character `size` / 2 wide.
TextLine lineOf(const std::string& text, float x, float y, float size, int32_t block) {
  TextLine line;
  line.size = size;
  line.block = block;
  for (char c : text) {
    line.chars.push_back(PageChar{static_cast<uint32_t>(c), x, y, x + size / 2, y});
    x += size / 2;
  }
  return line;
}

TEST(ReflowTest, WordsFillTheColumnInReadingOrder) {
  PageLines page;
  page.lines = {lineOf("title", 72, 700, 20, 0), lineOf("one two", 72, 650, 10, 1), lineOf("three", 300, 650, 10, 2)};
  page.imageRegions = {PageRegion{{}, {}, FloatRect{72, 400, 272, 500}}};
  std::vector<ReflowItem> items = reflowItems(page);
  const float height = layoutReflowColumn(items, 40);
  std::vector<std::string> order;
  for (const ReflowItem& item : items) order.push_back(item.figure ? "[figure]" : item.text);
  EXPECT_EQ(order, (std::vector<std::string>{"title", "one", "two", "three", "[figure]"}));
  // "title" 50 wide stays alone on its line, shown at 0.8 to fit the 40,
  // its baseline 0.8 of its size down; "one" and "two" (15 wide each, 2.5
  // apart) share a line a paragraph gap (5), the title's descent (4) and
  // their ascent (10) lower; "three" starts its block's line; the figure
  // (200 x 100) is fitted to 30 x 15 (the width less 10), its bottom 5
  // above the end.
  EXPECT_FLOAT_EQ(items[0].placed.x1, 40);
  EXPECT_FLOAT_EQ(items[0].placed.y1, 16);
  EXPECT_FLOAT_EQ(items[0].scale, 0.8f);
  EXPECT_FLOAT_EQ(items[1].placed.y1, 35);
  EXPECT_FLOAT_EQ(items[1].scale, 1);
  EXPECT_FLOAT_EQ(items[1].placed.x0, 0);
  EXPECT_FLOAT_EQ(items[2].placed.x0, 17.5f);
  EXPECT_FLOAT_EQ(items[2].placed.y1, items[1].placed.y1);
  EXPECT_GT(items[3].placed.y0, items[2].placed.y1);
  EXPECT_FLOAT_EQ(items[4].placed.x0, 0);
  EXPECT_FLOAT_EQ(items[4].placed.x1 - items[4].placed.x0, 30);
  EXPECT_FLOAT_EQ(items[4].placed.y1 - items[4].placed.y0, 15);
  EXPECT_FLOAT_EQ(height, items[4].placed.y1 + 5);
  // The placement maps a word's page origin onto its place in the column.
  const imaging::FloatPoint o = imaging::transformPoint(items[3].placement, {300, 650});
  EXPECT_FLOAT_EQ(o.x, items[3].placed.x0);
  EXPECT_FLOAT_EQ(o.y, items[3].placed.y1);
}

// A line wraps before the word that passes the width, not before the one
// that still fits.
TEST(ReflowTest, LinesFillUpToTheWidth) {
  PageLines page;
  page.lines = {lineOf("aa bb cc", 72, 700, 10, 0)};
  std::vector<ReflowItem> items = reflowItems(page);
  layoutReflowColumn(items, 30);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_FLOAT_EQ(items[1].placed.y1, items[0].placed.y1);
  EXPECT_FLOAT_EQ(items[2].placed.x0, 0);
  EXPECT_GT(items[2].placed.y1, items[1].placed.y1);
}

// Text written without spaces breaks between any two characters, but not
// after an opening mark nor before a closing one, also across the page's
// lines of a block; no space goes between its words.
TEST(ReflowTest, TextWithoutSpacesBreaksBetweenCharacters) {
  const auto lineOfCodes = [](const std::u32string& text, float y) {
    TextLine line;
    line.size = 10;
    float x = 72;
    for (const char32_t c : text) {
      line.chars.push_back(PageChar{static_cast<uint32_t>(c), x, y, x + 5, y});
      x += 5;
    }
    return line;
  };
  PageLines page;
  page.lines = {lineOfCodes(U"\u4E2D\u6587\u300C\u5F15\u300D\u3002", 700), lineOfCodes(U"\u672B\u5C3E", 688)};
  std::vector<ReflowItem> items = reflowItems(page);
  layoutReflowColumn(items, 22);
  std::vector<std::string> words;
  for (const ReflowItem& item : items) words.push_back(item.text);
  EXPECT_EQ(words, (std::vector<std::string>{"\u4E2D", "\u6587", "\u300C\u5F15\u300D\u3002", "\u672B", "\u5C3E"}));
  ASSERT_EQ(items.size(), 5u);
  EXPECT_FLOAT_EQ(items[1].placed.x0, 5);
  EXPECT_FLOAT_EQ(items[1].placed.y1, items[0].placed.y1);
  EXPECT_FLOAT_EQ(items[2].placed.x0, 0);
  EXPECT_GT(items[2].placed.y1, items[1].placed.y1);
  EXPECT_FLOAT_EQ(items[3].placed.x0, 0);
  EXPECT_GT(items[3].placed.y1, items[2].placed.y1);
  EXPECT_FLOAT_EQ(items[4].placed.x0, 5);
}

// A word broken at a column's last line goes on at the next column's top:
// one word in one paragraph, the dash left out; a dash before a capital or
// after a space ends the column's paragraph as any block does.
TEST(ReflowTest, WordBrokenAtAColumnEndStaysWhole) {
  struct Case {
    const char* label;
    std::string end, start;
    std::vector<std::string> words;
    // The words of the left column's last line.
    size_t endWords;
    bool oneParagraph;
  };
  const Case cases[] = {
      {"a broken word", "a hy-", "phen here", {"a", "hy", "phen", "here"}, 2, true},
      {"a dash before a capital", "well-", "Known", {"well-", "Known"}, 1, false},
      {"a lone dash", "a -", "b", {"a", "-", "b"}, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PageLines page;
    page.lines = {lineOf("left top", 72, 700, 10, 0), lineOf(c.end, 72, 688, 10, 0),
                  lineOf(c.start, 300, 700, 10, 1), lineOf("right", 300, 688, 10, 1)};
    std::vector<ReflowItem> items = reflowItems(page);
    layoutReflowColumn(items, 1000);
    std::vector<std::string> words;
    for (size_t k = 2; k + 1 < items.size(); ++k) words.push_back(items[k].text);
    ASSERT_EQ(words, c.words);
    // The last word of the left column and the first of the right one.
    const ReflowItem& a = items[1 + c.endWords];
    const ReflowItem& b = items[2 + c.endWords];
    EXPECT_EQ(b.continues, c.oneParagraph);
    if (c.oneParagraph) {
      EXPECT_FLOAT_EQ(b.placed.x0, a.placed.x1);
      EXPECT_FLOAT_EQ(b.placed.y1, a.placed.y1);
    } else {
      EXPECT_FLOAT_EQ(b.placed.x0, 0);
      EXPECT_GT(b.placed.y0, a.placed.y1 + 5);
    }
  }
}

// Figures: centred when narrower than the width less 10; scaled to the
// width when wider; scaled to the most height when at least that tall
// (on a line break, no paragraph gap before it).
TEST(ReflowTest, FiguresFitTheColumn) {
  struct Case {
    const char* label;
    FloatRect box;
    float maxHeight;
    FloatRect placed;
  };
  const Case cases[] = {
      {"narrow, centred", {0, 0, 50, 40}, 0, {25, 0, 75, 40}},
      {"twice as wide, halved", {0, 0, 200, 40}, 0, {0, 0, 100, 20}},
      {"tall, to the most height", {0, 0, 50, 400}, 100, {43.75f, 0, 56.25f, 100}},
  };
  for (const Case& c : cases) {
    ReflowItem figure;
    figure.figure = true;
    figure.box = c.box;
    std::vector<ReflowItem> items{figure};
    const float height = layoutReflowColumn(items, 110, c.maxHeight);
    EXPECT_FLOAT_EQ(items[0].placed.x0, c.placed.x0) << c.label;
    EXPECT_FLOAT_EQ(items[0].placed.y0, c.placed.y0) << c.label;
    EXPECT_FLOAT_EQ(items[0].placed.x1, c.placed.x1) << c.label;
    EXPECT_FLOAT_EQ(items[0].placed.y1, c.placed.y1) << c.label;
    EXPECT_FLOAT_EQ(height, c.placed.y1 + 5) << c.label;
  }
}

// A link over the second half of "ab" (a word 10 wide and 10 high) gets
// that half where the word now stands; a link touching the word's end, an
// empty rectangle and a link elsewhere get nothing.
TEST(ReflowTest, LinksAreCutToThePlacedWords) {
  PageLines page;
  page.lines = {lineOf("ab", 100, 500, 10, 0)};
  std::vector<ReflowItem> items = reflowItems(page);
  layoutReflowColumn(items, 200);
  const std::vector<FloatRect> links = {{105, 495, 120, 515}, {110, 500, 120, 510}, {0, 0, 0, 0}, {300, 0, 310, 10}};
  const std::vector<ReflowLinkPiece> pieces = reflowLinkPieces(items, links);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].link, 0);
  EXPECT_EQ(pieces[0].item, 0u);
  // The word's baseline is 10 down the column, its box from 0 to 10 along.
  EXPECT_FLOAT_EQ(pieces[0].box.x0, 5);
  EXPECT_FLOAT_EQ(pieces[0].box.x1, 10);
  EXPECT_FLOAT_EQ(pieces[0].box.y0, 0);
  EXPECT_FLOAT_EQ(pieces[0].box.y1, 10);
}

TEST(ReflowTest, MatrixTurnsTheLineToTheColumn) {
  struct Case {
    const char* label;
    float dx, dy, s;
    imaging::FloatPoint along, up;  // where one unit along and one up from the origin go
  };
  const Case cases[] = {
      {"horizontal", 1, 0, 1, {11, 20}, {10, 19}},
      {"scaled", 1, 0, 2, {12, 20}, {10, 18}},
      {"upwards", 0, 1, 1, {11, 20}, {10, 19}},
      {"upside down", -1, 0, 1, {11, 20}, {10, 19}},
  };
  for (const Case& c : cases) {
    const imaging::Matrix m = composeReflowMatrix(c.dx, c.dy, c.s, 5, 6, 10, 20);
    const imaging::FloatPoint origin = imaging::transformPoint(m, {5, 6});
    const imaging::FloatPoint along = imaging::transformPoint(m, {5 + c.dx, 6 + c.dy});
    const imaging::FloatPoint up = imaging::transformPoint(m, {5 - c.dy, 6 + c.dx});
    EXPECT_FLOAT_EQ(origin.x, 10) << c.label;
    EXPECT_FLOAT_EQ(origin.y, 20) << c.label;
    EXPECT_FLOAT_EQ(along.x, c.along.x) << c.label;
    EXPECT_FLOAT_EQ(along.y, c.along.y) << c.label;
    EXPECT_FLOAT_EQ(up.x, c.up.x) << c.label;
    EXPECT_FLOAT_EQ(up.y, c.up.y) << c.label;
  }
}

// A page of twenty blocks reflowed into screens: every word on exactly one
// screen and inside its band, the screens' character ranges in order, a
// point on a word hitting one of its characters, and a word's range boxed
// where the word was placed.
TEST(ReflowTest, ScreensCutBetweenLinesAndFindTheirCharacters) {
  PageLines page;
  for (int32_t block = 0; block < 20; ++block) {
    page.lines.push_back(lineOf("alpha beta gamma delta", 72, 700 - 30.0f * block, 10, block));
  }
  const PageCharacters chars(page);
  const ReflowPage reflowed(chars, 60, 50);
  ASSERT_GT(reflowed.screenCount(), 3u);
  EXPECT_EQ(reflowed.screenStart(0), 0u);
  for (size_t s = 1; s < reflowed.screenCount(); ++s) {
    EXPECT_GT(reflowed.screenStart(s), reflowed.screenStart(s - 1));
    EXPECT_GT(reflowed.screenTop(s), reflowed.screenTop(s - 1));
  }
  const std::vector<ReflowItem>& items = reflowed.items();
  for (size_t k = 0; k < items.size(); ++k) {
    const size_t screen = reflowed.screenOfItem(k);
    EXPECT_EQ(reflowed.screenOf(items[k].from), screen) << k;
    const FloatRect ink = reflowInkBox(items[k]);
    EXPECT_GE(ink.y0, reflowed.screenTop(screen)) << k;
    EXPECT_LE(ink.y1, reflowed.screenBottom(screen)) << k;
    const float x = (items[k].placed.x0 + items[k].placed.x1) / 2;
    const float y = (items[k].placed.y0 + items[k].placed.y1) / 2;
    const std::optional<CharacterHit> hit = reflowed.hit(x, y, screen);
    ASSERT_TRUE(hit.has_value()) << k;
    EXPECT_TRUE(hit->inside);
    EXPECT_GE(hit->ordinal, items[k].from);
    EXPECT_LT(hit->ordinal, items[k].to);
    const std::vector<FloatRect> boxes = reflowed.rangeBoxes(items[k].from, items[k].to);
    ASSERT_EQ(boxes.size(), 1u) << k;
    EXPECT_NEAR(boxes[0].x0, items[k].placed.x0, 0.01f);
    EXPECT_NEAR(boxes[0].x1, items[k].placed.x1, 0.01f);
    EXPECT_NEAR(boxes[0].y1, items[k].placed.y1, 0.01f);
  }
  // A point between lines hits the nearest word of the screen, not one of
  // the screen below.
  const size_t last = reflowed.screenCount() - 2;
  const std::optional<CharacterHit> below = reflowed.hit(5, reflowed.screenBottom(last) + 1000, last);
  ASSERT_TRUE(below.has_value());
  EXPECT_FALSE(below->inside);
  EXPECT_LT(below->ordinal, reflowed.screenStart(last + 1));
}

}  // namespace
}  // namespace quorrin::pdf::text
