/*
 * Checks the style value parsers and the values they produce: lengths, colours, URLs, quoted
 * strings, term lists, rectangles and dash arrays. Each text goes through parse() to one parser,
 * and the result is compared with an expected atom, float or length, or opened with its type's
 * fromValue and asserted non-null before a field is read. Length resolution runs against
 * FixedContext, whose constant answers let the expected pixels be worked out by hand. Much of what
 * is pinned down is how the parsers differ on the same kind of text: a bare number may become a px
 * length or a plain float, and an unknown word may become an atom or null.
 */
#include "style/css_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/tuple.h"
#include "foundation/url.h"
#include "foundation/value_parsers.h"
#include "foundation/vector.h"
#include "style/css_color.h"
#include "style/css_length.h"
#include "style/css_value_parsers.h"
#include "style_test_util.h"

namespace css {
namespace {

using uft::Value;
using css::testing::textOf;

Value str(const char* text) { return uft::String::fromCString(text); }
// Keywords are expected as atoms, since that is the form in which the parsers answer them.
Value atom(const char* text) { return uft::String::atomFromCString(text); }
// The text is handed over as a string value, the form that makes a parser read it; a value that is
// already parsed takes another path, which the term list test covers by calling parse directly.
Value parse(uft::ValueParser* parser, const char* text) { return parser->parse(nullptr, str(text)); }

// A context with fixed answers: width 500, em 16, ex 8, dpi and root font
// size as given.
class FixedContext final : public LengthContext {
 public:
  FixedContext(float dpi, float rootFontSize) : m_dpi(dpi), m_root(rootFontSize) {}
  // The configuration key selects the base of a relative unit: width for percentages, em and ex
  // for the font units. Any other key gets a null value.
  Value attributeValue(const Value& configuration) override {
    if (configuration == atom("width")) return Value::fromFloat(500);
    if (configuration == uft::predefinedAtom(uft::atoms::k_em)) return Value::fromFloat(16);
    if (configuration == uft::predefinedAtom(uft::atoms::k_ex)) return Value::fromFloat(8);
    return Value();
  }
  float dpi() override { return m_dpi; }
  float rootFontSize() override { return m_root; }

