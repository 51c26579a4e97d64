// What blocks paint under their content: background and border shapes
// around the padding box, a box broken across regions without the edges
// at the break, and the markers of list items.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "block_layout_harness.h"
#include "foundation/predefined_atoms.h"
#include "layout/property_ordinals.h"
#include "style/css_color.h"
#include "style/svg_path.h"

namespace layout {
namespace {

using test::BlockFlow;

// The leaves below node, depth first.
void leaves(AreaTreeNode* node, std::vector<AreaTreeNode*>* out) {
  for (int32_t i = 0; i < childCount(node); ++i) {
    AreaTreeNode* child = childAt(node, i);
    if (nodeClass(child) == NodeClass::kLeaf) {
      out->push_back(child);
    } else {
      leaves(child, out);
    }
  }
}

std::vector<AreaTreeNode*> shapesIn(const BlockFlow& flow, int32_t region) {
  std::vector<AreaTreeNode*> all;
  leaves(childAt(nodeOf(flow.pageSet), region), &all);
  std::vector<AreaTreeNode*> shapes;
  for (AreaTreeNode* leaf : all) {
    if (nodeType(leaf) == xda::nameIdOf(xda::kRvtShape)) shapes.push_back(leaf);
  }
  return shapes;
}

// The points of the node's path under ordinal, "x,y" each, its commands
// left out.
std::string points(AreaTreeNode* shape, int32_t ordinal = kPathDataOrdinal) {
  const svg::Path* path = svg::Path::fromValue(attribute(shape, config(ordinal)));
  if (path == nullptr) return "null";
  std::string out;
  for (size_t i = 0; i + 1 < path->coordinates.size(); i += 2) {
    if (!out.empty()) out += ' ';
    out += std::to_string(int(path->coordinates[i])) + "," + std::to_string(int(path->coordinates[i + 1]));
  }
  return out;
}

TEST(BlockDecorationsTest, BackgroundAndBordersGoAroundThePaddingBox) {
  BlockFlow flow(
      "<atf:block width='50px' height='20px' padding='5px' border='2px solid red' "
      "background-color='blue'/>");
  flow.run();
  const std::vector<AreaTreeNode*> shapes = shapesIn(flow, 0);
  ASSERT_EQ(shapes.size(), 2u);
  // The background first, under the border: the padding box (-5, -5, 60,
  // 30) in the content box's coordinates.
  EXPECT_EQ(points(shapes[0]), "0,0 60,0 60,30 0,30");
  EXPECT_EQ(shapes[0]->x, -5);
  EXPECT_EQ(shapes[0]->y, -5);
  const css::RGBColor* blue = css::RGBColor::fromValue(attribute(shapes[0], config(kFillOrdinal)));
  ASSERT_NE(blue, nullptr);
  EXPECT_EQ(blue->blue, 1);
  EXPECT_EQ(points(shapes[1]), "-7,-7 57,-7 57,27 -7,27 -5,-5 -5,25 55,25 55,-5");
  EXPECT_TRUE(attribute(shapes[1], config(kVisibilityOrdinal)).isNull());
}

// The nodes below node carrying a clip, depth first.
void clipped(AreaTreeNode* node, std::vector<AreaTreeNode*>* out) {
  for (int32_t i = 0; i < childCount(node); ++i) {
    AreaTreeNode* child = childAt(node, i);
    if (!attribute(child, config(kClipPathOrdinal)).isNull()) out->push_back(child);
    if (nodeClass(child) != NodeClass::kLeaf) clipped(child, out);
  }
}

bool inside(const AreaTreeNode* node, const AreaTreeNode* ancestor) {
  for (const AreaTreeNode* at = node; at != nullptr; at = at->parent) {
    if (at == ancestor) return true;
  }
  return false;
}

// Hidden overflow clips at the padding box, 10 above the content here. With
// borders or a marker the clip goes on a container of the content, so the
// box's own shapes are not cut.
TEST(BlockDecorationsTest, HiddenOverflowClipsTheContentAtThePaddingBox) {
  const std::string clip = "overflow='hidden' padding-top='10px' height='20px' width='50px'";
  const std::string tall = "<atf:block height='60px'/>";
  const struct {
    const char* name;
    std::string content;
    bool container;
    size_t shapes;
  } cases[] = {
      {"plain", "<atf:block " + clip + ">" + tall + "</atf:block>", false, 0},
      {"bordered", "<atf:block border='2px solid red' " + clip + ">" + tall + "</atf:block>", true, 1},
      {"marker", "<atf:list-block><atf:list-item " + clip + ">" + tall + "</atf:list-item></atf:list-block>", true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BlockFlow flow(c.content);
    flow.run();
    std::vector<AreaTreeNode*> nodes;
    clipped(childAt(nodeOf(flow.pageSet), 0), &nodes);
    ASSERT_EQ(nodes.size(), 1u);
    AreaTreeNode* node = nodes[0];
    EXPECT_EQ(nodeType(node) == xda::nameIdOf(xda::kXdaContainer), c.container);
    EXPECT_EQ(nodeClass(node) == NodeClass::kBox, !c.container);
    EXPECT_EQ(points(node, kClipPathOrdinal), "0,-10 50,-10 50,20 0,20");
    const std::vector<AreaTreeNode*> shapes = shapesIn(flow, 0);
    EXPECT_EQ(shapes.size(), c.shapes);
    for (AreaTreeNode* shape : shapes) EXPECT_FALSE(inside(shape, node));
  }
}

// In a table the padding box clips a cell with hidden overflow (its table
// knows the box only when it places the cell) and a block with a
// background; a block outside a table clips only with hidden overflow.
// The content is 40 by 20 with paddings of 3 in each case.
TEST(BlockDecorationsTest, CellsAndBackgroundsInTablesClipAtThePaddingBox) {
  const std::string content = "<atf:block width='40px' height='20px'/>";
  const std::string box = "<atf:block padding='3px' width='40px' background-color='blue'";
  const auto table = [](const std::string& cell, const std::string& inside, const std::string& more = "") {
    return "<atf:table-block border-spacing='0px' " + more + "><atf:table-row><atf:table-cell " + cell + ">" + inside +
           "</atf:table-cell></atf:table-row></atf:table-block>";
  };
  const std::string rect = "-3,-3 43,-3 43,23 -3,23";
  const struct {
    const char* name;
    std::string content;
    std::string clip;  // the clip's points; empty: nothing is clipped
    bool container;    // the clip is on a container of the content
  } cases[] = {
      {"cell", table("padding='3px' overflow='hidden'", content), rect, false},
      {"bordered cell", table("padding='3px' overflow='hidden' border='2px solid red'", content), rect, true},
      // Collapsed rows start on pixel centres: the padding box is 25.5
      // high.
      {"collapsed cell",
       table("padding='3px' overflow='hidden' border='2px solid red'", content, "border-collapse='collapse'"),
       "-3,-3 43,-3 43,22 -3,22", true},
      {"cell with a background", table("padding='3px' overflow='hidden' background-color='blue'", content), rect,
       false},
      {"visible cell", table("padding='3px' background-color='blue'", content), "", false},
      {"background in a cell", table("", box + ">" + content + "</atf:block>"), rect, false},
      {"bordered background in a cell", table("", box + " border='1px solid red'>" + content + "</atf:block>"), rect,
       true},
      {"background outside a table", box + ">" + content + "</atf:block>", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BlockFlow flow(c.content);
    flow.run();
    std::vector<AreaTreeNode*> nodes;
    clipped(childAt(nodeOf(flow.pageSet), 0), &nodes);
    ASSERT_EQ(nodes.size(), c.clip.empty() ? 0u : 1u);
    if (nodes.empty()) continue;
    AreaTreeNode* node = nodes[0];
    EXPECT_EQ(nodeType(node) == xda::nameIdOf(xda::kXdaContainer), c.container);
    EXPECT_EQ(points(node, kClipPathOrdinal), c.clip);
    // A box clips itself only when no border or marker lies outside its
    // padding box: its background lies within.
    if (c.container) {
      for (AreaTreeNode* shape : shapesIn(flow, 0)) EXPECT_FALSE(inside(shape, node));
    }
  }
}

// The cases below are set in the corpus's Ahem face.
#ifdef BOOKENGINE_CORPUS_DIR

uft::Value atom(uft::AtomIndex a) { return uft::predefinedAtom(a); }

TEST(BlockDecorationsTest, ABrokenBoxHasNoEdgesAtTheBreak) {
  BlockFlow flow(
      "<atf:block border='3px solid black' font-family='Ahem' font-size='10px' line-height='10px'>"
      "X X X X</atf:block>",
      10, 26);
  ASSERT_EQ(flow.run(), 2);
  const std::vector<AreaTreeNode*> first = shapesIn(flow, 0);
  const std::vector<AreaTreeNode*> second = shapesIn(flow, 1);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  // Left, top and right around the two lines of the first region (the
  // content 4 wide); right, bottom and left around those of the second.
  EXPECT_EQ(points(first[0]), "-3,20 -3,-3 7,-3 7,20 4,20 4,0 0,0 0,20");
  EXPECT_EQ(points(second[0]), "7,0 7,23 -3,23 -3,0 0,0 0,20 4,20 4,0");
}

TEST(BlockDecorationsTest, ListItemsWithoutATypeCycleTheirBullets) {
  const std::string item = "<atf:list-item font-family='Ahem' font-size='16px' line-height='16px'>X";
  BlockFlow flow("<atf:list-block>" + item + "<atf:list-block>" + item + "<atf:list-block>" + item +
                 "</atf:list-item></atf:list-block></atf:list-item></atf:list-block></atf:list-item>"
                 "</atf:list-block>");
  flow.run();
  const std::vector<AreaTreeNode*> shapes = shapesIn(flow, 0);
  ASSERT_EQ(shapes.size(), 3u);
  const struct {
    bool round;
    bool hollow;
  } expected[] = {{true, false}, {true, true}, {false, false}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    AreaTreeNode* marker = shapes[i];
    const svg::Path* path = svg::Path::fromValue(attribute(marker, config(kPathDataOrdinal)));
    ASSERT_NE(path, nullptr);
    const std::string commands(uft::String::data(path->commands), uft::String::length(path->commands));
    EXPECT_EQ(commands.find('C') != std::string::npos, expected[i].round);
    // A quarter of the font size, before the content and above the
    // baseline of the first line (12.8 below the item's top in this face).
    EXPECT_EQ(path->coordinates[0], expected[i].round ? -2 : -4);
    EXPECT_FLOAT_EQ(marker->x, -0.3f * 16);
    EXPECT_FLOAT_EQ(marker->y, -0.15f * 16 + 12.8f);
    const uft::Value fill = attribute(marker, config(kFillOrdinal));
    EXPECT_EQ(fill, atom(expected[i].hollow ? uft::atoms::k_none : uft::atoms::k_currentColor));
    EXPECT_EQ(attribute(marker, config(kStrokeWidthOrdinal)).isNull(), !expected[i].hollow);
  }
}

TEST(BlockDecorationsTest, CounterStylesNumberTheItems) {
  // Each item: its marker's kind and x. Numbers end half the font size
  // (8) before the content, one square of the face per character; a style
  // that gives no text draws a filled square instead.
  const std::string item = "<atf:list-item font-family='Ahem' font-size='16px' line-height='16px' ";
  BlockFlow flow(
      "<atf:list-block x-list-counter-reset='0'>" + item + "list-style-type='lower-roman'>X</atf:list-item>" + item +
      "list-style-type='lower-roman'>X</atf:list-item>" + item + "list-style-type='decimal'>X</atf:list-item>" + item +
      "list-style-type='no-such-style'>X</atf:list-item></atf:list-block>");
  flow.run();
  std::vector<AreaTreeNode*> all;
  leaves(childAt(nodeOf(flow.pageSet), 0), &all);
  std::vector<std::pair<uint32_t, float>> markers;
  for (AreaTreeNode* leaf : all) {
    if (leaf->x < 0) markers.emplace_back(nodeType(leaf), leaf->x);
  }
  const uint32_t text = xda::nameIdOf(xda::kRvtText);
  const uint32_t shape = xda::nameIdOf(xda::kRvtShape);
  // "i.", "ii.", "3." and the square.
  EXPECT_EQ(markers, (std::vector<std::pair<uint32_t, float>>{
                         {text, -32 - 8}, {text, -48 - 8}, {text, -32 - 8}, {shape, -0.3f * 16}}));
}
#endif  // BOOKENGINE_CORPUS_DIR

}  // namespace
}  // namespace layout
