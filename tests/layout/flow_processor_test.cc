// The flow driver over a stand-in paragraph processor: lines poured into
// regions break where the regions end, the flow goes back to its best
// break, and a break it can no longer go back to loses and doubles nothing.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "layout/area_tree_node.h"
#include "layout/flow_processor.h"
#include "layout/processor.h"
#include "layout_test_util.h"
#include "square_lines.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace {

using test::LayoutFixture;

// The atom is made on the first call and shared after that, so process() stores each line's text
// under the very key that linesOf() reads it back with.
const uft::Value& textKey() {
  static const uft::Value key = uft::String::atomFromCString("text");
  return key;
}

// Lays out the text of one element as lines of the stand-in engine, one
// line a step, each line a leaf of the element's area; no break is taken
// after the line numbered noBreakAfter.
class ParagraphProcessor final : public Processor {
 public:
  // Area nodes do not hold each other: the lines are kept in made.
  ParagraphProcessor(mdom::Node element, int32_t ordinal, int noBreakAfter, std::vector<uft::Value>* made)
      : m_element(std::move(element)), m_ordinal(ordinal), m_noBreakAfter(noBreakAfter), m_made(made) {}

  // Each call is one step. The first also enters the element and splits its text, and each step
  // that finds a line left places one at most. A step that returns without keepRunning() tells the
  // driver that the paragraph is done or that a rewind has ended the region.
  void process() override {
    LayoutContext& context = *this->context();
    FlowProcessor& flow = *owner();
    // m_level is still -1 only on the first step. In TwoRegions the flow element is at level 1, so
    // the paragraph gets level 2 and keeps it across regions.
    if (m_level < 0) {
      context.pushElement(m_element, m_ordinal);
      m_level = context.elements().depth();
      mdom::Node textNode = m_element;
      // The element's first child has to be its text node, as nothing below looks further.
      textNode.traversal()->moveToChild(textNode, 0, false);
      uft::Value text;
      textNode.traversal()->textValue(&text, textNode, 0, -1);
      text = text.toString();
      m_lines = test::squareLines(std::string(uft::String::data(text), uft::String::length(text)),
                                  flow.inlineSize, context.currentFontSize());
      context.areas().openContainerArea(0, m_level, -1);
    }
    // Reached one step after the last line, or on the first step when the text gave no lines. The
    // pop balances the push of the first step.
    if (m_next == m_lines.size()) {
      context.popElement();
      return;
    }
    float height = 0;
    float size = 0;
    context.lineHeight(&height, &size);
    // A line ending exactly at the limit still fits: 20 + 10 in a region of 30 is placed. When
    // rewind() answers true, nothing more may be placed, as the position may have gone back. When
    // it answers false there is no break to return to, and the line is placed although it
    // overflows.
    if (flow.blockPosition + height > flow.maxBlockPosition && flow.rewind()) return;
    const uft::Value line = makeNode(NodeClass::kLeaf, 0);
    setAttribute(nodeOf(line), textKey(), uft::String::fromCString(m_lines[m_next].c_str()));
    insertChild(context.areas().areaAt(m_level), nodeOf(line), nullptr);
    m_made->push_back(line);
    flow.lastLineArea = line;
    flow.blockPosition += height;
    // This has to come before the checkpoint: saveState() copies m_next, so a restored paragraph
    // goes on with the line after the break and does not lay the last one twice.
    ++m_next;
    // m_next - 1 is the line just placed, counted from 0, so a noBreakAfter of -1 matches no line.
    if (static_cast<int>(m_next) - 1 != m_noBreakAfter) {
      flow.checkpoint(flow.evaluateBreak(true, true, false, false, flow.blockPosition), nullptr);
    }
    // Without this the driver would take the paragraph as finished after a single line.
    flow.keepRunning();
  }
  // Leaves the context as it was above the paragraph's element. The test of m_level covers a
  // paragraph that was never stepped: with -1 the depth test alone would hold at any depth.
  void unwindContext() override {
    while (context()->elements().depth() >= m_level && m_level >= 0) context()->popElement();
  }
  // Only the next line needs saving, since m_level and m_lines stay as the first step set them.
  void saveState() override { m_savedNext = m_next; }
  void restoreState() override { m_next = m_savedNext; }
  void closeAtBreak() override { ++closedPieces; }
  // Opens a new area for the same level in the new region. m_next is left alone, so the lines go
  // on where the last region broke.
  void resume() override { context()->areas().openContainerArea(0, m_level, -1); }

