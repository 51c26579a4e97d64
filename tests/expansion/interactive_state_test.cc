// The focus of a document: which events each move sends, and what
// activation reaches.

#include "expansion/interactive_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "event_test_util.h"
#include "expansion/document_processor.h"

namespace xda {
namespace {

using events::EventListenerRecord;

TEST(InteractiveStateTest, FocusMovesSendOutToTheOldNodeAndInToTheNewOne) {
  test::Expanded doc("<html xmlns='http://www.w3.org/1999/xhtml'><body><p/><div/></body></html>");
  const mdom::Node p = test::at(doc.source.root, {0, 0, 0});
  const mdom::Node div = test::at(doc.source.root, {0, 0, 1});
  std::vector<std::string> log;
  for (const mdom::Node& node : {p, div}) {
    for (const char* type : {"DOMFocusIn", "DOMFocusOut", "DOMActivate"}) {
      // Both nodes listen for all three types and write to one log, so an event sent to the wrong
      // node, or one too many, shows up in the comparison.
      test::listen(node, doc.source.root,
                   EventListenerRecord(test::evName(type), test::LoggingListener::make(type, 0, &log), 0));
    }
  }
  InteractiveState& state = doc.processor->interactiveState();
  const auto focus = [&](const mdom::Node& node) {
    // The node is captured by value because the steps run later, when a temporary such as the
    // empty node passed for "clear" is gone.
    return [&state, node] {
      state.setFocus(node);
      return false;
    };
  };
  const auto activate = [&state] { return state.activateFocus(); };
  const struct {
    const char* step;
    std::function<bool()> run;  // activateFocus's answer; false for setFocus
    bool answer;
    std::vector<std::string> events;
    mdom::Node focused;
  } kSteps[] = {
      {"activate without focus", activate, false, {}, mdom::Node()},
      {"focus p", focus(p), false, {"DOMFocusIn@p:2"}, p},
      {"focus p again", focus(p), false, {}, p},
      {"focus div", focus(div), false, {"DOMFocusOut@p:2", "DOMFocusIn@div:2"}, div},
      {"activate", activate, true, {"DOMActivate@div:2"}, div},
      {"clear", focus(mdom::Node()), false, {"DOMFocusOut@div:2"}, mdom::Node()},
      {"activate after clearing", activate, false, {}, mdom::Node()},
  };
  // The steps share one state, and each starts from the focus the previous one left. Clearing the
  // log first leaves only the step's own events: moving from p to div gives the out event at p,
  // then the in event at div, while focusing p twice gives nothing the second time.
  for (const auto& s : kSteps) {
    SCOPED_TRACE(s.step);
    log.clear();
    EXPECT_EQ(s.run(), s.answer);
    EXPECT_EQ(log, s.events);
    EXPECT_EQ(mdom::Node::fromValue(state.focusedNode()), s.focused);
  }
}

}  // namespace
}  // namespace xda
