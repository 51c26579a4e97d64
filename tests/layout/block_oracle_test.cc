// Block boxes against chromium's getBoundingClientRect of the same blocks
// (tests/data/layout/chromium_block_boxes.txt, written by
// oracle/block_boxes.sh from oracle/block_boxes.html): margins that
// collapse, auto margins, borders and paddings, widths between their
// bounds, heights, lines of text in the square face, shrink-to-fit, floats
// with clearance and hidden overflow, in a flow 500px wide. Each case lists
// the border boxes of its blocks in document order; where the engine
// differs on purpose, the case gives the engine's boxes and the reason.

#include <gtest/gtest.h>

#ifdef BOOKENGINE_CORPUS_DIR

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "block_layout_harness.h"

namespace layout {
namespace {

using test::BlockFlow;
using test::Rect;

struct Case {
  const char* name;
  const char* content;  // the blocks in the layout vocabulary
  // The engine's boxes where it differs from chromium on purpose, else empty.
  std::vector<Rect> engine;
};

const char* const kText = " font-family='Ahem' font-size='10px' line-height='10px'";

const Case kCases[] = {
    {"collapse-20-10", "<atf:block margin-top='10px'><atf:block margin-top='20px' height='30px'/></atf:block>", {}},
    {"auto-margins", "<atf:block width='200px' margin='0 auto' height='10px'/>", {}},
    {"auto-margins-auto-width", "<atf:block margin='0 auto' height='10px'/>", {}},
    // Auto margins share what the width, the borders, the paddings and the
    // other margin leave free.
    {"auto-margins-edges",
     "<atf:block width='200px' margin='0 auto' padding='0 20px' border-left='10px solid black' height='10px'/>",
     {}},
    {"auto-margin-left", "<atf:block width='200px' margin='0 30px 0 auto' height='10px'/>", {}},
    {"borders-paddings", "<atf:block padding='5px' border='3px solid black' height='10px'/>", {}},
    {"min-width", "<atf:block width='200px' min-width='300px' height='1px'/>", {}},
    {"max-width", "<atf:block width='200px' max-width='100px' height='1px'/>", {}},
    {"min-over-max", "<atf:block min-width='300px' max-width='100px' height='1px'/>", {}},
    // A given height wins over min-height: the engine's rule for boxes.
    {"height-and-min-height", "<atf:block height='50px' min-height='80px'/>", {{0, 0, 500, 50}}},
    {"min-height", "<atf:block min-height='80px'/>", {}},
    {"siblings", "<atf:block height='10px' margin-bottom='30px'/><atf:block height='10px' margin-top='10px'/>", {}},
    {"negative", "<atf:block height='10px' margin-bottom='30px'/><atf:block height='10px' margin-top='-10px'/>", {}},
    {"last-child-margin",
     "<atf:block margin-bottom='5px'><atf:block height='10px' margin-bottom='30px'/></atf:block>"
     "<atf:block height='10px'/>",
     {}},
    {"bottom-border",
     "<atf:block border-bottom='2px solid black' margin-bottom='5px'><atf:block height='10px' margin-bottom='12px'/>"
     "</atf:block><atf:block height='1px'/>",
     {}},
    // An empty block stays where the flow was: it has no edge that the
    // margins collapsing through it would move.
    {"empty-block",
     "<atf:block height='10px' margin-bottom='5px'/><atf:block margin-top='15px' margin-bottom='8px'/>"
     "<atf:block height='10px' margin-top='3px'/>",
     {{0, 0, 500, 10}, {0, 10, 500, 0}, {0, 25, 500, 10}}},
    {"padding-stops-collapse",
     "<atf:block padding-top='4px' margin-top='10px'><atf:block margin-top='20px' height='5px'/></atf:block>",
     {}},
    {"nested-narrowing",
     "<atf:block margin-left='20px' padding-right='30px'><atf:block margin-right='50px' height='5px'/></atf:block>",
     {}},
    {"text-lines",
     "TEXT<atf:block width='60px' padding='2px'>aa bbb cc ddddd<atf:block margin-top='4px'>e ff"
     "</atf:block>ggg</atf:block>",
     {}},
    {"shrink-to-fit",
     "TEXT<atf:block width='shrink-to-fit' border='1px solid black'>aa bbb<atf:block>cccc"
     "</atf:block></atf:block>",
     {}},
    {"floats-clear-both",
     "<atf:float-container float='left' width='100px' height='40px'/><atf:float-container float='right' "
     "width='50px' height='70px'/><atf:block clear='both' height='10px'/>",
     {}},
    {"floats-clear-left",
     "<atf:float-container float='left' width='100px' height='40px'/><atf:float-container float='right' "
     "width='50px' height='70px'/><atf:block clear='left' height='10px'/>",
     {}},
    {"overflow-hidden", "<atf:block overflow='hidden' padding-top='10px' height='20px'/>", {}},
    // White space around a float between two blocks makes no line: the
    // blocks' margins collapse through it, and the float starts below them.
    {"float-between-margins",
     "TEXT<atf:block margin-bottom='20px'>aa bb</atf:block> <atf:float-container float='right' width='100px' "
     "height='40px'/> <atf:block margin-top='16px'>cc dd</atf:block>",
     {}},
};

// The flow's content: "TEXT" at the start puts the text properties on the
// flow.
std::string flowContent(const std::string& content, std::string* attributes) {
  if (content.rfind("TEXT", 0) != 0) return content;
  *attributes = kText;
  return content.substr(4);
}

TEST(BlockOracleTest, BlockBoxesAgreeWithChromiumWhereTheyDoNotDifferOnPurpose) {
  std::ifstream table(BOOKENGINE_TEST_DATA "/layout/chromium_block_boxes.txt");
  ASSERT_TRUE(table.good());
  std::map<std::string, std::vector<Rect>> chromium;
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string name;
    Rect r{};
    if (fields >> name >> r.x >> r.y >> r.width >> r.height) chromium[name].push_back(r);
  }
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(chromium.count(c.name), 1u);
    std::string attributes;
    const std::string content = flowContent(c.content, &attributes);
    BlockFlow flow(attributes.empty() ? content : "<atf:block" + attributes + ">" + content + "</atf:block>");
    EXPECT_EQ(flow.run(), 1);
    std::vector<Rect> got = flow.areas().boxes;
    // The wrapper that carries the text properties is no box of the case.
    if (!attributes.empty() && !got.empty()) got.erase(got.begin());
    const std::vector<Rect>& want = c.engine.empty() ? chromium[c.name] : c.engine;
    ASSERT_EQ(got.size(), want.size());
    bool same = true;
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(got[i].x, want[i].x, 0.5);
      EXPECT_NEAR(got[i].y, want[i].y, 0.5);
      EXPECT_NEAR(got[i].width, want[i].width, 0.5);
      EXPECT_NEAR(got[i].height, want[i].height, 0.5);
      same = same && std::fabs(got[i].y - chromium[c.name][i].y) <= 0.5 &&
             std::fabs(got[i].height - chromium[c.name][i].height) <= 0.5;
    }
    // A listed difference must still be one.
    if (!c.engine.empty()) EXPECT_FALSE(same) << "agrees with chromium now";
  }
}

}  // namespace
}  // namespace layout

#endif  // BOOKENGINE_CORPUS_DIR
