// Lines beside floats and clearance below them, in a containing block 300
// wide. The expected spans follow the float rules of CSS 2.1 (9.5): a line
// box beside floats is shortened to the free space between the innermost
// left float and the innermost right float reaching it, and moves down
// when the content does not fit; a clearing box starts below the lowest
// float of the sides it clears (here on a whole pixel).

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "foundation/predefined_atoms.h"
#include "layout/area_tree_node.h"
#include "layout/float_area.h"

namespace layout {
namespace {

struct Float {
  bool left;
  float edge;
  float top;
  float bottom;
};

struct Line {
  float y;
  float height;
  float minWidth;
  float placedY;
  float start;
  float end;
};

struct Clear {
  uft::AtomIndex side;
  float y;
  float lowest;
  float nearest;
};

TEST(FloatAreaTest, LinesBesideFloatsAndClearanceBelowThem) {
  const struct {
    const char* what;
    std::vector<Float> floats;
    std::vector<Line> lines;
    std::vector<Clear> clears;
  } kCases[] = {
      {"one left float 100 x 50",
       {{true, 100, 0, 50}},
       {{0, 20, 0, 0, 100, 300}, {49, 20, 0, 49, 100, 300}, {50, 20, 0, 50, 0, 300}},
       {{uft::atoms::k_left, 0, 50, 50},
        {uft::atoms::k_right, 0, 0, 0},
        {uft::atoms::k_both, 10, 50, 50},
        {uft::atoms::k_left, 60, 60, 60},
        {uft::atoms::k_none, 0, 0, 0}}},
      {"one right float 80 x 40",
       {{false, 220, 0, 40}},
       {{0, 20, 0, 0, 0, 220}, {40, 20, 0, 40, 0, 300}},
       {{uft::atoms::k_right, 5, 40, 40}, {uft::atoms::k_left, 5, 5, 5}}},
      {"a left and a right float",
       {{true, 100, 0, 50.2f}, {false, 220, 0, 40}},
       {{0, 20, 0, 0, 100, 220},
        {45, 20, 0, 45, 100, 300},
        // 120 free beside both: a line that needs 150 moves below the right float.
        {0, 20, 150, 40, 100, 300},
        // Nothing reaches the band: the span stays, even where it is too narrow.
        {60, 20, 400, 60, 0, 300}},
       {{uft::atoms::k_left, 10, 51, 51}, {uft::atoms::k_right, 10, 40, 40}, {uft::atoms::k_both, 10, 51, 40}}},
      {"a second left float beside a shorter first",
       {{true, 100, 0, 30}, {true, 150, 0, 60}},
       {{40, 20, 0, 40, 150, 300}, {60, 20, 0, 60, 0, 300}},
       {{uft::atoms::k_left, 0, 60, 60}}},
      {"a narrower float below a wider one stays hidden",
       {{true, 100, 0, 50}, {true, 80, 0, 40}},
       {{10, 20, 0, 10, 100, 300}},
       {{uft::atoms::k_left, 0, 50, 50}}},
      {"a narrower float reaching lower stays after the wider one",
       {{true, 100, 0, 50}, {true, 80, 0, 100}},
       {{10, 20, 0, 10, 100, 300}, {60, 20, 0, 60, 80, 300}},
       {{uft::atoms::k_left, 0, 100, 50}, {uft::atoms::k_left, 70, 100, 100}}},
      // A float that had to go below an earlier one starts where that one
      // ends: the earlier one still narrows the lines above.
      {"a right float placed below one at the same edge",
       {{false, 264, 18, 298}, {false, 264, 298, 578}},
       {{20, 20, 0, 20, 0, 264}, {300, 20, 0, 300, 0, 264}},
       {{uft::atoms::k_right, 0, 578, 298}, {uft::atoms::k_right, 300, 578, 578}}},
      {"a wider left float placed below a narrower one",
       {{true, 100, 0, 50}, {true, 150, 50, 120}},
       {{10, 20, 0, 10, 100, 300}, {60, 20, 0, 60, 150, 300}},
       {{uft::atoms::k_left, 0, 120, 50}, {uft::atoms::k_left, 60, 120, 120}}},
      {"left floats of different heights, both sides cleared",
       {{true, 60, 0, 20}, {false, 250, 0, 90}},
       {{0, 10, 0, 0, 60, 250}},
       {{uft::atoms::k_both, 0, 90, 20}, {uft::atoms::k_both, 30, 90, 90}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    FloatArea area;
    for (const Float& f : c.floats) area.addFloat(f.left, f.edge, f.top, f.bottom);
    for (const Line& line : c.lines) {
      SCOPED_TRACE(line.y);
      float start = 0;
      float end = 300;
      EXPECT_EQ(area.lineBoxAt(nullptr, line.y, line.height, line.minWidth, 0, &start, &end), line.placedY);
      EXPECT_EQ(start, line.start);
      EXPECT_EQ(end, line.end);
    }
    for (const Clear& clear : c.clears) {
      SCOPED_TRACE(clear.y);
      EXPECT_EQ(area.clearancePosition(clear.side, clear.y), clear.lowest);
      EXPECT_EQ(area.nextFloatEdge(clear.side, false, clear.y), clear.nearest);
    }
  }
}

TEST(FloatAreaTest, ShadowedFloatsAreDroppedAndSpansAreInTheBoxesCoordinates) {
  FloatArea area;
  area.addFloat(true, 100, 0, 50);
  area.addFloat(true, 80, 0, 100);
  area.addFloat(true, 120, 0, 200);
  ASSERT_EQ(area.startFloats().size(), 1u);
  EXPECT_EQ(area.startFloats()[0].edge, 120);
  const uft::Value reference = makeNode(NodeClass::kBox, 0);
  const uft::Value box = makeNode(NodeClass::kBox, 0);
  insertChild(nodeOf(reference), nodeOf(box), nullptr);
  nodeOf(box)->x = 20;
  area.setReferenceBox(nodeOf(reference));
  area.setReferenceBox(nodeOf(box));
  EXPECT_EQ(area.referenceOffset(nodeOf(box)), 20);
  float start = 0;
  float end = 260;
  EXPECT_EQ(area.lineBoxAt(nodeOf(box), 0, 10, 200, 4, &start, &end), 200);
  EXPECT_EQ(start, 0);
  start = 0;
  EXPECT_EQ(area.lineBoxAt(nodeOf(box), 0, 10, 0, 0, &start, &end), 0);
  EXPECT_EQ(start, 100);
  area.clear();
  EXPECT_TRUE(area.startFloats().empty());
  EXPECT_EQ(area.referenceOffset(nodeOf(box)), 0);
}

}  // namespace
}  // namespace layout
