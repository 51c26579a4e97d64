// The filtering layer over hand-made trees of xda:container and xda:noop
// elements (known names without rules: the splicing layer shows them as
// they are).

#include "expansion/filter_dom.h"

#include <gtest/gtest.h>

#include "expansion_test_util.h"

namespace xda {
namespace {

using test::Expanded;

// The div holds: h1, a container (h2, an inner container (h3), h4), a noop
// (h5), h6.
constexpr const char* kTree =
    "<div xmlns='http://www.w3.org/1999/xhtml' xmlns:xda='http://ns.trelvik.com/2004/xda'>"
    "<h1/><xda:container><h2/><xda:container><h3/></xda:container><h4/></xda:container>"
    "<xda:noop><h5/></xda:noop><h6/></div>";

std::string childNames(const mdom::Node& parent) {
  std::string names;
  mdom::Node child = parent;
  child.traversal()->moveToChild(child, 0, true);
  for (; !child.isNull(); child.traversal()->moveToSibling(child, 1, true)) {
    names += test::localName(child);
  }
  return names;
}

std::string childNamesBackward(const mdom::Node& parent) {
  std::string names;
  mdom::Node child = parent;
  child.traversal()->moveToChild(child, -1, true);
  for (; !child.isNull(); child.traversal()->moveToSibling(child, -1, true)) {
    names = test::localName(child) + names;
  }
  return names;
}

TEST(FilterDomTest, ContainersAreFlattenedAndNoopsHidden) {
  Expanded doc(kTree);
  mdom::Node r = test::at(doc.filteredRoot(), {0});
  ASSERT_EQ(test::localName(r), "div");
  EXPECT_EQ(childNames(r), "h1h2h3h4h6");
  EXPECT_EQ(childNamesBackward(r), "h1h2h3h4h6");
  EXPECT_EQ(r.traversal()->childCount(r, true), 5);
  struct Case {
    int index;
    const char* want;
  };
  const Case cases[] = {{0, "h1"},  {2, "h3"},  {4, "h6"},  {5, "<none>"},
                        {-1, "h6"}, {-3, "h3"}, {-5, "h1"}, {-6, "<none>"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    mdom::Node child = r;
    EXPECT_TRUE(child.traversal()->moveToChild(child, c.index, true));
    EXPECT_EQ(test::localName(child), c.want);
  }
}

TEST(FilterDomTest, ParentsAndSiblingsSkipContainers) {
  Expanded doc(kTree);
  mdom::Node r = test::at(doc.filteredRoot(), {0});
  mdom::Node c = r;
  c.traversal()->moveToChild(c, 2, true);
  ASSERT_EQ(test::localName(c), "h3");
  mdom::Node parent = c;
  parent.traversal()->moveToParent(parent);
  EXPECT_EQ(parent, r);
  struct Case {
    int offset;
    const char* want;
  };
  const Case cases[] = {{1, "h4"}, {2, "h6"}, {3, "<none>"}, {-1, "h2"}, {-2, "h1"}, {-3, "<none>"}};
  for (const Case& s : cases) {
    SCOPED_TRACE(s.offset);
    mdom::Node sibling = c;
    EXPECT_TRUE(sibling.traversal()->moveToSibling(sibling, s.offset, true));
    EXPECT_EQ(test::localName(sibling), s.want);
  }
  // The filtered nodes keep the handles of the layers below.
  mdom::Node source = test::at(doc.source.root, {0, 1, 1, 0});
  EXPECT_EQ(source.handle(), c.handle());
}

// Through the whole processor: html and body (containers in their modes) are
// flattened, head hidden; the body's children come out as the document's.
TEST(FilterDomTest, PageShowsTheBodyContentAtTheTop) {
  Expanded doc(
      "<html xmlns='http://www.w3.org/1999/xhtml'><head><title>t</title></head>"
      "<body><h1/><p>a</p><script/><h2/></body></html>");
  mdom::Node root = doc.filteredRoot();
  EXPECT_EQ(childNames(root), "h1ph2");
  EXPECT_EQ(childNamesBackward(root), "h1ph2");
  mdom::Node p = test::at(root, {1});
  mdom::Node parent = p;
  parent.traversal()->moveToParent(parent);
  EXPECT_EQ(parent, root);
}

TEST(FilterDomTest, ListenersAreKeptWithTheirCombinedMask) {
  Expanded doc(kTree);
  FilterDOM* layer = doc.processor->filterDOM();
  auto* first = reinterpret_cast<mdom::MutationListener*>(0x10);
  auto* second = reinterpret_cast<mdom::MutationListener*>(0x20);
  layer->setListener(first, 0x1);
  layer->setListener(second, 0x6);
  EXPECT_EQ(layer->combinedListenerMask(), 0x7);
  layer->setListener(first, 0x8);
  EXPECT_EQ(layer->combinedListenerMask(), 0xe);
  layer->setListener(second, 0);
  EXPECT_EQ(layer->combinedListenerMask(), 0x8);
}

}  // namespace
}  // namespace xda