  int closedPieces = 0;

 private:
  mdom::Node m_element;
  int32_t m_ordinal;
  int m_noBreakAfter;
  // Belongs to the caller and must outlive the paragraph. Lines dropped by a rewind stay in it
  // too, so its length is not the number of lines shown.
  std::vector<uft::Value>* m_made;
  int32_t m_level = -1;
  std::vector<std::string> m_lines;
  size_t m_next = 0;
  size_t m_savedNext = 0;
};

std::vector<std::string> linesOf(AreaTreeNode* area) {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < childCount(area); ++i) {
    const uft::Value text = attribute(childAt(area, i), textKey());
    lines.emplace_back(uft::String::data(text), uft::String::length(text));
  }
  return lines;
}

// Two regions of a page set: the flow element at level 1 holds the
// region's area; the paragraph below it makes lines.
struct TwoRegions {
  // At 10px a character is a square 10 wide, so an inline size of 60 holds six: "aa bbb" fills a
  // line, and "cc ddddd" with its eight characters is split.
  LayoutFixture fixture{"<atf:flow><atf:block font-size='10px'>aa bbb cc ddddd e ff ggg hh</atf:block></atf:flow>"};
  uft::Value pageSet = makeNode(NodeClass::kContainer, xda::nameIdOf(xda::kRvtPageset));
  uft::Value regions[2] = {makeNode(NodeClass::kBox, 0), makeNode(NodeClass::kBox, 0)};
  // Declared before flow, so it is destroyed after the flow and the paragraph that points to it.
  std::vector<uft::Value> lineNodes;
  // Not owning: the flow holds the paragraph and may delete it once it is done, so the tests read
  // it before the run that finishes it.
  ParagraphProcessor* paragraph = nullptr;
  std::unique_ptr<FlowProcessor> flow;

  TwoRegions(int noBreakAfter, float regionHeight) {
    LayoutContext& context = *fixture.context;
    fixture.pushPath({0});
    context.areas().openArea(xda::nameIdOf(xda::kRvtPageset), 0, 0, -1, kContainerArea);
    // Puts the test's own node in place of the area just opened, so that what is laid out below
    // level 1 can be read from regions[0].
    context.areas().at(1).area = regions[0];
    flow = std::make_unique<FlowProcessor>(context);
    flow->inlineSize = 60;
    flow->maxBlockPosition = regionHeight;
    flow->containerDepth = 1;
    auto processor = std::make_unique<ParagraphProcessor>(fixture.element({0, 0}), 0, noBreakAfter, &lineNodes);
    paragraph = processor.get();
    flow->push(std::move(processor));
  }
  // The context of the second region: the flow element with its area.
  void startSecondRegion() {
    // The clone may still hold the paragraph's element, so it is popped to level 1 before the
    // second region's area is set there.
    std::unique_ptr<LayoutContext> region = fixture.context->clone();
    while (region->elements().depth() > 1) region->popElement();
    region->areas().at(1).area = regions[1];
    flow->newRegion(*region);
    // Room for ten lines, so the rest of the text ends here without another break.
    flow->maxBlockPosition = 100;
  }
  [[nodiscard]] std::vector<std::string> lines(int region) const {
    return linesOf(childAt(nodeOf(regions[region]), 0));
  }
};

