// A page sequence laid out into pages: each page's area, the flow poured
// into the columns of its region and continued on the next page, and the
// text of a chapter on its pages once each, in order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "block_layout_harness.h"
#include "layout/paginator.h"
#include "layout/property_ordinals.h"
#include "style/svg_matrix.h"

namespace layout {
namespace {

using test::LayoutFixture;

// How the text of a PagedFlow is set.
enum class Faces {
  kSquare,   // the quality engine over the square face, where the corpus is
  kNone,     // the quality engine without faces: every glyph 0 wide
};

// A page sequence of one flow, body, on pages of a master width wide and
// height tall whose body region has the given attributes, in a document of
// the given writing mode.
struct PagedFlow {
  PagedFlow(const std::string& content, float height, const std::string& region = "", Faces faces = Faces::kSquare,
            float width = 500, const uft::Value& writingMode = uft::Value())
      : fixture("<atf:layout><atf:layout-master master-name='page' host-width='" +
                std::to_string(static_cast<int>(width)) + "px' host-height='" +
                std::to_string(static_cast<int>(height)) + "px'><atf:region-general region-name='body' " + region +
                "/></atf:layout-master></atf:layout><atf:page-sequence master-reference='page'>"
                "<atf:flow flow-name='body'>" +
                content + "</atf:flow></atf:page-sequence>") {
    fixture.processor.writing = writingMode;
#ifdef BOOKENGINE_CORPUS_DIR
    if (faces == Faces::kSquare) fixture.processor.fonts = test::ahemTextContext(BOOKENGINE_CORPUS_DIR);
#endif
    if (faces == Faces::kNone || !fixture.processor.fonts.isNull()) {
      fixture.context = std::make_unique<LayoutContext>(&fixture.processor, documentTextEngines(), false, -1,
                                                        &fixture.reporter);
    }
    fixture.pushPath({});
    paginator = std::make_unique<Paginator>(fixture.context.get());
    paginator->start();
    sequence = fixture.context->areas().areaAt(fixture.context->elements().depth());
  }
  [[nodiscard]] int32_t pageCount() const { return childCount(sequence); }
  [[nodiscard]] AreaTreeNode* page(int32_t i) const { return childAt(sequence, i); }
  // The boxes and text of page i, in page coordinates.
  [[nodiscard]] test::AreaWalk areas(int32_t i) const {
    test::AreaWalk walk;
    // The tree's root is the page sequence's container.
    walk.sourceRoot = fixture.element({1});
    if (page(i) == nullptr) {
      ADD_FAILURE() << "no page " << i << ": the layout made " << pageCount();
      return walk;
    }
    walk.walk(page(i), 0, 0, false);
    return walk;
  }

