#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "foundation/value.h"
#include "layout/context_checkpoint.h"
#include "layout/float_area.h"
#include "layout/rewound_paragraph.h"

namespace layout {

class LayoutContext;
class PageMaster;
class Processor;

// A sub-flow met in a flow and not yet placed: its content is laid out in
// the region of its name with a copy of the context at its element.
struct SubflowInfo {
  enum Options : int32_t { kExclusive = 1, kCarryOver = 2, kStatic = 4 };

  uft::Value name;                         // the flow-name
  std::unique_ptr<LayoutContext> context;  // owned; a subflow is moved, never copied
  int32_t options = 0;
  int32_t priority = 0;
  int32_t linger = 2147483647;  // pages it waits; the largest int32 for ever
  int32_t page = 0;             // the flow's page number when it was met
  bool detached = false;        // its context let go of its nodes
};

// The driver of one flow of content: owns the processor stack, steps it,
// keeps the best break found so far as a checkpoint and goes back to it
// when a region is full, carries the stack into the next region and owns
// the flow's float exclusions. The public fields are the words through
// which the processors of the flow talk to each other. Never copied.
class FlowProcessor {
 public:
  static constexpr float kUnbounded = std::numeric_limits<float>::max();

  // A flow over a context that the caller keeps alive as long as the flow.
  explicit FlowProcessor(LayoutContext& context);
  // A flow over a context destroyed with the flow.
  explicit FlowProcessor(std::unique_ptr<LayoutContext> context);
  FlowProcessor(const FlowProcessor&) = delete;
  FlowProcessor& operator=(const FlowProcessor&) = delete;
  ~FlowProcessor();

  // Puts a processor (owned from now on) on top; the current step is not done.
  void push(std::unique_ptr<Processor> processor);
  void keepRunning() { m_stepDone = false; }
  // Records the current position as the best break so far, with the
  // context's state (or checkpoint when given). Not in a measuring pass.
  void checkpoint(float score, const ContextCheckpoint* checkpoint);
  // Goes back to the checkpoint and ends the region there; false when there
  // is none. When the context can no longer return there, the region ends
  // at the current position instead and the flow goes on in the next one.
  bool rewind();
  // Steps the stack: true when it ran empty, false when the region is full.
  bool run();
  // Lays the inline content of the top element out to its end on lines
  // that keep their own positions (SVG text), with no region to fill.
  void runInline();
  // Pushes a block processor for the top element of the context, in an
  // emptied float area.
  void startBlock();
  // Starts a finished flow again over another context, destroyed with the
  // flow; nothing (the context is destroyed) when the flow has not finished.
  void restart(std::unique_ptr<LayoutContext> context);
  // Carries the stack over into a new region whose area state region holds.
  void newRegion(const LayoutContext& region);
  // The value of breaking at block position y.
  [[nodiscard]] float evaluateBreak(bool allowed, bool clean, bool soft1, bool soft2, float y) const;
  // Where a box clearing value starts at the current block position.
  [[nodiscard]] float clearancePosition(uint32_t clear) const;
  void pushFloatArea();
  void popFloatArea();
  // Sets the waiting percentage bases on the frames up to level.
  void applyPendingBases(int32_t level);
  // Queues the atf:subflow element on top of element as a sub-flow of the
  // page; nonzero when it is taken out of this flow (queued, or passed over
  // in a measuring pass), 0 when it is laid out in place.
  int32_t beginSubflow(const LayoutContext& element);

  [[nodiscard]] LayoutContext* context() const { return m_context; }
  [[nodiscard]] Processor* top() const { return m_top; }
  [[nodiscard]] bool hasCheckpoint() const { return m_checkpointMark != nullptr; }
  [[nodiscard]] float checkpointScore() const { return m_checkpointScore; }
  [[nodiscard]] FloatArea& floatArea() { return *m_floatArea; }
  [[nodiscard]] bool finished() const { return m_finished; }
  [[nodiscard]] std::vector<SubflowInfo>& subflows() { return m_subflows; }

  uint32_t writingMode = 0;    // atom index; 0 until the creator sets it
  int32_t containerDepth = 0;  // level the processors work below
  int32_t contentKind = 0;     // what follows (the look-ahead's answer)
  int32_t mode = 0;            // 0 normal, 1 measuring, 2 laying out after measuring
  int32_t nestedFlows = 0;     // flows of inline boxes and floats this one runs inside
  float leadOffset = 0;
  float blockPosition = 0;
  float pendingPositiveMargin = 0;
  float pendingNegativeMargin = 0;
  float inlineSize = 0;
  float consumedExtent = 0;     // block extent the last finished child used
  float measuredMaxWidth = 0;   // its widest line (max-content in a measuring pass)
  float measuredLineWidth = 0;  // its widest placed line (min-content when measuring)
  uft::Value lastBaselineName;  // baseline of the last line; null before one
  float lastBaseline = 0;
  uft::Value firstBaselineName;  // baseline of the first line; null before one
  float firstBaseline = 0;
  uft::Value textAlign;     // the alignment the lines take
  bool singleLine = false;  // lines are placed by their own positions (SVG text)
  float maxBlockPosition = kUnbounded;
  uft::Value lastLineArea;      // the area tree is cut after it on a rewind
  bool breakRequested = false;  // the region is full
  bool regionStart = true;      // nothing laid out yet in the region
  bool rootBox = false;         // the bottom block is the document's root box
  uint8_t boxFlags[4] = {0, 0, 0, 0};
  float pendingWidthBase = 0;
  float pendingHeightBase = 0;
  int32_t pendingBaseLevel = -1;
  const PageMaster* pageMaster = nullptr;  // of the current page; null outside pagination
  uft::Value regionName;                   // of the region being filled
  int32_t pageNumber = 0;                  // the paginator's page count when last placed
  // What the block at the current position waits with: the merged page
  // break value, and the level from which breaks inside are to be avoided.
  uft::Value pendingBreak;
  int32_t breakInsideLevel = 0;
  // What the last finished block reports to its parent besides the above.
  float contentExtent = 0;
  float childTopMargin = 0;
  // The area a table block hands its table for the collapsed borders.
  uft::Value tableBorderArea;
  // The paragraph that a rewind dropped, until the flow collects it again,
  // passes it or ends.
  RewoundParagraph rewoundParagraph;
  // The positions and pending break a measuring pass starts from: pending
  // positive and negative margin, leadOffset, blockPosition, inlineSize.
  float measureSave[5] = {0, 0, 0, 0, 0};
  uft::Value measureSaveValue;

 private:
  // One step of the top processor; a finished one leaves the stack.
  void step();
  // Deletes the finished processors kept for the checkpoint.
  void dropKeptChain();

  LayoutContext* m_context;
  std::unique_ptr<LayoutContext> m_ownedContext;  // holds m_context when the flow owns it
  Processor* m_top = nullptr;
  Processor* m_keptChain = nullptr;
  Processor* m_checkpointMark = nullptr;
  float m_checkpointScore = 0;
  bool m_stepDone = true;
  bool m_finished = false;
  std::unique_ptr<FloatArea> m_floatArea;
  float m_savedPositions[4] = {0, 0, 0, 0};
  uft::Value m_savedLastLineArea;
  int32_t m_savedContentKind = 0;
  int32_t m_savedMode = 0;
  std::vector<SubflowInfo> m_subflows;
  size_t m_savedSubflowCount = 0;
  ContextCheckpoint m_contextCheckpoint;
};

}  // namespace layout
