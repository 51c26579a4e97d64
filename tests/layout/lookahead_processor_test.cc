// What comes next in a container: the look-ahead's answer and the node it
// leaves on top of the context.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/dict.h"
#include "foundation/string.h"
#include "foundation/tuple.h"
#include "layout/flow_processor.h"
#include "layout/lookahead_processor.h"
#include "layout/page_master.h"
#include "layout/property_ordinals.h"
#include "layout_test_util.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace {

using test::LayoutFixture;

// Runs a look-ahead over the content of the atf:root's first child.
struct Lookahead {
  // The content sits inside one atf:block of its own. pushPath({0}) pushes the root at depth 0 and
  // that block at depth 1, so depths in the cases below count from there: a direct child of the
  // block is at 2, text inside an inline child at 3.
  explicit Lookahead(const std::string& content) : fixture("<atf:block>" + content + "</atf:block>") {
    fixture.pushPath({0});
    flow = std::make_unique<FlowProcessor>(*fixture.context);
    // This is the depth of the wrapping block on the element stack; a look-ahead that finds
    // nothing ends with the stack back at this depth.
    flow->containerDepth = 1;
  }
  // Each call pushes a fresh processor onto the same flow and context, so a later call with
  // kAdvance goes on from the node where the earlier one stopped.
  int32_t run(LookaheadProcessor::State state) {
    flow->push(std::make_unique<LookaheadProcessor>(state));
    EXPECT_TRUE(flow->run());
    return flow->contentKind;
  }
  // nodeType holds the name id for an element and mdom::kTextNode for text, so one unsigned number
  // can be compared with either.
  [[nodiscard]] uint32_t topType() const { return static_cast<uint32_t>(fixture.context->elements().top().nodeType); }

  LayoutFixture fixture;
  // Built over the fixture's context and declared after the fixture, so it is destroyed before it.
  std::unique_ptr<FlowProcessor> flow;
};

TEST(LookaheadProcessorTest, FirstContentOfAContainer) {
  const struct {
    // White space alone is no content unless white-space='pre' keeps it; a no-break space counts
    // as text. An empty inline counts once it has padding: on the left as inline content, on the
    // right as an end edge. A block is reported without a look inside it.
    const char* content;
    int32_t kind;
    // For example, x within two nested inlines gives 4: block 1, outer inline 2, inner inline 3,
    // text 4. Where nothing is found it is 1, the container itself.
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
    // A new fixture for each case, because a run moves the context's element stack.
    Lookahead lookahead(c.content);
    EXPECT_EQ(lookahead.run(LookaheadProcessor::kDescend), c.kind);
    EXPECT_EQ(lookahead.fixture.context->elements().depth(), c.depth);
    EXPECT_EQ(lookahead.topType(), c.top);
  }
}

TEST(LookaheadProcessorTest, AnEndEdgeIsReportedBeforeTheInlineIsLeft) {
  Lookahead lookahead("<atf:inline padding-right='1px'>x</atf:inline><atf:block/>");
  EXPECT_EQ(lookahead.run(LookaheadProcessor::kDescend), kInlineContent);
  EXPECT_EQ(lookahead.fixture.context->elements().depth(), 3);
  // Going on from the text climbs back to the inline, whose right padding is reported while the
  // inline is still on the stack, at depth 2.
  EXPECT_EQ(lookahead.run(LookaheadProcessor::kAdvance), kInlineEndEdge);
  EXPECT_EQ(lookahead.topType(), xda::nameIdOf(xda::kAtfInline));
  // Past the edge: the block that follows.
  lookahead.fixture.context->elements().top().local = uft::Dict::create(1);
  // The inline is left only now, after its local dictionary was set. The block found is its next
  // sibling, hence position 1.
  EXPECT_EQ(lookahead.run(LookaheadProcessor::kAdvance), kBlockContent);
  EXPECT_EQ(lookahead.fixture.context->elements().depth(), 2);
  EXPECT_EQ(lookahead.fixture.context->elements().top().ordinal(), 1);
  EXPECT_EQ(lookahead.run(LookaheadProcessor::kAdvance), kNoContent);
  EXPECT_EQ(lookahead.fixture.context->elements().depth(), 1);
}

// A page master with the regions of the names given.
class NamedRegions final : public PageMaster {
 public:
  explicit NamedRegions(std::vector<std::string> names) : m_names(std::move(names)) {}
  // Any value that is not null stands for a region here; a name not in the list gives null.
  uft::Value region(const uft::Value& name) const override {
    for (const std::string& held : m_names) {
      if (uft::String::equalsCString(name, held.c_str())) return uft::Value::fromInt(1);
    }
    return uft::Value();
  }
  uft::Value regionsAbove(const uft::Value&) const override { return uft::Value(); }
  uft::Value entry(const uft::Value& key) const override { return region(key); }

 private:
  std::vector<std::string> m_names;
};

