// The XHTML built-in styles against chromium's default styles of the same
// elements (tests/data/definitions/chromium_ua_styles.txt, written by
// oracle/ua_styles.mjs): display, margins, paddings, font-size ratio,
// weight, style, text-align, white-space, list-style-type and
// text-decoration. Where the engine's style differs on purpose, the
// difference is listed below with its reason; every other value must agree.

#include <gtest/gtest.h>

#include <array>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "defined_services.h"
#include "definitions/element_definition_table.h"
#include "foundation/dict.h"
#include "foundation/qname.h"
#include "foundation/string.h"
#include "foundation/tuple.h"
#include "style/css_length.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/element_definitions.h"
#include "vocabulary/known_name_table.h"

namespace xda {
namespace {

// element, property, the engine's value, chromium's value.
struct Difference {
  const char* element;
  const char* property;
  const char* engine;
  const char* chromium;
};

const Difference kDifferences[] = {
    // Elements of the head, scripts and parameters expand to nothing
    // (xda:noop rules of head, script and param) instead of display: none.
    {"head", "display", "inline", "none"},
    {"meta", "display", "inline", "none"},
    {"title", "display", "inline", "none"},
    {"param", "display", "inline", "none"},
    {"script", "display", "inline", "none"},
    {"style", "display", "inline", "none"},
    {"link", "display", "inline", "none"},
    // Vertical margins of the classic user-agent style sheet of CSS 2.1
    // appendix D (1.12em where chromium has 1em; headings' own values).
    {"p", "margin-top", "17.92", "16"},
    {"p", "margin-bottom", "17.92", "16"},
    {"h2", "margin-top", "18", "19.92"},
    {"h2", "margin-bottom", "18", "19.92"},
    {"h3", "margin-top", "15.54", "18.72"},
    {"h3", "margin-bottom", "15.54", "18.72"},
    {"h4", "margin-top", "17.92", "21.28"},
    {"h4", "margin-bottom", "17.92", "21.28"},
    {"h5", "margin-top", "19.92", "22.18"},
    {"h5", "margin-bottom", "19.92", "22.18"},
    {"h6", "margin-top", "20.04", "24.98"},
    {"h6", "margin-bottom", "20.04", "24.98"},
    {"h6", "font-size", "0.75", "0.67"},
    {"dl", "margin-top", "17.92", "16"},
    {"dl", "margin-bottom", "17.92", "16"},
    {"pre", "margin-top", "17.92", "16"},
    {"pre", "margin-bottom", "17.92", "16"},
    {"blockquote", "margin-top", "17.92", "16"},
    {"blockquote", "margin-bottom", "17.92", "16"},
    {"big", "font-size", "1.17", "1.2"},
    // Lists space themselves with x-list-margin instead of vertical
    // margins.
    {"ul", "margin-top", "0", "16"},
    {"ul", "margin-bottom", "0", "16"},
    {"ol", "margin-top", "0", "16"},
    {"ol", "margin-bottom", "0", "16"},
    // Centring is the plain keyword; cells have no 1px padding.
    {"center", "text-align", "center", "-webkit-center"},
    {"caption", "text-align", "center", "-webkit-center"},
    {"th", "padding-top", "0", "1"},
    {"th", "padding-right", "0", "1"},
    {"th", "padding-bottom", "0", "1"},
    {"th", "padding-left", "0", "1"},
    {"td", "padding-top", "0", "1"},
    {"td", "padding-right", "0", "1"},
    {"td", "padding-bottom", "0", "1"},
    {"td", "padding-left", "0", "1"},
    // Links are decorated by the engine's own hyperlink decoration.
    {"a", "text-decoration", "kelvane-hyperlink", "underline"},
    // Ruby is laid out by the engine's annotation displays.
    {"ruby", "display", "annotation-ruby", "ruby"},
    {"rb", "display", "annotation-ruby-base", "inline"},
    {"rt", "display", "annotation-ruby-text", "inline"},
    {"rp", "display", "annotation-ruby-parenthesis", "none"},
    // Scripts never run, so their fallback content shows as a block.
    {"noscript", "display", "block", "inline"},
};

// CSS initial values (and what a 16px body passes down): the value of a
// property that the built-in style does not set.
const std::map<std::string, std::string> kUnset = {
    {"display", "inline"},      {"font-size", "1"},        {"font-weight", "400"},
    {"font-style", "normal"},   {"text-align", "start"},   {"white-space", "normal"},
    {"list-style-type", "disc"}, {"text-decoration", "none"}};

std::string textOf(const uft::Value& value) {
  uft::Value form = value.isString() ? value : value.toString();
  return form.isString() ? std::string(uft::String::data(form), uft::String::length(form))
                         : std::string();
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", std::round(value * 100) / 100);
  return text;
}

const uft::Value* styleValue(const KnownNameRecord& record, int32_t ordinal) {
  return uft::Dict::find(record.defaultStyle, attributeConfig(ordinal));
}

// A length in px for an element of the given font size.
std::string lengthPx(const uft::Value& value, double fontPx) {
  if (const css::Length* length = css::Length::fromValue(value)) {
    double magnitude = length->magnitude;
    return number(textOf(length->unit) == "em" ? magnitude * fontPx : magnitude);
  }
  if (value.isInt()) return number(value.asInt());
  if (value.isFloat()) return number(value.asFloat());
  return textOf(value);
}

// The engine's value of every compared property of one record.
std::map<std::string, std::string> engineStyle(const KnownNameRecord& record) {
  std::map<std::string, std::string> style = kUnset;
  double fontRatio = 1;
  if (const uft::Value* size = styleValue(record, 57)) {
    fontRatio = css::Length::fromValue(*size)->magnitude;
    style["font-size"] = number(fontRatio);
  }
  const char* sides[] = {"top", "right", "bottom", "left"};
  for (const char* box : {"margin", "padding"}) {
    for (const char* side : sides) style[std::string(box) + "-" + side] = "0";
  }
  // The margin shorthand (one to four terms), then the longhands.
  if (const uft::Value* margin = styleValue(record, 18)) {
    size_t n = uft::Tuple::isTuple(*margin) ? uft::Tuple::length(*margin) : 1;
    auto term = [&](size_t i) { return n == 1 ? *margin : uft::Tuple::at(*margin, i); };
    const size_t kSideTerm[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
    for (size_t side = 0; side < 4; ++side) {
      style[std::string("margin-") + sides[side]] = lengthPx(term(kSideTerm[n - 1][side]), fontRatio * 16);
    }
  }
  // The margin longhands 62 to 65 and the padding longhands 85 to 88, top,
  // right, bottom, left.
  const std::pair<const char*, std::array<int32_t, 4>> kLonghands[] = {{"margin-", {62, 65, 63, 64}},
                                                                        {"padding-", {87, 86, 88, 85}}};
  for (const auto& [box, ordinals] : kLonghands) {
    for (size_t side = 0; side < 4; ++side) {
      if (const uft::Value* value = styleValue(record, ordinals[side])) {
        style[box + std::string(sides[side])] = lengthPx(*value, fontRatio * 16);
      }
    }
  }
  const std::pair<int32_t, const char*> kKeywords[] = {
      {157, "display"}, {60, "font-style"}, {132, "text-align"}, {136, "white-space"},
      {236, "list-style-type"}, {11, "text-decoration"}};
  for (const auto& [ordinal, name] : kKeywords) {
    if (const uft::Value* value = styleValue(record, ordinal)) style[name] = textOf(*value);
  }
  if (const uft::Value* weight = styleValue(record, 59)) {
    style["font-weight"] = textOf(*weight) == "bold" ? "700" : textOf(*weight);
  }
  return style;
}

const KnownNameRecord* xhtmlRecord(const std::string& local) {
  for (uint32_t index = 0; index < kKnownNameCount; ++index) {
    const uft::Value& name = knownNameRecordAt(index).qualifiedName;
    if (!name.isNull() && textOf(uft::QName::qualifiedName(name)) == "xhtml:" + local) {
      return &knownNameRecordAt(index);
    }
  }
  return nullptr;
}

TEST(XhtmlStylesTest, BuiltInStylesAgreeWithChromiumOrDifferOnPurpose) {
  test::defineVocabulary();
  std::set<std::string> intended;
  for (const Difference& d : kDifferences) {
    intended.insert(std::string(d.element) + " " + d.property + " " + d.engine + " " + d.chromium);
  }
  std::ifstream in(std::string(BOOKENGINE_TEST_DATA) + "/definitions/chromium_ua_styles.txt");
  std::set<std::string> found;
  std::string line;
  size_t elements = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string element;
    fields >> element;
    SCOPED_TRACE(element);
    const KnownNameRecord* record = xhtmlRecord(element);
    ASSERT_NE(record, nullptr);
    std::map<std::string, std::string> ours = engineStyle(*record);
    std::string pair;
    while (fields >> pair) {
      std::string property = pair.substr(0, pair.find('='));
      std::string theirs = pair.substr(pair.find('=') + 1);
      ASSERT_EQ(ours.count(property), 1u) << property;
      if (ours[property] != theirs) {
        found.insert(element + " " + property + " " + ours[property] + " " + theirs);
      }
    }
    ++elements;
  }
  EXPECT_EQ(elements, 82u);
  for (const std::string& d : found) EXPECT_EQ(intended.count(d), 1u) << "unexpected: " << d;
  for (const std::string& d : intended) EXPECT_EQ(found.count(d), 1u) << "no longer differs: " << d;
}

}  // namespace
}  // namespace xda
