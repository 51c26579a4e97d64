// Border painting: the regions of side sets, the dash layout, the shapes of
// each style with their fills, and how a box's sides are grouped.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "layout/area_tree_node.h"
#include "layout/border_painter.h"
#include "layout/box_records.h"
#include "layout/property_ordinals.h"
#include "layout_test_util.h"
#include "style/css_color.h"
#include "style/svg_path.h"
#include "style/svg_rect.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace {

namespace atoms = uft::atoms;

// Checks border painting from the bottom up: first the outline paths and dash measures as plain
// values, then the shapes that whole borders add to an area tree. Painting tests start from a
// Canvas with one hidden shape, call paintBorderBox or paintBorderSides on it, and read the path
// and fill attributes back from the group's children. Paths are compared as text, so the starting
// point and direction of each outline count as well as its area. The used flag links successive
// calls: while it is false the caller's node can take the first shape, and once it is true each
// further shape becomes a new sibling.
uft::Value atom(uft::AtomIndex a) { return uft::predefinedAtom(a); }

// A path as text: each command letter followed by its coordinates.
std::string pathText(const uft::Value &value) {
  // A value that holds no path gives the text "null", which is what an empty side set is expected
  // to return.
  const svg::Path *path = svg::Path::fromValue(value);
  if (path == nullptr)
    return "null";
  const std::string letters(uft::String::data(path->commands),
                            uft::String::length(path->commands));
  std::string out;
  // Runs through the flat coordinate list across all commands. Every letter except Z is taken to
  // own exactly one x,y pair, so paths with curve commands can't be printed with this.
  size_t at = 0;
  for (char c : letters) {
    if (!out.empty())
      out += ' ';
    out += c;
    if (c == 'Z')
      continue;
    for (int k = 0; k < 2; ++k) {
      char number[32];
      // %g keeps six significant digits, so 4.081633 is printed as 4.08163. Expected paths have to
      // be written with that rounding.
      std::snprintf(number, sizeof number, k == 0 ? "%g" : ",%g",
                    path->coordinates[at++]);
      out += number;
    }
  }
  return out;
}

// A shape in a group to paint into, and what was painted.
struct Canvas {
  // The shape needs a parent because further shapes are inserted beside it. It starts hidden so
  // that a test can tell whether painting has made it visible.
  Canvas()
      : group(makeNode(NodeClass::kContainer, 0)),
        shape(makeNode(NodeClass::kLeaf, xda::nameIdOf(xda::kRvtShape))) {
    insertChild(nodeOf(group), nodeOf(shape), nullptr);
    setAttribute(nodeOf(shape), config(kVisibilityOrdinal),
                 atom(atoms::k_hidden));
  }
  // Lists the group's children in tree order. The canvas's own node is among them even when
  // nothing was painted, so a count of 1 alone doesn't prove that something was drawn.
  [[nodiscard]] std::vector<AreaTreeNode *> shapes() const {
    std::vector<AreaTreeNode *> list;
    for (int32_t i = 0; i < childCount(nodeOf(group)); ++i)
      list.push_back(childAt(nodeOf(group), i));
    return list;
  }
  [[nodiscard]] AreaTreeNode *node() const { return nodeOf(shape); }
  uft::Value group;
  uft::Value shape;
};

std::string d(AreaTreeNode *shape) {
  return pathText(attribute(shape, config(kPathDataOrdinal)));
}

// Returns an empty list when the fill is missing or isn't an RGB value, for example a colour
// keyword, so callers check the size before indexing.
std::vector<float> rgb(AreaTreeNode *shape) {
  const css::RGBColor *c =
      css::RGBColor::fromValue(attribute(shape, config(kFillOrdinal)));
  if (c == nullptr)
    return {};
  return {c->red, c->green, c->blue};
}

// Sides are indexed 0 top, 1 right, 2 bottom and 3 left, the same order as the bits of a side
// mask. Tests change single entries of the result to make the sides differ.
Borders fourSides(float width, uft::AtomIndex style, const uft::Value &colour) {
  Borders b;
  for (Border &side : b.sides)
    side = Border{width, colour, atom(style)};
  return b;
}