TEST(FlowProcessorTest, LinesPouredIntoTwoRegionsBreakWhereTheRegionEnds) {
  const std::vector<std::string> all = {"aa bbb", "cc", "ddddd", "e ff", "ggg hh"};
  ASSERT_EQ(test::squareLines("aa bbb cc ddddd e ff ggg hh", 60, 10), all);
  const struct {
    const char* what;
    int noBreakAfter;
    float regionHeight;
    size_t firstRegionLines;
  } kCases[] = {
      {"every break allowed: three lines of 10 fit in 35", -1, 35, 3},
      {"two fit, no break after the second: back to the first", 1, 25, 1},
      {"three fit, no break after the third: back to the second", 2, 35, 2},
      {"exactly three fit", -1, 30, 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TwoRegions setup(c.noBreakAfter, c.regionHeight);
    // False means that the region ended with content left over, true that the flow is finished.
    EXPECT_FALSE(setup.flow->run());
    EXPECT_EQ(setup.paragraph->closedPieces, 1);
    setup.startSecondRegion();
    EXPECT_TRUE(setup.flow->run());
    std::vector<std::string> first(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(c.firstRegionLines));
    std::vector<std::string> second(all.begin() + static_cast<std::ptrdiff_t>(c.firstRegionLines), all.end());
    EXPECT_EQ(setup.lines(0), first);
    EXPECT_EQ(setup.lines(1), second);
    EXPECT_EQ(setup.fixture.context->elements().depth(), 1);
    EXPECT_TRUE(setup.fixture.reporter.warnings.empty());
  }
}

// With no break after the third line, the best one is after "cc". Since the flow cannot go back
// there, "ddddd" stays in the first region and the second begins with "e ff".
TEST(FlowProcessorTest, ABreakThatCannotBeRestoredEndsTheRegionWhereItIs) {
  TwoRegions setup(2, 35);
  // Lay out up to the last line that fits, then take the paragraph's area
  // out of the region so that the checkpoint no longer leads back into it.
  for (int step = 0; step < 3; ++step) {
    setup.flow->keepRunning();
    setup.flow->top()->process();
  }
  AreaTreeNode* paragraphArea = childAt(nodeOf(setup.regions[0]), 0);
  // Keeps a handle on the area, which can no longer be reached from the region once it is
  // unlinked.
  const uft::Value keep = valueOf(paragraphArea);
  unlink(paragraphArea);
  EXPECT_FALSE(setup.flow->run());
  EXPECT_EQ(setup.fixture.reporter.warnings, std::vector<std::string>{"W_LYT_BREAK_NOT_RESTORED"});
  setup.startSecondRegion();
  EXPECT_TRUE(setup.flow->run());
  EXPECT_EQ(linesOf(nodeOf(keep)), (std::vector<std::string>{"aa bbb", "cc", "ddddd"}));
  EXPECT_EQ(setup.lines(1), (std::vector<std::string>{"e ff", "ggg hh"}));
}

// A processor that follows a script, one action a step, and logs what the
// driver asks of it.
class ScriptedProcessor final : public Processor {
 public:
  // Only kKeep and kCheckpoint ask for another step. A script that has run out goes on as kDone.
  enum Action { kDone, kKeep, kPushChild, kCheckpoint, kRewind };
  ScriptedProcessor(std::string name, std::vector<Action> script, std::vector<std::string>* log,
                    std::vector<std::unique_ptr<Processor>>* children = nullptr)
      : m_name(std::move(name)), m_script(std::move(script)), m_log(log), m_children(children) {}
  // Writes to the log, which therefore has to outlive the flow that owns the processor.
  ~ScriptedProcessor() override { m_log->push_back(m_name + " deleted"); }

  void process() override {
    m_log->push_back(m_name + " step");
    const Action action = m_step < m_script.size() ? m_script[m_step] : kDone;
    // The count is not part of saveState() or restoreState(), so a restored processor goes on in
    // its script and does not repeat its checkpoint.
    ++m_step;
    switch (action) {
      case kDone:
        break;
      case kKeep:
        owner()->keepRunning();
        break;
      case kPushChild:
        // push() takes the processor over, and the erase only removes the emptied slot. The list
        // must not be null or empty here.
        owner()->push(std::move(m_children->front()));
        m_children->erase(m_children->begin());
        break;
      case kCheckpoint:
        owner()->checkpoint(1, nullptr);
        owner()->keepRunning();
        break;
      case kRewind:
        owner()->rewind();
        break;
    }
  }
  void unwindContext() override { m_log->push_back(m_name + " unwind"); }
  void saveState() override { m_log->push_back(m_name + " save"); }
  void restoreState() override { m_log->push_back(m_name + " restore"); }
  void closeAtBreak() override { m_log->push_back(m_name + " close"); }
  void resume() override { m_log->push_back(m_name + " resume"); }

 private:
  std::string m_name;
  std::vector<Action> m_script;
  size_t m_step = 0;
  std::vector<std::string>* m_log;
  std::vector<std::unique_ptr<Processor>>* m_children;
};

using Action = ScriptedProcessor::Action;

TEST(FlowProcessorTest, TheStepProtocolOfTheProcessorStack) {
  const struct {
    const char* what;
    std::vector<Action> parent;
    std::vector<Action> child;
    bool finished;
    std::vector<std::string> log;
  } kCases[] = {
      {"a parent under its child is stepped again when the child is done",
       {Action::kPushChild, Action::kDone},
       {Action::kKeep, Action::kDone},
       true,
       {"P step", "C step", "C step", "C deleted", "P step", "P deleted"}},
      {"a mark that finishes stays alive and hands the mark down",
       {Action::kPushChild, Action::kDone},
       {Action::kCheckpoint, Action::kDone},
       true,
       {"P step", "C step", "C save", "C step", "P save", "P step"}},
      {"a rewind restores the mark, closes the stack and ends the region",
       {Action::kPushChild, Action::kRewind},
       {Action::kCheckpoint, Action::kRewind},
       false,
       {"P step", "C step", "C save", "C step", "C restore", "C close", "P close"}},
      {"a rewind after the mark finished brings it back",
       {Action::kPushChild, Action::kRewind},
       {Action::kCheckpoint, Action::kDone},
       false,
       {"P step", "C step", "C save", "C step", "P save", "P step", "P restore", "C restore",
        "C close", "P close"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> log;
    {
      // The inner scope ends the flow before the log. Processors still alive at the comparison log
      // their deletion only afterwards, which is why the cases with a mark expect no "deleted".
      LayoutFixture fixture("");
      fixture.pushPath({});
      fixture.context->areas().openArea(xda::nameIdOf(xda::kRvtGroup), 0, 0, -1, kContainerArea);
      FlowProcessor flow(*fixture.context);
      std::vector<std::unique_ptr<Processor>> children;
      children.push_back(std::make_unique<ScriptedProcessor>("C", c.child, &log));
      flow.push(std::make_unique<ScriptedProcessor>("P", c.parent, &log, &children));
      EXPECT_EQ(flow.run(), c.finished);
      EXPECT_EQ(log, c.log);
    }
  }
}

TEST(FlowProcessorTest, BreakScores) {
  LayoutFixture fixture("");
  FlowProcessor flow(*fixture.context);
  flow.maxBlockPosition = 600;
  // A break before anything is placed gets the lowest score, as it would leave the region empty.
  EXPECT_EQ(flow.evaluateBreak(true, true, false, false, 0), -FlowProcessor::kUnbounded);
  EXPECT_EQ(flow.evaluateBreak(true, true, false, false, 500), 500);
  // A false first flag takes 1200 off the 500. The flags of the next call take off 800, so both
  // rank below the plain break at the same position.
  EXPECT_EQ(flow.evaluateBreak(false, true, false, false, 500), -700);
  EXPECT_EQ(flow.evaluateBreak(true, false, false, true, 500), -300);
  // No checkpoint was taken, so there is nowhere to go back to.
  EXPECT_FALSE(flow.rewind());
  flow.floatArea().addFloat(true, 50, 0, 20.5f);
  flow.blockPosition = 10;
  // The float's 20.5 is cleared at the whole position 21. In the pushed float area, which has no
  // floats, the answer is the block position, 10.
  EXPECT_EQ(flow.clearancePosition(uft::atoms::k_left), 21);
  flow.pushFloatArea();
  EXPECT_EQ(flow.clearancePosition(uft::atoms::k_left), 10);
  flow.popFloatArea();
  // One pop more than there were pushes: the outermost area stays, and its float still counts.
  flow.popFloatArea();
  EXPECT_EQ(flow.clearancePosition(uft::atoms::k_left), 21);
}

}  // namespace
}  // namespace layout
