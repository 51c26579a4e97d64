// The records box decorations are drawn from: backgrounds gathered from
// their declarations, the borders of HTML tables' border, frame and rules
// attributes, and the background shape a record paints.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "../measuring_document.h"
#include "../test_renderer.h"
#include "dom/traversal.h"
#include "expansion/embedded_object.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "layout/area_tree_node.h"
#include "layout/background_painter.h"
#include "layout/box_records.h"
#include "layout/property_ordinals.h"
#include "layout_test_util.h"
#include "style/css_color.h"
#include "style/css_length.h"
#include "style/svg_path.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace {

using test::LayoutFixture;

// A position as text: "50%", "7" (pixels) or "null".
std::string position(const uft::Value& v) {
  if (const css::Length* length = css::Length::fromValue(v)) {
    return std::to_string(int(length->magnitude)) + (length->unit.atomIndex() == uft::atoms::kPercent ? "%" : "?");
  }
  return v.isNull() ? "null" : std::to_string(int(v.toDouble()));
}

TEST(DecorationRecordsTest, BackgroundsFromTheirDeclarations) {
  const struct {
    const char* attributes;
    bool stored;
    const char* x;
    const char* y;
    int32_t repeat;
  } cases[] = {
      {"background-color='none'", false, "", "", 0},
      {"background-color='red'", true, "0", "0", 3},
      {"background-position='top left'", false, "", "", 0},  // 0% 0% is no background
      {"background-position='right'", true, "100%", "50%", 3},
      {"background-position='bottom right'", true, "100%", "100%", 3},
      {"background-position='7px 25%' background-repeat='repeat-y'", true, "7", "25%", 2},
      {"background-repeat='no-repeat'", true, "0", "0", 0},
      {"background-repeat='sideways'", false, "", "", 0},
      {"background='red no-repeat'", true, "0", "0", 0},
      {"background='red center'", true, "50%", "50%", 3},
      // The longhands win over the shorthand, whose position they keep.
      {"background='red 10px 20px' background-position-vertical='bottom'", true, "10", "100%", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes);
    LayoutFixture fixture(std::string("<atf:block ") + c.attributes + "/>");
    fixture.pushPath({0});
    const Background* b = Background::fromValue(fixture.context->background());
    ASSERT_EQ(b != nullptr, c.stored);
    if (b == nullptr) continue;
    EXPECT_EQ(position(b->x), c.x);
    EXPECT_EQ(position(b->y), c.y);
    EXPECT_EQ(b->repeat, c.repeat);
    EXPECT_TRUE(b->image.isNull());
  }
  LayoutFixture fixture("<atf:block background-color='#ff0000'/>");
  fixture.pushPath({0});
  const css::RGBColor* red = css::RGBColor::fromValue(Background::fromValue(fixture.context->background())->color);
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->red, 1);
}

// Gives the table block of fixture the border (a number, or below 0 for
// none), frame and rules attributes of XHTML tables (null for none), as the
// expansion puts them there, and pushes it.
void pushTable(LayoutFixture& fixture, float border, const char* frame, const char* rules) {
  mdom::Node table = fixture.element({0});
  const struct {
    int32_t ordinal;
    uft::Value value;
  } attributes[] = {
      {kHtmlBorderOrdinal, border >= 0 ? uft::Value::fromFloat(border) : uft::Value()},
      {kFrameOrdinal, frame != nullptr ? uft::String::atomFromCString(frame) : uft::Value()},
      {kRulesOrdinal, rules != nullptr ? uft::String::atomFromCString(rules) : uft::Value()},
  };
  for (const auto& a : attributes) {
    if (!a.value.isNull()) table.traversal()->setAttribute(table, config(a.ordinal), a.value);
  }
  fixture.pushPath({0});
}

// Chromium's computed table borders (tests/data/layout/chromium_table_frames.txt,
// written by oracle/table_frames.sh): "border frame rules side" to width
// and style.
std::map<std::string, std::pair<float, std::string>> chromiumTableFrames() {
  std::map<std::string, std::pair<float, std::string>> sides;
  std::ifstream in(BOOKENGINE_TEST_DATA "/layout/chromium_table_frames.txt");
  std::string border, frame, rules, side, style;
  float width = 0;
  while (in >> border >> frame >> rules >> side >> width >> style) {
    sides[border + " " + frame + " " + rules + " " + side] = {width, style};
  }
  return sides;
}

