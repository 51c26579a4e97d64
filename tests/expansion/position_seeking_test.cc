// Position seeking over a stand-in layout result: result nodes of expanded
// nodes, searching past nodes that are not shown, occurrence counts and the
// pages of positions.

#include <gtest/gtest.h>

#include <string>

#include "expansion/result_records.h"
#include "layout_result_stand_in.h"
#include "path_step_test_util.h"

namespace xda {
namespace {

using test::setInt;

// Both heads are dropped from the output (with their titles); html, body
// and p show.
constexpr const char* kPage =
    "<html xmlns='http://www.w3.org/1999/xhtml'><head><title/></head><body><p>x</p></body>"
    "<head><title/></head></html>";

// Sets 0 (pages a, b) and 1 (page c), each page one group with one text;
// three elements before the first set are on no page.
struct Pages {
  // x, y and z take child indices 0 to 2 of the container, so the two page sets are children 3 and
  // 4. The path {0, 3, 1, 0, 0} therefore runs container, first set, second page, group, text "b".
  // Adding or removing an element before the sets shifts the paths used here and in the tests.
  test::Expanded doc{std::string("<xda:container") + test::kResultNamespaces +
                     "><x/><y/><z/><rvt:pageset>"
                     "<rvt:page><rvt:group><rvt:text>a</rvt:text></rvt:group></rvt:page>"
                     "<rvt:page><rvt:group><rvt:text>b</rvt:text></rvt:group></rvt:page>"
                     "</rvt:pageset><rvt:pageset>"
                     "<rvt:page><rvt:group><rvt:text>c</rvt:text></rvt:group></rvt:page>"
                     "</rvt:pageset></xda:container>",
                     nullptr, test::resultStandInServices()};

