// Pages of an area tree named by page-set number and index, found back
// from the two, and counted per page set.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "area_document.h"
#include "arearender/area_attributes.h"
#include "arearender/range_geometry.h"

namespace mrend {
namespace {

// Page sets 0 and 2 (one inside a container, with a page nested in a
// container), a set inside a group that is not found, a second set 2 and
// a set whose number is no integer; pages named by their "id".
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
  const uft::Value text = id.isString() ? id : id.toString();
  return text.isString() ? std::string(uft::String::data(text), uft::String::length(text)) : "?";
}

// The layout writes set numbers as integers; XML gives their text.
void numberPageSets(const mdom::Node& root) {
  const uft::Value& chunks = xda::attributeConfig(kPageSetNumberAttribute);
  mdom::Node node;
  int flags = mdom::kStepStart | mdom::kStepReportEntries | mdom::kStepElements;
  for (;;) {
    flags = root.traversal()->step(root, &node, flags) & ~mdom::kStepStart;
    if ((flags & mdom::kStepDone) != 0 || node.isNull()) return;
    uft::Value text;
    node.traversal()->getAttribute(&text, node, chunks);
    const uft::Value digitText = text.isNull() || text.isString() ? text : text.toString();
    const std::string digits =
        digitText.isString() ? std::string(uft::String::data(digitText), uft::String::length(digitText)) : "";
    if (!digits.empty() && std::isdigit(static_cast<unsigned char>(digits[0]))) {
      node.traversal()->setAttribute(node, chunks, uft::Value::fromInt(std::stoi(digits)));
    }
  }
}

TEST(PageLookupTest, PagesFoundByNumberAndIndexAndNamedBack) {
  test::AreaDocument tree(kTree);
  ASSERT_TRUE(tree.ok);
  const mdom::Node root = tree.root();
  numberPageSets(root);
  struct Case {
    int32_t number;
    int32_t index;
    const char* want;
  };
  const Case cases[] = {
      {0, 0, "p0"},     {0, 1, "p1"}, {0, 2, "<none>"}, {0, -1, "<none>"},
      {5, 0, "<none>"},  // inside a group: not found
      {2, 0, "q0"},     {2, 1, "q1"},  // nested in a container: counted in order
      {2, 2, "q2"},     {3, 0, "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + "/" + std::to_string(c.index));
    const mdom::Node page = findPage(root, c.number, c.index);
    EXPECT_EQ(idOf(page), c.want);
    if (page.isNull()) continue;
    // Named back to the same number and index.
    int32_t number = -7;
    int32_t index = -7;
    pageNumberAndIndex(page, &number, &index);
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(index, c.index);
  }
  // The first set of a number holds its pages; a set number that is no
  // integer counts as 0, after the real set 0.
  EXPECT_EQ(pageCountOf(findPageSet(root, 0)), 2);
  EXPECT_EQ(pageCountOf(findPageSet(root, 2)), 3);
  EXPECT_EQ(pageCountOf(findPageSet(root, 5)), 0);
  // A node in no page set keeps the number it was given.
  mdom::Node outside = root;
  outside.traversal()->moveToChild(outside, 0, true);
  int32_t number = 42;
  int32_t index = -1;
  pageNumberAndIndex(outside, &number, &index);
  EXPECT_EQ(number, 42);
  EXPECT_EQ(index, 0);
}

}  // namespace
}  // namespace mrend
