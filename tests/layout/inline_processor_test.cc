// The inline processor lays a block's inline content out through the
// quality engine over the square face: one line per step, broken where the
// engine breaks, placed and aligned in the flow.

#include "layout/inline_processor.h"

#include <gtest/gtest.h>

#ifdef BOOKENGINE_CORPUS_DIR

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "ahem_text_context.h"
#include "foundation/predefined_atoms.h"
#include "layout/area_tree_node.h"
#include "layout/flow_processor.h"
#include "layout/line_geometry.h"
#include "layout/lookahead_processor.h"
#include "layout/property_ordinals.h"
#include "layout/text_engine_adapter.h"
#include "layout/value_access.h"
#include "layout_test_util.h"
#include "textlayout/glyph_set.h"
#include "vocabulary/known_name_table.h"
#include "xhtml_layout_harness.h"

namespace layout {
namespace {

// A monospaced face with Hebrew letters, from the set-up's font packages.
constexpr const char* kMonoFace = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";
constexpr float kMonoAdvance = 1229.0f / 2048;  // ems

// One glyph that is not a space, in the block: its left and right edges
// and its baseline.
struct TextBox {
  float left;
  float right;
  float top;  // the baseline
  bool operator==(const TextBox& o) const { return left == o.left && right == o.right && top == o.top; }
};

// Glyph 3 is the space in both faces of the tests.
constexpr uint32_t kSpaceGlyph = 3;

// A glyph of a text area: its id, left edge and baseline in the block.
struct Glyph {
  uint32_t id;
  float x;
  float y;
};

// Every glyph of the text areas below node, in tree order; (x, y) is the
// origin of node's parent in the block.
void collectGlyphs(AreaTreeNode* node, std::vector<Glyph>* out, float x = 0, float y = 0) {
  x += node->x;
  y += node->y;
  const uft::Value sets = attribute(node, uft::predefinedAtom(uft::atoms::k_glyphs));
  if (const mtext::GlyphSetListAccessor* lists = mtext::glyphSetListAccessorOf(sets)) {
    for (int32_t s = 0; s < lists->getGlyphSetCount(sets); ++s) {
      const uft::Value set = lists->getGlyphSet(sets, s);
      const mtext::GlyphSetAccessor* glyphs = mtext::glyphSetAccessorOf(set);
      for (int32_t g = 0; g < glyphs->getGlyphCount(set); ++g) {
        out->push_back({glyphs->getGlyphID(set, g), x + glyphs->getGlyphX(set, g), y + glyphs->getGlyphY(set, g)});
      }
    }
  }
  for (AreaTreeNode* child = childAt(node, 0); child != nullptr; child = child->next) {
    collectGlyphs(child, out, x, y);
  }
}

// A block of the square face at 20px in a flow of a given width, laid
// out as the block processor lays out its inline content (the block's
// text-align and text-indent given to the lines).
struct LineFixture {
  LineFixture(const std::string& attributes, const std::string& content, float width)
      : fixture("<atf:block font-size='20px' " +
                std::string(attributes.find("line-height") == std::string::npos ? "line-height='20px' " : "") +
                std::string(attributes.find("font-family") == std::string::npos ? "font-family='Ahem' " : "") +
                attributes + ">" + content + "</atf:block>") {
    fixture.processor.fonts = test::ahemTextContext(BOOKENGINE_CORPUS_DIR);
    test::addFace(fixture.processor.fonts, "Mono", kMonoFace);
    context = std::make_unique<LayoutContext>(&fixture.processor, documentTextEngines(), false, -1,
                                              &fixture.reporter);
    context->pushElement(fixture.element({}), 0);
    root = context->areas().openContainerArea(xda::nameIdOf(xda::kRvtGroup), 0, 0);
    context->pushElement(fixture.element({0}), 0);
    flow = std::make_unique<FlowProcessor>(*context);
    flow->containerDepth = context->elements().depth();
    flow->inlineSize = width;
    flow->textAlign = context->elements().getProperty(config(kTextAlignOrdinal));
    const uft::Value indent = context->elements().getProperty(config(kTextIndentOrdinal));
    flow->push(std::make_unique<InlineProcessor>(
        2, 2, context->resolvePropertyLength(config(kTextIndentOrdinal), indent, false), true,
        kNoLineIncrement, 0.0f, 0.0f, -std::numeric_limits<float>::max(), false,
        uft::atoms::k_horizontal_tb));
    flow->push(std::make_unique<LookaheadProcessor>());
    EXPECT_TRUE(flow->run());
  }
  std::vector<Glyph> glyphs() {
    std::vector<Glyph> out;
    collectGlyphs(root, &out);
    return out;
  }
  // The glyphs that are no spaces, whose width is em ems at 20px.
  std::vector<TextBox> boxes(float em = 1) {
    std::vector<TextBox> out;
    for (const Glyph& g : glyphs()) {
      if (g.id != kSpaceGlyph) out.push_back({g.x, g.x + 20 * em, g.y});
    }
    return out;
  }
  test::LayoutFixture fixture;
  std::unique_ptr<LayoutContext> context;
  AreaTreeNode* root = nullptr;
  std::unique_ptr<FlowProcessor> flow;
};

// The extent of the letters of every line by its baseline, in line order.
std::map<int, std::pair<float, float>> lineExtents(const std::vector<TextBox>& boxes) {
  std::map<int, std::pair<float, float>> lines;
  for (const TextBox& b : boxes) {
    auto found = lines.emplace(int(std::lround(b.top)), std::make_pair(b.left, b.right));
    if (!found.second) {
      found.first->second.first = std::min(found.first->second.first, b.left);
      found.first->second.second = std::max(found.first->second.second, b.right);
    }
  }
  return lines;
}

std::string describe(const std::map<int, std::pair<float, float>>& lines) {
  std::string out;
  for (const auto& [baseline, extent] : lines) {
    out += "[" + std::to_string(int(extent.first)) + "," + std::to_string(int(extent.second)) + " @" +
           std::to_string(baseline) + "]";
  }
  return out;
}

// Lines of 20px squares in a 100px flow: where the engine breaks and
// where alignment puts each line.
TEST(InlineProcessorTest, LinesAreBrokenAndAligned) {
  struct Case {
    const char* attributes;
    const char* text;
    std::map<int, std::pair<float, float>> lines;  // by baseline
  };
  const Case kCases[] = {
      {"", "XX XX XXX X", {{16, {0, 100}}, {36, {0, 100}}}},
      {"text-align='center'", "XX XXX X", {{16, {30, 70}}, {36, {0, 100}}}},
      {"text-align='right'", "XXX X", {{16, {0, 100}}}},
      {"text-align='right'", "XX", {{16, {60, 100}}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.attributes) + " " + c.text);
    LineFixture f(c.attributes, c.text, 100);
    EXPECT_EQ(describe(lineExtents(f.boxes())), describe(c.lines));
    EXPECT_EQ(f.flow->consumedExtent, 20.0f * float(c.lines.size()));
    EXPECT_EQ(f.flow->blockPosition, 20.0f * float(c.lines.size()));
  }
}

// The UTF-8 text of the letter at UTF-16 index i of UTF-8 text (no
// letter of the cases lies outside the basic plane).
std::string letterAt(const std::string& text, int i) {
  size_t at = 0;
  auto length = [&text](size_t k) {
    const unsigned char lead = static_cast<unsigned char>(text[k]);
    return size_t(lead < 0x80 ? 1 : lead < 0xe0 ? 2 : 3);
  };
  for (int units = 0; units < i && at < text.size(); ++units) at += length(at);
  return at < text.size() ? text.substr(at, length(at)) : std::string();
}

// The cases of oracle/line_boxes.html in the layout vocabulary.
struct OracleCase {
  const char* name;
  const char* attributes;
  const char* content;
  // A listed deviation: how far the engine's baselines lie below chromium's.
  float baselineDeviation = 0;
  // Chromium's box of a letter takes the letter spacing after it, up to the
  // line's end; the engine's letters end at their ink.
  float letterSpacing = 0;
};

const OracleCase kOracleCases[] = {
    {"plain", "", "XXXX XXX XX XXXXX X XX"},
    {"collapsed-spaces", "", "  XX    XXX \n XX  XXXX    XXXX   "},
    {"pre", "white-space='pre'", "XX   XX\nXXXXXXXXXXXX\n\nX"},
    {"nowrap", "white-space='nowrap'", "XXX XXX XXX XXX"},
    {"pre-wrap", "white-space='pre-wrap'", "XX   XXX    XXXXX"},
    {"nowrap-span", "", "XX <atf:inline white-space='nowrap'>XX XX</atf:inline> XX XXX XXXX"},
    {"pre-span", "", "XX <atf:inline white-space='pre'>XX XX</atf:inline> XX XXX XXXX"},
    {"pre-line", "white-space='pre-line'", "XX   XX\nXXX    X"},
    {"br", "", "XX<atf:br/>XXX XXX XXX"},
    {"inline-box", "", "XX <atf:inline padding='0 12px'>XXX XX</atf:inline> XX"},
    {"inline-start", "", "XXXXXX <atf:inline padding-left='25px'>XX</atf:inline>XX"},
    {"inline-margin", "", "XXX<atf:inline margin='0 15px'>XX</atf:inline>XX XXXX"},
    {"inline-block", "", "XX <atf:inline-container width='60px'>XX</atf:inline-container> XXX XX"},
    {"inline-block-padded", "",
     "XX <atf:inline-container width='40px' padding-top='10px' padding-left='5px'>X</atf:inline-container> XX"},
    {"float-start", "", "<atf:float-container float='left' width='40px' height='40px'/>XXXX XXXX XXXX XXXX"},
    {"float-in-line", "", "XXXX XXXX<atf:float-container float='right' width='60px' height='30px'/> XX XXX XXXX XX"},
    // A float at the start on the end side, and one that goes below another
    // that leaves no room beside it: the lines run beside both.
    {"float-end-start", "", "<atf:float-container float='right' width='60px' height='30px'/>XXXX XXXX XXXX XXXX"},
    {"floats-stacked", "",
     "<atf:float-container float='right' width='120px' height='20px'/><atf:float-container float='right' "
     "width='140px' height='20px'/>XX XX XX XXXX"},
    {"bigger-span", "", "XX <atf:inline font-size='40px'>XX</atf:inline> XX XXXX"},
    {"line-height", "line-height='30px'", "XXXX XXX XX XXXXX"},
    // Letter spacing follows each letter, inherited, until "normal" ends it.
    {"letter-spacing", "letter-spacing='0.25em'", "XX XXX XX XXXX X", 0, 5},
    {"letter-spacing-normal", "letter-spacing='0.25em'", "XX<atf:inline letter-spacing='normal'>XXX</atf:inline>X XX",
     0, 5},
    // vertical-align middle centres the box on the font's em box (6px above
    // the baseline of the square face); CSS on half its x-height (8px).
    {"inline-block-middle", "", "XX <atf:inline-container width='40px' height='40px' vertical-align='middle'/> XX", -2},
    {"center", "text-align='center'", "XXX XX XXXX XXX X"},
    {"right", "text-align='right'", "XXX XX XXXX XXX X"},
    {"justify", "text-align='justify'", "XXX XX XXXX XXX X XXXXXX"},
    {"indent", "text-indent='30px'", "XXXX XXX XX XXXXX"},
    {"rtl-run", "font-family='Mono'", "ab \u05d0\u05d1\u05d2 \u05d3\u05d4 cd"},
    {"rtl-line", "font-family='Mono'", "\u05d0\u05d1\u05d2 \u05d3\u05d4\u05d5 \u05d6\u05d7 \u05d8\u05d9\u05da\u05db"},
};

// The XML text of a case: \uXXXX escapes become UTF-8.
std::string unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\\u") == 0 && i + 6 <= text.size()) {
      const unsigned code = unsigned(std::stoul(text.substr(i + 2, 4), nullptr, 16));
      if (code < 0x800) {
        out += char(0xc0 | (code >> 6));
      } else {
        out += char(0xe0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3f));
      }
      out += char(0x80 | (code & 0x3f));
      i += 5;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Line breaks and the extents of lines agree with chromium's line boxes of
// the same blocks (tests/data/layout/chromium_line_boxes.txt, written by
// oracle/line_boxes.sh), within half a pixel; for right-to-left text the
// place of every letter too.
TEST(InlineProcessorTest, LinesAgreeWithChromium) {
  std::ifstream table(BOOKENGINE_TEST_DATA "/layout/chromium_line_boxes.txt");
  ASSERT_TRUE(table.good());
  struct Row {
    float left, right, top;
  };
  std::map<std::string, std::vector<Row>> chromium;
  std::string name;
  Row row{};
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    if (fields >> name >> row.left) {
      fields >> row.right >> row.top;
      chromium[name].push_back(row);
    }
  }
  for (const OracleCase& c : kOracleCases) {
    SCOPED_TRACE(c.name);
    LineFixture f(c.attributes, unescape(c.content), 200);
    const bool mono = std::strstr(c.attributes, "Mono") != nullptr;
    const auto lines = lineExtents(f.boxes(mono ? kMonoAdvance : 1));
    // Chromium's tops of the square face lie an ascent (16px) above the
    // baseline; for the other face it gives the baseline itself.
    const float baseline = mono ? chromium[std::string(c.name) + "^"].at(0).left : 0;
    float lineAbove = 0;  // the baselines of the other face follow the first by the line height
    const std::vector<Row>& expected = chromium[c.name];
    std::string got;
    for (const auto& [top, extent] : lines) {
      got += "[" + std::to_string(extent.first) + "," + std::to_string(extent.second) + " @" + std::to_string(top) + "]";
    }
    EXPECT_EQ(lines.size(), expected.size()) << got;
    if (lines.size() != expected.size()) continue;
    size_t i = 0;
    for (const auto& [top, extent] : lines) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(extent.first, expected[i].left, 0.5);
      EXPECT_NEAR(extent.second + c.letterSpacing, expected[i].right, 0.5);
      // The text engine takes the monospaced face's typographic ascent and
      // descent (12.3px and 3.8px), chromium its larger horizontal-header
      // ones: baselines lie about a pixel apart, listed as a deviation.
      EXPECT_NEAR(float(top), (mono ? baseline + lineAbove : expected[i].top + 16) + c.baselineDeviation,
                  mono ? 1.5 : 0.5);
      lineAbove += 20;
      ++i;
    }
    // Each letter where chromium shows it; the letters of a case differ,
    // so a glyph stands for its letter.
    const std::string text = unescape(c.content);
    for (const auto& [key, rows] : chromium) {
      const size_t at = key.find('@');
      if (at != std::strlen(c.name) || key.compare(0, at, c.name) != 0) continue;
      SCOPED_TRACE(key);
      LineFixture alone(c.attributes, letterAt(text, std::stoi(key.substr(at + 1))), 200);
      const std::vector<Glyph> letter = alone.glyphs();
      ASSERT_EQ(letter.size(), 1u);
      float x = std::nanf("");
      for (const Glyph& g : f.glyphs()) {
        if (g.id == letter[0].id) x = g.x;
      }
      EXPECT_NEAR(x, rows[0].left, 0.5);
    }
  }
}

}  // namespace
}  // namespace layout

