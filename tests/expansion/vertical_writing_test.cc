// The conversion of vertical right-to-left documents: box shorthands and
// side values turn by a quarter, widths and heights trade places, and
// shared style Dicts stay as their other holders see them.

#include "expansion/vertical_writing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expansion_test_util.h"
#include "foundation/tuple.h"
#include "vocabulary/known_name_services.h"

namespace xda {
namespace {

// The same key serves the entries of a style Dict and the attributes of a styling rule, so the
// tests can look up either one by its CSS name.
uft::Value property(const char* name) { return propertyConfigForName(test::atom(name)); }

std::vector<std::string> textsOf(const uft::Value& tuple) {
  std::vector<std::string> texts;
  for (size_t i = 0; i < uft::Tuple::length(tuple); ++i) {
    texts.push_back(test::textOf(uft::Tuple::at(tuple, i)));
  }
  return texts;
}

// Keeps a missing key apart from a null value: the first gives "<absent>" here, while textOf
// writes the second as "<null>". A side that is turned away must lose its key altogether.
std::string declared(const uft::Value& dict, const char* name) {
  const uft::Value* found = uft::Dict::find(dict, property(name));
  return found != nullptr ? test::textOf(*found) : "<absent>";
}

// The result is again in top, right, bottom, left order. The new top is the old right, the new
// right the old bottom, the new bottom the old left and the new left the old top. Missing sides
// are filled in first, as in CSS: "1px 2px" means 1px 2px 1px 2px and turns into 2px 1px 2px 1px.
// With no side or more than four, the result is still a tuple of four, all of them null.
TEST(VerticalWritingTest, BoxShorthandsTurnClockwise) {
  struct Case {
    std::vector<const char*> sides;
    std::vector<std::string> want;  // right, bottom, left, top
  };
  const Case cases[] = {
      {{"1px"}, {"1px", "1px", "1px", "1px"}},
      {{"1px", "2px"}, {"2px", "1px", "2px", "1px"}},
      {{"t", "r", "b"}, {"r", "b", "r", "t"}},
      {{"t", "r", "b", "l"}, {"r", "b", "l", "t"}},
      {{}, {"<null>", "<null>", "<null>", "<null>"}},
      {{"1", "2", "3", "4", "5"}, {"<null>", "<null>", "<null>", "<null>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sides.size());
    std::vector<uft::Value> values;
    for (const char* side : c.sides) values.push_back(test::atom(side));
    uft::Value shorthand = uft::Tuple::fromArray(values.data(), values.size());
    EXPECT_EQ(textsOf(rotateBoxShorthand(shorthand)), c.want);
  }
  // A null shorthand stays null, unlike the empty tuple above.
  EXPECT_TRUE(rotateBoxShorthand(uft::Value()).isNull());
}

TEST(VerticalWritingTest, SideDeclarationsTurnAndAbsentSidesStayAbsent) {
  test::defineVocabulary();
  const uft::Value top = property("margin-top");
  const uft::Value right = property("margin-right");
  const uft::Value bottom = property("margin-bottom");
  const uft::Value left = property("margin-left");
  const SideGroup margins{top, right, bottom, left};
  uft::Value declarations = uft::Dict::create(4);
  *uft::Dict::lookup(declarations, top, uft::kLookupFindOrInsert) = test::atom("3px");
  // The Dict is changed in place. The old top moves to the left, and since the other three sides
  // were not declared, the key of the top must go rather than keep 3px.
  rotateSideDeclarations(declarations, margins);
  EXPECT_EQ(declared(declarations, "margin-left"), "3px");
  for (const char* gone : {"margin-top", "margin-right", "margin-bottom"}) {
    EXPECT_EQ(declared(declarations, gone), "<absent>") << gone;
  }
  uft::Value empty = uft::Dict::create(1);
  // Turning a Dict without any of the sides must not insert keys for them.
  rotateSideDeclarations(empty, margins);
  EXPECT_EQ(uft::Dict::find(empty, top), nullptr);
}

// A mode on the body wins over one on html, and without one on the body the mode of html counts.
// Each case declares the modes, runs the step once and then compares the body, a cell and a link.
TEST(VerticalWritingTest, FirstStepConvertsTheBodyOfAVerticalDocument) {
  struct Case {
    const char* htmlMode;
    const char* bodyMode;
    bool converted;
  };
  const Case cases[] = {
      {"vertical-rl", "", true},
      {"", "vertical-rl", true},
      {"vertical-rl", "horizontal-tb", false},
      {"horizontal-tb", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.htmlMode) + "|" + c.bodyMode);
    auto modeOf = [](const char* mode) {
      return *mode != 0 ? std::string("-epub-writing-mode: ") + mode + ";" : std::string();
    };
    test::Expanded doc(std::string("<html xmlns='http://www.w3.org/1999/xhtml'><head/><body style='") +
                       modeOf(c.bodyMode) +
                       "margin: 1px 2px'><td width='10' style='margin-top: 3px'/>"
                       "<link width='4'/></body>" + test::kParentRule + "</html>");
    // The mode of html is declared on the rule element after the body: below html, head is child
    // 0, body 1 and the rule 2.
    if (*c.htmlMode != 0) test::declare(test::at(doc.source.root, {0, 2}), "-epub-writing-mode", c.htmlMode);
    mdom::Node body = test::at(doc.expandedRoot(), {0, 1});
    mdom::Node cell = test::at(body, {0});  // a cell: it accepts width and height
    const uft::Value& style = test::config(test::kStyle);
    // Taken before the step, so that the test is a second holder of the cell's Dict while the
    // conversion runs.
    uft::Value heldBefore = test::attribute(cell, style);
    ASSERT_TRUE(uft::Dict::isDict(heldBefore));

    // The step returns 2 whether or not the document is converted, so the result shows only in the
    // styles and attributes.
    EXPECT_EQ(doc.processor->processingStep().configureDocument(), 2);
    uft::Value bodyStyle = test::attribute(body, style);
    uft::Value cellStyle = test::attribute(cell, style);
    if (!c.converted) {
      EXPECT_EQ(declared(cellStyle, "margin-top"), "3px");
      continue;
    }
    EXPECT_EQ(textsOf(*uft::Dict::find(bodyStyle, property("margin"))),
              (std::vector<std::string>{"2px", "1px", "2px", "1px"}));
    EXPECT_EQ(declared(cellStyle, "margin-left"), "3px");
    EXPECT_EQ(declared(cellStyle, "margin-top"), "<absent>");
    // The Dict held before the step is not changed under its holder.
    EXPECT_EQ(declared(heldBefore, "margin-top"), "3px");
    // The width of 10 arrives as a height with its unit, "10px", and the width is removed; the
    // link's "4" below stays without a unit.
    EXPECT_EQ(test::textOf(test::attribute(cell, test::atom("height"))), "10px");
    EXPECT_TRUE(test::attribute(cell, test::atom("width")).isNull());
    // A style sheet's element keeps its own box.
    mdom::Node link = test::at(body, {1});
    EXPECT_EQ(test::textOf(test::attribute(link, test::atom("width"))), "4");
    EXPECT_TRUE(test::attribute(link, test::atom("height")).isNull());
  }
}

// Here the declarations are attributes of a rule element, not entries of a style Dict. The rule
// after the body makes the document vertical, and the one in the head carries the properties to be
// turned.
TEST(VerticalWritingTest, StylingRulesTurnTheirSidesAndSwapSizes) {
  test::Expanded doc(std::string("<html xmlns='http://www.w3.org/1999/xhtml'><head>") +
                     test::kParentRule + "</head><body/>" + test::kParentRule + "</html>");
  test::declare(test::at(doc.source.root, {0, 2}), "-epub-writing-mode", "vertical-rl");
  mdom::Node rule = test::at(doc.source.root, {0, 0, 0});
  const std::pair<const char*, const char*> given[] = {
      {"margin-top", "4px"}, {"min-width", "7px"}, {"background-repeat", "repeat-x"}};
  for (const auto& [name, value] : given) {
    rule.traversal()->setAttribute(rule, property(name), test::atom(value));
  }
  doc.processor->processingStep().configureDocument();
  mdom::Node expanded = test::at(doc.expandedRoot(), {0, 0, 0});
  // Sides move as in a style Dict, min-width becomes min-height, and repeat-x becomes repeat-y
  // since the axes trade places. A border-top that was never given must not appear.
  const std::pair<const char*, const char*> want[] = {
      {"margin-left", "4px"}, {"margin-top", "<null>"},          {"min-height", "7px"},
      {"min-width", "<null>"}, {"background-repeat", "repeat-y"}, {"border-top", "<null>"}};
  for (const auto& [name, value] : want) {
    EXPECT_EQ(test::textOf(test::attribute(expanded, property(name))), value) << name;
  }
}

}  // namespace
}  // namespace xda