TEST(LookaheadProcessorTest, SubflowsOfThePageAreQueuedAndPassedOver) {
  NamedRegions master({"aside"});
  const struct {
    const char* what;
    const char* subflow;
    const PageMaster* master;
    int32_t mode;
    const char* regionName;
    int32_t kind;
    size_t queued;
    int32_t options;
  } kCases[] = {
      {"a region of the name", "flow-name='aside'", &master, 0, "", kBlockContent, 1, 0},
      {"no region of the name: laid out in place", "flow-name='notes'", &master, 0, "", kBlockContent, 0, 0},
      {"the region being filled: laid out in place", "flow-name='aside'", &master, 0, "aside", kBlockContent,
       0, 0},
      {"outside pagination: laid out in place", "flow-name='aside'", nullptr, 0, "", kBlockContent, 0, 0},
      {"measuring: passed over, not queued", "flow-name='aside'", &master, 1, "", kBlockContent, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // A block follows the subflow, so the answer is kBlockContent whether the subflow is entered
    // or passed over. The ordinal of the top element tells the two apart: 0 is the subflow, 1 the
    // block after it.
    Lookahead lookahead(std::string("<atf:subflow ") + c.subflow + "><atf:block/></atf:subflow><atf:block/>");
    lookahead.flow->pageMaster = c.master;
    lookahead.flow->mode = c.mode;
    lookahead.flow->regionName = uft::String::fromCString(c.regionName);
    EXPECT_EQ(lookahead.run(LookaheadProcessor::kDescend), c.kind);
    // Stops the test on a wrong count, before the first entry is read below.
    ASSERT_EQ(lookahead.flow->subflows().size(), c.queued);
    const bool passedOver = c.queued > 0 || c.mode == 1;
    EXPECT_EQ(lookahead.fixture.context->elements().top().ordinal(), passedOver ? 1 : 0);
    if (c.queued == 0) continue;
    const SubflowInfo& info = lookahead.flow->subflows()[0];
    EXPECT_EQ(info.options, c.options);
    EXPECT_EQ(info.priority, 0);
    // The largest int32_t, which is what a subflow without a linger value gets.
    EXPECT_EQ(info.linger, 2147483647);
    // The queued entry's context still has the subflow on top at depth 2, though the flow's own
    // stack has moved on to the block after it.
    EXPECT_EQ(info.context->elements().depth(), 2);
    EXPECT_EQ(static_cast<uint32_t>(info.context->elements().top().nodeType), xda::nameIdOf(xda::kAtfSubflow));
  }
}

TEST(LookaheadProcessorTest, SubflowOptionsPriorityAndLinger) {
  // With no names held, each region lookup gives null, so a subflow is queued here only if its
  // options free it from needing a region.
  NamedRegions master({});
  const struct {
    const char* what;
    uft::Value options;
    // Checked only for queued cases; the 0 of the last case is never compared.
    int32_t bits;
    size_t queued;
  } kCases[] = {
      {"static content needs no region", uft::String::atomFromCString("static"), SubflowInfo::kStatic, 1},
      {"carried-over content needs no region",
       uft::Tuple::pair(uft::String::atomFromCString("carry-over"), uft::String::atomFromCString("exclusive")),
       SubflowInfo::kCarryOver | SubflowInfo::kExclusive, 1},
      {"exclusive content needs its region", uft::String::atomFromCString("exclusive"), 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Lookahead lookahead("<atf:subflow flow-name='notes'/>");
    LayoutContext& context = *lookahead.fixture.context;
    // The fixture has pushed only the root and the block, so the subflow is pushed by hand. This
    // comes before the setLocal calls, which are meant for the subflow's own entry.
    context.pushElement(lookahead.fixture.element({0, 0}), 0);
    context.elements().setLocal(config(kFlowOptionsOrdinal), c.options);
    context.elements().setLocal(config(kFlowPriorityOrdinal), uft::Value::fromInt(3));
    context.elements().setLocal(config(kFlowLingerOrdinal), uft::Value::fromFloat(2));
    lookahead.flow->pageMaster = &master;
    lookahead.flow->pageNumber = 7;
    // Called directly instead of through a look-ahead; it returns 1 when the subflow is queued and
    // 0 when it is not.
    EXPECT_EQ(lookahead.flow->beginSubflow(context), static_cast<int32_t>(c.queued));
    ASSERT_EQ(lookahead.flow->subflows().size(), c.queued);
    if (c.queued == 0) continue;
    const SubflowInfo& info = lookahead.flow->subflows()[0];
    EXPECT_EQ(info.options, c.bits);
    EXPECT_EQ(info.priority, 3);
    EXPECT_EQ(info.linger, 2);
    EXPECT_EQ(info.page, 7);
    EXPECT_TRUE(uft::String::equalsCString(info.name, "notes"));
  }
}

}  // namespace
}  // namespace layout
