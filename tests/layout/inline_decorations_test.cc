// Decorations of inline content: the records an element's style adds and
// takes away again, and what line composition draws from them, against
// chromium's pixels of the same blocks.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "block_layout_harness.h"
#include "foundation/string.h"
#include "foundation/tuple.h"
#include "layout/box_records.h"
#include "layout/property_ordinals.h"
#include "layout/value_access.h"
#include "style/svg_path.h"

namespace layout {
namespace {

TEST(InlineDecorationsTest, RecordsComeAndGoWithTheirElements) {
  test::LayoutFixture f(
      "<atf:block text-decoration='underline'><atf:inline text-decoration='overline line-through blink' "
      "border='1px solid' padding='2px'><atf:inline background-color='red'/><atf:inline "
      "border='1px none'/></atf:inline></atf:block>");
  f.pushPath({0});
  LayoutContext& context = *f.context;
  ASSERT_EQ(uft::Tuple::length(context.decorations().all()), 1u);
  const TextDecoration* under = TextDecoration::fromValue(uft::Tuple::at(context.decorations().all(), 0));
  ASSERT_NE(under, nullptr);
  EXPECT_EQ(keyword(under->kind), uft::atoms::k_underline);
  EXPECT_EQ(under->offset, 0);
  f.context->pushElement(f.element({0, 0}), 0);
  // Two text decorations (blink makes none), then the border record.
  const uft::Value all = context.decorations().all();
  ASSERT_EQ(uft::Tuple::length(all), 4u);
  const TextDecoration* through = TextDecoration::fromValue(uft::Tuple::at(all, 2));
  ASSERT_NE(through, nullptr);
  EXPECT_EQ(keyword(through->kind), uft::atoms::k_line_through);
  EXPECT_GT(through->offset, 0);  // half the x-height above the baseline
  const InlineBorderAndBackground* box = InlineBorderAndBackground::fromValue(uft::Tuple::at(all, 3));
  ASSERT_NE(box, nullptr);
  float ascent = 0, descent = 0, leading = 0;
  context.fontMetrics(&ascent, &descent, &leading);
  EXPECT_FLOAT_EQ(box->top, ascent - 3);
  EXPECT_FLOAT_EQ(box->height, descent - ascent + 6);
  EXPECT_EQ(uft::Tuple::length(context.decorations().inherited()), 1u);
  EXPECT_EQ(uft::Tuple::length(context.decorations().forRun()), 4u);
  // An element whose border sides are all none and that has no background
  // adds nothing.
  f.context->pushElement(f.element({0, 0, 1}), 1);
  EXPECT_EQ(uft::Tuple::length(context.decorations().all()), 4u);
  context.popElement();
  context.popElement();
  EXPECT_EQ(uft::Tuple::length(context.decorations().all()), 1u);
  context.popElement();
  EXPECT_TRUE(context.decorations().all().isNull());
}

// A block inside an inline element keeps the text decorations around it
// but not the inline boxes' backgrounds; popping it brings them back.
TEST(InlineDecorationsTest, BlocksIsolateThemselvesFromInlineBoxes) {
  test::LayoutFixture f(
      "<atf:block text-decoration='underline'><atf:inline background-color='red' text-decoration='overline'>"
      "<atf:block text-decoration='line-through'><atf:inline background-color='lime'/></atf:block>"
      "</atf:inline></atf:block>");
  f.pushPath({0, 0});
  LayoutContext& context = *f.context;
  // Kinds in force: t a text decoration, b an inline border or background.
  const auto kinds = [&context] {
    std::string out;
    const uft::Value all = context.decorations().all();
    for (size_t i = 0; !all.isNull() && i < uft::Tuple::length(all); ++i) {
      out += InlineBorderAndBackground::fromValue(uft::Tuple::at(all, i)) != nullptr ? 'b' : 't';
    }
    return out;
  };
  const std::string around = kinds();
  ASSERT_EQ(std::count(around.begin(), around.end(), 'b'), 1);
  ASSERT_EQ(around.size(), 3u);
  // The block isolated when it is on top, and from below an inline child
  // that is already on the stack, as after a page break.
  for (const bool childFirst : {false, true}) {
    SCOPED_TRACE(childFirst);
    context.pushElement(f.element({0, 0, 0}), 0);
    const int32_t block = context.elements().depth();
    if (childFirst) context.pushElement(f.element({0, 0, 0, 0}), 0);
    context.decorations().isolateTextDecorations(block);
    context.decorations().isolateTextDecorations(block);  // a second time changes nothing
    if (!childFirst) context.pushElement(f.element({0, 0, 0, 0}), 0);
    EXPECT_EQ(kinds(), "tttb");
    EXPECT_EQ(uft::Tuple::length(context.decorations().forRun()), 4u);
    context.popElement();
    EXPECT_EQ(kinds(), "ttt");
    context.popElement();
    EXPECT_EQ(kinds(), around);
  }
}

// A declared style as style application hands it over: one keyword, or a
// tuple of them.
uft::Value styleValue(const std::vector<uft::AtomIndex>& words) {
  std::vector<uft::Value> values;
  for (uft::AtomIndex word : words) values.push_back(uft::predefinedAtom(word));
  return values.size() == 1 ? values[0] : uft::Tuple::fromArray(values.data(), values.size());
}

TEST(InlineDecorationsTest, EmphasisStylesGiveTheirMarks) {
  namespace atoms = uft::atoms;
  const struct {
    std::vector<uft::AtomIndex> style;
    bool vertical;
    const char* mark;  // null: none
  } kCases[] = {
      {{atoms::k_open, atoms::k_sesame}, false, "\uFE46"},
      {{atoms::k_sesame, atoms::k_open}, false, "\uFE46"},
      {{atoms::k_filled}, false, "\u25CF"},
      {{atoms::k_filled}, true, "\uFE45"},
      // Without a shape the mark is the filled default, open or not.
      {{atoms::k_open}, false, "\u25CF"},
      {{atoms::k_triangle}, false, "\u25B2"},
      {{atoms::k_double_circle, atoms::k_open}, false, "\u25CE"},
      {{atoms::k_none}, false, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.mark != nullptr ? c.mark : "none");
    test::LayoutFixture f("<atf:block/>");
    f.pushPath({0});
    f.context->elements().top().writingMode = c.vertical ? atoms::k_vertical_rl : atoms::k_horizontal_tb;
    f.context->applyEmphasisStyle(styleValue(c.style));
    const uft::Value mark = f.context->emphasisMark();
    if (c.mark == nullptr) {
      EXPECT_TRUE(mark.isNull());
      continue;
    }
    ASSERT_TRUE(mark.isString());
    EXPECT_EQ(std::string(uft::String::data(mark), uft::String::length(mark)), c.mark);
  }
  // Only a pair of position keywords is taken.
  test::LayoutFixture f("<atf:block/>");
  f.pushPath({0});
  f.context->applyEmphasisPosition(styleValue({atoms::k_below}));
  EXPECT_EQ(f.context->emphasisBelow(atoms::k_horizontal_tb), 0);
  f.context->applyEmphasisPosition(styleValue({atoms::k_below, atoms::k_left}));
  EXPECT_EQ(f.context->emphasisBelow(atoms::k_horizontal_tb), 256);
}

#ifdef BOOKENGINE_CORPUS_DIR

// The text areas below node in document order, with their places.
void textAreas(AreaTreeNode* node, std::vector<AreaTreeNode*>* out) {
  if (!attribute(node, uft::predefinedAtom(uft::atoms::k_glyphs)).isNull()) out->push_back(node);
  for (int32_t i = 0; i < childCount(node); ++i) textAreas(childAt(node, i), out);
}

// Every character of a marked run gets its mark, a text area of its own
// over the character (the engine centres it), above the line's baseline,
// never highlighted; the space between words gets none.
TEST(InlineDecorationsTest, EmphasisMarksStandOverTheirCharacters) {
  test::BlockFlow f("<atf:block font-family='Ahem' font-size='20px' line-height='40px'>ab cde</atf:block>", 200);
  f.fixture.context->applyEmphasisStyle(uft::predefinedAtom(uft::atoms::k_dot));
  f.run();
  std::vector<AreaTreeNode*> texts;
  textAreas(childAt(nodeOf(f.pageSet), 0), &texts);
  ASSERT_EQ(texts.size(), 6u);
  const AreaTreeNode* base = texts[0];
  const float letters[] = {0, 1, 3, 4, 5};
  for (size_t k = 1; k < texts.size(); ++k) {
    SCOPED_TRACE(k);
    const AreaTreeNode* mark = texts[k];
    EXPECT_FLOAT_EQ(mark->x - texts[1]->x, 20 * (letters[k - 1] - letters[0]));
    EXPECT_GE(mark->x, base->x + 20 * letters[k - 1]);
    EXPECT_LT(mark->x, base->x + 20 * letters[k - 1] + 20);
    EXPECT_LT(mark->y, base->y);
    EXPECT_EQ(attribute(mark, uft::predefinedAtom(uft::atoms::k__kelvane_allow_highlight)),
              uft::predefinedAtom(uft::atoms::k_no));
  }
}

// A ruby text is set over its base (right of it in vertical-rl), in an
// area of its own that is never highlighted; its parenthesis is not laid
// out, and the base's text shows once. A ruby that starts the block is
// entered before the inline content begins.
TEST(InlineDecorationsTest, RubyTextStandsOverItsBase) {
  // The base, its ruby text, and along the line from where the pair
  // starts: the text, in the middle of a wider base (as chromium sets it,
  // also over one letter), and the text after the pair, which a wider ruby
  // text spreads to its own length.
  const struct {
    std::string base, text;
    float textAt, after;
  } kRubies[] = {{"kan", "ji", 20, 60}, {"k", "j", 5, 20}, {"k", "jiji", 0, 40}};
  for (const bool vertical : {false, true}) {
    for (const auto& r : kRubies) {
      for (const std::string before : {"x ", ""}) {
        SCOPED_TRACE(before);
        SCOPED_TRACE(r.base);
        SCOPED_TRACE(vertical);
        test::BlockFlow f(
            "<atf:block font-family='Ahem' font-size='20px' line-height='40px'>" + before +
                "<atf:inline display='annotation-ruby'><atf:inline display='annotation-ruby-base'>" + r.base +
                "</atf:inline><atf:inline display='annotation-ruby-parenthesis'>(</atf:inline><atf:inline "
                "display='annotation-ruby-text'>" +
                r.text + "</atf:inline></atf:inline> y</atf:block>",
            200, FlowProcessor::kUnbounded, vertical ? uft::atoms::k_vertical_rl : uft::atoms::k_horizontal_tb);
        f.run();
        const test::AreaWalk walk = f.areas(0);
        std::vector<AreaTreeNode*> texts;
        textAreas(childAt(nodeOf(f.pageSet), 0), &texts);
        std::string shown;
        for (const std::string& text : walk.texts) shown += "[" + text + "]";
        EXPECT_EQ(shown, (before.empty() ? "" : "[" + before + "]") + "[" + r.base + "][" + r.text + "][ y]");
        const size_t at = before.empty() ? 0 : 1;
        ASSERT_EQ(texts.size(), at + 3);
        const AreaTreeNode* base = texts[at];
        const AreaTreeNode* ruby = texts[at + 1];
        EXPECT_LT(ruby->y, base->y);
        EXPECT_EQ(attribute(ruby, uft::predefinedAtom(uft::atoms::k__kelvane_allow_highlight)),
                  uft::predefinedAtom(uft::atoms::k_no));
        // Chromium (oracle/annotations.html) sets the base from 40 (0 when it
        // starts the block) along the line and the text in its middle; across
        // the line the base's em box lies at 10 to 30 and the half-size text
        // right on it, 0 to 10, so that the text's baseline lies 8 (its
        // ascent) below that top. In vertical-rl the same holds down and
        // leftwards from the column's right edge; there the glyph boxes stand
        // 6 nearer the line's start than the drawn em boxes.
        const float start = before.empty() ? 0 : 40;
        const float shift = vertical ? 6 : 0;
        EXPECT_FLOAT_EQ(walk.textBoxes[at + 1].x, start + r.textAt);
        EXPECT_FLOAT_EQ(walk.textBoxes[at + 2].x, start + r.after);
        EXPECT_FLOAT_EQ(walk.textBoxes[at].y + shift, 10);
        EXPECT_FLOAT_EQ(walk.textBoxes[at + 1].y + shift, 8);
      }
    }
  }
}

// The pairs of a ruby narrower than the ruby, as chromium breaks them
// (oracle/annotations.html): a line ends between two pairs only where their
// base text allows it, between ideographs and not inside a word. Each ruby
// text goes with its own base and is set over it on the base's line, also
// where the base starts a line.
TEST(InlineDecorationsTest, RubyTextsFollowTheirBasesAcrossALineEnd) {
  const auto pair = [](const std::string& base, const std::string& text) {
    return "<atf:inline display='annotation-ruby-base'>" + base +
           "</atf:inline><atf:inline display='annotation-ruby-text'>" + text + "</atf:inline>";
  };
  struct Base {
    const char* text;
    float line, x;
  };
  const struct {
    const char* name;
    float width;
    const char* before;
    std::vector<Base> bases;
  } kCases[] = {
      {"pairs-latin", 60, "xxx ", {{"aa", 1, 0}, {"bb", 1, 40}}},
      {"pairs-latin-wide", 200, "xxx ", {{"aa", 0, 80}, {"bb", 0, 120}}},
      {"pairs-ideographs", 40, "", {{"\u5bbf", 0, 0}, {"\u4e8c", 0, 20}, {"\u4e01", 1, 0}, {"\u76ee", 1, 20}}},
  };
  const char* const kTexts[] = {"pp", "qq", "rr", "ss"};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string ruby;
    for (size_t k = 0; k < c.bases.size(); ++k) ruby += pair(c.bases[k].text, kTexts[k]);
    test::BlockFlow f(std::string("<atf:block font-family='Ahem' font-size='20px' line-height='40px'>") + c.before +
                          "<atf:inline display='annotation-ruby'>" + ruby + "</atf:inline></atf:block>",
                      c.width);
    f.run();
    const test::AreaWalk walk = f.areas(0);
    const size_t at = *c.before != 0 ? 1 : 0;
    ASSERT_EQ(walk.texts.size(), at + 2 * c.bases.size());
    for (size_t k = 0; k < c.bases.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(walk.texts[at + 2 * k], c.bases[k].text);
      EXPECT_EQ(walk.texts[at + 2 * k + 1], kTexts[k]);
      // Base em boxes lie 10 below their line's top, the half-size text's
      // glyph boxes 2 above that, in the middle of the base.
      const test::Rect& base = walk.textBoxes[at + 2 * k];
      const test::Rect& text = walk.textBoxes[at + 2 * k + 1];
      EXPECT_FLOAT_EQ(base.y, 40 * c.bases[k].line + 10);
      EXPECT_FLOAT_EQ(base.x, c.bases[k].x);
      EXPECT_FLOAT_EQ(text.y, base.y - 2);
      EXPECT_FLOAT_EQ(text.x, base.x + base.width / 2 - 10);
    }
  }
}

struct Band {
  float left, top, right, bottom;
};

// The bounding boxes of the rvt:shape nodes below node, in the
// coordinates of the region.
void collectShapes(AreaTreeNode* node, float x, float y, std::vector<Band>* shapes) {
  x += node->x;
  y += node->y;
  if (nodeType(node) == xda::nameIdOf(xda::kRvtShape)) {
    if (const svg::Path* path = svg::Path::fromValue(attribute(node, config(kPathDataOrdinal)))) {
      Band box{3e38f, 3e38f, -3e38f, -3e38f};
      for (size_t i = 0; i + 1 < path->coordinates.size(); i += 2) {
        box.left = std::min(box.left, x + path->coordinates[i]);
        box.right = std::max(box.right, x + path->coordinates[i]);
        box.top = std::min(box.top, y + path->coordinates[i + 1]);
        box.bottom = std::max(box.bottom, y + path->coordinates[i + 1]);
      }
      shapes->push_back(box);
    }
  }
  for (int32_t i = 0; i < childCount(node); ++i) collectShapes(childAt(node, i), x, y, shapes);
}

// The shapes joined into bands of rows, as the oracle reads its pixels.
std::vector<Band> bands(std::vector<Band> shapes) {
  std::sort(shapes.begin(), shapes.end(), [](const Band& a, const Band& b) { return a.top < b.top; });
  std::vector<Band> out;
  for (const Band& s : shapes) {
    if (!out.empty() && s.top <= out.back().bottom) {
      Band& b = out.back();
      b = Band{std::min(b.left, s.left), b.top, std::max(b.right, s.right), std::max(b.bottom, s.bottom)};
    } else {
      out.push_back(s);
    }
  }
  return out;
}

// The marks of oracle/emphasis.html beside their characters: each mark's
// em box (half the text's size) stands outside its base's em box, on the
// side the position asks for, with its middle within 2 pixels of the
// middle of chromium's mark (tests/data/layout/chromium_emphasis.txt,
// written by oracle/emphasis.sh), whose glyphs come from another face. In
// vertical-rl the lines run down the page: a line's y is the distance from
// the block's right edge. The marks of a wrapped line stand beside its own
// characters, on that line, and a word under marks is not broken inside
// itself.
TEST(InlineDecorationsTest, EmphasisMarksAgreeWithChromium) {
  std::ifstream table(BOOKENGINE_TEST_DATA "/layout/chromium_emphasis.txt");
  ASSERT_TRUE(table.good());
  std::map<std::string, std::vector<Band>> chromium;
  for (std::string line; std::getline(table, line);) {
    std::istringstream fields(line);
    std::string name;
    Band band{};
    if (fields >> name >> band.left >> band.top >> band.right >> band.bottom) chromium[name].push_back(band);
  }
  namespace atoms = uft::atoms;
  const struct {
    const char* name;
    std::vector<uft::AtomIndex> style;
    std::vector<uft::AtomIndex> position;  // empty: none
    bool vertical;
    bool over;  // the marks stand on the line's start side: over, or right of a column
    const char* text = "XX X";
    float width = 200;
  } kCases[] = {
      {"circle", {atoms::k_filled, atoms::k_circle}, {}, false, true},
      {"sesame", {atoms::k_filled, atoms::k_sesame}, {}, false, true},
      {"under", {atoms::k_filled, atoms::k_circle}, {atoms::k_below, atoms::k_right}, false, false},
      {"wrapped", {atoms::k_filled, atoms::k_circle}, {}, false, true, "XXXX XX", 100},
      {"wrapped-words", {atoms::k_filled, atoms::k_circle}, {}, false, true, "XX X XXX X", 60},
      {"vertical", {atoms::k_filled, atoms::k_sesame}, {}, true, true},
      {"vertical-left", {atoms::k_filled, atoms::k_circle}, {atoms::k_above, atoms::k_left}, true, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    test::BlockFlow f(
        std::string("<atf:block font-family='Ahem' font-size='20px' line-height='40px'>") + c.text + "</atf:block>",
        c.width, FlowProcessor::kUnbounded, c.vertical ? atoms::k_vertical_rl : atoms::k_horizontal_tb);
    f.fixture.context->applyEmphasisStyle(styleValue(c.style));
    if (!c.position.empty()) f.fixture.context->applyEmphasisPosition(styleValue(c.position));
    f.run();
    const test::AreaWalk walk = f.areas(0);
    // The base texts, one a line, and the marks (whose glyph sets have no
    // box) in the order of their characters.
    std::vector<test::Rect> bases, pens;
    for (const test::Rect& box : walk.textBoxes) (box.height > 0 ? bases : pens).push_back(box);
    const std::vector<Band>& expected = chromium[c.name];
    ASSERT_EQ(pens.size(), expected.size());
    ASSERT_FALSE(bases.empty());
    for (size_t k = 0; k < expected.size(); ++k) {
      SCOPED_TRACE(k);
      // Chromium's base em box lies 10 to 30 across its line (40 a line):
      // the marks are compared by where they stand from the first base.
      const Band& e = expected[k];
      const float acrossY = c.vertical ? 40 - (e.left + e.right) / 2 : (e.top + e.bottom) / 2;
      const size_t line = static_cast<size_t>(acrossY / 40);
      ASSERT_LT(line, bases.size());
      const test::Rect& base = bases[line];
      // A mark's glyph set has no box of its own: it stands at the pen's
      // place on the mark's baseline, its em box 10 wide after it, 8.8
      // above and 1.2 below (the mark face's 880 and 120 units).
      const test::Rect& pen = pens[k];
      const test::Rect mark{pen.x, pen.y - 8.8f, 10, 10};
      if (c.over) {
        EXPECT_LE(mark.y + mark.height, base.y);
      } else {
        EXPECT_GE(mark.y, base.y + base.height);
      }
      const float alongX = c.vertical ? (e.top + e.bottom) / 2 : (e.left + e.right) / 2;
      EXPECT_NEAR(mark.x + mark.width / 2, alongX, 2);
      EXPECT_NEAR(mark.y + mark.height / 2 - bases[0].y + 10, acrossY, 2);
    }
  }
}

// The cases of oracle/decorations.html in the layout vocabulary.
const struct {
  const char* name;
  const char* attributes;
  const char* content;
  // Listed deviations: how far the engine's decoration lies below
  // chromium's, and how much thinner it is.
  float lower;
  float thinner;
} kCases[] = {
    // Chromium takes the face's own underline position and thickness (1
    // below the baseline, 2 thick); the engine draws a sixteenth of the em
    // box thick, two thicknesses below the baseline.
    {"underline", "text-decoration='underline'", "XX XXX", 1.5f, 0.75f},
    {"underline-wrapped", "text-decoration='underline'", "XXXX XXX XXXX XXX", 1.5f, 0.75f},
    // Chromium sets an overline on the top of the em box; the engine two
    // thicknesses above it.
    {"overline", "text-decoration='overline'", "XX XXX", -0.5f, 0.75f},
    // Chromium centres a line-through on half the ascent; the engine on half
    // the x-height.
    {"line-through", "text-decoration='line-through'", "XX XXX", -2.625f, 0.75f},
    {"underline-span", "", "XX <atf:inline text-decoration='underline'>XXX</atf:inline> XX", 1.5f, 0.75f},
    {"border", "", "XX <atf:inline border='2px solid blue' padding='0 5px'>XXX</atf:inline> XX", 0, 0},
    {"border-wrapped", "", "X <atf:inline border='2px solid blue' padding='0 5px'>XXX XXXX XX</atf:inline> X", 0, 0},
    {"background-wrapped", "", "X <atf:inline background-color='lime' padding='2px 5px'>XXX XXXX XX</atf:inline> X", 0,
     0},
};

// Text decorations, inline borders and backgrounds stand where chromium
// paints them (tests/data/layout/chromium_decorations.txt, written by
// oracle/decorations.sh) within half a pixel, but for the listed
// deviations of the text decorations' offsets and thicknesses.
TEST(InlineDecorationsTest, DecorationsAgreeWithChromium) {
  std::ifstream table(BOOKENGINE_TEST_DATA "/layout/chromium_decorations.txt");
  ASSERT_TRUE(table.good());
  std::map<std::string, std::vector<Band>> chromium;
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string name, colour;
    Band band{};
    if (fields >> name >> colour >> band.left >> band.top >> band.right >> band.bottom) {
      chromium[name].push_back(band);
    }
  }
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    test::BlockFlow f(std::string("<atf:block font-family='Ahem' font-size='20px' line-height='40px' ") + c.attributes +
                          ">" + c.content + "</atf:block>",
                      200);
    f.run();
    std::vector<Band> shapes;
    collectShapes(childAt(nodeOf(f.pageSet), 0), 0, 0, &shapes);
    const std::vector<Band> got = bands(shapes);
    const std::vector<Band>& expected = chromium[c.name];
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(got[i].left, expected[i].left, 0.5);
      EXPECT_NEAR(got[i].right, expected[i].right, 0.5);
      EXPECT_NEAR(got[i].top, expected[i].top + c.lower, 0.5);
      EXPECT_NEAR(got[i].bottom, expected[i].bottom + c.lower - c.thinner, 0.5);
    }
  }
}

