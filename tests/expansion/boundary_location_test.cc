// Source positions at the boundaries of result elements and pages, over a
// stand-in layout result.

#include <gtest/gtest.h>

#include <string>

#include "expansion/node_steps_internal.h"
#include "expansion/result_records.h"
#include "layout_result_stand_in.h"

namespace xda {
namespace {

using test::setInt;

// One page of set 0. Group 0 holds only empty texts; group 1 texts of 0, 5,
// 12 and 0 glyph positions; group 2 one text of 3 (the stand-in counts
// characters).
struct OnePage {
  test::Expanded doc{std::string("<xda:container") + test::kResultNamespaces +
                     "><rvt:pageset><rvt:page>"
                     "<rvt:group><rvt:text/><xda:container><rvt:shape/><rvt:text/></xda:container>"
                     "</rvt:group>"
                     "<rvt:group><rvt:text/><rvt:text>fives</rvt:text><rvt:text>twelve chars</rvt:text>"
                     "<rvt:text/></rvt:group>"
                     "<rvt:group><rvt:text>end</rvt:text></rvt:group>"
                     "</rvt:page></rvt:pageset></xda:container>",
                     nullptr, test::resultStandInServices()};

  OnePage() {
    setInt(doc, {0, 0}, test::kChunks, 0);
  }
  mdom::Node result(std::initializer_list<int> path) { return test::at(doc.splicedRoot(), path); }
  uintptr_t handleAt(std::initializer_list<int> path) { return test::at(doc.source.root, path).handle(); }
};

TEST(BoundaryLocationTest, FirstAndLastTextWithPositionsOrTheDeepestElement) {
  struct Case {
    const char* name;
    int group;
    bool backward;
    std::initializer_list<int> want;  // source path of the position's node
    NameId kind;
    bool fellBack;
  };
  const Case cases[] = {
      {"forward skips an empty text", 1, false, {0, 0, 0, 1, 1}, nameIdOf(kRvtText), false},
      {"backward takes the last text with positions", 1, true, {0, 0, 0, 1, 2},
       nameIdOf(kRvtText), false},
      {"empty texts: the deepest first element", 0, false, {0, 0, 0, 0, 0}, nameIdOf(kRvtText),
       true},
      {"empty texts: the deepest last element", 0, true, {0, 0, 0, 0, 1, 1}, nameIdOf(kRvtText),
       true},
  };
  OnePage page;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool fellBack = !c.fellBack;
    uft::Value found =
        page.doc.processor->pageSets().boundaryLocation(page.result({0, 0, 0, c.group}), c.backward, &fellBack);
    LocationAndOffset* location = LocationAndOffset::fromValue(found);
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(fellBack, c.fellBack);
    EXPECT_EQ(location->node.handle(), page.handleAt(c.want));
    EXPECT_TRUE(inExpandingLayer(location->node));
    EXPECT_EQ(location->offset, 0);
    EXPECT_EQ(static_cast<NameId>(location->kind), c.kind);
  }
}

TEST(BoundaryLocationTest, PageExtremesPreferRealTexts) {
  OnePage page;
  Processor& processor = *page.doc.processor;
  // Group 0 falls back; groups 1 and 2 have texts: forward the first text
  // of group 1, backward the text of group 2, which comes later.
  struct Case {
    bool backward;
    std::initializer_list<int> want;
  };
  for (const Case& c : {Case{false, {0, 0, 0, 1, 1}}, Case{true, {0, 0, 0, 2, 0}}}) {
    LocationAndOffset* extreme = LocationAndOffset::fromValue(processor.pageSets().extremeGroupValue(0, 0, c.backward));
    ASSERT_NE(extreme, nullptr);
    EXPECT_EQ(extreme->node.handle(), page.handleAt(c.want));
  }
  // No such page.
  EXPECT_TRUE(processor.pageSets().extremeGroupValue(0, 1, false).isNull());
  EXPECT_TRUE(processor.pageSets().extremeGroupValue(3, 0, false).isNull());
}

TEST(BoundaryLocationTest, RecordsCopyTheirNodeAndNameTheirRegion) {
  OnePage page;
  uft::Value region = RegionInfo::make(test::atom("body"), 2, 0, 1);
  EXPECT_EQ(test::textOf(region.toString()), "body col=2 scr=0");
  mdom::Node node = page.result({0, 0});
  uft::Value location = LocationAndOffset::make(node, 7, 0x501);
  uft::Value copy = uft::Value::copyUnique(location);
  LocationAndOffset* copied = LocationAndOffset::fromValue(copy);
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, LocationAndOffset::fromValue(location));
  EXPECT_EQ(copied->node, node);
  EXPECT_EQ(copied->offset, 7);
  EXPECT_EQ(copied->kind, 0x501);
}

}  // namespace
}  // namespace xda