 private:
  float m_dpi;
  float m_root;
};

// Physical units go through inches at the context's 96 dpi: 12pt is 12/72 in, so 16 pixels, and
// 2.54cm is one inch, so 96. Relative units multiply the context's answer: 50% of width 500 is
// 250, 2ex is 2 * 8 = 16, and 1rem is the root size 14.
TEST(CssLengthTest, ResolveByUnit) {
  FixedContext context(96, 14);
  struct Case {
    const char* text;
    float want;
  } const kCases[] = {
      {"50%", 250},   {"1in", 96},    {"1rem", 14},    {"12pt", 16},   {"2em", 32},
      {"2ex", 16},    {"2.54cm", 96}, {"25.4mm", 96},  {"1pc", 16},    {"7px", 7},
      {"3", 3},       {"-1.5in", -144}, {"+.5in", 48}, {"4q", 4},  // unknown unit: the number
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    Value length = parse(lengthParser, c.text);
    ASSERT_TRUE(Length::isLength(length));
    // The tolerance absorbs float rounding in the unit conversions. The attribute passed here is
    // what a percentage is taken of; the other units ignore it.
    EXPECT_NEAR(Length::resolve(length, &context, atom("width")), c.want, 1e-3);
  }
}

// Without a context a percentage becomes a fraction (50% gives 0.5) and em keeps its bare number,
// while in and rem fall back to 96 dpi and a root size of 14.
TEST(CssLengthTest, ResolveWithoutContextAndNonLengths) {
  EXPECT_FLOAT_EQ(Length::resolve(Length::make(50, "%"), nullptr, atom("width")), 0.5f);
  EXPECT_FLOAT_EQ(Length::resolve(Length::make(2, "em"), nullptr, Value()), 2.0f);
  EXPECT_FLOAT_EQ(Length::resolve(Length::make(1, "in"), nullptr, Value()), 96.0f);
  EXPECT_FLOAT_EQ(Length::resolve(Length::make(1, "rem"), nullptr, Value()), 14.0f);
  // Values that are not lengths resolve too: floats and integers give their own number, and null
  // gives 0.
  EXPECT_FLOAT_EQ(Length::resolve(Value::fromFloat(2.5f), nullptr, Value()), 2.5f);
  EXPECT_FLOAT_EQ(Length::resolve(Value(), nullptr, Value()), 0.0f);
  EXPECT_FLOAT_EQ(Length::resolve(Value::fromInt(7), nullptr, Value()), 7.0f);
  // Both answers differ from the fallbacks of 96 and 14, so these two checks fail if resolve
  // ignores the context it is given.
  FixedContext highDpi(300, 20);
  EXPECT_FLOAT_EQ(Length::resolve(Length::make(1, "in"), &highDpi, Value()), 300.0f);
  EXPECT_FLOAT_EQ(Length::resolve(Length::make(2, "rem"), &highDpi, Value()), 40.0f);
}

// Units that need only the dpi or the root font size become plain floats, as 2rem gives 2 * 14 =
// 28. The result is a float value and no longer a length.
TEST(CssLengthTest, ToPixels) {
  FixedContext context(96, 14);
  EXPECT_EQ(Length::toPixels(parse(lengthParser, "12pt"), &context), Value::fromFloat(16));
  EXPECT_EQ(Length::toPixels(parse(lengthParser, "1in"), &context), Value::fromFloat(96));
  EXPECT_EQ(Length::toPixels(parse(lengthParser, "3px"), &context), Value::fromFloat(3));
  EXPECT_EQ(Length::toPixels(parse(lengthParser, "2rem"), &context), Value::fromFloat(28));
  // A string that reads as a number is converted as well, so callers may pass text that has not
  // been parsed.
  EXPECT_EQ(Length::toPixels(str("2.5"), &context), Value::fromFloat(2.5f));
  // Percentages and em depend on the element they are used on, so they come back unchanged, to be
  // resolved later. Atoms and words that are no number also pass through.
  Value percent = Length::make(10, "%");
  EXPECT_EQ(Length::toPixels(percent, &context), percent);
  Value em = Length::make(10, "em");
  EXPECT_EQ(Length::toPixels(em, &context), em);
  EXPECT_EQ(Length::toPixels(atom("auto"), &context), atom("auto"));
  Value word = str("abc");
  EXPECT_EQ(Length::toPixels(word, &context), word);
}

// Two lengths are equal only if both number and unit agree: 100px differs from 100%, and so does
// 99%.
TEST(CssLengthTest, EqualityAndSharedValues) {
  EXPECT_TRUE(Length::equals(Length::make(100, "%"), Length::hundredPercent()));
  EXPECT_TRUE(Length::equals(Length::make(50, "%"), Length::fiftyPercent()));
  EXPECT_TRUE(Length::equals(Length::make(0, "%"), Length::zeroPercent()));
  EXPECT_FALSE(Length::equals(Length::make(100, "px"), Length::hundredPercent()));
  EXPECT_FALSE(Length::equals(Length::make(99, "%"), Length::hundredPercent()));
  // Comparing addresses shows that the accessor hands out one shared object on each call, not a
  // fresh copy.
  EXPECT_EQ(&Length::hundredPercent(), &Length::hundredPercent());
  EXPECT_EQ(textOf(Length::make(1.5f, "em")), "1.5em");
  // Units are case-insensitive: stored lowered.
  EXPECT_TRUE(Length::equals(parse(lengthParser, "1.5EM"), Length::make(1.5f, "em")));
}

// A number without a unit becomes a px length here, so 300 equals 300px. Spaces around the text
// are dropped.
TEST(CssLengthTest, LengthParser) {
  EXPECT_TRUE(Length::equals(parse(lengthParser, "100%"), Length::make(100, "%")));
  EXPECT_TRUE(Length::equals(parse(lengthParser, "93em"), Length::make(93, "em")));
  EXPECT_TRUE(Length::equals(parse(lengthParser, " 61.5em "), Length::make(61.5f, "em")));
  EXPECT_TRUE(Length::equals(parse(lengthParser, "300"), Length::make(300, "px")));
  // The whole text must be one length: a second term, a doubled sign, a point without digits or a
  // second point gives null, and so does a keyword.
  for (const char* bad : {"", "auto", "12px x", "--1", ".", "1.5.5"}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(parse(lengthParser, bad).isNull());
  }
  // The characters with which a length can begin. A space is not listed, although the parser
  // itself skips leading ones.
  EXPECT_STREQ(lengthParser->firstChars(), "01234567890.+-");
}

TEST(CssValueParsersTest, LengthOrKeyword) {
  // Unlike lengthParser, this one keeps a bare number as a plain float: 12 stays 12 and does not
  // become 12px.
  uft::ValueParser* parser = lengthOrKeywordParser();
  EXPECT_TRUE(Length::equals(parse(parser, ".75em"), Length::make(0.75f, "em")));
  EXPECT_EQ(parse(parser, "0"), Value::fromFloat(0));
  EXPECT_EQ(parse(parser, "12"), Value::fromFloat(12));
  EXPECT_EQ(parse(parser, "-3"), Value::fromFloat(-3));
  for (const char* keyword : {"bold", "sub", "super", "auto", "inherit"}) {
    EXPECT_EQ(parse(parser, keyword), atom(keyword));
  }
  // A text that fails as a number is kept as its keyword atom.
  EXPECT_EQ(parse(parser, "-moz-thing"), atom("-moz-thing"));
  // Two lengths are not one length, so the text as a whole falls back to an atom instead of
  // failing.
  EXPECT_EQ(parse(parser, "12px 3px"), atom("12px 3px"));
}

// The named colours against an independent table (tinycss2's).
TEST(CssColorTest, AllNamedColours) {
  // Each row holds a name and three components from 0 to 255, in the same order as namedColors().
  std::vector<std::string> rows = css::testing::lines(css::testing::oracle("colors"), false);
  // The loop below indexes rows by the table's count, so a mismatch has to stop the test here.
  ASSERT_EQ(rows.size(), static_cast<size_t>(kNamedColorCount));
  for (int i = 0; i < kNamedColorCount; ++i) {
    std::istringstream row(rows[i]);
    std::string name;
    int r = 0, g = 0, b = 0;
    row >> name >> r >> g >> b;
    SCOPED_TRACE(name);
    EXPECT_EQ(name, namedColors()[i].name);
    Value color = parse(colorOrUrlParser(), name.c_str());
    const RGBColor* rgb = RGBColor::fromValue(color);
    ASSERT_NE(rgb, nullptr);
    // Components are stored as floats from 0 to 1; scaling by 255 and rounding recovers the
    // integer of the row.
    EXPECT_EQ(std::lround(rgb->red * 255), r);
    EXPECT_EQ(std::lround(rgb->green * 255), g);
    EXPECT_EQ(std::lround(rgb->blue * 255), b);
  }
  // Names match in any case.
  EXPECT_TRUE(RGBColor::equals(parse(colorOrUrlParser(), "LightGray"),
                               parse(colorOrUrlParser(), "#d3d3d3")));
}

// A three-digit form doubles each digit, so #08f is 00, 88, ff and its green is 0x88 / 255.
// Numbers in rgb() are divided by 255 and percentages by 100, and the function's name matches in
// any case.
TEST(CssColorTest, ColourForms) {
  struct Case {
    const char* text;
    float r, g, b;
  } const kCases[] = {
      {"#fff", 1, 1, 1},
      {"#FF0000", 1, 0, 0},
      {"#08f", 0, 0x88 / 255.0f, 1},
      {"rgb(255, 0, 0)", 1, 0, 0},
      {"rgb( 0 ,128,255 )", 0, 128 / 255.0f, 1},
      {"rgb(100%, 50%, 0%)", 1, 0.5f, 0},
      {"RGB(300, -5, 0)", 1, 0, 0},  // clamped to the range
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    Value color = parse(colorOrUrlParser(), c.text);
    const RGBColor* rgb = RGBColor::fromValue(color);
    ASSERT_NE(rgb, nullptr);
    EXPECT_FLOAT_EQ(rgb->red, c.r);
    EXPECT_FLOAT_EQ(rgb->green, c.g);
    EXPECT_FLOAT_EQ(rgb->blue, c.b);
  }
  // Rejected are hex forms of the wrong length or with other digits, a missing component,
  // percentages mixed with numbers, an unclosed parenthesis and unknown names.
  for (const char* bad : {"#ffff", "#ggg", "rgb(1,2)", "rgb(1%,2,3)", "rgb(1,2,3", "bluish", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(parse(colorOrUrlParser(), bad).isNull());
  }
  // The fourth field does not take part in equality.
  EXPECT_TRUE(RGBColor::equals(RGBColor::make(1, 0, 0, atom("red")),
                               RGBColor::make(1, 0, 0, uft::predefinedAtom(uft::atoms::kEmptyString))));
  // A colour parsed from a name gives that name as its text.
  EXPECT_EQ(textOf(parse(colorOrUrlParser(), "white")), "white");
  // The parent's colour, as every property may ask.
  EXPECT_EQ(parse(colorOrUrlParser(), " Inherit "), atom("inherit"));
}

TEST(CssValueParsersTest, Paint) {
  uft::ValueParser* paint = paintParser();
  EXPECT_EQ(parse(paint, "none"), atom("none"));
  EXPECT_EQ(parse(paint, "transparent"), atom("transparent"));
  // currentColor is matched in any case and gives the lower-case keyword.
  EXPECT_EQ(parse(paint, "currentColor"), atom("currentcolor"));
  EXPECT_EQ(parse(paint, "CURRENTCOLOR"), atom("currentcolor"));
  EXPECT_EQ(parse(paint, "inherit"), atom("inherit"));
  EXPECT_TRUE(RGBColor::isColor(parse(paint, "black")));
  EXPECT_TRUE(RGBColor::isColor(parse(paint, " #123456 ")));
  // A paint may name a fallback colour after the URL. The result is still a URL value, and its
  // text holds only what stood inside the parentheses.
  Value urlValue = parse(paint, "url(#grad) red");
  const URLValue* url = URLValue::fromValue(urlValue);
  ASSERT_NE(url, nullptr);
  EXPECT_EQ(textOf(url->url), "#grad");
  // It answers as the expression of what it refers to, a URL of the same
  // document: the DOM keeps it as a link to the element with that id.
  Value expression;
  ASSERT_TRUE(urlValue.query(uft::predefinedAtom(uft::atoms::k_xpath__XPathExpression), &expression));
  ASSERT_NE(uft::URL::fromValue(expression), nullptr);
  // The URL counts as empty although it has a fragment, which is how a reference into the same
  // document is told apart.
  EXPECT_TRUE(uft::URL::isEmpty(expression));
  EXPECT_EQ(textOf(uft::URL::fragment(expression)), "grad");
  // An unknown word is an error for a paint, where urlOrKeywordParser would keep a word as an
  // atom.
  EXPECT_TRUE(parse(paint, "foo").isNull());
  EXPECT_TRUE(parse(paint, "").isNull());
}

TEST(CssValueParsersTest, UrlsAndKeywords) {
  // Padding inside the parentheses and the quotes are removed, but the space within the quotes
  // stays.
  Value urlValue = parse(urlOrKeywordParser(), "url( 'a b.png' )");
  const URLValue* url = URLValue::fromValue(urlValue);
  ASSERT_NE(url, nullptr);
  EXPECT_EQ(textOf(url->url), "a b.png");
  EXPECT_EQ(parse(urlOrKeywordParser(), "pointer"), atom("pointer"));
  // The escape \29 stands for a closing parenthesis. It must not end the URL, so the text becomes
  // "x).css".
  urlValue = parse(colorOrUrlParser(), "URL(x\\29.css)");
  url = URLValue::fromValue(urlValue);
  ASSERT_NE(url, nullptr);
  EXPECT_EQ(textOf(url->url), "x).css");
}

TEST(CssValueParsersTest, TermLists) {
  uft::ValueParser* terms = termListParser();
  // A single term is returned as itself, not as a tuple of one; callers have to handle both
  // shapes. A text without terms gives null.
  EXPECT_EQ(parse(terms, "underline"), atom("underline"));
  EXPECT_TRUE(Length::equals(parse(terms, "2px"), Length::make(2, "px")));
  EXPECT_EQ(parse(terms, "0"), Value::fromFloat(0));
  EXPECT_TRUE(parse(terms, "").isNull());
  EXPECT_TRUE(parse(terms, "  /* only a comment */ ").isNull());

  Value margins = parse(terms, "1.5em 0px 0.5em 0px");
  ASSERT_TRUE(uft::Tuple::isTuple(margins));
  ASSERT_EQ(uft::Tuple::length(margins), 4u);
  EXPECT_TRUE(Length::equals(uft::Tuple::at(margins, 0), Length::make(1.5f, "em")));
  EXPECT_TRUE(Length::equals(uft::Tuple::at(margins, 3), Length::make(0, "px")));

  // A colour name stays an atom in a term list, whereas #f00 and rgb() further down become
  // colours.
  Value border = parse(terms, "1px outset lightgray");
  ASSERT_EQ(uft::Tuple::length(border), 3u);
  EXPECT_EQ(uft::Tuple::at(border, 1), atom("outset"));
  EXPECT_EQ(uft::Tuple::at(border, 2), atom("lightgray"));

  // Slash and comma are terms of their own, which makes eight: italic, bold, 12px, /, 1.5, the
  // quoted family, the comma and serif.
  Value font = parse(terms, "italic bold 12px/1.5 \"Times New Roman\", serif");
  ASSERT_TRUE(uft::Tuple::isTuple(font));
  ASSERT_EQ(uft::Tuple::length(font), 8u);
  EXPECT_EQ(uft::Tuple::at(font, 3), atom("/"));
  EXPECT_EQ(uft::Tuple::at(font, 4), Value::fromFloat(1.5f));
  const QuotedString* family = QuotedString::fromValue(uft::Tuple::at(font, 5));
  ASSERT_NE(family, nullptr);
  EXPECT_EQ(textOf(family->text), "Times New Roman");
  EXPECT_EQ(uft::Tuple::at(font, 6), atom(","));
  // A lone family name in quotes is one string term, and stays one when
  // the parsed value is handed to the parser again (as the cascade does).
  const Value lone = parse(terms, "'Book Serif'");
  ASSERT_NE(QuotedString::fromValue(lone), nullptr);
  EXPECT_EQ(terms->parse(nullptr, lone), lone);

  // A sign belongs to the number only when it touches it: "+2" is one term, while "- 3" is two, an
  // atom and a number.
  Value signs = parse(terms, "-1em +2 - 3");
  ASSERT_EQ(uft::Tuple::length(signs), 4u);
  EXPECT_TRUE(Length::equals(uft::Tuple::at(signs, 0), Length::make(-1, "em")));
  EXPECT_EQ(uft::Tuple::at(signs, 1), Value::fromFloat(2));
  EXPECT_EQ(uft::Tuple::at(signs, 2), atom("-"));

  Value mixed = parse(terms, "#f00 rgb(0,0,255) url(a.png) counter(item)");
  ASSERT_EQ(uft::Tuple::length(mixed), 4u);
  EXPECT_TRUE(RGBColor::isColor(uft::Tuple::at(mixed, 0)));
  EXPECT_TRUE(RGBColor::isColor(uft::Tuple::at(mixed, 1)));
  EXPECT_NE(URLValue::fromValue(uft::Tuple::at(mixed, 2)), nullptr);
  // A function the parser has no value type for is kept whole, arguments included, as one atom.
  EXPECT_EQ(uft::Tuple::at(mixed, 3), atom("counter(item)"));

  // Malformed terms make the whole list null.
  for (const char* bad : {"'open\nx", "rgb(1,2", "a { b", "url(a b)", "x ; y"}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(parse(terms, bad).isNull());
  }
  // Values already parsed pass through.
  Value length = Length::make(3, "pt");
  EXPECT_EQ(terms->parse(nullptr, length), length);
  EXPECT_EQ(terms->parse(nullptr, margins), margins);
}

TEST(CssValueParsersTest, RectAndDashes) {
  // Four arguments give a tuple of four, with commas or only spaces between them and the name in
  // any case.
  Value rect = parse(rectOrKeywordParser(), "rect(1px, auto, 3em, 4)");
  ASSERT_TRUE(uft::Tuple::isTuple(rect));
  ASSERT_EQ(uft::Tuple::length(rect), 4u);
  EXPECT_EQ(uft::Tuple::at(rect, 1), atom("auto"));
  EXPECT_EQ(uft::Tuple::length(parse(rectOrKeywordParser(), "Rect(1px 2px 3px 4px)")), 4u);
  EXPECT_EQ(parse(rectOrKeywordParser(), "auto"), atom("auto"));
  // With the wrong number of arguments the text is kept as an atom; it does not become null.
  EXPECT_EQ(parse(rectOrKeywordParser(), "rect(1px)"), atom("rect(1px)"));

  // Commas and spaces both separate dashes. Plain numbers and px lengths are stored as floats, so
  // 2px becomes 2, while 1em stays a length because it needs a font size.
  Value dashValue = parse(dashArrayParser(), "5, 3 2px 1em");
  const DashArray* dashes = DashArray::fromValue(dashValue);
  ASSERT_NE(dashes, nullptr);
  ASSERT_EQ(uft::Vector::length(dashes->dashes), 4u);
  EXPECT_EQ(*uft::Vector::at(dashes->dashes, 0), Value::fromFloat(5));
  EXPECT_EQ(*uft::Vector::at(dashes->dashes, 2), Value::fromFloat(2));
  EXPECT_TRUE(Length::isLength(*uft::Vector::at(dashes->dashes, 3)));
  EXPECT_EQ(parse(dashArrayParser(), "none"), atom("none"));
  // One negative or non-numeric entry makes the whole list null; none is accepted only as the
  // entire text.
  EXPECT_TRUE(parse(dashArrayParser(), "5, -3").isNull());
  EXPECT_TRUE(parse(dashArrayParser(), "5, red").isNull());
}

// The literal values of the built-in element styles and the initial values
// of the property configurations: each must parse, to the kind given.
TEST(CssValueParsersTest, BuiltInLiteralsParse) {
  // kNumber is a plain float without a unit and kLength a value with one, so "0" and "300" fall in
  // different kinds depending on the parser.
  enum Kind { kLength, kNumber, kAtom, kColor, kList };
  struct Case {
    uft::ValueParser* parser;
    const char* text;
    Kind kind;
  } const kCases[] = {
      {termListParser(), "0.5em 0", kList},
      {termListParser(), "0.67em 0", kList},
      {termListParser(), "0.75em 0", kList},
      {termListParser(), "0.83em 0", kList},
      {termListParser(), "1.12em 0", kList},
      {termListParser(), "1.5em 0", kList},
      {termListParser(), "1.67em 0", kList},
      {termListParser(), "1.2em 0px 0.5em 0px", kList},
      {termListParser(), "1.5em 0px 0.5em 0px", kList},
      {termListParser(), "1em 0px 0.5em 0px", kList},
      {termListParser(), "1px outset lightgray", kList},
      {termListParser(), "2px", kLength},
      {termListParser(), "8px", kLength},
      {termListParser(), "0", kNumber},
      {termListParser(), "kelvane-hyperlink", kAtom},
      {termListParser(), "line-through", kAtom},
      {termListParser(), "monospace", kAtom},
      {termListParser(), "underline", kAtom},
      {termListParser(), "sans-serif", kAtom},
      {lengthOrKeywordParser(), ".75em", kLength},
      {lengthOrKeywordParser(), "0.1em", kLength},
      {lengthOrKeywordParser(), "0.7em", kLength},
      {lengthOrKeywordParser(), "0.83em", kLength},
      {lengthOrKeywordParser(), "1.12em", kLength},
      {lengthOrKeywordParser(), "1.17em", kLength},
      {lengthOrKeywordParser(), "1.2em", kLength},
      {lengthOrKeywordParser(), "1.3em", kLength},
      {lengthOrKeywordParser(), "1.4em", kLength},
      {lengthOrKeywordParser(), "1.5em", kLength},
      {lengthOrKeywordParser(), "1.7em", kLength},
      {lengthOrKeywordParser(), "1em", kLength},
      {lengthOrKeywordParser(), "2em", kLength},
      {lengthOrKeywordParser(), "40px", kLength},
      {lengthOrKeywordParser(), "100%", kLength},
      {lengthOrKeywordParser(), "0", kNumber},
      {lengthOrKeywordParser(), "12", kNumber},
      {lengthOrKeywordParser(), "bold", kAtom},
      {lengthOrKeywordParser(), "sub", kAtom},
      {lengthOrKeywordParser(), "super", kAtom},
      {lengthOrKeywordParser(), "auto", kAtom},
      {lengthOrKeywordParser(), "normal", kAtom},
      {lengthParser, "100%", kLength},
      {lengthParser, "300", kLength},
      {lengthParser, "61.5em", kLength},
      {lengthParser, "93em", kLength},
      {colorOrUrlParser(), "blue", kColor},
      {colorOrUrlParser(), "black", kColor},
      {colorOrUrlParser(), "white", kColor},
      {paintParser(), "black", kColor},
      {paintParser(), "none", kAtom},
      {urlOrKeywordParser(), "pointer", kAtom},
      {urlOrKeywordParser(), "default", kAtom},
      {urlOrKeywordParser(), "none", kAtom},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    Value parsed = parse(c.parser, c.text);
    switch (c.kind) {
      case kLength: EXPECT_TRUE(Length::isLength(parsed)); break;
      case kNumber: EXPECT_TRUE(parsed.isFloat()); break;
      // Only atoms are compared with their text; for the other kinds the type alone is checked.
      case kAtom: EXPECT_EQ(parsed, atom(c.text)); break;
      case kColor: EXPECT_TRUE(RGBColor::isColor(parsed)); break;
      case kList: EXPECT_TRUE(uft::Tuple::isTuple(parsed)); break;
    }
  }
}

// A new page layout starts with null masters but with its data already present.
TEST(CssValuesTest, PageLayoutAndStrings) {
  Value layout = PageLayout::make();
  PageLayout* record = PageLayout::fromValue(layout);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->masters.isNull());
  EXPECT_FALSE(record->data.isNull());
  // make() takes the bare content, so the text comes back without quotes or url().
  EXPECT_EQ(textOf(QuotedString::make(str("Georgia"))), "Georgia");
  EXPECT_EQ(textOf(URLValue::make(str("a.css"))), "a.css");
}

}  // namespace
}  // namespace css