  LayoutFixture fixture;
  std::unique_ptr<Paginator> paginator;
  AreaTreeNode* sequence = nullptr;
};

TEST(PageLayoutTest, PagesAreMadeAsFarAsAsked) {
  PagedFlow f("<atf:block height='60px'/><atf:block height='60px'/><atf:block height='60px'/>"
              "<atf:block height='60px'/><atf:block height='60px'/>",
              100);
  // A target of 0 makes one page.
  EXPECT_EQ(f.paginator->layoutPages(0), 0);
  EXPECT_EQ(f.pageCount(), 1);
  EXPECT_EQ(f.paginator->layoutPages(3), 0);
  EXPECT_EQ(f.pageCount(), 3);
  // The fifth block ends the flow on page 5: the page set is finished.
  EXPECT_EQ(f.paginator->layoutPages(10), 1);
  EXPECT_EQ(f.pageCount(), 5);
  for (int32_t i = 0; i < f.pageCount(); ++i) {
    SCOPED_TRACE(i);
    const AreaTreeNode* page = f.page(i);
    EXPECT_EQ(nodeType(page), xda::nameIdOf(xda::kRvtPage));
    EXPECT_EQ(attribute(page, uft::predefinedAtom(uft::atoms::k_width)), uft::Value::fromFloat(500));
    EXPECT_EQ(attribute(page, uft::predefinedAtom(uft::atoms::k_height)), uft::Value::fromFloat(100));
    const test::AreaWalk walk = f.areas(i);
    ASSERT_EQ(walk.boxes.size(), 2u);  // the flow's region box and one block
    EXPECT_FLOAT_EQ(walk.boxes[1].y, 0);
    EXPECT_FLOAT_EQ(walk.boxes[1].height, 60);
  }
  EXPECT_TRUE(f.fixture.reporter.warnings.empty());
}

TEST(PageLayoutTest, TwoColumnsAtTheirOffsets) {
  PagedFlow f("<atf:block height='60px'/><atf:block height='60px'/><atf:block height='60px'/>", 100,
              "column-count='2' column-gap='10px' margin-right='290px'");
  EXPECT_EQ(f.paginator->layoutPages(5), 1);
  ASSERT_EQ(f.pageCount(), 2);
  const test::AreaWalk first = f.areas(0);
  // Columns 100 wide at 0 and 110, each a region box with its block.
  ASSERT_EQ(first.boxes.size(), 4u);
  EXPECT_FLOAT_EQ(first.boxes[0].x, 0);
  EXPECT_FLOAT_EQ(first.boxes[0].width, 100);
  EXPECT_FLOAT_EQ(first.boxes[2].x, 110);
  EXPECT_FLOAT_EQ(first.boxes[3].x, 110);
  EXPECT_FLOAT_EQ(first.boxes[3].width, 100);
  EXPECT_EQ(f.areas(1).boxes.size(), 2u);
}

// Minimum page sizes measure a vertical page's height as its width: a page
// 500 wide and 1600 tall gets the master for pages 1000 wide (told by its
// background) only when its document is written vertically.
TEST(PageLayoutTest, VerticalPagesChooseMastersByTheirHeight) {
  for (const bool vertical : {false, true}) {
    SCOPED_TRACE(vertical);
    LayoutFixture f(
        "<atf:layout><atf:layout-master master-name='wide' host-width='500px' host-height='1600px' "
        "background-color='red'><atf:region-general region-name='body'/></atf:layout-master>"
        "<atf:layout-master master-name='narrow' host-width='500px' host-height='1600px'>"
        "<atf:region-general region-name='body'/></atf:layout-master></atf:layout>"
        "<atf:master-sequencing xmlns:kvq='http://ns.trelvik.com/2006/kvq'>"
        "<atf:master-sequencing-rule master-name='by-width'><atf:master-repeatable-alternatives>"
        "<atf:master-conditional-reference master-reference='wide' kvq:min-page-width='1000px'/>"
        "<atf:master-conditional-reference master-reference='narrow'/>"
        "</atf:master-repeatable-alternatives></atf:master-sequencing-rule></atf:master-sequencing>"
        "<atf:page-sequence master-reference='by-width'><atf:flow flow-name='body'>"
        "<atf:block height='10px'/></atf:flow></atf:page-sequence>");
    if (vertical) f.processor.writing = uft::predefinedAtom(uft::atoms::k_vertical_rl);
    f.pushPath({});
    Paginator paginator(f.context.get());
    paginator.start();
    EXPECT_EQ(paginator.layoutPages(1), 1);
    AreaTreeNode* pages = f.context->areas().areaAt(f.context->elements().depth());
    ASSERT_EQ(childCount(pages), 1);
    EXPECT_EQ(attribute(childAt(pages, 0), config(kViewportFillOrdinal)).isNull(), !vertical);
  }
}

TEST(PageLayoutTest, PageBreakValuesEndPages) {
  PagedFlow f("<atf:block height='10px' page-break-after='always'/><atf:block height='10px'/>"
              "<atf:block height='10px' page-break-before='always'/><atf:block height='10px'/>",
              500);
  EXPECT_EQ(f.paginator->layoutPages(10), 1);
  ASSERT_EQ(f.pageCount(), 3);
  EXPECT_EQ(f.areas(0).boxes.size(), 2u);
  EXPECT_EQ(f.areas(1).boxes.size(), 2u);
  EXPECT_EQ(f.areas(2).boxes.size(), 3u);
}

TEST(PageLayoutTest, ASubflowIsPlacedInTheRegionOfItsName) {
  LayoutFixture f(
      "<atf:layout><atf:layout-master master-name='page' host-width='500px' host-height='200px'>"
      "<atf:region-general region-name='body'/><atf:region-perimeter region-name='notes' extent='30px' "
      "region-side='after'/></atf:layout-master></atf:layout><atf:page-sequence master-reference='page'>"
      "<atf:flow flow-name='body'><atf:block height='20px'/><atf:subflow flow-name='notes'><atf:block "
      "height='5px'/></atf:subflow><atf:block height='20px'/></atf:flow>"
      "</atf:page-sequence>");
  f.pushPath({});
  Paginator paginator(f.context.get());
  paginator.start();
  AreaTreeNode* sequence = f.context->areas().areaAt(f.context->elements().depth());
  EXPECT_EQ(paginator.layoutPages(3), 1);
  ASSERT_EQ(childCount(sequence), 1);
  test::AreaWalk walk;
  walk.walk(childAt(sequence, 0), 0, 0, false);
  // The body's box with its two blocks, one after the other, then the
  // notes region's box with the sub-flow and its block at the region's top.
  ASSERT_EQ(walk.boxes.size(), 6u);
  EXPECT_FLOAT_EQ(walk.boxes[0].height, 40);
  EXPECT_FLOAT_EQ(walk.boxes[2].y, 20);
  EXPECT_FLOAT_EQ(walk.boxes[3].y, 170);
  EXPECT_FLOAT_EQ(walk.boxes[4].height, 5);
  EXPECT_FLOAT_EQ(walk.boxes[5].y, 170);
  EXPECT_FLOAT_EQ(walk.boxes[5].width, 500);
}

TEST(PageLayoutTest, StaticContentOnEveryPageAndAnUnboundedPageGrows) {
  LayoutFixture f(
      "<atf:layout><atf:layout-master master-name='page' host-width='500px' host-height='100px'>"
      "<atf:region-general region-name='body'/><atf:region-perimeter region-name='top' extent='20px' "
      "region-side='before' kvq:region-overlap='float' xmlns:kvq='http://ns.trelvik.com/2006/kvq'/>"
      "</atf:layout-master></atf:layout><atf:page-sequence master-reference='page'>"
      "<atf:static-content flow-name='top'><atf:block height='7px'/></atf:static-content>"
      "<atf:flow flow-name='body'><atf:block height='60px' border-top='1px solid'/><atf:block height='60px' "
      "border-top='1px solid'/></atf:flow></atf:page-sequence>");
  f.pushPath({});
  Paginator paginator(f.context.get());
  paginator.start();
  AreaTreeNode* sequence = f.context->areas().areaAt(f.context->elements().depth());
  EXPECT_EQ(paginator.layoutPages(5), 1);
  ASSERT_EQ(childCount(sequence), 2);
  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    test::AreaWalk walk;
    walk.walk(childAt(sequence, i), 0, 0, false);
    // The static content's region box and block, then the body's.
    ASSERT_EQ(walk.boxes.size(), 4u);
    EXPECT_FLOAT_EQ(walk.boxes[1].height, 7);
    EXPECT_FLOAT_EQ(walk.boxes[3].height, 61);
  }