// As chromium draws a block inside an underlined span with a background:
// every line is underlined, but only the span's own lines (XX), before and
// after the block (XXXX), stand on its background; also on the pages the
// block goes on to.
TEST(InlineDecorationsTest, InlineBackgroundsStayOutOfBlocksInside) {
  const struct {
    bool underlined;
    const char* block;
    float height;
  } kCases[] = {{true, "XXXX", FlowProcessor::kUnbounded}, {false, "XXXX XXXX XXXX XXXX", 120}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.block);
    test::BlockFlow f(std::string("<atf:block font-family='Ahem' font-size='20px' line-height='40px'><atf:inline "
                                  "background-color='lime'") +
                          (c.underlined ? " text-decoration='underline'" : "") + ">XX<atf:block>" + c.block +
                          "</atf:block>XX</atf:inline></atf:block>",
                      100, c.height);
    f.run();
    int backgrounds = 0;
    for (int32_t page = 0; page < f.regionCount(); ++page) {
      SCOPED_TRACE(page);
      // What each line shows: s the span's text, k the block's.
      const test::AreaWalk walk = f.areas(page);
      std::map<int, std::string> lines;
      for (size_t i = 0; i < walk.texts.size(); ++i) {
        lines[static_cast<int>(walk.textBoxes[i].y / 40)] += walk.texts[i] == "XX" ? 's' : 'k';
      }
      std::map<int, int> underlines;
      std::vector<Band> shapes;
      collectShapes(childAt(nodeOf(f.pageSet), page), 0, 0, &shapes);
      for (const Band& s : shapes) {
        const int line = static_cast<int>((s.top + s.bottom) / 2 / 40);
        ASSERT_TRUE(lines.count(line) > 0);
        if (s.bottom - s.top < 5) {
          ++underlines[line];
        } else {
          EXPECT_EQ(lines[line].find('k'), std::string::npos) << "a background behind the block's line " << line;
          ++backgrounds;
        }
      }
      for (const auto& [line, texts] : lines) EXPECT_EQ(underlines[line] > 0, c.underlined) << line;
    }
    EXPECT_EQ(backgrounds, 2);
  }
}

