/*
 * Checks the text that CLayout and its helpers write as page content: numbers, names, colours,
 * state and path operators. The tests drive a layout through its setters and path calls, then
 * compare content() with the exact operators expected or check the bounding box gathered along the
 * way. What a call writes depends on the state set before it, so the order of calls matters.
 */
#include "pdf/annotations/content_writer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace empdf {
namespace {

ColorRec colour(int32_t kind, float a, float b = 0, float c = 0, float d = 0) {
  ColorRec rec;
  rec.kind = kind;
  rec.c[0] = a, rec.c[1] = b, rec.c[2] = c, rec.c[3] = d;
  return rec;
}

TEST(ContentWriterTest, NumbersArePlainSixDigitTextWhateverTheLocale) {
  const char* before = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because the next setlocale call may overwrite the string that the pointer refers to.
  std::string saved = before != nullptr ? before : "C";
  // This locale writes a decimal comma, which PDF numbers cannot have. Where it is not installed,
  // the call leaves the locale unchanged.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  // PDF has no exponent form, so 1e6 is written out in full and 1e-9 becomes 0, without a minus
  // sign for -1e-9. NaN and infinity give 0 as well.
  struct Case {
    double value;
    const char* text;
  } cases[] = {{1, "1"}, {0.5, "0.5"}, {12.345678, "12.3457"}, {1e6, "1000000"}, {-0.25, "-0.25"},
               {0.000123, "0.000123"}, {1e-9, "0"}, {-1e-9, "0"}, {std::nan(""), "0"},
               {std::numeric_limits<double>::infinity(), "0"}, {32767, "32767"}};
  for (const Case& c : cases) {
    std::string out;
    appendNumberText(out, c.value);
    EXPECT_EQ(out, c.text) << c.value;
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(ContentWriterTest, StateOperatorsAreWrittenOnlyWhenTheyChangeSomething) {
  CLayout layout;
  layout.setLineWidth(1);
  layout.setLineCap(0);
  layout.setDash(CLayout::DashRec{});
  layout.setFillColor(colour(ColorRec::kGray, 0));
  layout.setStrokeColor(colour(ColorRec::kGray, 0));
  // The values set so far are those that a PDF graphics state starts with, so nothing needs to be
  // written.
  EXPECT_EQ(layout.content(), "");
  layout.setStrokeColor(colour(ColorRec::kRGB, 0.5f, 0.5f, 0.5f));
  layout.setFillColor(colour(ColorRec::kRGB, 1, 0, 0));
  layout.setFillColor(colour(ColorRec::kRGB, 1, 0, 0));
  CLayout::DashRec dash;
  dash.lengths[0] = 3, dash.lengths[1] = 2, dash.count = 2;
  layout.setDash(dash);
  layout.setDash(dash);
  layout.setOpacity(0.5f, 0.5f, 0, false);
  layout.setOpacity(0.5f, 0.5f, 0, false);
  layout.setExtGState(0.5f, 0.5f, 0, false);
  layout.setLineCap(1);
  // Three equal RGB components shorten to the gray operator, and the repeated fill, dash and
  // opacity appear once. setExtGState gets an entry of its own, R1, although its numbers equal
  // those of R0, hence the two opacities.
  EXPECT_EQ(layout.content(), "0.5 G\n1 0 0 rg\n[3 2 ]0 d\n/R0 gs\n/R1 gs\n1 J\n");
  EXPECT_EQ(layout.opacities().size(), 2u);
  EXPECT_EQ(colorOperatorText(colour(ColorRec::kCMYK, 0, 0, 0, 0), false), "0 0 0 0 k");
  EXPECT_EQ(colorOperatorText(colour(ColorRec::kNone, 1), false), "");
}

TEST(ContentWriterTest, PaintingWithoutColourEndsThePathAndKeepsTheWidestStroke) {
  CLayout layout;
  layout.setFillColor(colour(ColorRec::kNone, 0));
  layout.setStrokeColor(colour(ColorRec::kNone, 0));
  layout.setLineWidth(2);
  layout.moveTo(0, 0);
  layout.fill();
  layout.stroke();
  layout.closeAndStroke();
  EXPECT_EQ(layout.content(), "2 w\n0 0 m\nn\nn\nh\n");
  const LayoutRect box = layout.getBBox();
  // Half the line width of 2 around (0, 0). The strokes had no colour, so they do not widen the
  // box to 2 as a painted one does in the next test.
  EXPECT_EQ(box.left, -1);
  EXPECT_EQ(box.top, 1);
}

TEST(ContentWriterTest, PathsGrowTheBoxWithTheLineWidthAndStrokesWidenIt) {
  CLayout layout;
  layout.setLineWidth(2);
  layout.moveTo(0, 0);
  LayoutRect raw = layout.rawBBox();
  EXPECT_EQ(raw.left, -1);
  EXPECT_EQ(raw.right, 1);
  layout.stroke();
  const LayoutRect box = layout.getBBox();
  // The painted stroke adds half the line width again, so each side moves from 1 to 2.
  EXPECT_EQ(box.left, -2);
  EXPECT_EQ(box.top, 2);
  EXPECT_EQ(box.right, 2);
  EXPECT_EQ(box.bottom, -2);

  CLayout rect;
  rect.rect(LayoutRect{10, 5, 0, 20});
  // The x values come as 10 and then 0; the operator starts at the smaller one, with width 10 and
  // height 20 - 5 = 15.
  EXPECT_EQ(rect.content(), "0 5 10 15 re\n");
}

TEST(ContentWriterTest, NamesLoseBytesOutsideThePrintableRangeAndEscapeDelimiters) {
  std::string out;
  appendEscapedName(out, "A B/C#\x7f\xc3\xa9");
  // The space, 0x7F and the two bytes above it are dropped, while the slash and the number sign
  // stay as their hex codes 2F and 23.
  EXPECT_EQ(out, "/AB#2FC#23");
}

}  // namespace
}  // namespace empdf
