/*
 * Drives layout as a stack of processors linked through m_next, which share one layout context and
 * a chain of float areas. run steps the top processor until the stack is empty or a break is
 * requested; after a break, newRegion resumes the remaining processors for the next region.
 * checkpoint notes a place to break, and processors that finish after it are kept alive so that
 * rewind can rebuild the stack as it stood there.
 */
#include "layout/flow_processor.h"

#include <utility>
#include <vector>

#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/tuple.h"
#include "layout/area_tree_node.h"
#include "layout/block_processor.h"
#include "layout/inline_processor.h"
#include "layout/layout_context.h"
#include "layout/line_geometry.h"
#include "layout/page_master.h"
#include "layout/processor.h"
#include "layout/property_ordinals.h"
#include "vocabulary/known_name_table.h"

namespace layout {

FlowProcessor::FlowProcessor(LayoutContext& context)
    : regionName(uft::String::fromCString("")),
      m_context(&context),
      m_floatArea(std::make_unique<FloatArea>()) {}

// The delegated constructor keeps only the address of the context, which stays the same when
// ownership moves to m_ownedContext.
FlowProcessor::FlowProcessor(std::unique_ptr<LayoutContext> context) : FlowProcessor(*context) {
  m_ownedContext = std::move(context);
}

FlowProcessor::~FlowProcessor() {
  // The kept chain and the live stack share the processors from the mark down. This deletes only
  // those above the mark, and the loop below deletes the rest, so none is deleted twice.
  dropKeptChain();
  while (m_top != nullptr) {
    Processor* below = m_top->m_next;
    delete m_top;
    m_top = below;
  }
  // The checkpoint leaves the context before the context goes.
  m_contextCheckpoint.detach();
  m_ownedContext.reset();
  while (m_floatArea->next() != nullptr) popFloatArea();
}

void FlowProcessor::push(std::unique_ptr<Processor> processor) {
  // A processor that pushes another during process() is not finished; clearing the flag stops step
  // from popping the new top.
  m_stepDone = false;
  Processor* p = processor.release();
  p->m_next = m_top;
  p->m_context = m_context;
  p->m_owner = this;
  m_top = p;
}

void FlowProcessor::dropKeptChain() {
  // If A, B and C were stacked at the checkpoint and A and B have finished, the mark is C: A and B
  // are deleted, and C stays with the live stack. With a null mark the whole chain goes.
  for (Processor* p = m_keptChain; p != nullptr && p != m_checkpointMark;) {
    Processor* below = p->m_next;
    delete p;
    p = below;
  }
  m_keptChain = nullptr;
}

void FlowProcessor::checkpoint(float score, const ContextCheckpoint* given) {
  if (mode == 1) return;
  // While a list item's marker waits for its first line, only the item
  // itself may be broken before.
  if (m_context->listMarkerPending && m_context->elements().depth() >= 0 &&
      static_cast<uint32_t>(m_context->elements().top().nodeType) != xda::nameIdOf(xda::kAtfListItem)) {
    // Returning here leaves an earlier checkpoint in force.
    return;
  }
  // Must run before the mark moves, since the old mark tells where the kept part ends.
  dropKeptChain();
  m_savedPositions[0] = leadOffset;
  m_savedPositions[1] = blockPosition;
  m_savedPositions[2] = pendingPositiveMargin;
  m_savedPositions[3] = pendingNegativeMargin;
  m_savedLastLineArea = lastLineArea;
  m_savedContentKind = contentKind;
  m_savedMode = mode;
  m_savedSubflowCount = m_subflows.size();
  m_checkpointScore = score;
  if (given != nullptr) {
    m_contextCheckpoint = *given;
  } else {
    m_context->saveCheckpoint(&m_contextCheckpoint);
  }
  m_keptChain = m_checkpointMark = m_top;
  // Only the top needs saving now. A processor further down cannot run before those above it
  // finish, and step saves it when it becomes the mark.
  if (m_top != nullptr) m_top->saveState();
}

bool FlowProcessor::rewind() {
  // Without a checkpoint nothing is changed, and the caller has to go on without a break.
  if (m_checkpointMark == nullptr) return false;
  if (!m_context->canRestoreCheckpoint(m_contextCheckpoint)) {
    // The saved position has left the area tree: end the region here and
    // go on from the current position in the next one, so that nothing is
    // dropped or laid out twice.
    dropKeptChain();
    m_checkpointMark = nullptr;
    m_contextCheckpoint.detach();
    if (ProblemReporter* reporter = m_context->reporter()) {
      reporter->report(uft::String::fromCString("W_LYT_BREAK_NOT_RESTORED"));
    }
    m_stepDone = false;
    breakRequested = true;
    for (Processor* p = m_top; p != nullptr; p = p->m_next) p->closeAtBreak();
    return true;
  }
  // The processor whose process() led here may be among those deleted, so after a true result it
  // must return without touching its own members.
  while (m_top != m_checkpointMark) {
    Processor* above = m_top;
    above->leaveAtRewind();
    above->unwindContext();
    m_top = above->m_next;
    delete above;
  }
  leadOffset = m_savedPositions[0];
  blockPosition = m_savedPositions[1];
  pendingPositiveMargin = m_savedPositions[2];
  pendingNegativeMargin = m_savedPositions[3];
  lastLineArea = m_savedLastLineArea;
  contentKind = m_savedContentKind;
  mode = m_savedMode;
  if (m_subflows.size() > m_savedSubflowCount) m_subflows.resize(m_savedSubflowCount);
  m_context->restoreCheckpoint(&m_contextCheckpoint);
  if (AreaTreeNode* last = nodeOf(lastLineArea)) truncateAfter(last);
  m_stepDone = false;
  // The kept chain, finished processors included, is the stack again.
  Processor* mark = m_checkpointMark;
  // With A, B and C stacked at the checkpoint, A and B finished and D pushed on C since, D is gone
  // by now and the stack is A, B, C again. States come back in the order C, B, A.
  m_top = m_keptChain;
  // The checkpoint is used up: another rewind returns false until a new one is made.
  m_keptChain = m_checkpointMark = nullptr;
  mark->restoreState();
  // Then the processors above the mark, lowest first.
  std::vector<Processor*> above;
  for (Processor* p = m_top; p != mark && p != nullptr; p = p->m_next) above.push_back(p);
  for (auto p = above.rbegin(); p != above.rend(); ++p) (*p)->restoreState();
  breakRequested = true;
  for (Processor* p = m_top; p != nullptr; p = p->m_next) p->closeAtBreak();
  return true;
}

void FlowProcessor::step() {
  // Assumed done unless process() leads to a push or a rewind, which clear the flag. After a
  // rewind m_top is a restored processor that must not be popped.
  m_stepDone = true;
  m_top->process();
  if (!m_stepDone) return;
  Processor* done = m_top;
  m_top = done->m_next;
  if (done == m_checkpointMark) {
    // Kept alive for the checkpoint; the processor below takes its place.
    m_checkpointMark = m_top;
    if (m_top != nullptr) m_top->saveState();
  } else {
    delete done;
  }
}

bool FlowProcessor::run() {
  breakRequested = false;
  while (m_top != nullptr) {
    step();
    // The unfinished processors stay on the stack, so a later run goes on with them.
    if (breakRequested) return false;
  }
  m_finished = true;
  // Nothing is collected after the end to take the dropped paragraph over.
  rewoundParagraph.clear();
  return true;
}

// Unlike run, this steps until the stack is empty whatever breakRequested says, and leaves
// m_finished as it was.
void FlowProcessor::runInline() {
  singleLine = true;
  containerDepth = m_context->elements().depth();
  push(std::make_unique<InlineProcessor>(0, 0, 0.0f, false, kAutoIncrement, 0.0f, 0.0f, 0.0f, false,
                                         uft::atoms::k_horizontal_tb));
  while (m_top != nullptr) step();
}

void FlowProcessor::startBlock() {
  m_floatArea->clear();
  boxFlags[0] = boxFlags[1] = 0;
  push(std::make_unique<BlockProcessor>());
}

void FlowProcessor::restart(std::unique_ptr<LayoutContext> context) {
  // Takes effect only after run has emptied the stack; otherwise the context passed in is
  // destroyed on return and the flow stays as it was.
  if (!m_finished || m_top != nullptr) return;
  m_finished = false;
  dropKeptChain();
  m_checkpointMark = nullptr;
  // Detached before the assignment below destroys the context the checkpoint was saved from.
  // m_context is then set before the push, which hands it to the new processor.
  m_contextCheckpoint.detach();
  m_ownedContext = std::move(context);
  m_context = m_ownedContext.get();
  push(std::make_unique<BlockProcessor>());
}

void FlowProcessor::newRegion(const LayoutContext& region) {
  m_floatArea->clear();
  leadOffset = blockPosition = pendingPositiveMargin = pendingNegativeMargin = 0;
  regionStart = true;
  boxFlags[0] = boxFlags[3] = 0;
  // The area state has to be in place before the processors resume in it.
  m_context->takeAreaState(region);
  // Bottom to top.
  std::vector<Processor*> stack;
  for (Processor* p = m_top; p != nullptr; p = p->m_next) stack.push_back(p);
  for (auto p = stack.rbegin(); p != stack.rend(); ++p) (*p)->resume();
  if (pendingBaseLevel >= 0) applyPendingBases(m_context->elements().depth());
}

void FlowProcessor::applyPendingBases(int32_t level) {
  if (pendingBaseLevel < 0) return;
  // With pendingBaseLevel 2, level 3 and depth 5, the frames at levels 2 and 3 get the bases.
  for (int32_t at = pendingBaseLevel; at <= level && at <= m_context->elements().depth(); ++at) {
    m_context->elements().setBases(at, pendingWidthBase, pendingHeightBase);
  }
  pendingBaseLevel = -1;
}

float FlowProcessor::evaluateBreak(bool allowed, bool clean, bool soft1, bool soft2, float y) const {
  if (y == 0) return -kUnbounded;
  const float e = maxBlockPosition;
  // With maxBlockPosition 900 and y 600, a break scores 600 when allowed and clean, 300 if either
  // soft flag is set, -300 if not clean and -1200 if not allowed. Both soft flags together cost no
  // more than one.
  return y - (allowed ? 0 : 2 * e) - (clean ? 0 : e) - (soft1 || soft2 ? e / 3 : 0);
}

float FlowProcessor::clearancePosition(uint32_t clear) const {
  return m_floatArea->clearancePosition(clear, blockPosition);
}

int32_t FlowProcessor::beginSubflow(const LayoutContext& element) {
  const uft::Value declared = element.elements().getProperty(config(kFlowNameOrdinal));
  if (declared.isNull() || pageMaster == nullptr) return 0;
  const uft::Value name = declared.toString();
  if (uft::String::equals(name, regionName)) return 0;
  auto bitOf = [](const uft::Value& word) -> int32_t {
    if (uft::String::equalsCString(word, "exclusive")) return SubflowInfo::kExclusive;
    if (uft::String::equalsCString(word, "carry-over")) return SubflowInfo::kCarryOver;
    if (uft::String::equalsCString(word, "static")) return SubflowInfo::kStatic;
    return 0;
  };
  const uft::Value given = element.elements().getProperty(config(kFlowOptionsOrdinal));
  int32_t options = 0;
  if (uft::Tuple::isTuple(given)) {
    // Words add up, so a tuple of exclusive and static sets both bits; an unknown word adds
    // nothing.
    for (size_t i = 0; i < uft::Tuple::length(given); ++i) options |= bitOf(uft::Tuple::at(given, i));
  } else if (given.isString()) {
    options = bitOf(given);
  }
  // Without carry-over or static, the named region must exist in the current page master.
  if ((options & (SubflowInfo::kCarryOver | SubflowInfo::kStatic)) == 0 && pageMaster->region(name).isNull()) {
    return 0;
  }
  // Mode 1 gives the same answer but records no subflow.
  if (mode == 1) return 1;
  auto integer = [&element](int32_t ordinal, int32_t missing) {
    const uft::Value value = element.elements().getProperty(config(ordinal));
    if (value.isInt()) return value.asInt();
    const double number = value.toDouble();
    // The range is checked before the cast, which is undefined for values that do not fit: 2.9
    // gives 2, while 3e9 or a NaN gives missing.
    return value.isNumber() && number >= -2147483648.0 && number <= 2147483647.0 ? static_cast<int32_t>(number)
                                                                                 : missing;
  };
  SubflowInfo info;
  info.name = name;
  // A clone, because the element's frames go on changing while the subflow waits.
  info.context = element.clone();
  info.options = options;
  info.priority = integer(kFlowPriorityOrdinal, 0);
  info.linger = integer(kFlowLingerOrdinal, 2147483647);
  info.page = pageNumber;
  m_subflows.push_back(std::move(info));
  return 1;
}

void FlowProcessor::pushFloatArea() {
  m_floatArea = std::make_unique<FloatArea>(std::move(m_floatArea));
}

void FlowProcessor::popFloatArea() {
  // The outermost area is never popped, so m_floatArea is not null between calls.
  if (m_floatArea->next() == nullptr) return;
  // takeNext detaches the enclosing area first; otherwise it would be destroyed along with the
  // inner one.
  m_floatArea = m_floatArea->takeNext();
}

}  // namespace layout