// A ruby of one base and its text.
std::string ruby(const std::string& base, const std::string& text) {
  return "<atf:inline display='annotation-ruby'><atf:inline display='annotation-ruby-base'>" + base +
         "</atf:inline><atf:inline display='annotation-ruby-text'>" + text + "</atf:inline></atf:inline>";
}

// A block of the content in the square face at 20px, on lines 40 apart.
test::BlockFlow squareFaceBlock(const std::string& content, float width, float height, bool vertical) {
  return test::BlockFlow(
      "<atf:block font-family='Ahem' font-size='20px' line-height='40px'>" + content + "</atf:block>", width, height,
      vertical ? uft::atoms::k_vertical_rl : uft::atoms::k_horizontal_tb);
}

// A ruby whose base a line end divides goes on on the next line: each of
// its text runs stands whole over the part of the base on the line that
// holds the most of the base under it, and a ruby after it on that line
// keeps its own text. Base parts lie in the band of their line (40 a line),
// a half-size text a tenth of its base's size above the base's glyph box,
// its pen where the text starts over the part (in the middle of a wider
// part, at the start of a narrower one, which it widens).
TEST(InlineDecorationsTest, RubyTextsGoOnWithTheirDividedBase) {
  // A text area: a base part on its line, or (over >= 0) an annotation
  // text over the base part shown at that index.
  struct Shown {
    std::string text;
    float x;
    int32_t line = 0;
    int32_t over = -1;
  };
  const std::string kShuku = "\u5bbf", kNi = "\u4e8c", kCho = "\u4e01", kMe = "\u76ee";
  const struct {
    const char* name;
    std::string content;
    float width;
    std::vector<Shown> shown;  // every text area in order
  } kCases[] = {
      // The line ends after a third of the base: its text goes on with the rest.
      {"text-carried",
       "xx" + ruby(kShuku + kNi + kCho, "pppppp") + "y",
       80,
       {{"xx", 0}, {kShuku, 40}, {kNi + kCho, 0, 1}, {"pppppp", 0, 0, 2}, {"y", 60, 1}}},
      // Half the base on the line: the text stays with the first half.
      {"text-kept",
       "x" + ruby(kShuku + kNi + kCho + kMe, "pp"),
       60,
       {{"x", 0}, {kShuku + kNi, 20}, {kCho + kMe, 0, 1}, {"pp", 30, 0, 1}}},
      // Two text runs: one a line, each over its half.
      {"runs-divided",
       "x" + ruby(kShuku + kNi + kCho + kMe, "pp<atf:inline>qq</atf:inline>"),
       60,
       {{"x", 0}, {kShuku + kNi, 20}, {kCho + kMe, 0, 1}, {"pp", 30, 0, 1}, {"qq", 10, 0, 2}}},
      // Not divided, the runs are set as one text over the base: each area
      // stands where the text starts, the second run's glyphs after the
      // first's.
      {"runs-whole",
       "x" + ruby(kShuku + kNi + kCho + kMe, "pp<atf:inline>qq</atf:inline>"),
       200,
       {{"x", 0}, {kShuku + kNi + kCho + kMe, 20}, {"pp", 40, 0, 1}, {"qq", 40, 0, 1}}},
      // A base wider than the whole line.
      {"base-wider-than-line",
       ruby(kShuku + kNi + kCho + kMe + kShuku, "pp"),
       60,
       {{kShuku + kNi + kCho, 0}, {kMe + kShuku, 0, 1}, {"pp", 20, 0, 0}}},
      // The next rubies on the line the first goes on on: one after a text
      // carried, one raised after a text kept on the line before.
      {"ruby-after-carried",
       "xx" + ruby(kShuku + kNi + kCho, "pppppp") + ruby(kMe, "qq"),
       80,
       {{"xx", 0}, {kShuku, 40}, {kNi + kCho, 0, 1}, {"pppppp", 0, 0, 2}, {kMe, 60, 1}, {"qq", 60, 0, 4}}},
      {"ruby-after-kept",
       "x" + ruby(kShuku + kNi + kCho + kMe, "pp") + "<atf:inline vertical-align='10px'>" + ruby(kShuku, "qq") +
           "</atf:inline>",
       80,
       {{"x", 0}, {kShuku + kNi + kCho, 20}, {kMe, 0, 1}, {"pp", 40, 0, 1}, {kShuku, 20, 1}, {"qq", 20, 0, 4}}},
  };
  for (const bool vertical : {false, true}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(vertical);
      test::BlockFlow f = squareFaceBlock(c.content, c.width, FlowProcessor::kUnbounded, vertical);
      f.run();
      const test::AreaWalk walk = f.areas(0);
      ASSERT_EQ(walk.texts.size(), c.shown.size());
      // In vertical-rl the glyph boxes stand 6 nearer the line's start.
      const float shift = vertical ? 6 : 0;
      for (size_t k = 0; k < c.shown.size(); ++k) {
        SCOPED_TRACE(k);
        const Shown& e = c.shown[k];
        const test::Rect& box = walk.textBoxes[k];
        EXPECT_EQ(walk.texts[k], e.text);
        EXPECT_FLOAT_EQ(box.x, e.x);
        if (e.over < 0) {
          EXPECT_GE(box.y + shift, 40 * e.line);
          EXPECT_LT(box.y + shift, 40 * e.line + 40);
        } else {
          const test::Rect& base = walk.textBoxes[static_cast<size_t>(e.over)];
          EXPECT_FLOAT_EQ(box.y, base.y - base.height / 10);
        }
      }
    }
  }
}

