// Floats of inline content placed beside the lines: side by side, below
// their clearance, pushed down until they fit, and a float past the region
// end sending the flow back to its checkpoint.

#include "layout/float_placement.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/predefined_atoms.h"
#include "foundation/vector.h"
#include "layout/area_tree_node.h"
#include "layout/flow_processor.h"
#include "layout/processor.h"
#include "layout/run_list.h"
#include "layout_test_util.h"

namespace layout {
namespace {

using test::LayoutFixture;

// One float to lay out. The left margin is the only one a case can give; add() sets the others to
// 0.
struct Float {
  uft::AtomIndex side;
  float width;
  float height;
  float marginLeft;
  uft::AtomIndex clear;  // 0: none
};

// A processor that holds the place of the inline content on the stack.
class IdleProcessor final : public Processor {
 public:
  void process() override {}
  void unwindContext() override {}
  void saveState() override {}
  void restoreState() override {}
  void closeAtBreak() override {}
  void resume() override {}
};

struct Placed {
  float x;
  float y;
  bool operator==(const Placed& other) const { return x == other.x && y == other.y; }
};

// Lets gtest print a mismatch as coordinates; argument-dependent lookup finds it, so it has to
// stay in the namespace of Placed.
std::ostream& operator<<(std::ostream& out, const Placed& p) { return out << "(" << p.x << ", " << p.y << ")"; }

// Floats in a region box 300 wide, the flow at block position 0 (or at).
struct PlacementFixture {
  explicit PlacementFixture(float at = 0)
      : fixture("<atf:block/>"), flow(*fixture.context),
        region(makeNode(NodeClass::kBox, 0)), items(uft::Vector::create(0, 4)) {
    fixture.pushPath({0});
    flow.inlineSize = 300;
    flow.blockPosition = at;
    flow.leadOffset = at;
    // The same box add() inserts the floats into, so the positions read back and the recorded
    // exclusions share one origin.
    flow.floatArea().setReferenceBox(nodeOf(region));
  }
  void add(const Float& f) {
    uft::Value value = RunListItem::make();
    RunListItem* item = RunListItem::fromValue(value);
    item->area = makeNode(NodeClass::kBox, 0);
    BoxNode* box = asBox(nodeOf(item->area));
    box->width = f.width;
    box->height = f.height;
    setMargin(box, 0, 0, 0, f.marginLeft);
    insertChild(nodeOf(region), box, nullptr);
    item->floatSide = uft::predefinedAtom(f.side);
    if (f.clear != 0) item->clear = uft::predefinedAtom(f.clear);
    uft::Vector::append(items, value);
  }
  // Hands over all items added so far in one call. True means the flow went back to its
  // checkpoint, false that the floats were placed.
  bool place() {
    return placeFloats(flow, items, 0, static_cast<int32_t>(uft::Vector::length(items)), 1, 0);
  }
  std::vector<Placed> placed() const {
    std::vector<Placed> out;
    for (uint32_t i = 0; i < uft::Vector::length(items); ++i) {
      const AreaTreeNode* node = nodeOf(RunListItem::fromValue(*uft::Vector::at(items, i))->area);
      out.push_back({node->x, node->y});
    }
    return out;
  }
  // Has to be declared before flow, which is constructed from its context: members are built in
  // this order and destroyed in reverse.
  LayoutFixture fixture;
  FlowProcessor flow;
  uft::Value region;
  uft::Value items;
};

// Positions are those of the box inside its margin. A margin of 5 and a width of 100 put the next
// left float at 105; a right float 80 wide starts at 300 - 80 = 220. Clearing both sides goes
// below the lower bottom, max(40, 60) = 60. As 200 + 150 exceeds 300, the second float drops to
// 40. One 400 wide fits nowhere and, once below the first, starts at 300 - 400 = -100.
TEST(FloatPlacementTest, FloatsGoWhereTheyFit) {
  using namespace uft::atoms;
  const struct {
    const char* name;
    std::vector<Float> floats;
    std::vector<Placed> placed;
  } kCases[] = {
      {"left floats side by side", {{k_left, 100, 40, 5, 0}, {k_left, 50, 20, 0, 0}}, {{5, 0}, {105, 0}}},
      {"left and right", {{k_left, 100, 40, 0, 0}, {k_right, 80, 40, 0, 0}}, {{0, 0}, {220, 0}}},
      {"clear both starts below", {{k_left, 100, 40, 0, 0}, {k_right, 50, 60, 0, 0}, {k_left, 20, 10, 0, k_both}},
       {{0, 0}, {250, 0}, {0, 60}}},
      {"too wide beside goes below", {{k_left, 200, 40, 0, 0}, {k_left, 150, 10, 0, 0}}, {{0, 0}, {0, 40}}},
      {"wider than the region stays where clearance stops", {{k_left, 100, 30, 0, 0}, {k_right, 400, 10, 0, 0}},
       {{0, 0}, {-100, 30}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    PlacementFixture f;
    for (const Float& fl : c.floats) f.add(fl);
    EXPECT_FALSE(f.place());
    EXPECT_EQ(f.placed(), c.placed);
  }
}

// The recorded edge includes the margin, 5 + 100 = 105, while the box itself sits at 5. The band
// starts at the flow's position and runs from 20 to 20 + 40 = 60.
TEST(FloatPlacementTest, ExclusionsTakeTheFloatsMarginBox) {
  PlacementFixture f(20);
  f.add({uft::atoms::k_left, 100, 40, 5, 0});
  EXPECT_FALSE(f.place());
  ASSERT_EQ(f.flow.floatArea().startFloats().size(), 1u);
  const FloatRecord& record = f.flow.floatArea().startFloats()[0];
  EXPECT_EQ(record.edge, 105);
  EXPECT_EQ(record.top, 20);
  EXPECT_EQ(record.bottom, 60);
  EXPECT_EQ(f.placed()[0], (Placed{5, 20}));
}

TEST(FloatPlacementTest, AFloatPastTheRegionEndRewinds) {
  PlacementFixture f;
  f.flow.maxBlockPosition = 50;
  f.flow.push(std::make_unique<IdleProcessor>());
  f.flow.checkpoint(1, nullptr);
  ASSERT_TRUE(f.flow.hasCheckpoint());
  f.add({uft::atoms::k_left, 100, 40, 0, 0});
  f.add({uft::atoms::k_left, 250, 40, 0, 0});  // below the first: bottom 80
  f.add({uft::atoms::k_left, 10, 10, 0, 0});
  // The second float cannot sit beside the first, as 100 + 250 exceeds 300, so it would span 40 to
  // 80 and pass the limit of 50. The first float stays on record; the second and third leave none.
  EXPECT_TRUE(f.place());
  EXPECT_EQ(f.flow.floatArea().startFloats().size(), 1u);
  // Without a checkpoint the float is placed past the end.
  PlacementFixture g;
  g.flow.maxBlockPosition = 50;
  g.add({uft::atoms::k_left, 100, 60, 0, 0});
  EXPECT_FALSE(g.place());
}

}  // namespace
}  // namespace layout
