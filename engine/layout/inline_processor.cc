#include "layout/inline_processor.h"

#include "expansion/document_processor.h"
#include "foundation/predefined_atoms.h"
#include "layout/area_tree_node.h"
#include "layout/flow_processor.h"
#include "layout/inline_collection.h"
#include "layout/layout_context.h"
#include "layout/line_annotations.h"
#include "layout/line_box_composition.h"

namespace layout {

InlineProcessor::InlineProcessor(int32_t widows, int32_t orphans, float textIndent, bool firstLine,
                                 int32_t lineIncrementKind, float lineIncrement, float minFlowWidth,
                                 float lineSnapPosition, bool startsAfterEdge,
                                 uft::AtomIndex writingMode)
    : state(startsAfterEdge ? kBeginAfterElement : kBeginAtElement),
      items(writingMode),
      orphans(orphans),
      widows(widows),
      lineIncrement(lineIncrement),
      minFlowWidth(minFlowWidth),
      lineSnapPosition(lineSnapPosition),
      firstLine(firstLine) {
  items.textIndent = textIndent;
  items.lineIncrementKind = lineIncrementKind;
}

InlineProcessor::~InlineProcessor() {
  // The checkpoint leaves the context before the processor goes.
  contextCheckpoint.detach();
}

void InlineProcessor::process() {
  const bool more = state == kCompose ? composeLine(*this) : collectStep(*this);
  if (more) owner()->keepRunning();
}

void InlineProcessor::unwindContext() {
  while (owner()->containerDepth < context()->elements().depth()) context()->popElement();
}

void InlineProcessor::saveState() {
  m_savedBreakPosition = breakPosition;
  m_savedChunksDone = chunksDone;
  m_savedAnnotationCarry = annotationCarry;
}

void InlineProcessor::restoreState() {
  breakPosition = m_savedBreakPosition;
  chunksDone = m_savedChunksDone;
  annotationCarry = m_savedAnnotationCarry;
}

void InlineProcessor::closeAtBreak() { owner()->consumedExtent = owner()->leadOffset - startExtent; }

void InlineProcessor::leaveAtRewind() {
  if (chunkPreparation.isNull() || chunkStart >= items.runList.baseCount()) return;
  owner()->rewoundParagraph.keep(*items.runList.baseItemAt(chunkStart), std::move(chunkPreparation));
}

mtext::Ref<mtext::ListOfGlyphRuns> InlineProcessor::newParagraph() const {
  LayoutContext& context = *this->context();
  const ElementFrame& top = context.elements().top();
  const uft::Value textContext =
      context.environment() != nullptr ? context.environment()->textContext() : uft::Value();
  const bool justify = textAlign.isString() && textAlign.atomize().atomIndex() == uft::atoms::k_justify;
  return top.textEngine->createParagraph(textContext, justify, top.writingMode,
                                         context.lineBreakStrictness(), context.currentLocale());
}

void InlineProcessor::feedChunk() {
  const RunListItemVector& list = items.runList;
  const int32_t n = list.baseCount();
  const auto inChunk = [&] { return feedIndex < n && list.baseItemAt(feedIndex)->kind == RunListItem::kOrdinary; };
  if (!paragraph) {
    // The engine made no paragraph (no face sets the text): the chunk is
    // passed over and takes no line.
    do {
      ++feedIndex;
    } while (inChunk());
    return;
  }
  do {
    feedChunkItem(*this);
  } while (inChunk());
  paragraph->finishAnnotations();
}

void InlineProcessor::openAreasTo(int32_t end) {
  if (m_unopenedArea >= end) return;
  LayoutContext& context = *this->context();
  for (; m_unopenedArea < end; ++m_unopenedArea) {
    items.reopenArea(*items.runList.baseItemAt(m_unopenedArea), context);
  }
  items.popFramesAbove(context, owner()->containerDepth);
}

void InlineProcessor::dropPlacedArea(const RunListItem& item) {
  AreaTreeNode* area = nodeOf(item.area);
  if (area == nullptr) return;
  // The highest ancestor inside the container that holds nothing else and
  // that no open element still holds (content collected after the item,
  // a block inside an inline, goes there).
  const AreaCursor& areas = context()->areas();
  const auto heldOpen = [&](const AreaTreeNode* node) {
    for (int32_t level = owner()->containerDepth + 1; level <= context()->elements().depth(); ++level) {
      if (areas.elementAreaAt(level) == node) return true;
    }
    return false;
  };
  AreaTreeNode* emptied = area;
  if (const AreaTreeNode* container = areas.areaAt(owner()->containerDepth)) {
    AreaTreeNode* above = area->parent;
    while (above != nullptr && above != container && childCount(above) == 1 && !heldOpen(above)) {
      emptied = above;
      above = above->parent;
    }
    while (above != nullptr && above != container) above = above->parent;
    if (above == nullptr) emptied = area;
  }
  unlink(emptied);
}

void InlineProcessor::resume() {
  // The block below set the bases of its level for the new region; the
  // content is collected, and checkpoints saved, against them.
  owner()->applyPendingBases(context()->elements().depth());
  if (keepRunsOnResume) {
    resumeKeepingRuns();
    return;
  }
  state = kBeginAtElement;
  m_unopenedArea = std::numeric_limits<int32_t>::max();
  items.runList.clear();
  items.forgetKeptFrames(*context());
  chunkPreparation = uft::Value();
  collectedCharacters = 0;
  pendingSpace = 1;
  lineStart = feedIndex = 0;
  contentSeen = false;
  lastCheckpointLine = -1;
  while (state != kCompose) collectStep(*this);
  paragraph = newParagraph();
  const RunListItemVector& list = items.runList;
  const int32_t n = list.baseCount();
  // Skip the chunks placed in the region left behind.
  int32_t counter = 0;
  bool inChunk = false;
  for (int32_t i = lineStart; i < n; ++i) {
    if (i == 0 || list.baseItemAt(i)->kind != RunListItem::kOrdinary) {
      if (chunksDone <= counter) {
        feedIndex = i;
        inChunk = true;
        break;
      }
      ++counter;
    }
    dropPlacedArea(*list.baseItemAt(i));
    lineStart = i + 1;
  }
  if (!inChunk) {
    feedIndex = lineStart = n;
  } else {
    chunkStart = feedIndex;
    feedChunk();
    if (breakPosition.isNull() || !paragraph) {
      lineStart = feedIndex;
      paragraph = newParagraph();
    } else if (!breakPosition.isInt()) {
      // Return to the line end inside the chunk: the items of the lines
      // placed before stay behind.
      int32_t runs = 0;
      bool split = false;
      mtext::Ref<mtext::ListOfGlyphRuns> rest = paragraph->split(breakPosition, 1, &runs, &split, 0);
      if (split) --runs;
      for (; runs > 0; --runs) dropPlacedArea(*list.baseItemAt(lineStart++));
      if (split && rest) {
        RunListItem* item = list.baseItemAt(lineStart);
        item->run = rest->getItem(0);
        item->kind = RunListItem::kOrdinary;
      }
      paragraph = rest;
    }
  }
  dropPlacedAnnotations();
  firstLineInRegion = true;
  keepRunsOnResume = false;
  startExtent = 0;
}

void InlineProcessor::dropPlacedAnnotations() {
  const RunListItemVector& list = items.runList;
  const int32_t start = lineStart < list.baseCount() ? list.baseIndex(lineStart) : list.count();
  for (int32_t t = 0; t < list.tetradCount(); ++t) {
    const RunListItemVector::BaseAnnotationTetrad& tetrad = list.tetradAt(t);
    if (tetrad.baseStart > start) break;
    int32_t end = tetrad.annotationEnd;
    if (tetrad.annotationStart > start) {
      if (!annotationCarry.goesOn) continue;
      // The group goes on at the line start: the runs it placed before are
      // those it does not carry.
      int32_t placed = -annotationCarry.runs;
      for (int32_t i = tetrad.annotationStart; i < tetrad.annotationEnd; ++i) {
        placed += list.itemAt(i)->hasText() ? 1 : 0;
      }
      for (end = tetrad.annotationStart; end < tetrad.annotationEnd && placed > 0; ++end) {
        if (list.itemAt(end)->hasText()) --placed;
      }
    }
    for (int32_t i = tetrad.annotationStart; i < end; ++i) dropPlacedArea(*list.itemAt(i));
  }
}

void InlineProcessor::resumeKeepingRuns() {
  LayoutContext& context = *this->context();
  FlowProcessor& flow = *owner();
  // As collecting from the start would: the checkpoint before the content,
  // the extent counted from here, the lines' alignment.
  if (flow.maxBlockPosition < FlowProcessor::kUnbounded && flow.mode != 1 &&
      context.elements().depth() < context.tableMark()) {
    context.saveCheckpoint(&contextCheckpoint);
  }
  flow.consumedExtent = 0;
  textAlign = flow.textAlign;
  // The items get their areas in this region as their lines are placed:
  // a page opens the areas of its own lines only.
  m_unopenedArea = lineStart;
  state = kCompose;
  lastCheckpointLine = -1;
  // What popFramesAbove kept is older than the frames popped here.
  items.forgetKeptFrames(context);
  while (context.elements().depth() > flow.containerDepth) context.popElement();
  firstLineInRegion = true;
  keepRunsOnResume = false;
  startExtent = 0;
}

}  // namespace layout
