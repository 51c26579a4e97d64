#include "pdf/text/text_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "text/text_encoding.h"

namespace quorrin::pdf::text {
namespace {

// A horizontal line of `text` (UTF-8) at font size `size` on the baseline
// `y` from `x`, each character 5 units wide per 10 of size.
TextLine lineOf(const std::string& text, float x, float y, float size = 10) {
  TextLine line;
  line.size = size;
  int32_t at = 0;
  float pen = x;
  const float advance = size / 2;
  for (;;) {
    const int32_t c = mtext::cts::nextUtf8(text.data(), &at, static_cast<int32_t>(text.size()));
    if (c < 0) break;
    const uint32_t u = static_cast<uint32_t>(c);
    line.chars.push_back(PageChar{u, pen, y, pen + advance, y});
    line.counts.addGlyph(&u, &u + 1);
    pen += advance;
  }
  line.sizes = RunningStats::of(size, static_cast<uint32_t>(line.chars.size()));
  line.frame.kind = 0;
  line.frame.dx = 1;
  line.frame.a0 = x;
  line.frame.a1 = pen;
  line.frame.c0 = y - 0.2f * size;
  line.frame.c1 = y + 0.8f * size;
  return line;
}

constexpr const char* kText = "a line of body text here";  // 24 characters, 120 units

TEST(TextBlockTest, ContentFrameLeavesOutEndMarks) {
  const LineFrame f = contentFrame(lineOf("(word),", 0, 0));
  EXPECT_FLOAT_EQ(f.a0, 5);
  EXPECT_FLOAT_EQ(f.a1, 30);
  EXPECT_FLOAT_EQ(contentFrame(lineOf("-", 0, 0)).a1,
                  5);  // fewer than 2 characters
}

// A second line against a block of one line of kText at (72, 700).
TEST(TextBlockTest, SecondLine) {
  struct Case {
    const char* label;
    TextLine line;
    uint32_t answer;
  };
  TextLine first = lineOf(kText, 72, 700);
  first.font = 1;
  TextLine otherFont = lineOf(kText, 72, 688);
  otherFont.font = 2;
  TextLine unmapped = lineOf(kText, 72, 688);
  unmapped.unmapped = true;
  TextLine initial = lineOf(kText, 72, 688);
  initial.initialSize = 30;
  const Case cases[] = {
      {"pitch 1.2 sizes", lineOf(kText, 72, 688), TextBlock::kJoins},
      {"pitch 1.7 sizes", lineOf(kText, 72, 683), TextBlock::kJoins},
      {"pitch 1.8 sizes", lineOf(kText, 72, 682), TextBlock::kNotStacked},
      {"overlapping the line", lineOf(kText, 72, 692), TextBlock::kNotStacked},
      {"above the block", lineOf(kText, 72, 712), TextBlock::kNotStacked},
      {"beside it", lineOf(kText, 300, 688), TextBlock::kApart},
      {"a list item", lineOf("\xE2\x80\xA2 item", 72, 688), TextBlock::kNotStacked},
      {"a quoted line", lineOf("\xC2\xABNon\xC2\xBB", 72, 688), TextBlock::kOtherKind},
      {"another font", otherFont, TextBlock::kNotStacked},
      {"twice the size", lineOf("a line of tw", 72, 680, 20), TextBlock::kNotStacked},
      {"a large first letter", initial, TextBlock::kNotStacked},
      {"text without Unicode values", unmapped, TextBlock::kNotStacked},
      {"much longer", lineOf("a line much longer than the line above it", 72, 688), TextBlock::kNotStacked},
      {"an indented quotation", lineOf("\xE2\x80\x9Cquoted speech goes", 80, 688), TextBlock::kNotStacked},
  };
  for (const Case& c : cases) {
    TextBlock block(first);
    EXPECT_EQ(block.acceptLine(c.line, {}), c.answer) << c.label;
  }
}

TEST(TextBlockTest, GlyphMatrices) {
  const float quarter[4] = {0, 1, -1, 0};
  TextLine first = lineOf(kText, 72, 700);
  std::copy_n(quarter, 4, first.matrix);
  TextLine turned = lineOf(kText, 72, 688);
  std::copy_n(quarter, 4, turned.matrix);
  // A block of upright glyphs takes lines of any matrix; another block only
  // lines of its own.
  EXPECT_EQ(TextBlock(lineOf(kText, 72, 700)).acceptLine(turned, {}), TextBlock::kJoins);
  TextBlock block(first);
  EXPECT_EQ(block.acceptLine(lineOf(kText, 72, 688), {}), TextBlock::kApart);
  EXPECT_EQ(block.acceptLine(turned, {}), TextBlock::kJoins);
}

// Below a line of text without Unicode values, a line of about its height
// joins; one more than twice as high (its glyphs reaching far above the
// size) does not.
TEST(TextBlockTest, BelowUnmappedText) {
  TextLine first = lineOf("a line of", 72, 700);
  first.unmapped = true;
  TextLine tall = lineOf("a line of", 72, 688);
  tall.frame.c1 += 15;
  EXPECT_EQ(TextBlock(first).acceptLine(lineOf("a line of", 72, 688), {}), TextBlock::kJoins);
  EXPECT_EQ(TextBlock(first).acceptLine(tall, {}), TextBlock::kNotStacked);
  first.unmapped = false;
  EXPECT_EQ(TextBlock(first).acceptLine(tall, {}), TextBlock::kJoins);
}

// A line running past the block beside an image joins it; without the
// image it is a line of its own.
TEST(TextBlockTest, LineBesideAnImage) {
  const TextLine longer = lineOf("a line running on past the image beside it", 72, 688);
  const std::vector<FloatRect> image = {FloatRect{200, 660, 280, 710}};
  EXPECT_EQ(TextBlock(lineOf(kText, 72, 700)).acceptLine(longer, image), TextBlock::kJoins);
  EXPECT_EQ(TextBlock(lineOf(kText, 72, 700)).acceptLine(longer, {}), TextBlock::kNotStacked);
}

TEST(TextBlockTest, PitchesOfLongerBlocks) {
  for (const auto& [y, answer] : {std::pair{664.0f, TextBlock::kJoins}, std::pair{652.0f, TextBlock::kNotStacked}}) {
    TextBlock block(lineOf(kText, 72, 700));
    ASSERT_EQ(block.acceptLine(lineOf(kText, 72, 688), {}), TextBlock::kJoins);
    ASSERT_EQ(block.acceptLine(lineOf(kText, 72, 676), {}), TextBlock::kJoins);
    EXPECT_EQ(block.acceptLine(lineOf(kText, 72, y), {}), answer) << y;
  }
}

TEST(TextBlockTest, ParagraphStarts) {
  struct Case {
    const char* label;
    const char* last;
    const char* next;
    bool start;
  };
  const Case cases[] = {
      {"a bullet alone scores 1", "a line of body text here", "\xE2\x80\xA2 line of body text here", false},
      {"a bullet and a longer line", "a line of body text here", "\xE2\x80\xA2 line of body text here too", true},
      {"after a sentence, a longer line", "a line of body text end.", "a line of body text here, on", true},
      {"after a sentence, the same length", "a line of body text end.", "a line of body text here", false},
      {"after a clause, much longer", "a line of body text end,", "a line of body text here and on", false},
      {"an inverted mark opens", "a line of body text here",
       "\xC2\xBF"
       "a line of body text here, on and on",
       true},
      {"the same without it", "a line of body text here", "a line of body text here, on and on", false},
  };
  for (const Case& c : cases) {
    const TextBlock block(lineOf(c.last, 72, 700));
    EXPECT_EQ(block.looksLikeParagraphStart(lineOf(c.next, 72, 688)), c.start) << c.label;
  }
  // A short last line ends its paragraph: a full line after it starts one.
  TextBlock block(lineOf(kText, 72, 700));
  ASSERT_EQ(block.acceptLine(lineOf(kText, 72, 688), {}), TextBlock::kJoins);
  ASSERT_EQ(block.acceptLine(lineOf("short one", 72, 676), {}), TextBlock::kJoins);
  EXPECT_TRUE(block.looksLikeParagraphStart(lineOf(kText, 72, 664)));
  EXPECT_EQ(block.acceptLine(lineOf(kText, 72, 664), {}), TextBlock::kNotStacked);
}

}  // namespace
}  // namespace quorrin::pdf::text