  // Numbers the sets in document order. These are the set numbers the tests expect back from
  // pageOfPosition and pass to extremeGroupValue, while {0, 3} and {0, 4} are only their places in
  // the tree.
  Pages() {
    setInt(doc, {0, 3}, test::kChunks, 0);
    setInt(doc, {0, 4}, test::kChunks, 1);
  }
  mdom::Node expanded(std::initializer_list<int> path) {
    return test::at(doc.expandedRoot(), path);
  }
};

// In the expanded tree the first head is {0, 0}, body {0, 1} and the second head {0, 2}, so body
// has a hidden subtree on either side and can be reached from both directions.
TEST(PositionSeekingTest, SeekPassesNodesThatAreNotShown) {
  test::Expanded doc(kPage);
  Processor& processor = *doc.processor;
  mdom::Node head = test::at(doc.expandedRoot(), {0, 0});
  mdom::Node title = test::at(head, {0});
  mdom::Node body = test::at(doc.expandedRoot(), {0, 1});
  mdom::Node lastTitle = test::at(doc.expandedRoot(), {0, 2, 0});

  // resultNodeOf overwrites the node it is given, so a copy goes in and title stays usable as a
  // starting point in the table below.
  mdom::Node node = title;
  processor.positions().resultNodeOf(node, 0);
  EXPECT_TRUE(node.isNull());

  struct Case {
    const char* name;
    mdom::Node start;
    mdom::Node end;
    int direction;
    mdom::Node want;  // expanded node whose result is wanted; null for none
    // The value expected after the call. Each search starts with 5, so 0 or -1 shows that the
    // offset was written and 5 that it was left alone.
    int32_t offset;
  };
  // Backward from the last title the walk goes to its head and then to body, not to the p inside
  // body. In the third case the walk may not pass title, so nothing is found although the offset
  // is still set to 0. Only the negative direction, which does not search, leaves 5 in place.
  const Case cases[] = {
      {"forward to the next shown node", title, mdom::Node(), 1, body, 0},
      {"backward: later nodes get offset -1", lastTitle, mdom::Node(), 0, body, -1},
      {"the end node stops the search", head, title, 1, mdom::Node(), 0},
      {"a negative direction maps the node alone", title, mdom::Node(), -1, mdom::Node(), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mdom::Node sought = c.start;
    int32_t offset = 5;
    // Both the node and the offset are replaced in place, which is why each case works on its own
    // copy of the start.
    processor.positions().seekNode(sought, &offset, c.end, c.direction);
    EXPECT_EQ(offset, c.offset);
    if (c.want.isNull()) {
      EXPECT_TRUE(sought.isNull());
      continue;
    }
    // The table names expanded nodes but seekNode leaves a result node, so the expected node is
    // mapped the same way before comparing. The null check keeps two failed lookups from passing
    // as equal.
    mdom::Node want = c.want;
    processor.positions().resultNodeOf(want, 0);
    ASSERT_FALSE(want.isNull());
    EXPECT_EQ(sought, want);
  }
}

TEST(PositionSeekingTest, SeekTriesAtMostThirtyOneNodes) {
  // The head and its metas are not shown; body is the 32nd or 31st node of
  // the walk from head.
  for (int metas : {30, 29}) {
    SCOPED_TRACE(metas);
    std::string xml = "<html xmlns='http://www.w3.org/1999/xhtml'><head>";
    for (int i = 0; i < metas; ++i) xml += "<meta/>";
    xml += "</head><body/></html>";
    test::Expanded doc(xml);
    mdom::Node node = test::at(doc.expandedRoot(), {0, 0});
    int32_t offset = 0;
    doc.processor->positions().seekNode(node, &offset, mdom::Node(), 1);
    // Counting head as the first node, 30 metas fill places 2 to 31 and put body at 32, out of
    // reach, so the node becomes null. With 29 metas body is number 31, the last one tried, and is
    // found.
    EXPECT_EQ(node.isNull(), metas == 30);
  }
}

TEST(PositionSeekingTest, OccurrencesCountOnceTwiceOrNever) {
  test::CopyingRule rule(kXhtmlBlockquote);
  // The plan must be set after the rule is constructed, because the constructor of CopyingRule
  // resets the shared plan to its defaults.
  test::placementPlan() = {test::PlacementPlan::kCopies, 2, false};
  test::Expanded doc(
      "<doc xmlns:h='http://www.w3.org/1999/xhtml'><a/><h:blockquote><b/></h:blockquote>"
      "<h:html><h:head/></h:html></doc>");
  Processor& processor = *doc.processor;
  // The a lies outside the blockquote and is placed once. The b is a single node in the expanded
  // tree, yet the path through the blockquote continues in two splices, so it counts twice. The
  // h:head is dropped from the output and a null node has no place at all, so both give 0.
  EXPECT_EQ(processor.positions().occurrenceCount(test::at(doc.expandedRoot(), {0, 0})), 1);
  EXPECT_EQ(processor.positions().occurrenceCount(test::at(doc.expandedRoot(), {0, 1, 0})), 2);
  EXPECT_EQ(processor.positions().occurrenceCount(test::at(doc.expandedRoot(), {0, 2, 0})), 0);
  EXPECT_EQ(processor.positions().occurrenceCount(mdom::Node()), 0);
}

TEST(PositionSeekingTest, PagesOfPositions) {
  Pages pages;
  Processor& processor = *pages.doc.processor;
  struct Case {
    const char* name;
    mdom::Node node;
    int32_t offset;
    bool wide;
    bool answer;
    int32_t page;
    int32_t set;
  };
  // Offset 0 on the root stands for the document's start and 1 for its end. The last set is not
  // yet finished, so its last page is reported as -1 instead of an index. The final two cases ask
  // about the same element, x, and differ only in the wide flag, which lets the search run on past
  // y and z to page 0 of set 0.
  const Case cases[] = {
      {"a text of the second page", pages.expanded({0, 3, 1, 0, 0}), 0, false, true, 1, 0},
      {"a text of the second set", pages.expanded({0, 4, 0, 0, 0}), 0, false, true, 0, 1},
      {"the document's start", pages.doc.expandedRoot(), 0, false, true, 0, 0},
      {"the document's end: the last page of the last set", pages.doc.expandedRoot(), 1, false,
       true, -1, 1},
      {"three nodes on no page", pages.expanded({0, 0}), 0, false, false, -1, 0},
      {"a wide search goes on to the first page", pages.expanded({0, 0}), 0, true, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 99 is no valid page or set here, so the checks also prove that both outputs are written when
    // the answer is false.
    int32_t page = 99;
    int32_t set = 99;
    EXPECT_EQ(processor.positions().pageOfPosition(c.node, c.offset, c.wide, 2, false, &page, &set), c.answer);
    EXPECT_EQ(page, c.page);
    EXPECT_EQ(set, c.set);
  }
  // Once the last set is finished, the document's end is its last page.
  mdom::Node lastSet = test::at(pages.doc.source.root, {0, 4});
  // The query below repeats the table's case for the document's end, and only this attribute on
  // the source set differs. Set 1 holds one page, so the answer changes from -1 to index 0.
  lastSet.traversal()->setAttribute(lastSet, test::config(53), test::atom("true"));
  int32_t page = 99;
  int32_t set = 99;
  EXPECT_TRUE(processor.positions().pageOfPosition(pages.doc.expandedRoot(), 1, false, 2, false, &page, &set));
  EXPECT_EQ(page, 0);
  EXPECT_EQ(set, 1);
}

TEST(PositionSeekingTest, EveryPageHoldsItsFirstBoundaryPosition) {
  Pages pages;
  Processor& processor = *pages.doc.processor;
  // Mirrors the markup in Pages, two pages in set 0 and one in set 1, and has to change along with
  // it.
  const int32_t pageCounts[] = {2, 1};
  for (int32_t set = 0; set < 2; ++set) {
    for (int32_t index = 0; index < pageCounts[set]; ++index) {
      SCOPED_TRACE(testing::Message() << "set " << set << " page " << index);
      // Takes the first position of the page from the page sets and looks it up again through the
      // position search, so the two must agree on where a page begins.
      uft::Value first = processor.pageSets().extremeGroupValue(set, index, false);
      LocationAndOffset* location = LocationAndOffset::fromValue(first);
      ASSERT_NE(location, nullptr);
      int32_t foundPage = -1;
      int32_t foundSet = -1;
      // The search must return the set and index it started from whichever way preferNext is set.
      for (bool preferNext : {false, true}) {
        EXPECT_TRUE(processor.positions().pageOfPosition(location->node, location->offset, false, 2, preferNext,
                                                         &foundPage, &foundSet));
        EXPECT_EQ(foundPage, index);
        EXPECT_EQ(foundSet, set);
      }
    }
  }
}

}  // namespace
}  // namespace xda