  LayoutFixture g(
      "<atf:layout><atf:layout-master master-name='page' host-width='500px' page-height='indefinite'>"
      "<atf:region-general region-name='body'/></atf:layout-master></atf:layout>"
      "<atf:page-sequence master-reference='page'><atf:flow flow-name='body'><atf:block height='60px'/>"
      "<atf:block height='70px' margin-bottom='5px'/></atf:flow></atf:page-sequence>");
  g.pushPath({});
  Paginator endless(g.context.get());
  endless.start();
  AreaTreeNode* pages = g.context->areas().areaAt(g.context->elements().depth());
  EXPECT_EQ(endless.layoutPages(5), 1);
  ASSERT_EQ(childCount(pages), 1);
  EXPECT_EQ(attribute(childAt(pages, 0), uft::predefinedAtom(uft::atoms::k_height)), uft::Value::fromFloat(135));
}

// The cases below are set in the corpus's Ahem face.
#ifdef BOOKENGINE_CORPUS_DIR

// The letters of every page of f, in order, white space left out.
std::string shownLetters(const PagedFlow& f) {
  std::string shown;
  for (int32_t i = 0; i < f.pageCount(); ++i) {
    for (const std::string& text : f.areas(i).texts) {
      for (char c : text) {
        if (c != ' ') shown.push_back(c);
      }
    }
  }
  return shown;
}

TEST(PageLayoutTest, InlineBoxEdgesBrokenAcrossPagesKeepEveryLetterOnce) {
  // An inline's percentages resolve against its block, here 7 wide inside
  // a parent 0 wide: its padding must not change when the lines are taken
  // up again after a break. Auto margins of an inline count 0 on the line.
  const struct {
    const char* content;
    float height;
    const char* region;
  } kCases[] = {
      {"<atf:block padding='50%'><atf:block margin-left='-7px'><atf:inline padding='50%'>bbbb bbbbb eee a a "
       "a</atf:inline></atf:block></atf:block>",
       140, "margin-right='200px'"},
      {"<atf:block width='shrink-to-fit'><atf:block padding='50%'><atf:block margin-left='-7px'>x <atf:inline "
       "padding='50%'>bbbb bbbbb eee a a a</atf:inline> y</atf:block></atf:block></atf:block>",
       140, "column-count='2' column-gap='10px' margin-right='200px'"},
      {"<atf:block border='3px dashed red'><atf:block border='3px dashed red'><atf:block border='3px dashed "
       "red'>gggggggg vvv yyy gggg lllllllll ddd eeeeeee eeeeee gggggggg e nnnnn t uuuuuuu mmmm pppp oooo "
       "<atf:block margin='10px 20px'><atf:block margin-bottom='10px'/><atf:block "
       "margin-bottom='10px'/></atf:block></atf:block><atf:inline margin-left='auto'>bbb ccc "
       "a</atf:inline></atf:block></atf:block>",
       40, "column-count='3' column-gap='10px' margin-right='200px'"},
  };
  for (const auto& c : kCases) {
    for (Faces faces : {Faces::kNone, Faces::kSquare}) {
      SCOPED_TRACE(c.content);
      PagedFlow f(std::string("<atf:block font-size='16px' font-family='Ahem'>") + c.content + "</atf:block>",
                  c.height, c.region, faces);
      EXPECT_EQ(f.paginator->layoutPages(1000), 1);
      std::string letters;
      bool markup = false;
      for (const char* at = c.content; *at != 0; ++at) {
        if (*at == '<' || *at == '>') {
          markup = *at == '<';
        } else if (!markup && *at != ' ') {
          letters.push_back(*at);
        }
      }
      EXPECT_EQ(shownLetters(f), letters);
    }
  }
}


TEST(PageLayoutTest, EveryCharacterOnceInOrderOverRandomPageHeights) {
  std::string content;
  std::string expected;
  for (int i = 0; i < 30; ++i) {
    std::string words;
    for (int w = 0; w <= i % 7; ++w) words += (w == 0 ? "" : " ") + std::string(1 + (i * 3 + w) % 5, char('a' + (i + w) % 26));
    expected += words;
    content += "<atf:block font-family='Ahem' font-size='10px' line-height='10px' margin-top='" +
               std::to_string(i % 4 * 5) + "px'" + (i % 5 == 0 ? " padding='3px'" : "") + ">" + words +
               "</atf:block>";
  }
  for (float height : {35.0f, 52.0f, 77.0f, 120.0f, 333.0f}) {
    SCOPED_TRACE(height);
    PagedFlow f(content, height, "margin-right='430px'");
    EXPECT_EQ(f.paginator->layoutPages(1000), 1);
    const std::string shown = shownLetters(f);
    std::string letters;
    for (char c : expected) {
      if (c != ' ') letters.push_back(c);
    }
    EXPECT_EQ(shown, letters);
  }
}

// Vertical-rl pages 100px tall against chromium's vertical-rl boxes of
// tests/layout/oracle/vertical_columns.html: each line is a column, the
// first at the right edge, the next to its left; blocks stack leftwards.
// A page of unbounded width is as wide as chromium's box of unset width:
// what its content uses.
TEST(PageLayoutTest, VerticalColumnsAgreeWithChromium) {
  struct Expected {
    float width = 0;
    std::vector<test::Rect> columns;
  };
  std::map<std::string, Expected> chromium;
  std::ifstream table(BOOKENGINE_TEST_DATA "/layout/chromium_vertical_columns.txt");
  for (std::string line; std::getline(table, line);) {
    std::istringstream in(line);
    std::string name;
    std::string first;
    in >> name >> first;
    Expected& e = chromium[name];
    if (first == "width") {
      in >> e.width;
      continue;
    }
    float right = 0;
    float top = 0;
    float bottom = 0;
    in >> right >> top >> bottom;
    e.columns.push_back(test::Rect{std::stof(first), top, right - std::stof(first), bottom - top});
  }
  const std::string square = " font-family='Ahem' font-size='20px' line-height='20px'";
  const struct {
    const char* name;
    std::string content;
    bool bounded;
  } cases[] = {
      {"bounded", "<atf:block" + square + ">XXX XX XXXX X XX</atf:block>", true},
      // Block sizes and margins are the flow's: height runs leftwards,
      // margin-top is on the right.
      {"bounded-blocks",
       "<atf:block height='30px'" + square + ">X</atf:block><atf:block margin-top='10px'" + square +
           ">XX XX</atf:block>",
       true},
      {"unbounded", "<atf:block" + square + ">XXX XX XXXX X XX</atf:block>", false},
      {"unbounded-blocks", "<atf:block height='60px'/><atf:block height='70px' margin-bottom='5px'/>", false},
  };
  ASSERT_EQ(chromium.size(), std::size(cases));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Expected& expected = chromium[c.name];
    PagedFlow f(c.content, 100, "", Faces::kSquare, c.bounded ? expected.width : 100000,
                uft::predefinedAtom(uft::atoms::k_vertical_rl));
    EXPECT_EQ(f.paginator->layoutPages(5), 1);
    ASSERT_EQ(f.pageCount(), 1);
    AreaTreeNode* page = f.page(0);
    EXPECT_EQ(attribute(page, uft::predefinedAtom(uft::atoms::k_width)), uft::Value::fromFloat(expected.width));
    EXPECT_EQ(attribute(page, uft::predefinedAtom(uft::atoms::k_height)), uft::Value::fromFloat(100));
    // The region's box turns the flow a quarter: its lines run down, its
    // blocks leftwards from the box's right edge.
    AreaTreeNode* region = childAt(page, 0);
    ASSERT_NE(region, nullptr);
    const svg::Matrix* turn = svg::Matrix::fromValue(attribute(region, uft::predefinedAtom(uft::atoms::k_transform)));
    ASSERT_NE(turn, nullptr);
    test::AreaWalk walk;
    walk.walk(region, 0, 0, false);
    ASSERT_EQ(walk.textBoxes.size(), expected.columns.size());
    for (size_t i = 0; i < expected.columns.size(); ++i) {
      SCOPED_TRACE(i);
      const test::Rect& line = walk.textBoxes[i];
      const test::Rect& column = expected.columns[i];
      EXPECT_NEAR(float(turn->e) - line.y - line.height, column.x, 0.5f);
      EXPECT_NEAR(line.height, column.width, 0.5f);
      EXPECT_NEAR(float(turn->f) + line.x, column.y, 0.5f);
      EXPECT_NEAR(line.width, column.height, 0.5f);
    }
  }
}

