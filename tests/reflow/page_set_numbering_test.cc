// Pages of an area tree named by page-set number and index, and back.

#include "reflow/page_set_numbering.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "chapter_text_fixture.h"
#include "dom/traversal.h"
#include "vocabulary/attribute_configs.h"

namespace pxf {
namespace {

using test::textOf;

// Page sets 0 and 2 (one inside a container, with a page nested in a
// container), a set inside a group that is not found, a second set 2 and
// pages named by their "id".
constexpr const char* kTree =
    "<xda:container xmlns:xda='http://ns.trelvik.com/2004/xda' xmlns:rvt='http://ns.trelvik.com/2004/rvt'>"
    "<rvt:pageset xda:chunks='0'><rvt:page id='p0'/><rvt:page id='p1'/></rvt:pageset>"
    "<rvt:group><rvt:pageset xda:chunks='5'><rvt:page id='hidden'/></rvt:pageset></rvt:group>"
    "<xda:container><rvt:pageset xda:chunks='2'><rvt:page id='q0'/>"
    "<xda:container><rvt:page id='q1'/></xda:container><rvt:page id='q2'/></rvt:pageset></xda:container>"
    "<rvt:pageset xda:chunks='2'><rvt:page id='second'/></rvt:pageset>"
    "<rvt:pageset xda:chunks='x'><rvt:page id='x0'/></rvt:pageset>"
    "</xda:container>";

std::string idOf(const mdom::Node& node) {
  if (node.isNull()) return "<none>";
  uft::Value id;
  node.traversal()->getAttribute(&id, node, uft::String::atomFromCString("id"));
  return textOf(id);
}

// The layout writes set numbers as integers; XML gives their text.
void numberPageSets(const mdom::Node& root) {
  const uft::Value& chunks = xda::attributeConfig(361);
  mdom::Node node;
  int flags = mdom::kStepStart | mdom::kStepReportEntries | mdom::kStepElements;
  for (;;) {
    flags = root.traversal()->step(root, &node, flags) & ~mdom::kStepStart;
    if ((flags & mdom::kStepDone) != 0 || node.isNull()) return;
    uft::Value text;
    node.traversal()->getAttribute(&text, node, chunks);
    const std::string digits = text.isNull() ? "" : textOf(text);
    if (!digits.empty() && std::isdigit(static_cast<unsigned char>(digits[0]))) {
      node.traversal()->setAttribute(node, chunks, uft::Value::fromInt(std::stoi(digits)));
    }
  }
}

TEST(PageSetNumberingTest, FindAndName) {
  test::Chapter tree(kTree);
  ASSERT_TRUE(tree.ok) << tree.error;
  const mdom::Node root = tree.sourceRoot();
  numberPageSets(root);
  struct Case {
    int32_t number;
    int32_t index;
    const char* want;
    int32_t wantIndex;  // getNodeNumberAndIndex of the page found
  };
  const Case cases[] = {
      {0, 0, "p0", 0}, {0, 1, "p1", 1},     {0, 2, "<none>", 0}, {5, 0, "<none>", 0},
      {2, 0, "q0", 0}, {2, 1, "q1", 0},  // nested in a container: counted in order, but has no sibling pages
      {2, 2, "q2", 1}, {3, 0, "<none>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + "/" + std::to_string(c.index));
    const mdom::Node page = findNodeByNumberAndIndex(root, c.number, c.index);
    EXPECT_EQ(idOf(page), c.want);
    if (page.isNull()) continue;
    int32_t number = -7;
    int32_t index = -7;
    getNodeNumberAndIndex(page, &number, &index);
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(index, c.wantIndex);
  }
  // A set number that is no integer counts as 0, after the real set 0.
  EXPECT_EQ(idOf(findNodeByNumberAndIndex(root, 0, 0)), "p0");
  mdom::Node outside = root;
  outside.traversal()->moveToChild(outside, 0, true);
  int32_t number = 42;
  int32_t index = -1;
  getNodeNumberAndIndex(outside, &number, &index);
  EXPECT_EQ(number, 42);
  EXPECT_EQ(index, 0);
}

}  // namespace
}  // namespace pxf