#endif  // BOOKENGINE_CORPUS_DIR

#include "block_layout_harness.h"
#include "textlayout/font_set.h"
#include "textlayout/text_context.h"

namespace layout {
namespace {

#ifdef BOOKENGINE_CORPUS_DIR
// SVG text takes its white space from xml:space; another value than
// preserve and default is reported and taken as default.
TEST(InlineProcessorTest, SvgTextWhiteSpaceComesFromXmlSpace) {
  for (const char* space : {"preserve", "default", "bogus"}) {
    SCOPED_TRACE(space);
    test::LayoutFixture fixture("<svg:text xmlns:svg='http://www.w3.org/2000/svg' xml:space='" +
                                    std::string(space) + "'>a  b</svg:text>",
                                true);
    fixture.processor.fonts = test::ahemTextContext(BOOKENGINE_CORPUS_DIR);
    fixture.context = std::make_unique<LayoutContext>(&fixture.processor, documentTextEngines(), true, -1,
                                                      &fixture.reporter);
    fixture.context->pushElement(fixture.element({}), 0);
    fixture.context->areas().openContainerArea(xda::nameIdOf(xda::kRvtGroup), 0, 0);
    fixture.context->pushElement(fixture.element({0}), 0);
    FlowProcessor flow(*fixture.context);
    flow.inlineSize = FlowProcessor::kUnbounded;
    flow.runInline();
    const bool bad = std::string(space) == "bogus";
    EXPECT_EQ(fixture.reporter.warnings,
              bad ? std::vector<std::string>{"W_LYT_BAD_PROPERTY xml:space bogus"} : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace layout

namespace layout {
namespace {

// The texts of the lines of every region, in order.
std::vector<std::string> regionLines(test::BlockFlow& flow) {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < flow.regionCount(); ++i) {
    const test::AreaWalk walk = flow.areas(i);
    lines.insert(lines.end(), walk.texts.begin(), walk.texts.end());
  }
  return lines;
}

// Regions that end inside paragraphs: the lines laid out again from the
// checkpoint after each region are the lines of one pass, none lost and
// none doubled, whatever the region heights.
TEST(InlineProcessorTest, RegionsGiveTheLinesOfOnePass) {
  const std::string content =
      "<atf:block font-family='Ahem' font-size='20px' line-height='20px' widows='1' orphans='1'>"
      "XX XXX X XXXX XX XXX XXXXX X XX XXX XXXX X XX XXXXX XXX X XX XXXX XXX XX X XXXXX"
      "</atf:block><atf:block font-family='Ahem' font-size='20px' line-height='20px'>"
      "XXX X XX XXXX<atf:br/>XX XXX XXXXX X XX XXX X XXXX XX XXX</atf:block>";
  test::BlockFlow single(content, 200);
  ASSERT_EQ(single.run(), 1);
  const std::vector<std::string> expected = regionLines(single);
  ASSERT_GT(expected.size(), 10u);
  uint32_t seed = 12345;
  for (int trial = 0; trial < 12; ++trial) {
    seed = seed * 1103515245u + 12345u;
    const float height = float(25 + (seed >> 16) % 120);
    SCOPED_TRACE(height);
    test::BlockFlow paged(content, 200, height);
    const int32_t regions = paged.run();
    EXPECT_GT(regions, 1);
    EXPECT_EQ(regionLines(paged), expected);
  }
}

// A region whose checkpoint has left the area tree ends where it is: the
// line found not to fit below its end, never placed, starts the next
// region, so the regions and the area taken out still hold every line once.
TEST(InlineProcessorTest, ALineLeftBeforeABreakThatCannotBeRestoredStartsTheNextRegion) {
  std::string words;
  for (int i = 0; i < 12; ++i) words += i % 2 == 0 ? "XXX X " : "XX <atf:inline font-size='10px'>XXXX</atf:inline> ";
  const std::string content =
      "<atf:block font-family='Ahem' font-size='20px' line-height='20px' widows='1' orphans='1'>" + words +
      "</atf:block>";
  test::BlockFlow single(content, 200);
  ASSERT_EQ(single.run(), 1);
  const std::vector<std::string> expected = regionLines(single);
  ASSERT_GT(expected.size(), 8u);

  test::BlockFlow paged(content, 200, 50);
  FlowProcessor& flow = *paged.flow;
  int32_t regions = 1;
  const auto nextRegion = [&] {
    std::unique_ptr<LayoutContext> region = paged.fixture.context->clone();
    while (region->elements().depth() > 1) region->popElement();
    region->areas().clearAreasFrom(1);
    region->areas().openBoxArea(0, 1, regions++);
    flow.inlineSize = 200;
    flow.newRegion(*region);
    flow.lastLineArea = uft::Value();
  };
  ASSERT_FALSE(flow.run());
  nextRegion();
  // Two lines in the second region, then its block's area is taken out:
  // the checkpoint after the second line no longer leads into the region.
  ASSERT_NE(dynamic_cast<InlineProcessor*>(flow.top()), nullptr);
  for (int line = 0; line < 2; ++line) {
    flow.keepRunning();
    flow.top()->process();
  }
  AreaTreeNode* block = childAt(childAt(nodeOf(paged.pageSet), 1), 0);
  ASSERT_NE(block, nullptr);
  const uft::Value taken = valueOf(block);
  unlink(block);
  ASSERT_FALSE(flow.run());
  EXPECT_EQ(paged.fixture.reporter.warnings, std::vector<std::string>{"W_LYT_BREAK_NOT_RESTORED"});
  do {
    nextRegion();
  } while (!flow.run() && regions < 20);

  // Put back, the area taken out shows the lines placed before.
  insertChild(childAt(nodeOf(paged.pageSet), 1), nodeOf(taken), nullptr);
  EXPECT_EQ(regionLines(paged), expected);
}

// A paragraph over many regions goes on in each region with the run list
// and the paragraph it was collected into: every line shows the same
// glyphs at the same place along it as in one pass, the region's lines
// stacked from the region's top.
TEST(InlineProcessorTest, ALongParagraphResumedInRegionsKeepsItsLines) {
  std::string words;
  for (int i = 0; i < 60; ++i) words += i % 3 == 0 ? "XXX X " : i % 3 == 1 ? "XX XXXX " : "X XX XXXXX ";
  const std::string content =
      "<atf:block font-family='Ahem' font-size='20px' line-height='20px' widows='1' orphans='1'>" + words +
      "</atf:block>";
  test::BlockFlow single(content, 200);
  ASSERT_EQ(single.run(), 1);
  const test::AreaWalk one = single.areas();
  ASSERT_GT(one.textBoxes.size(), 20u);
  for (const int linesPerRegion : {1, 3, 7}) {
    SCOPED_TRACE(linesPerRegion);
    test::BlockFlow paged(content, 200, float(20 * linesPerRegion));
    EXPECT_GT(paged.run(), 1);
    size_t line = 0;
    for (int32_t r = 0; r < paged.regionCount(); ++r) {
      const test::AreaWalk region = paged.areas(r);
      for (size_t j = 0; j < region.textBoxes.size() && line < one.textBoxes.size(); ++j, ++line) {
        SCOPED_TRACE(line);
        const test::Rect& want = one.textBoxes[line];
        const test::Rect& got = region.textBoxes[j];
        EXPECT_EQ(region.texts[j], one.texts[line]);
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.width, want.width);
        EXPECT_EQ(got.y - region.textBoxes[0].y, want.y - one.textBoxes[line - j].y);
      }
    }
    EXPECT_EQ(line, one.textBoxes.size());
  }
}

// A leaf of a region's area tree: its kind, where it stands in the tree
// (the source ordinals of its ancestors below the region, its own last),
// what it shows and its x in the region.
struct Leaf {
  uint32_t kind;
  std::string path;
  std::string text;
  float x;
  bool operator==(const Leaf& o) const { return kind == o.kind && path == o.path && text == o.text && x == o.x; }
};

std::ostream& operator<<(std::ostream& out, const Leaf& leaf) {
  return out << leaf.kind << " at " << leaf.path << " '" << leaf.text << "' x " << leaf.x;
}

// Whether the node stands for a link of the document: it carries the
// link's mark.
bool hasLink(const AreaTreeNode* node) {
  bool found = false;
  forEachEntry(node->attributes, [&found](const uft::Value& key, const uft::Value&) {
    if (uft::String::equalsCString(key.toString(), "link-mark")) found = true;
  });
  return found;
}

// The group areas of a tree that a region must not hold more of than one
// pass: those that hold no leaf, and those that follow a sibling group of
// the same element (its areas doubled, which paths by source ordinal do
// not tell apart).
struct Groups {
  int empty = 0;
  int doubled = 0;
};

// The leaves below node in tree order, their paths marking the areas with
// a link, and the groups counted.
void collectLeaves(AreaTreeNode* node, const std::string& path, float x, const mdom::Node& sourceRoot,
                   std::vector<Leaf>* leaves, Groups* groups) {
  x += node->x;
  const std::string own = path + "/" + std::to_string(node->sourceIndex) + (hasLink(node) ? "L" : "");
  if (nodeClass(node) == NodeClass::kLeaf) {
    leaves->push_back(Leaf{nodeType(node), own, test::shownText(node, sourceRoot), x});
    return;
  }
  const size_t before = leaves->size();
  for (int32_t i = 0; i < childCount(node); ++i) {
    AreaTreeNode* child = childAt(node, i);
    if (nodeClass(child) != NodeClass::kLeaf) {
      for (int32_t k = 0; k < i; ++k) {
        const AreaTreeNode* earlier = childAt(node, k);
        if (nodeClass(earlier) != NodeClass::kLeaf && earlier->sourceIndex == child->sourceIndex &&
            nodeType(earlier) == nodeType(child)) {
          ++groups->doubled;
          break;
        }
      }
    }
    collectLeaves(child, own, x, sourceRoot, leaves, groups);
  }
  if (leaves->size() == before) ++groups->empty;
}

// The leaves of the regions are those of one pass; the first that is not
// is reported.
void expectSameLeaves(const std::vector<Leaf>& regions, const std::vector<Leaf>& one) {
  ASSERT_EQ(regions.size(), one.size());
  const auto differs = std::mismatch(regions.begin(), regions.end(), one.begin());
  if (differs.first != regions.end()) {
    ADD_FAILURE() << "leaf " << (differs.first - regions.begin()) << ": " << *differs.first << " instead of "
                  << *differs.second;
  }
}

// Inline elements in a paragraph over many regions: each region goes on
// with the items collected in the first, their areas opened again under
// the areas of their elements in the new region, so that the regions'
// leaves are those of one pass (their text, their place along the line
// and in the tree), and no region holds areas of elements it shows
// nothing of.
TEST(InlineProcessorTest, InlineElementsResumedInRegionsKeepTheirAreas) {
  std::string words;
  for (int i = 0; i < 12; ++i) words += i % 3 == 0 ? "XXX X " : i % 3 == 1 ? "XX XXXX " : "X XX XXXXX ";
  const std::string span = "<atf:inline font-size='10px'>";
  const std::string boxed = "<atf:inline border='2px solid blue' padding='0 5px' margin='0 3px'>";
  const struct {
    const char* name;
    std::string body;
  } kCases[] = {
      {"nested", words + span + "XX X <atf:inline font-size='15px'>XXX XX</atf:inline> X</atf:inline> " + words + span +
                     "X " + span + "XX " + span + "XXX</atf:inline></atf:inline></atf:inline> " + words},
      {"open across breaks", words + span + words + words + words + "</atf:inline>" + words},
      {"first content in a span", span + words + "</atf:inline>" + words + span + words + "</atf:inline>"},
      {"edges", words + boxed + words + "</atf:inline> " + words + boxed + "XX</atf:inline>" + boxed +
                    "</atf:inline> " + words + boxed + words + words + "</atf:inline>"},
      {"line breaks", words + "<atf:br/>" + span + "XX<atf:br/>XXX " + words + "</atf:inline>" + words},
      // Lines taller than their first item.
      {"superscripts and sizes", words + "XX <atf:inline vertical-align='super' font-size='10px'>X</atf:inline> " +
                                     words + "X <atf:inline font-size='30px'>XX X</atf:inline> " + words +
                                     "XXX <atf:inline vertical-align='top' font-size='10px'>XX</atf:inline> " + words +
                                     "X <atf:inline vertical-align='sub' font-size='10px'>XX</atf:inline> " + words},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string content =
        "<atf:block font-family='Ahem' font-size='20px' line-height='20px' widows='1' orphans='1'>" + c.body +
        "</atf:block>";
    test::BlockFlow single(content, 200);
    ASSERT_EQ(single.run(), 1);
    std::vector<Leaf> one;
    Groups inOne;
    collectLeaves(childAt(nodeOf(single.pageSet), 0), "", 0, single.fixture.element({}), &one, &inOne);
    ASSERT_GT(one.size(), 20u);
    ASSERT_EQ(inOne.empty, 0);
    for (const int linesPerRegion : {1, 2, 5}) {
      SCOPED_TRACE(linesPerRegion);
      test::BlockFlow paged(content, 200, float(20 * linesPerRegion));
      EXPECT_GT(paged.run(100), 2);
      std::vector<Leaf> regions;
      Groups inRegions;
      for (int32_t r = 0; r < paged.regionCount(); ++r) {
        collectLeaves(childAt(nodeOf(paged.pageSet), r), "", 0, paged.fixture.element({}), &regions, &inRegions);
      }
      expectSameLeaves(regions, one);
      EXPECT_EQ(inRegions.empty, 0);
      EXPECT_EQ(inRegions.doubled, inOne.doubled);
    }
  }
}

// The leaves of the XHTML document laid out on one page 200 wide; on
// pages of each height (more than minPages of them) the pages' leaves are
// those of the one page, and no page holds an empty group or more doubled
// ones.
std::vector<Leaf> expectPagesShowOnePage(const std::string& xhtml, const std::vector<float>& heights,
                                         int32_t minPages) {
  test::XhtmlFlow whole(xhtml, 200, 20000, true);
  EXPECT_TRUE(whole.found);
  EXPECT_EQ(whole.pageCount, 1);
  std::vector<Leaf> one;
  Groups inOne;
  collectLeaves(childAt(nodeOf(whole.pages), 0), "", 0, whole.sourceRoot, &one, &inOne);
  for (const float height : heights) {
    SCOPED_TRACE(height);
    test::XhtmlFlow paged(xhtml, 200, height, true);
    EXPECT_GT(paged.pageCount, minPages);
    std::vector<Leaf> pages;
    Groups inPages;
    for (int32_t i = 0; i < paged.pageCount; ++i) {
      collectLeaves(childAt(nodeOf(paged.pages), i), "", 0, paged.sourceRoot, &pages, &inPages);
    }
    expectSameLeaves(pages, one);
    EXPECT_EQ(inPages.empty, 0);
    EXPECT_EQ(inPages.doubled, inOne.doubled);
  }
  return one;
}

// The same for a document's paragraph with links, emphasis and raised
// text over many pages: the link areas of each page stand where one page
// has them.
TEST(InlineProcessorTest, LinksResumedOnPagesKeepTheirAreas) {
  std::string body;
  for (int i = 0; i < 40; ++i) {
    body += i % 4 == 0   ? "<a href='#p" + std::to_string(i) + "'>XX XXX X XXXX</a> "
            : i % 4 == 2 ? "<em>XXX <a href='#q'>X XX</a> XXXXX</em> "
            : i % 8 == 3 ? "XX<sup>X</sup> XXXX <span style='vertical-align: top; font-size: 8px'>X</span> XXX "
                         : "XX XXXX X XXX ";
  }
  const std::string xhtml =
      "<html xmlns='http://www.w3.org/1999/xhtml'><head/><body style='margin: 0'>"
      "<p id='p0' style='widows: 1; orphans: 1; line-height: 16px'>" +
      body + "</p><p id='q'>X</p></body></html>";
  const std::vector<Leaf> one = expectPagesShowOnePage(xhtml, {16.0f, 48.0f}, 3);
  EXPECT_GT(std::count_if(one.begin(), one.end(), [](const Leaf& l) { return l.path.find('L') != std::string::npos; }),
            10);
}

// A document's paragraph of rubies whose bases line ends divide, over
// many pages: each page goes on with the rubies the last one divided, and
// the pages' leaves are those of one page (every base part and ruby text
// once, in its place along its line), whether a ruby's text went on with
// the rest of its base or stayed on the line before.
TEST(InlineProcessorTest, DividedRubiesResumedOnPagesKeepTheirTexts) {
  const char* const kBases[] = {"\u5bbf\u4e8c\u4e01\u76ee", "\u4e8c\u4e01\u76ee\u5bbf\u4e8c", "\u4e01\u76ee\u5bbf"};
  const char* const kTexts[] = {"XX", "XXXXXX", "X<span>XX</span>"};
  std::string body;
  for (int i = 0; i < 30; ++i) {
    body += std::string(i % 2 == 0 ? "XX " : "X") + "<ruby>" + kBases[i % 3] + "<rt>" + kTexts[i % 3] + "</rt></ruby>";
  }
  const std::string xhtml =
      "<html xmlns='http://www.w3.org/1999/xhtml'><head/><body style='margin: 0'>"
      "<p style='widows: 1; orphans: 1; line-height: 32px'>" +
      body + "</p></body></html>";
  expectPagesShowOnePage(xhtml, {32.0f, 64.0f, 160.0f}, 2);
}

// The document's quality engine, counting the text runs it makes.
class CountingTextEngine final : public TextEngine {
 public:
  void fontVerticalMetrics(const uft::Value& font, float* ascent, float* descent, float* leading) override {
    m_engine->fontVerticalMetrics(font, ascent, descent, leading);
  }
  float fontXHeight(const uft::Value& font) override { return m_engine->fontXHeight(font); }
  mtext::Ref<mtext::GlyphRun> createTextRun(const uft::Value& textContext,
                                            const mtext::GlyphRunSettings& settings) override {
    ++runs;
    return m_engine->createTextRun(textContext, settings);
  }
  mtext::Ref<mtext::ExternalObject> createInlineBox(float advance, int32_t kind, uft::AtomIndex writingMode,
                                                    const uft::Value& locale, bool flag, bool pre) override {
    return m_engine->createInlineBox(advance, kind, writingMode, locale, flag, pre);
  }
  mtext::Ref<mtext::ListOfGlyphRuns> createParagraph(const uft::Value& textContext, bool justify,
                                                     uft::AtomIndex writingMode, uft::AtomIndex lineBreak,
                                                     const uft::Value& locale) override {
    return m_engine->createParagraph(textContext, justify, writingMode, lineBreak, locale);
  }
  [[nodiscard]] int64_t paragraphCharacterLimit() const override { return m_engine->paragraphCharacterLimit(); }

  int64_t runs = 0;

 private:
  TextEngine* m_engine = documentTextEngines().quality;
};

// Lines ended by forced breaks (preserved newlines, line break elements)
// over many regions: each region goes on with the runs collected once, not
// with the block's content collected again (which costs the block's length
// once per region), and the regions hold the lines of one pass.
TEST(InlineProcessorTest, ForcedLinesOverManyRegionsAreCollectedOnce) {
  struct Case {
    const char* name;
    const char* attributes;
    const char* lineEnd;
  };
  const Case cases[] = {{"newline", " white-space='pre'", "\n"}, {"br", "", "<atf:br/>"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string lines;
    for (int i = 0; i < 40; ++i) lines += std::string(i % 2 == 0 ? "XX XXX" : "X XX") + c.lineEnd;
    const std::string content =
        "<atf:block font-family='Ahem' font-size='20px' line-height='20px' widows='1' "
        "orphans='1'" +
        std::string(c.attributes) + ">" + lines + "X</atf:block>";
    CountingTextEngine singleEngine;
    const TextEngines singleEngines{&singleEngine, &singleEngine};
    test::BlockFlow single(content, 200, FlowProcessor::kUnbounded, uft::atoms::k_horizontal_tb, &singleEngines);
    ASSERT_EQ(single.run(), 1);
    const std::vector<std::string> expected = regionLines(single);
    ASSERT_GT(expected.size(), 40u);

    CountingTextEngine pagedEngine;
    const TextEngines pagedEngines{&pagedEngine, &pagedEngine};
    test::BlockFlow paged(content, 200, 40, uft::atoms::k_horizontal_tb, &pagedEngines);
    EXPECT_GT(paged.run(), 15);
    EXPECT_EQ(regionLines(paged), expected);
    EXPECT_LE(pagedEngine.runs, 2 * singleEngine.runs);
  }
}

// Floats nested sixteen deep, a word in each and margins on every other
// level: a float is measured for its shrink-to-fit width, then laid out.
// Laying a float out in full inside the measuring pass of the float around
// it lays every level below out again there, 2^depth passes, each setting
// its word; measuring a float again in the layout pass because the
// percentage bases differ from those of the measuring pass (though nothing
// in it is a percentage) makes depth^2 / 2. A float measured only there,
// and in the layout pass taking the widths its measurement kept, sets each
// word a few times; each float is as wide as its word and the margin boxes
// of the floats inside it.
TEST(InlineProcessorTest, NestedFloatsAreMeasuredOncePerPlace) {
  constexpr int kDepth = 16;
  std::string content;
  std::vector<float> expected;
  float inner = 0;  // the margin box of the float inside, if any
  for (int i = 0; i < kDepth; ++i) {
    const bool margins = i % 2 == 1;
    content = std::string("<atf:float-container float='left'") + (margins ? " margin='1px'" : "") + ">a" + content +
              "</atf:float-container>";
    expected.push_back(2 + inner);
    inner = expected.back() + (margins ? 2 : 0);
  }
  content = "<atf:block font-family='Ahem' font-size='2px' line-height='2px'>" + content + "</atf:block>";
  CountingTextEngine engine;
  const TextEngines engines{&engine, &engine};
  test::BlockFlow flow(content, 200, FlowProcessor::kUnbounded, uft::atoms::k_horizontal_tb, &engines);
  ASSERT_EQ(flow.run(), 1);
  EXPECT_GE(engine.runs, kDepth);
  EXPECT_LE(engine.runs, 3 * kDepth);
  std::vector<float> widths;
  for (const test::Rect& box : flow.areas().contents) {
    if (box.width != 200) widths.push_back(box.width);  // not the block
  }
  std::sort(widths.begin(), widths.end());
  EXPECT_EQ(widths, expected);
}

// Floats and inline boxes nested past 512 deep: each runs its flow on the
// stack inside the one around it, so that a document nesting them some
// thousands deep ran out of stack. The 512 outer boxes are laid out; the
// box inside the last is left out with all it holds, and a warning says so.
TEST(InlineProcessorTest, BoxesNestedPastTheLimitAreLeftOut) {
  struct Case {
    const char* element;
    const char* attributes;
  };
  constexpr Case kCases[] = {{"atf:float-container", " float='left'"}, {"atf:inline-container", ""}};
  constexpr int kLaidOut = 512;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.element);
    std::string content;
    for (int i = 0; i < kLaidOut + 2; ++i) {
      content = std::string("<") + c.element + c.attributes + ">a" + content + "</" + c.element + ">";
    }
    content = "<atf:block font-family='Ahem' font-size='2px' line-height='2px'>" + content + "</atf:block>";
    test::BlockFlow flow(content, 20000, FlowProcessor::kUnbounded, uft::atoms::k_horizontal_tb);
    ASSERT_EQ(flow.run(), 1);
    int boxes = 0;
    for (const test::Rect& box : flow.areas().contents) {
      if (box.width != 20000) ++boxes;  // not the block
    }
    EXPECT_EQ(boxes, kLaidOut);
    const std::vector<std::string>& warnings = flow.fixture.reporter.warnings;
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), "W_LYT_BOX_TOO_DEEP"), warnings.end());
  }
}

// The widths a layout left on the nodes are no other layout's to take: a
// new context over the same document measures every float again and sets
// each word as often as the first.
TEST(InlineProcessorTest, ANewLayoutOfTheDocumentMeasuresItsFloatsAgain) {
  std::string content;
  for (int i = 0; i < 8; ++i) content = "<atf:float-container float='left'>a" + content + "</atf:float-container>";
  content = "<atf:block font-family='Ahem' font-size='2px' line-height='2px'>" + content + "</atf:block>";
  CountingTextEngine engine;
  const TextEngines engines{&engine, &engine};
  test::BlockFlow flow(content, 200, FlowProcessor::kUnbounded, uft::atoms::k_horizontal_tb, &engines);
  ASSERT_EQ(flow.run(), 1);
  const int64_t first = engine.runs;
  test::LayoutFixture& f = flow.fixture;
  LayoutContext context(&f.processor, engines, false, -1, &f.reporter);
  context.pushElement(f.element({}), 0);
  context.pushElement(f.element({0}), 0);
  context.areas().openArea(xda::nameIdOf(xda::kRvtPageset), 0, 0, -1, kContainerArea);
  FlowProcessor again(context);
  again.inlineSize = 200;
  again.pageNumber = 1;
  again.startBlock();
  ASSERT_TRUE(again.run());
  EXPECT_EQ(engine.runs - first, first);
}

// A float whose width resolves a percentage of its base, inside another:
// measured under the base of the outer float's measuring pass (the block's
// 200px), then laid out inside the outer float, narrower, it is measured
// again, as its measurement holds only under the base it had. A minimum
// width of half the base makes it 100px, the outer float 2px more, and
// 51px inside that; an indent of half the base makes it 102px, the outer
// float 104px, and 54px inside that. A margin or padding of half the base
// on a float inside it makes it 104px, the outer float 106px, and 57px
// inside that.
TEST(InlineProcessorTest, AFloatMeasuredWithPercentagesIsMeasuredAgainUnderAnotherBase) {
  struct Case {
    const char* name;
    const char* inner;          // the attributes of the float inside the outer one
    const char* nested;         // the content of that float
    std::vector<float> widths;  // of the content boxes, sorted
  };
  const Case cases[] = {
      {"min-width", "min-width='50%'", "b", {51, 102, 200}},
      {"text-indent", "text-indent='50%'", "b", {54, 104, 200}},
      {"margin", "", "b<atf:float-container float='left' margin-left='50%'>c</atf:float-container>", {2, 57, 106, 200}},
      {"padding",
       "",
       "b<atf:float-container float='left' padding-left='50%'>c</atf:float-container>",
       {2, 57, 106, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::BlockFlow flow(
        std::string("<atf:block font-family='Ahem' font-size='2px' line-height='2px'><atf:float-container "
                    "float='left'>a<atf:float-container float='left' ") +
            c.inner + ">" + c.nested + "</atf:float-container></atf:float-container></atf:block>",
        200);
    ASSERT_EQ(flow.run(), 1);
    std::vector<float> widths;
    for (const test::Rect& box : flow.areas().contents) widths.push_back(box.width);
    std::sort(widths.begin(), widths.end());
    EXPECT_EQ(widths, c.widths);
  }
}

// A shrink-to-fit box inside one being measured is sized from its own
// measurement and lays no content out in the pass after it; its margins
// still belong to the width measured around it, as they do when it is laid
// out in full. A box with no height keeps its margins out of the
// measurement either way.
TEST(InlineProcessorTest, NestedBoxMarginsCountInTheMeasurementAroundThem) {
  // The measured box around "a " and the nested box, at the '#'.
  const std::string inFloat = "<atf:float-container float='left'>#</atf:float-container>";
  const std::string inCell =
      "<atf:table-block border-spacing='0px'><atf:table-row><atf:table-cell>#</atf:table-cell></atf:table-row>"
      "</atf:table-block>";
  const std::string inCellInFloat = "<atf:float-container float='left'>" + inCell + "</atf:float-container>";
  struct Case {
    const char* name;
    const std::string& outer;
    const char* nested;
    float width;  // of the measured box
  };
  const Case cases[] = {
      {"float", inFloat, "<atf:float-container float='left' margin='5px'>b</atf:float-container>", 40},
      {"float-sides", inFloat,
       "<atf:float-container float='left' margin-left='7px' margin-right='3px'>b</atf:float-container>", 40},
      {"float-percent", inFloat, "<atf:float-container float='left' margin='10%'>b</atf:float-container>", 70},
      {"float-negative", inFloat, "<atf:float-container float='left' margin-left='-5px'>b</atf:float-container>", 25},
      {"float-empty", inFloat, "<atf:float-container float='left' margin='5px'/>", 20},
      {"inline-block", inFloat, "<atf:inline-container margin='5px'>b</atf:inline-container>", 40},
      {"float-in-cell", inCell, "<atf:float-container float='left' margin='6px'>b</atf:float-container>", 42},
      {"cell-in-float", inCellInFloat, "<atf:float-container float='left' margin='6px'>b</atf:float-container>", 42},
  };
  for (const uft::AtomIndex mode : {uft::atoms::k_horizontal_tb, uft::atoms::k_vertical_rl}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (mode == uft::atoms::k_horizontal_tb ? " horizontal" : " vertical"));
      std::string measured = c.outer;
      measured.replace(measured.find('#'), 1, std::string("a ") + c.nested);
      test::BlockFlow flow(
          "<atf:block font-family='Ahem' font-size='10px' line-height='10px'>" + measured + "</atf:block>", 200,
          FlowProcessor::kUnbounded, mode);
      ASSERT_EQ(flow.run(), 1);
      float widest = 0;
      for (const test::Rect& box : flow.areas().contents) {
        if (box.width < 200) widest = std::max(widest, box.width);
      }
      EXPECT_EQ(widest, c.width);
    }
  }
}

#endif  // BOOKENGINE_CORPUS_DIR

// Text that no face can set: an engine that makes no paragraph (the
// stand-in) lays it out as nothing; the quality engine over a text context
// without faces sets it in lines of glyphs without advance. Either way the
// flow goes on with the blocks around it, across regions 40px tall.
TEST(InlineProcessorTest, TextWithoutAFaceTakesNoWidth) {
  const std::string content =
      "<atf:block height='30px'/><atf:block font-size='20px' line-height='20px' widows='1' orphans='1'>"
      "XX XXX X XXXX XX<atf:br/>XXX XX <atf:inline padding='0 5px'>XX</atf:inline> X</atf:block>"
      "<atf:block height='30px'/>";
  const struct {
    bool quality;
    int32_t regions;
    size_t texts;
  } cases[] = {{false, 2, 0}, {true, 3, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quality);
    test::LayoutFixture fixture("<atf:flow>" + content + "</atf:flow>");
    if (c.quality) {
      fixture.processor.fonts = mtext::makeTextContext(uft::Value(), 4243, uft::Value());
      mtext::TextContext::fromValue(fixture.processor.fonts)->fontSet = mtext::makeFontSet();
      fixture.context =
          std::make_unique<LayoutContext>(&fixture.processor, documentTextEngines(), false, -1, &fixture.reporter);
    }
    fixture.pushPath({0});
    const uft::Value pages =
        valueOf(fixture.context->areas().openArea(xda::nameIdOf(xda::kRvtPageset), 0, 0, -1, kContainerArea));
    FlowProcessor flow(*fixture.context);
    flow.writingMode = uft::atoms::k_horizontal_tb;
    flow.inlineSize = 100;
    flow.maxBlockPosition = 40;
    flow.pageNumber = 1;
    flow.startBlock();
    EXPECT_EQ(test::runInRegions(*fixture.context, flow, 100, 1, 10), c.regions);
    test::AreaWalk walk;
    walk.sourceRoot = fixture.element({});
    for (int32_t i = 0; i < childCount(nodeOf(pages)); ++i) walk.walk(childAt(nodeOf(pages), i), 0, 0, false);
    EXPECT_EQ(walk.texts.size(), c.texts);
    for (const test::Rect& box : walk.textBoxes) EXPECT_EQ(box.width, 0);
  }
}

}  // namespace
}  // namespace layout
