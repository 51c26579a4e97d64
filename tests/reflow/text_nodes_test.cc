// Which elements the reading text leaves out.

#include "reflow/text_nodes.h"

#include <gtest/gtest.h>

#include <string>

#include "chapter_text_fixture.h"

namespace pxf {
namespace {

using test::Chapter;
using test::child;

// The paragraph of a chapter is no content when its display is "none" or
// its visibility "hidden", whichever of the style attribute, the style
// sheet's rules and the element's defaults gives them; the style attribute
// wins over the rules, a later rule over an earlier one of the same weight,
// a more specific rule over a later one.
TEST(TextNodesTest, ParagraphsLeftOutByTheirDisplayOrVisibility) {
  const struct {
    const char* sheet;
    const char* paragraph;
    bool left;
  } cases[] = {
      {"", "<p>shown</p>", false},
      {"", "<p style='display:none'>gone</p>", true},
      {"", "<p style='visibility:hidden'>veiled</p>", true},
      {"", "<p style='visibility:visible;display:inline'>shown</p>", false},
      {"p { display: none }", "<p>gone</p>", true},
      {"p { visibility: hidden }", "<p>veiled</p>", true},
      {"p { color: red }", "<p class='x'>shown</p>", false},
      {"p { display: none }", "<p style='display:block'>shown</p>", false},
      {"p { visibility: hidden }", "<p style='visibility:visible'>shown</p>", false},
      {"p { display: none } p { display: block }", "<p>shown</p>", false},
      {"p { display: block } p { display: none }", "<p>gone</p>", true},
      {"p.x { display: none } p { display: block }", "<p class='x'>gone</p>", true},
      {"p.x { visibility: hidden } p { visibility: visible }", "<p class='x'>veiled</p>", true},
      // One value from the style attribute, the other from a rule.
      {"p { visibility: hidden }", "<p style='display:block'>veiled</p>", true},
      {"p { display: none }", "<p style='visibility:visible'>gone</p>", true},
      {"p { display: block; visibility: visible }", "<p style='visibility:hidden'>veiled</p>", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.sheet) + " " + c.paragraph);
    Chapter chapter("<html xmlns='http://www.w3.org/1999/xhtml'><head><title>t</title><style>" + std::string(c.sheet) +
                    "</style></head><body>" + c.paragraph + "</body></html>");
    ASSERT_TRUE(chapter.ok) << chapter.error;
    const mdom::Node root = chapter.expandedRoot();
    EXPECT_EQ(isNonContent(child(root, {0, 1, 0})), c.left);
    EXPECT_FALSE(isNonContent(child(root, {0, 1})));
    EXPECT_TRUE(isNonContent(child(root, {0, 0})));  // the head
  }
}

}  // namespace
}  // namespace pxf
