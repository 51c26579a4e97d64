// Font sizes, line heights, margins and paddings of the layout context
// against chromium's computed styles of the same declarations
// (tests/data/layout/chromium_computed_styles.txt, written by
// oracle/computed_styles.mjs) at a root font size of 16px in a box 200px
// wide. Where the engine differs on purpose, the difference is listed with
// its reason; every other value must agree.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "layout/box_records.h"
#include "layout_test_util.h"

namespace layout {
namespace {

using test::LayoutFixture;

struct Case {
  const char* name;
  const char* parent;  // attributes of the parent atf:block
  const char* child;   // attributes of the child atf:block
  const char* engine;  // the engine's value where it differs on purpose, else null
};

const Case kCases[] = {
    {"size-small", "", "font-size='small'", nullptr},
    // Size keywords lie on one continuous scale (e^(s/4) above medium),
    // and larger and smaller step along it from the parent's size.
    {"size-large", "", "font-size='large'", "21"},
    {"size-xx-large", "", "font-size='xx-large'", "34"},
    {"size-xx-small", "", "font-size='xx-small'", "10"},
    {"size-larger", "", "font-size='larger'", "21"},
    {"size-larger-twice", "font-size='larger'", "font-size='larger'", "27"},
    {"size-percent", "font-size='20px'", "font-size='150%'", nullptr},
    {"size-em", "font-size='20px'", "font-size='1.5em'", nullptr},
    {"size-pt", "", "font-size='12pt'", nullptr},
    {"size-rem", "font-size='30px'", "font-size='2rem'", nullptr},
    {"line-factor", "", "font-size='14px' line-height='1.5'", nullptr},
    {"line-factor-inherited", "font-size='14px' line-height='1.5'", "font-size='20px'", nullptr},
    {"line-percent-inherited", "font-size='14px' line-height='150%'", "font-size='20px'", nullptr},
    {"line-em-inherited", "font-size='14px' line-height='1.5em'", "font-size='20px'", nullptr},
    {"line-px", "", "font-size='14px' line-height='17.5px'", nullptr},
    {"margin-pair-left", "", "margin='10px 20px' margin-left='5px'", nullptr},
    {"margin-em", "", "margin='2em'", nullptr},
    // Margins and paddings in relative units (em, rem, ex, %) are rounded
    // to whole pixels.
    {"margin-em-rounding", "", "font-size='15px' margin='1.5em'", "23,23,23,23"},
    {"margin-percent", "", "margin-top='50%'", nullptr},
    {"margin-negative", "", "margin='-6px'", nullptr},
    {"padding-negative", "", "padding='-3px' padding-left='2px'", nullptr},
    {"padding-three", "", "padding='1px 2px 3px'", nullptr},
    {"margin-in", "", "margin-left='0.7in'", nullptr},
    {"margin-cm", "", "margin-left='1.3cm'", nullptr},
    {"margin-mm", "", "margin-left='7.5mm'", nullptr},
    {"margin-pt", "", "margin-left='11pt'", nullptr},
    {"margin-pc", "", "margin-left='1.25pc'", nullptr},
    {"margin-rem", "", "margin-left='0.85rem'", "0,0,0,14"},
    {"margin-percent-fraction", "", "margin-left='12.5%'", nullptr},
    {"padding-percent", "", "padding-right='10%'", nullptr},
    {"line-pt", "", "line-height='12pt'", nullptr},
    {"line-rem", "font-size='10px'", "line-height='1.5rem'", nullptr},
};

std::string number(float x) {
  std::ostringstream text;
  text << x;
  return text.str();
}

std::string sides(const uft::Value& value) {
  const Insets* insets = Insets::fromValue(value);
  if (insets == nullptr) return "0,0,0,0";
  return number(insets->top) + "," + number(insets->right) + "," + number(insets->bottom) + "," +
         number(insets->left);
}

std::string engineValue(const Case& c, const std::string& property) {
  LayoutFixture fixture(std::string("<atf:block ") + c.parent + "><atf:block " + c.child +
                        "/></atf:block>");
  LayoutContext& context = *fixture.context;
  context.pushElement(fixture.element({}), 0);
  context.elements().setBases(0, 200, context.elements().top().blockBase());
  context.pushElement(fixture.element({0}), 0);
  context.pushElement(fixture.element({0, 0}), 0);
  if (property == "fontSize") return number(context.currentFontSize());
  if (property == "lineHeight") {
    float height = 0;
    float size = 0;
    context.lineHeight(&height, &size);
    return number(height);
  }
  return sides(property == "margin" ? context.margins() : context.paddings());
}

TEST(ComputedStylesTest, AgreeWithChromiumWhereTheyDoNotDifferOnPurpose) {
  std::ifstream table(BOOKENGINE_TEST_DATA "/layout/chromium_computed_styles.txt");
  ASSERT_TRUE(table.good());
  std::map<std::string, std::pair<std::string, std::string>> chromium;
  std::string name, property, value;
  while (table >> name >> property >> value) chromium[name] = {property, value};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(chromium.count(c.name), 1u);
    const auto& [what, expected] = chromium[c.name];
    const std::string engine = engineValue(c, what);
    if (c.engine != nullptr) {
      EXPECT_NE(expected, c.engine) << "chromium now agrees: drop the listed difference";
      EXPECT_EQ(engine, c.engine);
    } else {
      EXPECT_EQ(engine, expected);
    }
  }
}

}  // namespace
}  // namespace layout