// A page may end inside a divided base whose text goes on with the rest:
// the next region's first line places it (as the marks of a wrapped
// emphasized run), while a ruby whose text stands on the first line is
// not cut from its base's rest, and the region is let overflow instead.
TEST(InlineDecorationsTest, AnnotationsGoOnInTheNextRegion) {
  struct Region {
    std::string bases;  // the base texts, joined
    size_t annotations;
  };
  const struct {
    const char* name;
    std::string content;
    float width;
    bool emphasis;
    std::vector<Region> regions;
  } kCases[] = {
      {"ruby-carried",
       "xx" + ruby("\u5bbf\u4e8c\u4e01", "pppppp") + "y",
       80,
       false,
       {{"[xx][\u5bbf]", 0}, {"[\u4e8c\u4e01][y]", 1}}},
      {"ruby-kept", "x" + ruby("\u5bbf\u4e8c\u4e01\u76ee", "pp"), 60, false, {{"[x][\u5bbf\u4e8c][\u4e01\u76ee]", 1}}},
      // A raised word after the marked run's rest keeps its own mark.
      {"emphasis",
       "XXXX XX<atf:inline vertical-align='10px'>X</atf:inline>",
       100,
       true,
       {{"[XXXX]", 4}, {"[XX][X]", 3}}},
  };
  for (const bool vertical : {false, true}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(vertical);
      test::BlockFlow f = squareFaceBlock(c.content, c.width, 40, vertical);
      if (c.emphasis) f.fixture.context->applyEmphasisStyle(styleValue({uft::atoms::k_filled, uft::atoms::k_circle}));
      ASSERT_EQ(f.run(), static_cast<int32_t>(c.regions.size()));
      for (size_t r = 0; r < c.regions.size(); ++r) {
        SCOPED_TRACE(r);
        const test::AreaWalk walk = f.areas(static_cast<int32_t>(r));
        // Annotation texts and marks have glyph boxes of no height; each
        // pen stands just over a base it starts over.
        std::string bases;
        std::vector<test::Rect> baseBoxes, annotations;
        for (size_t k = 0; k < walk.texts.size(); ++k) {
          const test::Rect& box = walk.textBoxes[k];
          if (box.height > 0) {
            bases += "[" + walk.texts[k] + "]";
            baseBoxes.push_back(box);
          } else {
            annotations.push_back(box);
          }
        }
        for (const test::Rect& pen : annotations) {
          EXPECT_TRUE(std::any_of(baseBoxes.begin(), baseBoxes.end(),
                                  [&pen](const test::Rect& b) {
                                    return pen.y < b.y && pen.y > b.y - 10 && pen.x >= b.x && pen.x < b.x + b.width;
                                  }))
              << pen.x << ", " << pen.y;
        }
        EXPECT_EQ(bases, c.regions[r].bases);
        EXPECT_EQ(annotations.size(), c.regions[r].annotations);
      }
    }
  }
}

#endif  // BOOKENGINE_CORPUS_DIR

}  // namespace
}  // namespace layout
