#pragma once

#include <cstdint>

#include "layout/processor.h"

namespace layout {

// What comes next in a container: the look-ahead's answer, in the flow's
// contentKind.
enum ContentKind : int32_t {
  kNoContent = 0,   // nothing more in the page set laid out
  kInlineContent = 1,
  kBlockContent = 2,
  kTablePart = 3,
  kInlineEndEdge = 4,  // an inline element's end margin, padding or border is pending
  kUnclassified = 5,   // a table stopped before an element still to be classified
};

// Walks forward through the content of the container at the flow's
// containerDepth, entering elements that do not decide and passing over
// ignorable nodes, and stops at the first node that decides. It leaves that
// node on top of the context for the processor made next.
class LookaheadProcessor final : public Processor {
 public:
  enum State : int32_t {
    kDescend = 0,   // examine the children of the top element
    kAdvance = 1,   // continue after the top element
    kClassify = 2,  // classify the top node in place
  };

  explicit LookaheadProcessor(State state = kDescend) : m_state(state) {}

  void process() override;
  void unwindContext() override {}
  void saveState() override {}
  void restoreState() override {}
  void closeAtBreak() override {}
  void resume() override {}

 private:
  // Decides on the top node: finishes with an answer or sets the next state.
  void classify();
  void finish(ContentKind kind);

  State m_state;
  bool m_finished = false;
};

}  // namespace layout
