// Shadow trees of XBL-bound elements: how their children are distributed
// over the insertion points, how the flattened tree is walked up, and how
// paths of the document find their nodes in the shadow trees.

#include "expansion/xbl_shadow.h"

#include <gtest/gtest.h>

#include <string>

#include "../definitions/definitions_test_util.h"
#include "../dom/korvel_test_util.h"
#include "expansion/content_transformer.h"
#include "expansion/expander_dom.h"
#include "expansion/path_matcher.h"
#include "expansion/position_context.h"
#include "foundation/tuple.h"

namespace xda {
namespace {

// my:note takes its children as they are; my:pair sends its title to the
// first insertion point, its paragraph to the second, an em below a div to
// the third, asks again for its title and for a paragraph outside itself;
// my:twice has two insertion points without a selection.
constexpr const char* kBook =
    "<html xmlns='http://www.w3.org/1999/xhtml' xmlns:xbl='http://www.w3.org/2004/xbl'"
    " xmlns:h='http://www.w3.org/1999/xhtml' xmlns:my='urn:my'><head><xbl:xbl>"
    "<xbl:definition element='my:note'><xbl:template><div><xbl:content/></div>"
    "</xbl:template></xbl:definition>"
    "<xbl:definition element='my:pair'><xbl:template><h1><xbl:content include='my:title'/></h1>"
    "<div><xbl:content include='h:p'/><xbl:content include='h:div/h:em'/>"
    "<xbl:content include='my:*'/><xbl:content include='../h:p'/></div></xbl:template>"
    "</xbl:definition>"
    "<xbl:definition element='my:twice'><xbl:template><xbl:content/><xbl:content/>"
    "</xbl:template></xbl:definition></xbl:xbl></head>"
    "<body><my:note><p>kid</p></my:note>"
    "<my:pair><p>one</p><my:title>T</my:title><span>left</span><div><em>deep</em></div></my:pair>"
    "<my:twice><p>a</p><p>b</p></my:twice><p>outside</p></body></html>";

struct Bound : test::Book {
  mdom::Node root;
  Bound() : Book(kBook) {
    dom->getRootNode(&root);
    processor->documentLoad().attachUserStyleSheet(root);
  }
  // The source element at an element-child path from the document.
  mdom::Node at(std::initializer_list<int> path) const { return mdom::elementAt(root, path); }
  mdom::Node shadowOf(const mdom::Node& element) {
    return shadowRootOf(*processor, element, static_cast<NameId>(element.traversal()->nodeType(element)), true);
  }
};

// The local names of an insertion point's assigned nodes ("<all>" when it
// takes the children as they are).
std::string assignedNames(const mdom::Node& point) {
  const uft::Value assigned = assignedNodesOf(point);
  if (assigned.isNull()) return "<all>";
  std::string names;
  for (size_t i = 0; i < uft::Tuple::length(assigned); ++i) {
    names += (names.empty() ? "" : " ") + test::localName(mdom::Node::fromValue(uft::Tuple::at(assigned, i)));
  }
  return names;
}

TEST(XblShadowTest, ChildrenAreDistributedOverTheInsertionPoints) {
  Bound book;
  const mdom::Node note = book.at({0, 1, 0}), pair = book.at({0, 1, 1}), twice = book.at({0, 1, 2});
  const mdom::Node noteShadow = book.shadowOf(note), pairShadow = book.shadowOf(pair),
                   twiceShadow = book.shadowOf(twice);
  const struct {
    const char* name;
    mdom::Node point;
    const char* assigned;
  } kCases[] = {
      {"a lone point without a selection", mdom::elementAt(noteShadow, {0, 0}), "<all>"},
      {"a selection", mdom::elementAt(pairShadow, {0, 0}), "title"},
      {"another selection", mdom::elementAt(pairShadow, {1, 0}), "p"},
      {"a node below a child", mdom::elementAt(pairShadow, {1, 1}), "em"},
      {"a node taken before stays with the first point", mdom::elementAt(pairShadow, {1, 2}), ""},
      {"a node outside the bound element", mdom::elementAt(pairShadow, {1, 3}), ""},
      {"the first of two points without a selection", mdom::elementAt(twiceShadow, {0}), "p p"},
      {"the second of them", mdom::elementAt(twiceShadow, {1}), ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(assignedNames(c.point), c.assigned);
  }
  // An element of a known kind has no shadow tree.
  EXPECT_TRUE(book.shadowOf(book.at({0, 1, 3})).isNull());
}

// The insertion point for the rest of a path, and how many of its entries
// the point stands for.
TEST(XblShadowTest, InsertionPointsForPaths) {
  Bound book;
  const mdom::Node note = book.at({0, 1, 0}), pair = book.at({0, 1, 1});
  const mdom::Node notePoint = mdom::elementAt(book.shadowOf(note), {0, 0});
  const mdom::Node pairShadow = book.shadowOf(pair);
  const mdom::Node paragraphs = mdom::elementAt(pairShadow, {1, 0});
  const mdom::Node deep = mdom::elementAt(pairShadow, {1, 1});
  const struct {
    const char* name;
    mdom::Node element;
    mdom::Node to;  // the path runs from the element's child down to it
    mdom::Node point;
    int count;
  } kCases[] = {
      {"every child goes to the lone point", note, mdom::elementAt(note, {0}), notePoint, 1},
      {"a selected child", pair, mdom::elementAt(pair, {0}), paragraphs, 1},
      {"a node below a child counts the child", pair, mdom::elementAt(pair, {3, 0}), deep, 2},
      {"a child no point took", pair, mdom::elementAt(pair, {2}), mdom::Node(), 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    mdom::AncestorPath path(c.to, c.element);
    int count = 0;
    EXPECT_TRUE(insertionPointFor(c.element, path, 0, &count).sameNode(c.point));
    EXPECT_EQ(count, c.count);
  }
}

// Walking up the flattened tree from source nodes and from nodes of the
// expanding layer, which stay in that layer.
TEST(XblShadowTest, FlattenedParents) {
  Bound book;
  const mdom::Node note = book.at({0, 1, 0}), pair = book.at({0, 1, 1});
  const mdom::Node noteShadow = book.shadowOf(note), pairShadow = book.shadowOf(pair);
  const mdom::Node titlePoint = mdom::elementAt(pairShadow, {0, 0});
  const mdom::Node deep = mdom::elementAt(pairShadow, {1, 1});
  const mdom::Node title = mdom::elementAt(pair, {1}), div = mdom::elementAt(pair, {3});
  mdom::Node titleText = title;
  titleText.traversal()->moveToChild(titleText, 0, false);
  const struct {
    const char* name;
    mdom::Node from;
    mdom::Node origin;
    mdom::Node parent;
  } kCases[] = {
      {"the lone point takes every child", mdom::elementAt(note, {0}), mdom::elementAt(note, {0}),
       mdom::elementAt(noteShadow, {0, 0})},
      {"a selected child climbs to its point", title, title, titlePoint},
      {"and so does a walk from below it", title, titleText, titlePoint},
      {"a node above a selected one climbs to the point of the walk's origin", div, mdom::elementAt(div, {0}), deep},
      {"and to the bound element on a walk of its own", div, div, pair},
      {"a child no point took climbs to the bound element", mdom::elementAt(pair, {2}), mdom::elementAt(pair, {2}),
       pair},
      {"a point climbs to its plain parent", titlePoint, titlePoint, mdom::elementAt(pairShadow, {0})},
      {"shadow content leaves through its root", mdom::elementAt(pairShadow, {0}), mdom::elementAt(pairShadow, {0}),
       pair},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    mdom::Node cursor = c.from;
    ASSERT_TRUE(flattenedParent(cursor, c.origin));
    EXPECT_TRUE(cursor.sameNode(c.parent));
  }
  // In the expanding layer the walk goes the same way and stays there.
  const mdom::Node expandedNote = book.processor->expandedNodeOf(note);
  mdom::Node kid = mdom::elementAt(expandedNote, {0});
  ASSERT_TRUE(flattenedParent(kid, kid));
  EXPECT_EQ(kid.handle(), mdom::elementAt(noteShadow, {0, 0}).handle());
  EXPECT_EQ(kid.traversal()->getDocument(), book.processor->expanderDOM());
  mdom::Node frame = kid;
  ASSERT_TRUE(flattenedParent(frame, frame));
  ASSERT_TRUE(flattenedParent(frame, frame));
  EXPECT_EQ(frame, expandedNote);
  // A subtree root that no element holds as its shadow tree has no parent.
  mdom::Node orphanRoot(0, book.root.traversal());
  uft::Value name = uft::String::atomFromCString("#shadow");
  (void)book.root.traversal()->createNode(orphanRoot, mdom::kSubtreeRootNode, &name);
  mdom::Node orphan = book.at({0, 1});
  (void)orphan.traversal()->cloneNode(orphan, false);
  orphanRoot.traversal()->insertChild(orphanRoot, orphan, nullptr);
  EXPECT_FALSE(flattenedParent(orphan, orphan));
}

TEST(XblShadowTest, FlattenedAncestorPaths) {
  Bound book;
  const mdom::Node body = book.at({0, 1}), note = book.at({0, 1, 0});
  const mdom::Node noteShadow = book.shadowOf(note);
  auto names = [](mdom::NodeList& path) {
    std::string text;
    for (int i = 0; i < path.length(); ++i) {
      mdom::Node item;
      path.item(&item, i);
      text += (text.empty() ? "" : " ") + test::localName(item);
    }
    return text;
  };
  FlattenedAncestorPath toPoint(mdom::elementAt(noteShadow, {0, 0}), body);
  EXPECT_EQ(names(toPoint), "note div content");
  // A path that starts at a shadow root starts at its bound element.
  FlattenedAncestorPath fromRoot(noteShadow, book.at({0}));
  EXPECT_EQ(names(fromRoot), "body note");
}

// Paths of the expanding layer into the splicing layer: shadow content and
// children behind an insertion point that takes them as they are are found
// where the bound element shows them; a child of a selecting insertion
// point is not.
TEST(XblShadowTest, PathsEnterShadowTrees) {
  Bound book;
  const mdom::Node expandedNote = book.processor->expandedNodeOf(book.at({0, 1, 0}));
  const mdom::Node expandedPair = book.processor->expandedNodeOf(book.at({0, 1, 1}));
  const mdom::Node noteShadow = shadowRootOf(
      *book.processor, expandedNote, static_cast<NameId>(expandedNote.traversal()->nodeType(expandedNote)), true);
  ASSERT_FALSE(noteShadow.isNull());
  const mdom::Node splicedNote = mdom::elementAt(book.splicedRoot(), {0, 1, 0});
  const struct {
    const char* name;
    mdom::Node to;
    mdom::Node shown;  // empty: no occurrence
  } kCases[] = {
      {"shadow content", mdom::elementAt(noteShadow, {0}), mdom::elementAt(splicedNote, {0})},
      {"a child behind the point", mdom::elementAt(expandedNote, {0}), mdom::elementAt(splicedNote, {0, 0, 0})},
      {"a child of a selecting point", mdom::elementAt(expandedPair, {1}), mdom::Node()},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FlattenedAncestorPath path(c.to, mdom::Node());
    PositionContext context;
    std::unique_ptr<PathMatcher> matcher = PathMatcher::create(path, 0, book.splicedRoot(), &context);
    if (c.shown.isNull()) {
      EXPECT_EQ(matcher, nullptr);
      continue;
    }
    ASSERT_NE(matcher, nullptr);
    mdom::Node last;
    matcher->nodeList()->last(&last);
    EXPECT_EQ(last, c.shown);
  }
}

}  // namespace
}  // namespace xda

namespace xda {
namespace {

// The update pass distributes a bound element's children again; a change at
// a distributed node goes up the flattened tree, and clearing the changes
// clears the shadow trees too.
TEST(XblShadowTest, UpdatesDistributeAgainAndChangesClimbTheFlattenedTree) {
  Bound book;
  ExpanderDOM* layer = book.processor->expanderDOM();
  mdom::Node top;
  layer->getRootNode(&top);
  const mdom::Node pair = book.at({0, 1, 1});
  const mdom::Node paragraphs = mdom::elementAt(book.shadowOf(pair), {1, 0});
  layer->dispatchUpdateEvents(top, 0, false);
  layer->clearChanges();
  EXPECT_EQ(assignedNames(paragraphs), "p");
  mdom::Node copy = mdom::elementAt(pair, {0});
  (void)copy.traversal()->cloneNode(copy, true);
  pair.traversal()->insertChild(pair, copy, nullptr);
  layer->dispatchUpdateEvents(top, 0, false);
  EXPECT_EQ(assignedNames(paragraphs), "p p");
  layer->clearChanges();

  const mdom::Node note = book.processor->expandedNodeOf(book.at({0, 1, 0}));
  const mdom::Node shadow =
      shadowRootOf(*book.processor, note, static_cast<NameId>(note.traversal()->nodeType(note)), true);
  const mdom::Node point = mdom::elementAt(shadow, {0, 0});
  ASSERT_EQ(point.traversal()->changeFlags(point), 0);
  mdom::Node kid = mdom::elementAt(note, {0});
  kid.traversal()->markChanged(kid, 4);
  EXPECT_NE(point.traversal()->changeFlags(point), 0);
  EXPECT_NE(shadow.traversal()->changeFlags(shadow), 0);
  layer->clearChanges();
  EXPECT_EQ(point.traversal()->changeFlags(point), 0);
  EXPECT_EQ(shadow.traversal()->changeFlags(shadow), 0);
}

}  // namespace
}  // namespace xda

namespace xda {
namespace {

// An empty template shows nothing in place of the bound element's children.
TEST(XblShadowTest, AnEmptyShadowTreeShowsNoChild) {
  test::Book book(
      "<html xmlns='http://www.w3.org/1999/xhtml' xmlns:xbl='http://www.w3.org/2004/xbl'"
      " xmlns:my='urn:my'><head><xbl:xbl><xbl:definition element='my:empty'><xbl:template/>"
      "</xbl:definition></xbl:xbl></head><body><my:empty><p>hidden</p></my:empty></body></html>");
  mdom::Node root;
  book.dom->getRootNode(&root);
  book.processor->documentLoad().attachUserStyleSheet(root);
  mdom::Node element = mdom::elementAt(book.splicedRoot(), {0, 1, 0});
  ASSERT_EQ(element.handle(), mdom::elementAt(root, {0, 1, 0}).handle());
  EXPECT_EQ(element.traversal()->childCount(element, false), 0);
  mdom::Node child = element;
  element.traversal()->moveToChild(child, 0, false);
  EXPECT_TRUE(child.isNull());
}

}  // namespace
}  // namespace xda
