#include "pdf/paint/text_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../../runtime/raised_code.h"
#include "pdf/content/graphics_state.h"
#include "pdf/content/program_records.h"
#include "pdf/fonts/font.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::render {
namespace {

// Every byte is one code: glyph = the byte, advance half an em, a space for
// byte 32; vertically a 1-em advance downwards from an origin half an em
// right and 0.88 em up.
class HalfEmDecoder final : public text::GlyphDecoder {
 public:
  explicit HalfEmDecoder(bool vertical) : m_vertical(vertical) {}
  void decodeNext(const uint8_t*& cursor, const uint8_t*, text::GlyphInfo& info) const override {
    info = text::GlyphInfo{};
    info.glyph = *cursor;
    info.advance = 0.5f;
    info.verticalAdvance = -1;
    info.originX = 0.5f;
    info.originY = 0.88f;
    info.space = *cursor == ' ';
    ++cursor;
  }
  [[nodiscard]] bool isVertical() const override { return m_vertical; }
  [[nodiscard]] size_t memoryCost() const override { return 0; }

 private:
  bool m_vertical;
};

const uint8_t* bytes(const char* text) { return reinterpret_cast<const uint8_t*>(text); }

class TextLayoutTest : public ::testing::Test {
 protected:
  TextLayoutTest() : state(context, imaging::Matrix{}, clip) { state.fontSize = 10; }

  AppContext context;
  const int32_t clip[4] = {0, 0, 100, 100};
  content::GState state;
  float tm[6] = {1, 0, 0, 1, 100, 200};
};

TEST_F(TextLayoutTest, AdvancesWithSpacingsAndScaling) {
  struct Case {
    const char* label;
    const char* text;
    float charSpacing, wordSpacing, scaling, rise;
    float starts[3];  // x of the glyph origins
    float end;        // the text position afterwards
  };
  const Case cases[] = {
      {"plain", "ABC", 0, 0, 1, 0, {100, 105, 110}, 115},
      // Half the widths (2.5) and 2 x 0.5 spacing per glyph.
      {"Tz 50 and Tc 2", "ABC", 2, 0, 0.5f, 0, {100, 103.5f, 107}, 110.5f},
      {"Tw on a single-byte space only", "A B", 0, 3, 1, 0, {100, 105, 113}, 118},
      {"rise lifts the glyphs, not the position", "AB", 0, 0, 1, 3, {100, 105, 0}, 110},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    state.charSpacing = c.charSpacing;
    state.wordSpacing = c.wordSpacing;
    state.horizontalScaling = c.scaling;
    state.textRise = c.rise;
    float matrix[6] = {1, 0, 0, 1, 100, 200};
    GlyphRun run;
    const size_t length = std::strlen(c.text);
    layoutString(run, HalfEmDecoder(false), state, matrix, bytes(c.text), length);
    ASSERT_EQ(run.glyphs.size(), length);
    for (size_t i = 0; i < length; ++i) {
      EXPECT_FLOAT_EQ(run.glyphs[i].startX, c.starts[i]) << i;
      EXPECT_FLOAT_EQ(run.glyphs[i].startY, 200 + c.rise) << i;
    }
    EXPECT_FLOAT_EQ(matrix[4], c.end);
    EXPECT_FLOAT_EQ(matrix[5], 200);
  }
  // The end of a glyph leaves the spacings out; the next pen has them.
  state.charSpacing = 2;
  state.horizontalScaling = 1;
  state.textRise = 0;
  GlyphRun run;
  layoutString(run, HalfEmDecoder(false), state, tm, bytes("A"), 1);
  EXPECT_FLOAT_EQ(run.glyphs[0].endX, 105);
  EXPECT_FLOAT_EQ(run.glyphs[0].nextX, 107);
  EXPECT_TRUE(run.hasNonSpace);
}

TEST_F(TextLayoutTest, VerticalWritingMovesDownFromTheVerticalOrigin) {
  GlyphRun run;
  state.charSpacing = 1;
  state.horizontalScaling = 0.5f;  // not applied to vertical writing
  layoutString(run, HalfEmDecoder(true), state, tm, bytes("AB"), 2);
  ASSERT_EQ(run.glyphs.size(), 2u);
  EXPECT_TRUE(run.vertical);
  // The origin is the pen less the position vector times the font size
  // through the text matrix (Tz scales the glyph, not its place).
  EXPECT_FLOAT_EQ(run.glyphs[0].startX, 100 - 5);
  EXPECT_FLOAT_EQ(run.glyphs[0].startY, 200 - 8.8f);
  EXPECT_FLOAT_EQ(run.glyphs[1].penY, 200 - 10 + 1);
  EXPECT_FLOAT_EQ(tm[5], 200 - 2 * 9);
  EXPECT_FLOAT_EQ(tm[4], 100);
}

TEST_F(TextLayoutTest, TextArraysMoveByThousandthsAndRefuseOtherElements) {
  const content::TextArrayElement elements[] = {
      {5, 0, bytes("A"), 1}, {3, -250, nullptr, 0}, {5, 0, bytes("B"), 1}, {3, 500, nullptr, 0}};
  GlyphRun run;
  layoutTextArray(run, HalfEmDecoder(false), state, tm, elements, 4);
  ASSERT_EQ(run.glyphs.size(), 2u);
  EXPECT_FLOAT_EQ(run.glyphs[1].startX, 105 + 2.5f);
  EXPECT_EQ(run.stringStarts, (std::vector<int32_t>{0, 1}));
  EXPECT_FLOAT_EQ(tm[4], 112.5f - 5);
  // The next string starts where the array ended.
  layoutString(run, HalfEmDecoder(false), state, tm, bytes("C"), 1);
  EXPECT_FLOAT_EQ(run.glyphs[2].startX, 107.5f);

  const content::TextArrayElement name[] = {{4, 0, nullptr, 0}};
  EXPECT_EQ(quorrin::testing::raisedCode([&] { layoutTextArray(run, HalfEmDecoder(false), state, tm, name, 1); }),
            kMalformedData);
}

}  // namespace
}  // namespace quorrin::pdf::render