// Against chromium, the same sides are drawn. Chromium draws the sides a
// frame chooses 1px wide and solid, and a table with rules outset; the
// engine keeps the border width and draws ruled tables black and solid.
TEST(DecorationRecordsTest, HtmlTableFramesAndRules) {
  const std::map<std::string, std::pair<float, std::string>> chromium = chromiumTableFrames();
  ASSERT_FALSE(chromium.empty());
  const struct {
    float border;
    const char* frame;
    const char* rules;
    const char* css;
    float widths[4];
    const char* styles;  // o outset, s solid, h hidden, - none given
  } cases[] = {
      {2, nullptr, nullptr, "", {2, 2, 2, 2}, "oooo"},
      {2, nullptr, "all", "", {2, 2, 2, 2}, "ssss"},
      {2, nullptr, "none", "", {2, 2, 2, 2}, "oooo"},
      {1, "void", nullptr, "", {0, 0, 0, 0}, "hhhh"},
      {1, "lhs", nullptr, "", {0, 0, 0, 1}, "hhho"},
      {3, "rhs", nullptr, "", {0, 3, 0, 0}, "hohh"},
      {2.6f, "border", nullptr, "", {3, 3, 3, 3}, "oooo"},  // rounded
      {-1, "hsides", nullptr, "", {1, 0, 1, 0}, "ohoh"},
      {-1, "vsides", nullptr, "", {0, 1, 0, 1}, "hoho"},
      {-1, "above", nullptr, "", {1, 0, 0, 0}, "ohhh"},
      {-1, "below", "rows", "", {0, 0, 1, 0}, "hhsh"},
      {-1, "box", nullptr, "", {1, 1, 1, 1}, "oooo"},
      {-1, "sideways", nullptr, "", {1, 1, 1, 1}, "oooo"},  // reported, all sides
      // CSS borders win over the attributes.
      {2, nullptr, nullptr, "border-left='5px solid red'", {2, 2, 2, 5}, "ooos"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.border) + " " + (c.frame ? c.frame : "-") + " " + (c.rules ? c.rules : "-"));
    LayoutFixture fixture(std::string("<atf:table-block ") + c.css + "/>");
    pushTable(fixture, c.border, c.frame, c.rules);
    const Borders* borders = Borders::fromValue(fixture.context->borders());
    ASSERT_NE(borders, nullptr);
    std::string styles;
    for (int side = 0; side < 4; ++side) {
      EXPECT_EQ(borders->sides[side].width, c.widths[side]) << side;
      const uft::AtomIndex style = borders->sides[side].style.atomIndex();
      styles += style == uft::atoms::k_outset   ? 'o'
                : style == uft::atoms::k_solid  ? 's'
                : style == uft::atoms::k_hidden ? 'h'
                                                : '-';
    }
    EXPECT_EQ(styles, c.styles);
    char border[16] = "-";
    if (c.border >= 0) std::snprintf(border, sizeof border, "%g", c.border);
    const std::string name = std::string(border) + " " + (c.frame ? c.frame : "-") + " " + (c.rules ? c.rules : "-");
    static const char* const kSides[4] = {"top", "right", "bottom", "left"};
    for (int side = 0; side < 4 && c.css[0] == 0 && std::string(c.frame ? c.frame : "") != "sideways"; ++side) {
      const auto found = chromium.find(name + " " + kSides[side]);
      ASSERT_NE(found, chromium.end()) << name;
      const bool drawn = found->second.first > 0 && found->second.second != "hidden" && found->second.second != "none";
      EXPECT_EQ(borders->visible(side), drawn) << kSides[side];
      if (c.frame == nullptr) EXPECT_EQ(borders->sides[side].width, found->second.first) << kSides[side];
    }
    const bool bad = c.frame != nullptr && std::string(c.frame) == "sideways";
    EXPECT_EQ(fixture.reporter.warnings,
              bad ? std::vector<std::string>{"W_LYT_BAD_PROPERTY frame sideways"} : std::vector<std::string>{});
  }
  // Rules alone draw no frame.
  LayoutFixture fixture("<atf:table-block/>");
  pushTable(fixture, -1, nullptr, "all");
  EXPECT_TRUE(fixture.context->borders().isNull());
}