// The transform a reader of the area tree sees for a node when it walks
// the node's attributes.
const svg::Matrix* iteratedTransform(AreaTreeNode* node, uft::Value* holder) {
  uft::Value key;
  for (intptr_t cursor = nextAttribute(node, -1, 0, &key, holder); cursor != 0;
       cursor = nextAttribute(node, -1, cursor, &key, holder)) {
    if (key == config(kTransformOrdinal)) return svg::Matrix::fromValue(*holder);
  }
  return nullptr;
}

// Every page of a vertical-rl flow is turned as its first: each region box
// sits at its page's origin, and the transform its attributes report turns
// its lines into columns 20 wide and 80 tall, the first at the page's right
// edge and the next ones to its left.
TEST(PageLayoutTest, VerticalPagesAfterTheFirstKeepTheirColumns) {
  const std::string square = " font-family='Ahem' font-size='20px' line-height='20px'";
  PagedFlow f("<atf:block" + square + ">XXXX XXXX XXXX XXXX XXXX XXXX XXXX XXXX XXXX XXXX</atf:block>", 100, "",
              Faces::kSquare, 60, uft::predefinedAtom(uft::atoms::k_vertical_rl));
  EXPECT_EQ(f.paginator->layoutPages(10), 1);
  size_t lines = 0;
  for (int32_t i = 0; i < f.pageCount(); ++i) {
    SCOPED_TRACE(i);
    AreaTreeNode* region = childAt(f.page(i), 0);
    ASSERT_NE(region, nullptr);
    uft::Value holder;
    const svg::Matrix* turn = iteratedTransform(region, &holder);
    ASSERT_NE(turn, nullptr);
    test::AreaWalk walk;
    walk.walk(region, -region->x, -region->y, false);
    EXPECT_GE(walk.textBoxes.size(), 2u);
    lines += walk.textBoxes.size();
    for (size_t k = 0; k < walk.textBoxes.size(); ++k) {
      SCOPED_TRACE(k);
      const test::Rect& line = walk.textBoxes[k];
      float x0 = line.x, y0 = line.y, x1 = line.x + line.width, y1 = line.y + line.height;
      turn->transformPoint(&x0, &y0);
      turn->transformPoint(&x1, &y1);
      EXPECT_FLOAT_EQ(std::min(x0, x1), 40.0f - 20.0f * float(k));
      EXPECT_FLOAT_EQ(std::fabs(x1 - x0), 20);
      EXPECT_FLOAT_EQ(std::min(y0, y1), 0);
      EXPECT_FLOAT_EQ(std::fabs(y1 - y0), 80);
    }
  }
  EXPECT_EQ(lines, 10u);
}

#endif  // BOOKENGINE_CORPUS_DIR

}  // namespace
}  // namespace layout
