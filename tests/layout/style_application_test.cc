// Style application: declared values filed into the context, box insets
// from shorthands and longhands, lengths resolved for the top element,
// list-item values and "inherit".

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/dict.h"
#include "foundation/string.h"
#include "foundation/tuple.h"
#include "layout/box_records.h"
#include "layout/property_ordinals.h"
#include "layout_test_util.h"
#include "style/css_length.h"

namespace layout {
namespace {

using test::LayoutFixture;

// The order is that of the CSS shorthands, clockwise from the top, so a table row reads like a
// four-value margin.
struct Sides {
  float top, right, bottom, left;
};

// A failed assertion leaves just this helper; the calling test carries on with its next check.
void expectInsets(const uft::Value& value, const Sides& expected) {
  const Insets* insets = Insets::fromValue(value);
  ASSERT_NE(insets, nullptr);
  EXPECT_EQ(insets->top, expected.top);
  EXPECT_EQ(insets->right, expected.right);
  EXPECT_EQ(insets->bottom, expected.bottom);
  EXPECT_EQ(insets->left, expected.left);
}

TEST(StyleApplicationTest, MarginsAndPaddingsFromShorthandsAndLonghands) {
  // The more specific attribute wins: margin-left replaces the left part of margin, and
  // space-start replaces margin-left, giving 7. Negative margins are kept but negative paddings
  // become 0. Em lengths are rounded, so 1.5em at 15px is 22.5 and gives 23.
  const struct {
    const char* attributes;
    Sides margin;
    Sides padding;
  } kCases[] = {
      {"margin='10px 20px' margin-left='5px'", {10, 20, 10, 5}, {0, 0, 0, 0}},
      {"margin='10px 20px' margin-left='5px' space-start='7px'", {10, 20, 10, 7}, {0, 0, 0, 0}},
      {"margin='1px 2px 3px'", {1, 2, 3, 2}, {0, 0, 0, 0}},
      {"margin='1px 2px 3px 4px' padding='4px'", {1, 2, 3, 4}, {4, 4, 4, 4}},
      {"margin='-6px'", {-6, -6, -6, -6}, {0, 0, 0, 0}},
      {"padding='-3px' padding-left='2px'", {0, 0, 0, 0}, {0, 0, 0, 2}},
      {"padding='1px' padding-top='-1px' padding-before='3px'", {0, 0, 0, 0}, {3, 1, 1, 1}},
      {"margin='2em' padding='1.5em' font-size='15px'", {30, 30, 30, 30}, {23, 23, 23, 23}},
      {"margin-top='50%'", {50, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.attributes);
    LayoutFixture fixture(std::string("<atf:block ") + c.attributes + "/>");
    fixture.pushPath({0});
    const uft::Value margins = fixture.context->margins();
    // Null is accepted in place of insets when the row expects zeros, so the test does not
    // prescribe which of the two forms an element without margins has.
    if (margins.isNull()) {
      EXPECT_EQ(c.margin.top + c.margin.right + c.margin.bottom + c.margin.left, 0);
    } else {
      expectInsets(margins, c.margin);
    }
    const uft::Value paddings = fixture.context->paddings();
    if (paddings.isNull()) {
      EXPECT_EQ(c.padding.top + c.padding.right + c.padding.bottom + c.padding.left, 0);
    } else {
      expectInsets(paddings, c.padding);
    }
  }
}

TEST(StyleApplicationTest, BorderSidesFromShorthandsAndLonghands) {
  const struct {
    const char* attributes;
    Sides widths;
    const char* styles;  // one letter a side: s solid, d dashed, n none, - null
  } kCases[] = {
      {"border='2px solid red'", {2, 2, 2, 2}, "ssss"},
      {"border-style='solid'", {3, 3, 3, 3}, "ssss"},
      {"border-width='1px 2px' border-style='solid dashed none'", {1, 2, 1, 2}, "sdnd"},
      {"border='1px solid' border-left-width='4px' border-before-width='6px'", {6, 1, 1, 4}, "ssss"},
      {"border-top='thick dashed' border='thin solid'", {5, 1, 1, 1}, "dsss"},
      {"border-bottom-width='7px'", {3, 3, 7, 3}, "----"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.attributes);
    LayoutFixture fixture(std::string("<atf:block ") + c.attributes + "/>");
    fixture.pushPath({0});
    const Borders* borders = Borders::fromValue(fixture.context->borders());
    ASSERT_NE(borders, nullptr);
    const float widths[4] = {c.widths.top, c.widths.right, c.widths.bottom, c.widths.left};
    for (int side = 0; side < 4; ++side) {
      EXPECT_EQ(borders->sides[side].width, widths[side]) << side;
      const uft::Value& style = borders->sides[side].style;
      // Comparing the first letter is enough for the styles in this table; dotted and dashed would
      // look the same here.
      const char letter = style.isNull() ? '-' : uft::String::data(style)[0];
      EXPECT_EQ(letter, c.styles[side]) << side;
    }
    // The flag follows the top side's style and not its width: the last row has widths on all
    // sides but no styles, and expects false.
    EXPECT_EQ(fixture.context->elements().top().borderedInside, c.styles[0] == 's' || c.styles[0] == 'd');
  }
}

TEST(StyleApplicationTest, LengthsOfTheTopElement) {
  LayoutFixture fixture("<atf:block font-size='15px'/>");
  fixture.pushPath({0});
  LayoutContext& context = *fixture.context;
  // The two bases are 200 for the inline direction and 80 for the block direction, chosen unequal
  // so that a percentage shows which one it used.
  context.elements().setBases(context.elements().depth(), 200, 80);
  const uft::Value height = config(kHeightOrdinal);
  const uft::Value width = config(kWidthOrdinal);
  // Rounding affects the em length, 22.5 to 23, but not a plain number or a px length, which stay
  // 7.5 and 2.5 even when it is asked for. The value auto becomes the largest float, while null
  // and unknown strings give 0.
  const struct {
    const char* what;
    uft::Value value;
    bool round;
    float expected;
  } kCases[] = {
      {"null", uft::Value(), false, 0},
      {"auto", uft::String::atomFromCString("auto"), false, std::numeric_limits<float>::max()},
      {"a plain number", uft::Value::fromFloat(7.5f), true, 7.5f},
      {"1.5em at 15 rounded half up", css::Length::make(1.5f, "em"), true, 23},
      {"1.5em at 15 unrounded", css::Length::make(1.5f, "em"), false, 22.5f},
      {"2rem at root 16", css::Length::make(2, "rem"), false, 32},
      {"1in at 96 dpi", css::Length::make(1, "in"), false, 96},
      {"72pt", css::Length::make(72, "pt"), false, 96},
      {"6pc", css::Length::make(6, "pc"), false, 96},
      {"25% of the inline base", css::Length::make(25, "%"), false, 50},
      {"1ex of a square font at 15", css::Length::make(1, "ex"), false, 12},
      {"px stays unrounded", css::Length::make(2.5f, "px"), true, 2.5f},
      {"a string", uft::String::fromCString("wide"), false, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_FLOAT_EQ(context.resolveLength(c.value, c.round), c.expected);
  }
  const uft::Value half = css::Length::make(50, "%");
  // The property selects the base: half of 80 for the height, half of 200 for the width.
  EXPECT_EQ(context.resolvePropertyLength(height, half, false), 40);
  EXPECT_EQ(context.resolvePropertyLength(width, half, false), 100);
  // A negative block base means that there is none, and the height then falls back to the inline
  // base, 50% of 200 = 100.
  context.elements().setBases(context.elements().depth(), 200, -1);
  EXPECT_EQ(context.resolvePropertyLength(height, half, false), 100);
  // For the line increment a percentage refers to the font size, 50% of 15 = 7.5, and not to
  // either base.
  EXPECT_EQ(context.resolvePropertyLength(config(kLineIncrementOrdinal), half, false), 7.5f);
}

TEST(StyleApplicationTest, ListItemValueSetsTheCounterBelowIt) {
  // The counter is set to one less than the value, so 3 gives 2 and -4 gives -5. Text that is not
  // wholly a number, such as 3a, is ignored without a warning and leaves the 0 from counter-reset.
  // Refused numbers leave it too, but add one warning.
  const struct {
    const char* value;
    uft::Value counter;
    size_t warnings;
  } kCases[] = {
      {"3", uft::Value::fromInt(2), 0},
      {"-4", uft::Value::fromInt(-5), 0},
      {"3a", uft::Value::fromInt(0), 0},
      {"", uft::Value::fromInt(0), 0},
      {"536870911", uft::Value::fromInt(536870910), 0},
      // Values whose counter would leave the integer range are refused.
      {"536870912", uft::Value::fromInt(0), 1},
      {"-536870912", uft::Value::fromInt(0), 1},
      {"99999999999999999999", uft::Value::fromInt(0), 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    LayoutFixture fixture(std::string("<atf:list-block counter-reset='0'><atf:list-item value='") +
                          c.value + "'/></atf:list-block>");
    fixture.pushPath({0, 0});
    const uft::Value anonymous = uft::String::atomFromCString("");
    EXPECT_EQ(fixture.context->counters().value(anonymous), c.counter);
    EXPECT_EQ(fixture.reporter.warnings.size(), c.warnings);
  }
}

TEST(StyleApplicationTest, InheritOnTheRootIsIgnoredAndTakesTheParentsComponent) {
  LayoutFixture fixture(
      "<atf:block margin='4px 5px' text-align='center'>"
      "<atf:block margin-left='inherit' text-align='inherit'/></atf:block>");
  // Both elements are pushed, the parent first, so the child has a parent value to inherit from.
  fixture.pushPath({0, 0});
  // Inheriting margin-left takes just the left part of the parent's margin, the 5 of "4px 5px".
  // The other sides stay 0 because margins are not inherited unless asked for.
  expectInsets(fixture.context->margins(), {0, 0, 0, 5});
  EXPECT_TRUE(uft::String::equalsCString(fixture.context->elements().getProperty(config(kTextAlignOrdinal)), "center"));
}

TEST(StyleApplicationTest, BorderSpacingAndCellPaddingResolveRounded) {
  LayoutFixture fixture("<atf:block border-spacing='1.4em -2px'/>");
  fixture.pushPath({0});
  const uft::Value spacing = fixture.context->elements().getProperty(config(kBorderSpacingOrdinal));
  ASSERT_TRUE(uft::Tuple::isTuple(spacing));
  // The em length resolves against a 16px font to 22.4 and is rounded to 22; the negative second
  // value is raised to 0.
  EXPECT_EQ(uft::Tuple::at(spacing, 0).asFloat(), 22);
  EXPECT_EQ(uft::Tuple::at(spacing, 1).asFloat(), 0);
}

}  // namespace
}  // namespace layout