// Spans x 10 to 110 and y 20 to 70. Borders are drawn outside this rectangle, which forms their
// inner edge.
const BorderRect kRect{10, 20, 100, 50};
// Top, right, bottom, left. All four differ so that a mix-up of sides shows in the path: the outer
// edge runs from 10 - 4 = 6 to 110 + 2 = 112 across and from 20 - 1 = 19 to 70 + 3 = 73 down.
const float kWidths[4] = {1, 2, 3, 4};

class BorderPainterTest : public ::testing::Test {
protected:
  test::LayoutFixture fixture{""}; // sets up the vocabulary
};

TEST_F(BorderPainterTest, RegionsOfSideSets) {
  const struct {
    // Bit 1 is top, 2 right, 4 bottom and 8 left. Neighbouring sides merge into one outline, also
    // across the left-top corner as in 9 = 8 + 1, while opposite sides as in 5 = 4 + 1 give two.
    // An end without a neighbour is cut along the diagonal from outer to inner corner. For 15 the
    // inner ring runs against the outer one, which keeps the middle empty under the nonzero fill
    // rule.
    int32_t mask;
    const char *path;
  } cases[] = {
      {15, "M6,19 L112,19 L112,73 L6,73 Z M10,20 L10,70 L110,70 L110,20 Z"},
      {5, "M6,19 L112,19 L110,20 L10,20 Z M112,73 L6,73 L10,70 L110,70 Z"},
      {10, "M112,19 L112,73 L110,70 L110,20 Z M6,73 L6,19 L10,20 L10,70 Z"},
      {1, "M6,19 L112,19 L110,20 L10,20 Z"},
      {3, "M6,19 L112,19 L112,73 L110,70 L110,20 L10,20 Z"},
      {9, "M6,73 L6,19 L112,19 L110,20 L10,20 L10,70 Z"},
      {13, "M112,73 L6,73 L6,19 L112,19 L110,20 L10,20 L10,70 L110,70 Z"},
      {0, "null"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(pathText(borderRegionPath(c.mask, kRect, kWidths)), c.path)
        << "mask " << c.mask;
  }
}

TEST_F(BorderPainterTest, DashLayouts) {
  const struct {
    float length;
    float thickness;
    bool dashed;
    // Dashes standing between the two end pieces, one fewer than the periods: 7 periods give 6,
    // and the dotted length of 20 has 5 periods of 4 and gives 4. The last case shows the upper
    // limit of 10000, with the length then divided by 10001.
    int32_t count;
    // A dash takes 4/7 of its period and the gap 3/7: 100 / 7 = 14.285714 splits into 8.163265 and
    // 6.122449. A dot takes half.
    float dash;
    float gap;
  } cases[] = {
      {100, 2, true, 6, 8.163265f, 6.122449f}, // 7 periods of 14.285714
      {10, 2, true, 0, 5.714286f, 4.285714f},  // shorter than one period
      {10, 0, true, 0, 5.714286f, 4.285714f},  // no thickness: the length
      {20, 2, false, 4, 2, 2}, // dots and gaps one thickness wide
      {0, 0, false, 0, 0, 0},  // nothing to divide
      {1e9f, 1e-6f, true, 10000, 0.5714286f * 1e9f / 10001,
       1e9f / 10001 * (1 - 0.5714286f)},
  };
  for (const auto &c : cases) {
    const DashMetrics m = dashMetrics(c.length, c.thickness, c.dashed);
    EXPECT_EQ(m.count, c.count) << c.length << " " << c.thickness;
    // The tolerance scales with the expected value because the cases range from fractions to about
    // 57000. For an expected 0 it is 0, so the dash must then be exactly 0.
    EXPECT_NEAR(m.dash, c.dash, c.dash * 1e-5f) << c.length;
    EXPECT_NEAR(m.gap, c.gap, c.gap * 1e-5f + 1e-6f) << c.length;
  }
}

TEST_F(BorderPainterTest, FourSolidSidesOfOneColourAreOneShapeOfTwoRings) {
  Canvas canvas;
  const uft::Value red = css::RGBColor::make(1, 0, 0, uft::Value());
  bool used = false;
  paintBorderBox(canvas.node(), kRect, fourSides(2, atoms::k_solid, red),
                 &used);
  ASSERT_EQ(canvas.shapes().size(), 1u);
  EXPECT_TRUE(used);
  AreaTreeNode *shape = canvas.shapes()[0];
  // The outer ring lies 2px outside the box on each side. The inner ring is the box itself, wound
  // the other way.
  EXPECT_EQ(d(shape),
            "M8,18 L112,18 L112,72 L8,72 Z M10,20 L10,70 L110,70 L110,20 Z");
  EXPECT_EQ(rgb(shape), (std::vector<float>{1, 0, 0}));
  // A single shape for the whole border carries no reference box, unlike the shapes of a split
  // border in the next test.
  EXPECT_TRUE(attribute(shape, config(kReferenceBoxOrdinal)).isNull());
  // Painting into the node has removed the hidden setting that the canvas gave it.
  EXPECT_TRUE(attribute(shape, config(kVisibilityOrdinal)).isNull());
}

TEST_F(BorderPainterTest, SidesGroupWithoutWrappingRound) {
  const uft::Value a = css::RGBColor::make(1, 0, 0, uft::Value());
  const uft::Value b = css::RGBColor::make(0, 0, 1, uft::Value());
  {
    Canvas canvas;
    Borders borders = fourSides(2, atoms::k_solid, a);
    // Top and left stay red while right and bottom turn blue. Groups are formed from top to left
    // without joining the two ends, so the red sides give two shapes and the result is three
    // instead of two.
    borders.sides[1].color = b;
    borders.sides[2].color = css::RGBColor::make(
        0, 0, 1, atom(atoms::k_blue)); // equal to b by value
    paintBorderBox(canvas.node(), kRect, borders, nullptr);
    const std::vector<AreaTreeNode *> shapes = canvas.shapes();
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_EQ(d(shapes[0]), "M8,18 L112,18 L110,20 L10,20 Z");
    EXPECT_EQ(d(shapes[1]), "M112,18 L112,72 L8,72 L10,70 L110,70 L110,20 Z");
    EXPECT_EQ(d(shapes[2]), "M8,72 L8,18 L10,20 L10,70 Z");
    EXPECT_EQ(rgb(shapes[2]), (std::vector<float>{1, 0, 0}));
    // The reference box is the box inside the borders, not the bounds of the one side that this
    // shape draws.
    const svg::RealRect *box = svg::RealRect::fromValue(
        attribute(shapes[0], config(kReferenceBoxOrdinal)));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ((std::vector<float>{box->x, box->y, box->width, box->height}),
              (std::vector<float>{10, 20, 100, 50}));
  }
  {
    // An invisible right side neither paints nor splits: mask 13, square
    // right corners.
    Canvas canvas;
    Borders borders = fourSides(2, atoms::k_solid, a);
    // The unseen side counts as 0 wide although its width still says 2, so the outline ends at x =
    // 110 and not at 112. The other three sides still form one group of 1 + 4 + 8 = 13.
    borders.sides[1].style = atom(atoms::k_none);
    paintBorderBox(canvas.node(), kRect, borders, nullptr);
    ASSERT_EQ(canvas.shapes().size(), 1u);
    EXPECT_EQ(d(canvas.shapes()[0]),
              "M110,72 L8,72 L8,18 L110,18 L110,20 L10,20 L10,70 L110,70 Z");
  }
  {
    // Nothing visible: nothing drawn, the flag untouched.
    Canvas canvas;
    bool used = false;
    // Two separate ways to be invisible: a visible style with no width, and a width with a hidden
    // style.
    paintBorderBox(canvas.node(), kRect, fourSides(0, atoms::k_solid, a),
                   &used);
    paintBorderBox(canvas.node(), kRect, fourSides(3, atoms::k_hidden, a),
                   &used);
    EXPECT_FALSE(used);
    // The one shape is the canvas's own node, which is still hidden.
    EXPECT_EQ(canvas.shapes().size(), 1u);
    EXPECT_FALSE(attribute(canvas.node(), config(kVisibilityOrdinal)).isNull());
  }
}

TEST_F(BorderPainterTest, ShadedStylesLightTheTopLeftOrTheBottomRight) {
  const uft::Value colour = css::RGBColor::make(0.3f, 0.6f, 0.9f, uft::Value());
  // Darker is two thirds of each component and lighter lies a third of the way to white: 0.3
  // becomes 0.2 or (0.6 + 1) / 3 = 0.533.
  const std::vector<float> darker{0.3f * 0.6666667f, 0.6f * 0.6666667f,
                                  0.9f * 0.6666667f};
  const std::vector<float> lighter{(2 * 0.3f + 1) / 3, (2 * 0.6f + 1) / 3,
                                   (2 * 0.9f + 1) / 3};
  const struct {
    uft::AtomIndex style;
    // One fill per shape in tree order. Inset and outset give the top-left pair and then the
    // bottom-right pair. Groove and ridge do this twice, first for the inner half of the width and
    // then for the outer half, with the shades swapped.
    std::vector<std::vector<float>> fills;
  } cases[] = {
      {atoms::k_inset, {darker, lighter}},
      {atoms::k_outset, {lighter, darker}},
      {atoms::k_groove, {lighter, darker, darker, lighter}},
      {atoms::k_ridge, {darker, lighter, lighter, darker}},
  };
  for (const auto &c : cases) {
    Canvas canvas;
    paintBorderBox(canvas.node(), kRect, fourSides(4, c.style, colour),
                   nullptr);
    const std::vector<AreaTreeNode *> shapes = canvas.shapes();
    ASSERT_EQ(shapes.size(), c.fills.size());
    for (size_t i = 0; i < shapes.size(); ++i) {
      const std::vector<float> got = rgb(shapes[i]);
      ASSERT_EQ(got.size(), 3u);
      for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(got[k], c.fills[i][k]) << i;
    }
    // The 4px width is split into 2 + 2, so the halves meet at x = 8, y = 18, the outer corner of
    // the inner half.
    if (c.style == atoms::k_groove) {
      // The inner half hugs the box, the outer half lies outside it.
      EXPECT_EQ(d(shapes[0]), "M8,72 L8,18 L112,18 L110,20 L10,20 L10,70 Z");
      EXPECT_EQ(d(shapes[2]), "M6,74 L6,16 L114,16 L112,18 L8,18 L8,72 Z");
    }
  }
  // A colour that is no RGB value is painted as it is.
  Canvas canvas;
  paintBorderBox(canvas.node(), kRect,
                 fourSides(4, atoms::k_inset, atom(atoms::k_currentColor)),
                 nullptr);
  ASSERT_EQ(canvas.shapes().size(), 2u);
  EXPECT_EQ(attribute(canvas.shapes()[1], config(kFillOrdinal)),
            atom(atoms::k_currentColor));
}

TEST_F(BorderPainterTest, DoubleBordersLeaveTheMiddleThirdEmpty) {
  Canvas canvas;
  paintBorderBox(canvas.node(), kRect,
                 fourSides(3, atoms::k_double, atom(atoms::k_black)), nullptr);
  const std::vector<AreaTreeNode *> shapes = canvas.shapes();
  // A 3px border has thirds of 1px. The inner ring covers x 9 to 10 on the left side, the outer
  // one 7 to 8, and the strip from 8 to 9 stays empty.
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(d(shapes[0]),
            "M9,19 L111,19 L111,71 L9,71 Z M10,20 L10,70 L110,70 L110,20 Z");
  EXPECT_EQ(d(shapes[1]),
            "M7,17 L113,17 L113,73 L7,73 Z M8,18 L8,72 L112,72 L112,18 Z");
  for (AreaTreeNode *shape : shapes)
    EXPECT_FALSE(attribute(shape, config(kReferenceBoxOrdinal)).isNull());
}

TEST_F(BorderPainterTest, DashedAndDottedSides) {
  {
    // A dashed top alone, 100 long and 2 thick: the two corner pieces keep
    // the mitre diagonal where the missing sides would be, with 6 dashes
    // between them.
    Canvas canvas;
    bool used = false;
    // Only the top has a width, so no side border extends the line and it runs from x = 0 to 100.
    const float widths[4] = {2, 0, 0, 0};
    paintBorderSides(canvas.node(), &used, atom(atoms::k_dashed),
                     atom(atoms::k_black), kTopSide, BorderRect{0, 10, 100, 50},
                     widths);
    ASSERT_EQ(canvas.shapes().size(), 1u);
    const std::string path = d(canvas.shapes()[0]);
    // The corner piece is half a dash, 8.163265 / 2 = 4.08163. After a gap of 6.12245 the first
    // full dash starts at 10.2041.
    EXPECT_EQ(path.substr(0, 44),
              "M0,10 L4.08163,10 L4.08163,8 L0,8 Z M10.2041");
    size_t closes = 0;
    for (char c : path)
      closes += c == 'Z';
    // Six dashes and two corner pieces, each a closed outline of its own.
    EXPECT_EQ(closes, 8u);
    EXPECT_NE(path.find("M100,10 L95.9184,10 L95.9184,8 L100,8 Z"),
              std::string::npos)
        << path;
  }
  {
    // Dotted on all four sides: each corner is one L-shaped piece.
    Canvas canvas;
    bool used = false;
    const float widths[4] = {2, 2, 2, 2};
    paintBorderSides(canvas.node(), &used, atom(atoms::k_dotted),
                     atom(atoms::k_black), kAllSides, BorderRect{0, 0, 20, 20},
                     widths);
    const std::string path = d(canvas.shapes()[0]);
    // A side of 20 has 5 periods of 4, with dots of 2. Each arm of the corner piece reaches half a
    // dot, 1px, past the corner, and the next dot begins one gap later at x = 3.
    EXPECT_EQ(path.substr(0, 47),
              "M-2,1 L0,1 L0,0 L1,0 L1,-2 L-2,-2 Z M3,0 L3,-2 ");
    size_t closes = 0;
    for (char c : path)
      closes += c == 'Z';
    // Four corner pieces shared between the sides, and four dots on each of the four sides.
    EXPECT_EQ(closes, 4u + 4 * 4);
  }
}

TEST_F(BorderPainterTest, LaterShapesFollowTheCallersNode) {
  Canvas canvas;
  // A sibling behind the canvas node shows that new shapes go directly after the caller's node and
  // not to the end of the group.
  const uft::Value after = makeNode(NodeClass::kLeaf, 0);
  insertChild(nodeOf(canvas.group), nodeOf(after), nullptr);
  bool used = true; // the node already holds something
  const float widths[4] = {1, 1, 1, 1};
  paintBorderSides(canvas.node(), &used, atom(atoms::k_solid),
                   atom(atoms::k_black), kAllSides, kRect, widths);
  paintBorderSides(canvas.node(), &used, atom(atoms::k_outset),
                   atom(atoms::k_black), kAllSides, kRect, widths);
  // This call and the next two must add nothing: a style of none, a null style and an empty side
  // mask.
  paintBorderSides(canvas.node(), &used, atom(atoms::k_none),
                   atom(atoms::k_black), kAllSides, kRect, widths);
  paintBorderSides(canvas.node(), &used, uft::Value(), atom(atoms::k_black),
                   kAllSides, kRect, widths);
  paintBorderSides(canvas.node(), &used, atom(atoms::k_solid),
                   atom(atoms::k_black), 0, kRect, widths);
  const std::vector<AreaTreeNode *> shapes = canvas.shapes();
  // The caller's node, one shape for solid, two for outset and the trailing sibling.
  ASSERT_EQ(shapes.size(), 5u);
  EXPECT_EQ(shapes[0], canvas.node());
  // With the flag already true, the caller's node must be left without a path.
  EXPECT_TRUE(attribute(canvas.node(), config(kPathDataOrdinal)).isNull());
  for (size_t i = 1; i < 4; ++i)
    EXPECT_EQ(nodeType(shapes[i]), xda::nameIdOf(xda::kRvtShape));
  EXPECT_EQ(shapes[4], nodeOf(after));
}

} // namespace
} // namespace layout
