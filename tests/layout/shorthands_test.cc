/*
 * Feeds shorthand property texts to layout's parsers and compares the resulting fields, longhands
 * and warnings with expected text. The first tests call the border, background and font functions
 * directly on parsed term lists, while later ones send whole declarations through the expansion
 * service into a map from longhand name to value. To compare engine values with a table of browser
 * results, helpers rewrite them in computed-style form, resolving against a fixed colour and a
 * 16px font. The last test follows a style attribute through document parsing, once with the
 * shorthand service and once without. Where warnings are compared, a fresh reporter per case or
 * test keeps the lists apart.
 */
#include "layout/shorthands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../expansion/expansion_test_util.h"
#include "dom/attr_config.h"
#include "dom/link_value.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/tuple.h"
#include "laid_out_services.h"
#include "layout/value_access.h"
#include "layout_test_util.h"
#include "style/css_color.h"
#include "style/css_length.h"
#include "style/css_terms.h"
#include "style/css_values.h"
#include "style/style_sheet.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"
#include "vocabulary/shorthand_expansion.h"
#include "vocabulary/vocabulary_style_sheets.h"

namespace layout {
namespace {

using test::LayoutFixture;
using test::RecordingReporter;

// The end pointer excludes the terminating zero, so the parser sees just the characters of the
// literal.
uft::Value terms(const char* text) { return css::parseTermList(text, text + std::strlen(text)); }

// Gives values of different kinds one comparable form. A tuple is joined recursively with bars, so
// a family list of Times New Roman, a comma and serif reads "Times New Roman|,|serif". Null
// becomes the word "null", which lets a table tell an unset field from the keyword none.
std::string text(const uft::Value& value) {
  if (value.isNull()) return "null";
  if (uft::Tuple::isTuple(value)) {
    std::string joined;
    for (size_t i = 0; i < uft::Tuple::length(value); ++i) {
      joined += (i > 0 ? "|" : "") + text(uft::Tuple::at(value, i));
    }
    return joined;
  }
  const uft::Value s = value.toString();
  return std::string(uft::String::data(s), uft::String::length(s));
}

// The result is false when the first term is unusable; a bad later term warns but keeps what was
// read. The style tells the two apart as well: it stays null after a rejected text, and becomes
// none when an accepted text names no style.
struct BorderCase {
  const char* terms;
  bool result;
  float width;      // with a context
  float widthBare;  // without one: lengths leave the width alone
  const char* style;
  const char* color;
  const char* widthTerm;
  std::vector<std::string> warnings;
};

TEST(ShorthandsTest, BorderTermsInAnyOrder) {
  // In "solid none" the second term overrides the style and also sets the colour to none. The
  // warnings quote the bad term percent-escaped, so the # in a#b appears as %23.
  const BorderCase cases[] = {
      {"1px red", true, 1, 0, "none", "red", "1px", {}},
      {"solid blue 2px", true, 2, 0, "solid", "blue", "2px", {}},
      {"foo 1px", false, 0, 0, "null", "currentColor", "medium", {"W_LYT_BAD_PROPERTY border foo"}},
      {"1px foo", true, 1, 0, "none", "currentColor", "1px", {"W_LYT_BAD_PROPERTY border foo"}},
      {"thick dashed #00ff00", true, 5, 5, "dashed", "#00ff00", "thick", {}},
      {"solid none", true, 0, 0, "none", "none", "medium", {}},
      {"dotted", true, 0, 0, "dotted", "currentColor", "medium", {}},
      {"2px \"a#b\"", true, 2, 0, "none", "currentColor", "2px", {"W_LYT_BAD_PROPERTY border a%23b"}},
  };
  for (const BorderCase& c : cases) {
    // Each text is parsed both ways because only lengths need a context: 2px gives width 2 with
    // one and 0 without, whereas the keyword thick gives 5 in both runs.
    for (bool withContext : {false, true}) {
      LayoutFixture fixture("<atf:block/>");
      fixture.pushPath({});
      RecordingReporter reporter;
      Border border;
      initBorder(&border);
      // Preset to medium so that the check shows whether a width term was read: "dotted" leaves it
      // alone, and so does "foo 1px", since parsing ends at the bad first term before 1px is
      // reached.
      uft::Value widthTerm = uft::predefinedAtom(uft::atoms::k_medium);
      const bool result = parseBorder(&border, terms(c.terms), withContext ? fixture.context.get() : nullptr,
                                      &reporter, &widthTerm);
      EXPECT_EQ(result, c.result) << c.terms;
      EXPECT_EQ(border.width, withContext ? c.width : c.widthBare) << c.terms << " context " << withContext;
      EXPECT_EQ(text(border.style), c.style) << c.terms;
      // A parsed colour is compared by the text it was written with, so #00ff00 stays as it is;
      // keywords such as currentColor and none are no RGBColor and are compared as plain values.
      const css::RGBColor* rgb = css::RGBColor::fromValue(border.color);
      EXPECT_EQ(rgb != nullptr ? text(rgb->text) : text(border.color), c.color) << c.terms;
      EXPECT_EQ(text(widthTerm), c.widthTerm) << c.terms;
      EXPECT_EQ(reporter.warnings, c.warnings) << c.terms;
    }
  }
}

TEST(ShorthandsTest, BorderStyleColorAndWidthTerms) {
  // One reporter serves all calls of this test, so the list checked further down depends on the
  // order of the calls.
  RecordingReporter reporter;
  EXPECT_EQ(text(checkBorderStyle(terms("groove"), &reporter)), "groove");
  // An unknown keyword and a term of the wrong kind are treated alike: both give null and one
  // warning under border-style.
  EXPECT_TRUE(checkBorderStyle(terms("wavy"), &reporter).isNull());
  EXPECT_TRUE(checkBorderStyle(terms("1px"), &reporter).isNull());
  // An unknown word used as a width falls back to 3, the width of medium, without a warning. A
  // colour in the same place gives 0 and does warn.
  EXPECT_EQ(borderWidth(terms("wide"), nullptr, &reporter), 3.0f);
  EXPECT_EQ(borderWidth(terms("thin"), nullptr, &reporter), 1.0f);
  // A bare number is its own width and needs no context, unlike a length with a unit.
  EXPECT_EQ(borderWidth(terms("4"), nullptr, &reporter), 4.0f);
  EXPECT_EQ(borderWidth(terms("#fff"), nullptr, &reporter), 0.0f);
  EXPECT_EQ(reporter.warnings,
            (std::vector<std::string>{"W_LYT_BAD_PROPERTY border-style wavy", "W_LYT_BAD_PROPERTY border-style 1px",
                                      "W_LYT_BAD_PROPERTY border-width %23fff"}));
  // A null colour reads as none, whereas a word that is no colour gives null, so callers can tell
  // "not given" from "not valid".
  EXPECT_EQ(text(borderColor(uft::Value(), false)), "none");
  EXPECT_EQ(text(borderColor(terms("transparent"), false)), "transparent");
  const css::RGBColor* rgb = css::RGBColor::fromValue(borderColor(terms("red"), false));
  // The assertion ends the test here on null, before the pointer is read.
  ASSERT_NE(rgb, nullptr);
  EXPECT_EQ(rgb->red, 1.0f);
  EXPECT_TRUE(borderColor(terms("wavy"), false).isNull());
}

// The fields x and y are "null" when no term gives a position, which differs from an explicit 0.
struct BackgroundCase {
  const char* terms;
  bool result;
  const char* x;
  const char* y;
  int32_t repeat;
  const char* color;
  std::vector<std::string> warnings;
};

TEST(ShorthandsTest, BackgroundTerms) {
  // A single center fills x and leaves y null, and "bottom right" shows that keywords find their
  // axis in either order. A third length has no axis left: 30px warns, yet the declaration stands
  // with 10px and 20px.
  const BackgroundCase cases[] = {
      {"center", true, "50%", "null", kRepeatBoth, "none", {}},
      {"center top", true, "50%", "0", kRepeatBoth, "none", {}},
      {"left center", true, "0", "50%", kRepeatBoth, "none", {}},
      {"10px 20px 30px", true, "10px", "20px", kRepeatBoth, "none", {"W_LYT_BAD_PROPERTY background 30px"}},
      {"red no-repeat bottom right", true, "100%", "100%", kNoRepeat, "red", {}},
      {"repeat-y url(a.png) #123", true, "null", "null", kRepeatY, "#123", {}},
      {"wavy red", false, "null", "null", kRepeatBoth, "none", {"W_LYT_BAD_PROPERTY background wavy"}},
  };
  for (const BackgroundCase& c : cases) {
    RecordingReporter reporter;
    Background background;
    // The colour and repeat are set by the caller before parsing. In the rejected "wavy red" both
    // keep these values, which shows that red is not applied after the bad first term.
    background.color = uft::predefinedAtom(uft::atoms::k_none);
    background.repeat = kRepeatBoth;
    EXPECT_EQ(parseBackground(&background, terms(c.terms), nullptr, &reporter), c.result) << c.terms;
    EXPECT_EQ(text(background.x), c.x) << c.terms;
    EXPECT_EQ(text(background.y), c.y) << c.terms;
    EXPECT_EQ(background.repeat, c.repeat) << c.terms;
    const css::RGBColor* rgb = css::RGBColor::fromValue(background.color);
    EXPECT_EQ(rgb != nullptr ? text(rgb->text) : text(background.color), c.color) << c.terms;
    EXPECT_EQ(reporter.warnings, c.warnings) << c.terms;
  }
}

TEST(ShorthandsTest, BackgroundLengthsResolveWithAContext) {
  LayoutFixture fixture("<atf:block/>");
  fixture.pushPath({});
  Background background;
  // With a context the inch length becomes pixels, 0.5 x 96 = 48, stored as a plain number. The
  // percentage stays a percentage, and without a context lengths such as 10px keep their unit.
  ASSERT_TRUE(parseBackground(&background, terms("0.5in 25%"), fixture.context.get(), nullptr));
  EXPECT_EQ(text(background.x), "48");
  EXPECT_EQ(text(background.y), "25%");
}

struct FontCase {
  const char* terms;
  const char* family;
  const char* style;
  const char* variant;
  const char* weight;
  const char* size;
  const char* lineHeight;
};

TEST(ShorthandsTest, FontLonghands) {
  // Once the family begins, the remaining words belong to it: "12px serif bold" gives the family
  // "serif bold" and weight normal, while a leading bold sets the weight. Unquoted words are
  // joined with spaces, and a comma becomes an entry of its own in the family tuple.
  const FontCase cases[] = {
      {"bold 12px / 1.5 Times New Roman , serif", "Times New Roman|,|serif", "normal", "normal", "bold", "12px",
       "1.5"},
      {"12px / 2 serif", "serif", "normal", "normal", "normal", "12px", "2"},
      {"700 large", "default", "normal", "normal", "700", "large", "normal"},
      {"normal", "default", "normal", "normal", "normal", "medium", "normal"},
      {"italic small-caps 150% \"Gill Sans\"", "Gill Sans", "italic", "small-caps", "normal", "150%", "normal"},
      {"Georgia", "Georgia", "normal", "normal", "normal", "medium", "normal"},
      {"12px serif bold", "serif bold", "normal", "normal", "normal", "12px", "normal"},
  };
  for (const FontCase& c : cases) {
    uft::Value out;
    // The expansion fills in longhands that the text leaves out, so even "normal" yields the
    // family default, size medium and line height normal. Each row can therefore check all six.
    expandFont(&out, terms(c.terms));
    auto entry = [&](uft::AtomIndex name) { return text(findIn(out, uft::predefinedAtom(name))); };
    EXPECT_EQ(entry(uft::atoms::k_font_family), c.family) << c.terms;
    EXPECT_EQ(entry(uft::atoms::k_font_style), c.style) << c.terms;
    EXPECT_EQ(entry(uft::atoms::k_font_variant), c.variant) << c.terms;
    EXPECT_EQ(entry(uft::atoms::k_font_weight), c.weight) << c.terms;
    EXPECT_EQ(entry(uft::atoms::k_font_size), c.size) << c.terms;
    EXPECT_EQ(entry(uft::atoms::k_line_height), c.lineHeight) << c.terms;
  }
}


// --- Expanded declarations against chromium's computed longhands ---

std::string number(double value) {
  char buffer[32];
  // Rounding to four decimals hides float noise before printing, and %g drops trailing zeros: 1.5
  // x 16 prints as 24 and one third as 0.3333.
  std::snprintf(buffer, sizeof buffer, "%g", std::round(value * 10000) / 10000);
  return buffer;
}

// The expanded declarations of one declaration text, by longhand name.
std::map<std::string, uft::Value> expandDeclaration(const std::string& declaration) {
  const uft::Value parsed = css::parseStyleDeclarations(declaration.data(), declaration.data() + declaration.size(),
                                                        xda::vocabularyPropertyTable());
  std::map<std::string, uft::Value> byName;
  // The keys of the expanded dictionary are attribute configurations, not names, so each is turned
  // into its name here to let the tests look longhands up by text.
  forEachEntry(xda::expandShorthands(shorthandService(), parsed),
               [&](const uft::Value& config, const uft::Value& value) {
                 byName[text(mdom::AttrConfig::fromValue(config)->name)] = value;
               });
  return byName;
}

// Percentages are kept and em is multiplied by the 16px font, so 1.5em gives 24px. The magnitude
// of other units is taken as pixels already. Values that are neither a length nor a number pass
// through as their text.
std::string px(const uft::Value& value) {
  if (const css::Length* length = css::Length::fromValue(value)) {
    const std::string unit = text(length->unit);
    if (unit == "%") return number(length->magnitude) + "%";
    return number(length->magnitude * (unit == "em" ? 16 : 1)) + "px";
  }
  if (value.isNumber()) return number(value.toDouble()) + "px";
  return text(value);
}

// The engine's longhand value written as getComputedStyle writes it, on a
// div with colour rgb(1, 2, 3) and font size 16px.
std::string computedForm(const std::map<std::string, uft::Value>& values, const std::string& name) {
  static const std::map<std::string, std::string> kEngineNames = {
      {"font-variant-caps", "font-variant"},
      {"background-position-x", "background-position-horizontal"},
      {"background-position-y", "background-position-vertical"}};
  const auto renamed = kEngineNames.find(name);
  const std::string engineName = renamed != kEngineNames.end() ? renamed->second : name;
  const auto found = values.find(engineName);
  // The marker differs from any computed value, so a longhand that the expansion failed to produce
  // shows up in the failure message.
  if (found == values.end()) return "(missing)";
  const uft::Value& value = found->second;
  const std::string word = text(value);
  auto endsWith = [&](const char* tail) {
    // The size test comes first because the subtraction is unsigned and would wrap around for a
    // name shorter than the tail.
    return name.size() > std::strlen(tail) && name.compare(name.size() - std::strlen(tail), std::string::npos, tail) == 0;
  };
  if (endsWith("-color")) {
    // Channels are stored from 0 to 1 and written from 0 to 255, so blue becomes rgb(0, 0, 255).
    if (const css::RGBColor* rgb = css::RGBColor::fromValue(value)) {
      return "rgb(" + number(std::round(rgb->red * 255)) + ", " + number(std::round(rgb->green * 255)) + ", " +
             number(std::round(rgb->blue * 255)) + ")";
    }
    if (word == "currentColor" || word == "currentcolor") return "rgb(1, 2, 3)";
    if (word == "none" || word == "transparent") return "rgba(0, 0, 0, 0)";
    return word;
  }
  if (endsWith("-width")) {
    // A border without a visible style has no width; the page's borders
    // are solid unless the declaration sets their style.
    const auto style = values.find(engineName.substr(0, engineName.size() - 6) + "-style");
    // The style's name is built by cutting the six characters of "-width": border-top-width looks
    // up border-top-style. This check precedes the keywords, so a medium border with style none
    // gives 0px and not 3px.
    if (style != values.end() && (text(style->second) == "none" || text(style->second) == "hidden")) return "0px";
    static const std::map<std::string, std::string> kWidths = {{"thin", "1px"}, {"medium", "3px"}, {"thick", "5px"}};
    const auto keyword = kWidths.find(word);
    return keyword != kWidths.end() ? keyword->second : px(value);
  }
  if (const css::URLValue* url = css::URLValue::fromValue(value)) return "url(" + text(url->url) + ")";
  if (name == "font-family") {
    std::string joined;
    // A single family may be stored without a tuple, and the loop then runs once on the value
    // itself.
    const size_t n = uft::Tuple::isTuple(value) ? uft::Tuple::length(value) : 1;
    for (size_t i = 0; i < n; ++i) {
      const std::string family = text(uft::Tuple::isTuple(value) ? uft::Tuple::at(value, i) : value);
      // The comma entries of the tuple are skipped and separators written anew. Names with a space
      // get quotes, so the Times New Roman example becomes "Times New Roman", serif.
      if (family == ",") continue;
      joined += (joined.empty() ? "" : ", ") + (family.find(' ') != std::string::npos ? "\"" + family + "\"" : family);
    }
    return joined;
  }
  if (name == "font-size") {
    static const std::map<std::string, std::string> kSizes = {{"small", "13px"}, {"medium", "16px"},
                                                              {"large", "18px"}, {"x-large", "24px"}};
    const auto keyword = kSizes.find(word);
    return keyword != kSizes.end() ? keyword->second : px(value);
  }
  if (name == "font-weight") {
    if (word == "normal") return "400";
    if (word == "bold") return "700";
    return number(value.toDouble());
  }
  if (name == "line-height" && value.isNumber()) {
    // A unitless line height is a factor of the font size. For 12px / 1.5 the recursive call
    // returns "12px", std::stod reads the leading 12, and the result is 18px. The map must hold a
    // font-size, because std::stod throws on text without a leading number.
    return number(value.toDouble() * std::stod(computedForm(values, "font-size"))) + "px";
  }
  // left and top are the position 0, which chromium writes as 0%.
  if (name.rfind("background-position", 0) == 0 && value.isNumber() && value.toDouble() == 0) return "0%";
  return px(value);
}

TEST(ShorthandsTest, ExpandedDeclarationsGiveChromiumsLonghands) {
  LayoutFixture fixture("<atf:block/>");  // the property configurations
  // Where the engine differs on purpose: "border: none" makes the colour
  // none (chromium keeps currentColor), and chromium reports the used 0 of
  // auto margins.
  const std::set<std::string> deviations = {
      "border: none/border-top-color", "border: none/border-right-color", "border: none/border-bottom-color",
      "border: none/border-left-color", "margin: 0 auto/margin-right", "margin: 0 auto/margin-left"};
  std::ifstream table(BOOKENGINE_TEST_DATA "/layout/chromium_shorthands.txt");
  ASSERT_TRUE(table.good());
  std::string line;
  int compared = 0;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string declaration, longhand, expected;
    // Each row holds three tab-separated fields, the last one running to the end of the line. A
    // blank or short row ends the test and prints the row.
    ASSERT_TRUE(std::getline(fields, declaration, '\t') && std::getline(fields, longhand, '\t') &&
                std::getline(fields, expected))
        << line;
    if (deviations.count(declaration + "/" + longhand) != 0) continue;
    EXPECT_EQ(computedForm(expandDeclaration(declaration), longhand), expected) << declaration << " " << longhand;
    ++compared;
  }
  // Guards against a table that is cut short, with which the loop would pass after checking
  // little. Skipped deviations do not count.
  EXPECT_GT(compared, 200);
}

// A dropped declaration is one whose longhands stay null after the call.
struct WarningCase {
  int32_t ordinal;
  const char* terms;
  std::vector<std::string> warnings;
  bool dropped;
};

TEST(ShorthandsTest, BadTermsWarnAndDropTheDeclaration) {
  LayoutFixture fixture("<atf:block/>");
  // How a bad term is treated depends on the shorthand. The border and background rows survive a
  // bad later term, but border-style, border-width and list-style are dropped for one even after a
  // good first term. Five lengths are dropped with no warning. Escaping works on UTF-8 bytes, so
  // the accented letter becomes %C3%A9, while a slash stays as it is.
  const WarningCase cases[] = {
      {26, "solid \"a;b&c\"", {"W_LYT_BAD_PROPERTY border a%3Bb%26c"}, false},
      {25, "wavy 1px", {"W_LYT_BAD_PROPERTY border wavy"}, true},
      {27, "\"50%+x?\" solid", {"W_LYT_BAD_PROPERTY border 50%25%2Bx%3F"}, true},
      {20, "solid wavy", {"W_LYT_BAD_PROPERTY border-style wavy"}, true},
      {21, "1px #fff", {"W_LYT_BAD_PROPERTY border-width %23fff"}, true},
      {16, "\"caf\xc3\xa9@x^\"", {"W_LYT_BAD_PROPERTY background caf%C3%A9%40x%5E"}, true},
      {16, "1px 2px 3px", {"W_LYT_BAD_PROPERTY background 3px"}, false},
      {28, "square \"x/y\"", {"W_LYT_BAD_PROPERTY list-style x/y"}, true},
      {18, "1px 2px 3px 4px 5px", {}, true},
      {10, "bold 12px sans-serif", {}, false},
  };
  for (const WarningCase& c : cases) {
    RecordingReporter reporter;
    uft::Value longhands;
    // True is expected even for dropped declarations, so the return value does not report success;
    // callers must look at the longhands. Ordinal 62 below gives false.
    EXPECT_TRUE(expandShorthand(c.ordinal, terms(c.terms), &longhands, &reporter)) << c.terms;
    EXPECT_EQ(reporter.warnings, c.warnings) << c.terms;
    EXPECT_EQ(longhands.isNull(), c.dropped) << c.terms;
  }
  uft::Value longhands;
  EXPECT_FALSE(expandShorthand(62, terms("1px"), &longhands, nullptr));
}

TEST(ShorthandsTest, ExplicitLonghandsAndSidesWinInOneRule) {
  LayoutFixture fixture("<atf:block/>");
  const std::map<std::string, uft::Value> values =
      expandDeclaration("margin: 1px; margin-left: 9px; border: 2px solid red; border-top: 4px dashed; "
                        "border-color: blue; border-bottom-style: dotted");
  EXPECT_EQ(computedForm(values, "margin-top"), "1px");
  EXPECT_EQ(computedForm(values, "margin-left"), "9px");
  EXPECT_EQ(computedForm(values, "border-top-width"), "4px");
  EXPECT_EQ(computedForm(values, "border-top-style"), "dashed");
  // The border-top text names no colour, so it resets that side to currentColor, and the later
  // border-color: blue does not replace it. The left side, which has no shorthand of its own, does
  // turn blue.
  EXPECT_EQ(computedForm(values, "border-top-color"), "rgb(1, 2, 3)");
  EXPECT_EQ(computedForm(values, "border-left-color"), "rgb(0, 0, 255)");
  EXPECT_EQ(computedForm(values, "border-bottom-style"), "dotted");
  EXPECT_EQ(computedForm(values, "border-right-width"), "2px");
  // Expansion removes the shorthands themselves, leaving longhands alone in the map.
  EXPECT_EQ(values.count("margin"), 0u);
  EXPECT_EQ(values.count("border"), 0u);
}

// A style attribute is expanded as it is parsed, by the shorthand service
// of the document it stands in: with layout's services the longhands come
// back (an explicit longhand of the attribute wins), and a longhand that
// names an element is stored as a link like a declared one; a document
// without a shorthand service keeps the shorthands as written.
TEST(ShorthandsTest, StyleAttributesExpandInDocumentsWithTheService) {
  const std::string xml =
      "<html xmlns='http://www.w3.org/1999/xhtml'>"
      "<body style='padding: 1px 2px; font: italic 9px serif; padding-left: 5px; border: 1px solid url(#g)'>"
      "<div id='g'/></body></html>";
  struct Case {
    const char* name;
    const xda::ExpansionServices& services;
    bool expanded;
  };
  const Case kCases[] = {{"layout's services", test::laidOutServices(), true},
                         {"no shorthand service", xda::test::definedServices(), false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    xda::test::Expanded document(xml, nullptr, c.services);
    // The path goes to the first child html and from there to its first child body.
    const mdom::Node body = mdom::elementAt(document.source.root, {0, 0});
    uft::Value style;
    body.traversal()->getAttribute(&style, body, xda::attributeConfig(xda::kStyleOrdinal));
    std::map<std::string, uft::Value> values;
    forEachEntry(style, [&](const uft::Value& config, const uft::Value& value) {
      values[text(mdom::AttrConfig::fromValue(config)->name)] = value;
    });
    if (c.expanded) {
      EXPECT_EQ(computedForm(values, "padding-top"), "1px");
      EXPECT_EQ(computedForm(values, "padding-right"), "2px");
      EXPECT_EQ(computedForm(values, "padding-left"), "5px");
      EXPECT_EQ(computedForm(values, "font-style"), "italic");
      EXPECT_EQ(computedForm(values, "font-size"), "9px");
      // The border's colour is url(#g), which names the div, so the stored value has to be a link
      // and not a plain URL.
      EXPECT_TRUE(mdom::Link::isLink(values["border-left-color"]));
      EXPECT_EQ(values.count("padding") + values.count("font") + values.count("border"), 0u);
    } else {
      // A name counts at most once in a map, so a sum of 3 proves that all three are present, just
      // as a sum of 0 proves that all are absent.
      EXPECT_EQ(values.count("padding") + values.count("font") + values.count("padding-left"), 3u);
      EXPECT_EQ(values.count("padding-top") + values.count("font-style"), 0u);
    }
  }
}

}  // namespace
}  // namespace layout