std::vector<float> rect(const uft::Value& path) {
  const svg::Path* p = svg::Path::fromValue(path);
  if (p == nullptr || p->coordinates.size() < 8) return {};
  return {p->coordinates[0], p->coordinates[1], p->coordinates[2] - p->coordinates[0],
          p->coordinates[5] - p->coordinates[1]};
}

TEST(DecorationRecordsTest, TheBackgroundShapeCoversItsAreaFromThePosition) {
  LayoutFixture fixture("");  // sets up the vocabulary
  const uft::Value percent = uft::predefinedAtom(uft::atoms::kPercent);
  const uft::Value red = css::RGBColor::make(1, 0, 0, uft::Value());
  const struct {
    uft::Value x;
    uft::Value y;
    bool vertical;
    std::vector<float> d;
    float tx;
    float ty;
  } cases[] = {
      {uft::Value::fromFloat(0), uft::Value::fromFloat(0), false, {0, 0, 100, 50}, 10, 20},
      {css::Length::make(50, percent), css::Length::make(50, percent), false, {-50, -25, 100, 50}, 60, 45},
      {uft::Value::fromFloat(5), uft::Value::fromFloat(7), false, {-5, -7, 100, 50}, 15, 27},
      // Turned a quarter: x runs up from the bottom, y across.
      {uft::Value::fromFloat(5), uft::Value::fromFloat(7), true, {-7, -45, 100, 50}, 17, 65},
      {css::Length::make(100, percent), css::Length::make(0, percent), true, {0, 0, 100, 50}, 10, 20},
  };
  for (const auto& c : cases) {
    const uft::Value group = makeNode(NodeClass::kContainer, 0);
    const uft::Value shape = makeNode(NodeClass::kLeaf, xda::nameIdOf(xda::kRvtShape));
    insertChild(nodeOf(group), nodeOf(shape), nullptr);
    Background b;
    b.color = red;
    b.repeat = kRepeatBoth;
    b.x = c.x;
    b.y = c.y;
    paintBackground(nodeOf(shape), c.vertical, b, 10, 20, 100, 50);
    EXPECT_EQ(rect(attribute(nodeOf(shape), config(kPathDataOrdinal))), c.d);
    EXPECT_EQ(nodeOf(shape)->x, c.tx);
    EXPECT_EQ(nodeOf(shape)->y, c.ty);
    EXPECT_EQ(attribute(nodeOf(shape), config(kFillOrdinal)), red);
    EXPECT_EQ(childCount(nodeOf(group)), 1);
  }
}

// A picture measured in points (a PDF page) is laid out at its size in
// pixels; one measured in pixels as it is.
TEST(DecorationRecordsTest, APictureInPointsIsLaidOutInPixels) {
  LayoutFixture fixture("");  // sets up the vocabulary
  struct Sized final : testrender::QuietRenderer {
    int getNaturalSize(dpdoc::Rectangle* size, int) override {
      *size = dpdoc::Rectangle{0, 0, 30, 15};
      return 1;
    }
  };
  for (const auto& [capabilities, width, height] : {std::tuple<int, float, float>{1, 40, 20}, {0, 30, 15}}) {
    SCOPED_TRACE(capabilities);
    const uft::Value group = makeNode(NodeClass::kContainer, 0);
    const uft::Value shape = makeNode(NodeClass::kLeaf, xda::nameIdOf(xda::kRvtShape));
    insertChild(nodeOf(group), nodeOf(shape), nullptr);
    Background b;
    b.color = uft::predefinedAtom(uft::atoms::k_none);
    b.repeat = kNoRepeat;
    b.image = xda::EmbeddedObject::wrap(std::make_shared<xda::EmbeddedObject>(
        new testrender::MeasuringDocument(capabilities), new Sized, uft::String::fromCString("application/pdf")));
    b.pointScale = 4.0f / 3;
    paintBackground(nodeOf(shape), false, b, 0, 0, 100, 50);
    ASSERT_EQ(childCount(nodeOf(group)), 2);
    AreaTreeNode* embed = childAt(nodeOf(group), 1);
    EXPECT_FLOAT_EQ(attribute(embed, config(kAreaWidthOrdinal)).toDouble(), width);
    EXPECT_FLOAT_EQ(attribute(embed, config(kAreaHeightOrdinal)).toDouble(), height);
  }
}

}  // namespace
}  // namespace layout
