// What comes next in a container: the look-ahead's answer and the node it
// leaves on top of the context.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/dict.h"
#include "layout/flow_processor.h"
#include "layout/lookahead_processor.h"
#include "layout_test_util.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace {

using test::LayoutFixture;

// Runs a look-ahead over the content of the atf:root's first child.
struct Lookahead {
  explicit Lookahead(const std::string& content) : fixture("<atf:block>" + content + "</atf:block>") {
    fixture.pushPath({0});
    flow = std::make_unique<FlowProcessor>(fixture.context.get(), false);
    flow->containerDepth = 1;
  }
  int32_t run(LookaheadProcessor::State state) {
    flow->push(std::make_unique<LookaheadProcessor>(state));
    EXPECT_TRUE(flow->run());
    return flow->contentKind;
  }
  [[nodiscard]] uint32_t topType() const { return static_cast<uint32_t>(fixture.context->top().nodeType); }

  LayoutFixture fixture;
  std::unique_ptr<FlowProcessor> flow;
};

TEST(LookaheadProcessorTest, FirstContentOfAContainer) {
  const struct {
    const char* content;
    int32_t kind;
    int32_t depth;
    uint32_t top;
  } kCases[] = {
      {" \n\t<!-- note --> ", kNoContent, 1, xda::nameIdOf(xda::kAtfBlock)},
      {"", kNoContent, 1, xda::nameIdOf(xda::kAtfBlock)},
      {"<atf:inline> </atf:inline><atf:block/>", kBlockContent, 2, xda::nameIdOf(xda::kAtfBlock)},
      {"<atf:inline> <atf:inline>x</atf:inline></atf:inline>", kInlineContent, 4, mdom::kTextNode},
      {"<atf:block white-space='pre'>   </atf:block>", kBlockContent, 2, xda::nameIdOf(xda::kAtfBlock)},
      {"<atf:inline white-space='pre'>   </atf:inline>", kInlineContent, 3, mdom::kTextNode},
      {"<atf:inline white-space='pre-line'>   </atf:inline>", kNoContent, 1, xda::nameIdOf(xda::kAtfBlock)},
      {"<atf:inline>\xc2\xa0</atf:inline>", kInlineContent, 3, mdom::kTextNode},
      {"<atf:inline padding-left='2px'/>", kInlineContent, 2, xda::nameIdOf(xda::kAtfInline)},
      {"<atf:inline padding-right='2px'/>", kInlineEndEdge, 2, xda::nameIdOf(xda::kAtfInline)},
      {"<atf:br/>", kInlineContent, 2, xda::nameIdOf(xda::kAtfBr)},
      {"<xda:noop xmlns:xda='http://ns.trelvik.com/2004/xda'>x</xda:noop>", kNoContent, 1,
       xda::nameIdOf(xda::kAtfBlock)},
      {"<atf:table-row/>", kTablePart, 2, xda::nameIdOf(xda::kAtfTableRow)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.content);
    Lookahead lookahead(c.content);
    EXPECT_EQ(lookahead.run(LookaheadProcessor::kDescend), c.kind);
    EXPECT_EQ(lookahead.fixture.context->depth(), c.depth);
    EXPECT_EQ(lookahead.topType(), c.top);
  }
}

TEST(LookaheadProcessorTest, AnEndEdgeIsReportedBeforeTheInlineIsLeft) {
  Lookahead lookahead("<atf:inline padding-right='1px'>x</atf:inline><atf:block/>");
  EXPECT_EQ(lookahead.run(LookaheadProcessor::kDescend), kInlineContent);
  EXPECT_EQ(lookahead.fixture.context->depth(), 3);
  EXPECT_EQ(lookahead.run(LookaheadProcessor::kAdvance), kInlineEndEdge);
  EXPECT_EQ(lookahead.topType(), xda::nameIdOf(xda::kAtfInline));
  // Past the edge: the block that follows.
  lookahead.fixture.context->top().local = uft::Dict::create(1);
  EXPECT_EQ(lookahead.run(LookaheadProcessor::kAdvance), kBlockContent);
  EXPECT_EQ(lookahead.fixture.context->depth(), 2);
  EXPECT_EQ(lookahead.fixture.context->top().ordinal, 1);
  EXPECT_EQ(lookahead.run(LookaheadProcessor::kAdvance), kNoContent);
  EXPECT_EQ(lookahead.fixture.context->depth(), 1);
}

}  // namespace
}  // namespace layout
