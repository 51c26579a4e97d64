// Path matching from the expanding layer into the splicing layer: plain
// paths, dropped elements, and transformers that place the rest of a path
// several times, not at all, as themselves or finally.

#include "expansion/path_matcher.h"

#include <gtest/gtest.h>

#include "expansion/position_context.h"
#include "expansion_test_util.h"
#include "path_step_test_util.h"

namespace xda {
namespace {

// c sits under an XHTML blockquote, the element the stand-in transformer
// is installed on.
constexpr const char* kTree =
    "<doc xmlns:h='http://www.w3.org/1999/xhtml'><a><h:blockquote><b><c/></b></h:blockquote>"
    "</a></doc>";
constexpr std::initializer_list<int> kToC = {0, 0, 0, 0, 0};

struct Match {
  test::Expanded doc;
  mdom::AncestorPath path;
  PositionContext context;

  Match(const char* xml, std::initializer_list<int> to)
      : doc(xml), path(test::at(doc.expandedRoot(), to), mdom::Node()) {}
  // The handle of the expanded node at an element-child path: the splicing
  // layer shows a node under the handle of the node below.
  uintptr_t handleAt(std::initializer_list<int> to) {
    return test::at(doc.expandedRoot(), to).handle();
  }
  std::unique_ptr<PathMatcher> create() {
    return PathMatcher::create(path, 0, doc.splicedRoot(), &context);
  }
};

mdom::Node lastOf(PathMatcher& matcher) {
  mdom::Node last;
  matcher.nodeList()->last(&last);
  return last;
}

TEST(PathMatcherTest, PlainPathHasOneOccurrenceOfTheSameNodes) {
  Match match(kTree, kToC);
  std::unique_ptr<PathMatcher> matcher = match.create();
  ASSERT_NE(matcher, nullptr);
  mdom::NodeList* list = matcher->nodeList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->length(), 6);
  mdom::Node walk = match.doc.splicedRoot();
  for (int level = 0; level < 6; ++level) {
    SCOPED_TRACE(level);
    mdom::Node item;
    list->item(&item, level);
    EXPECT_EQ(item, walk);
    if (level < 5) walk = test::at(walk, {0});
  }
  EXPECT_EQ(lastOf(*matcher), test::at(match.doc.splicedRoot(), kToC));
  EXPECT_FALSE(matcher->isFinal());
  EXPECT_EQ(matcher->length(), 5);
  EXPECT_TRUE(matcher->value().isNull());
  EXPECT_FALSE(matcher->advance());
  EXPECT_EQ(matcher->nodeList(), nullptr);
  EXPECT_FALSE(matcher->advance());
}

TEST(PathMatcherTest, DroppedElementHasNoOccurrence) {
  Match match(
      "<html xmlns='http://www.w3.org/1999/xhtml'><head><title>t</title></head><body/></html>",
      {0, 0, 0});
  EXPECT_EQ(match.create(), nullptr);
}

TEST(PathMatcherTest, TransformersPlaceTheRestOfThePath) {
  struct Case {
    const char* name;
    test::PlacementPlan plan;
    int occurrences;  // 0: no matcher
    bool final;
  };
  const Case cases[] = {
      {"placed twice", {test::PlacementPlan::kCopies, 2, false}, 2, false},
      {"placed once", {test::PlacementPlan::kCopies, 1, false}, 1, false},
      {"placed nowhere", {test::PlacementPlan::kNone, 0, false}, 0, false},
      {"matched as itself", {test::PlacementPlan::kMarker, 0, false}, 1, false},
      {"a final step ends the match", {test::PlacementPlan::kCopies, 1, true}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::CopyingRule rule(kXhtmlBlockquote);
    test::placementPlan() = c.plan;
    Match match(kTree, kToC);
    std::unique_ptr<PathMatcher> matcher = match.create();
    if (c.occurrences == 0) {
      EXPECT_EQ(matcher, nullptr);
      continue;
    }
    ASSERT_NE(matcher, nullptr);
    std::vector<mdom::Node> lasts;
    do {
      ASSERT_NE(matcher->nodeList(), nullptr);
      EXPECT_EQ(matcher->isFinal(), c.final);
      mdom::Node blockquote;
      matcher->nodeList()->item(&blockquote, 3);
      EXPECT_EQ(blockquote.handle(), match.handleAt({0, 0, 0}));
      if (c.final) {
        // Levels 0 to 3 matched: the step stopped the path at blockquote.
        EXPECT_EQ(matcher->length(), 3);
        EXPECT_EQ(lastOf(*matcher), blockquote);
      } else {
        EXPECT_EQ(matcher->length(), 5);
        EXPECT_EQ(matcher->nodeList()->length(), 6);
        mdom::Node b;
        matcher->nodeList()->item(&b, 4);
        EXPECT_EQ(b.handle(), match.handleAt({0, 0, 0, 0}));
        EXPECT_EQ(lastOf(*matcher).handle(), match.handleAt(kToC));
        mdom::Node past;
        matcher->nodeList()->item(&past, 6);
        EXPECT_TRUE(past.isNull());
      }
      lasts.push_back(lastOf(*matcher));
    } while (matcher->advance());
    EXPECT_EQ(matcher->nodeList(), nullptr);
    ASSERT_EQ(static_cast<int>(lasts.size()), c.occurrences);
    if (c.occurrences == 2) {
      // The same source node, shown in two places.
      EXPECT_EQ(lasts[0].handle(), lasts[1].handle());
      EXPECT_NE(lasts[0].traversal(), lasts[1].traversal());
    }
  }
}

}  // namespace
}  // namespace xda
