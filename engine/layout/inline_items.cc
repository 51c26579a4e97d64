#include "layout/inline_items.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/tuple.h"
#include "layout/area_tree_node.h"
#include "layout/layout_context.h"
#include "layout/property_ordinals.h"
#include "layout/value_access.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace {

namespace atoms = uft::atoms;

// The text of every strut run: one word joiner, which takes the font's
// height on a line and no width.
const uft::Value& strutText() {
  static const uft::Value text = uft::String::fromCString("\xe2\x81\xa0");
  return text;
}

}  // namespace

void InlineItems::metrics(LayoutContext& context, float* lineHeight, float* baseline, float* ascent,
                          float* descent) const {
  float third = 0;
  context.fontMetrics(ascent, descent, &third);
  float size = 0;
  if (lineIncrementKind != 0) {
    *lineHeight = *descent - *ascent;
  } else {
    context.lineHeight(lineHeight, &size);
  }
  const bool central = writingMode == atoms::k_vertical_rl || context.isCJKLocale();
  *baseline = central ? *lineHeight * 0.5f : (*lineHeight - (*descent - *ascent)) * 0.5f - *ascent;
}

uft::Value InlineItems::sourcePathOf(LayoutContext& context) {
  ElementStack& elements = context.elements();
  const int32_t depth = elements.depth();
  int32_t kept = depth;
  while (kept > 0 && elements.frame(kept).sourcePath.isNull()) --kept;
  for (int32_t level = kept + 1; level <= depth; ++level) {
    ElementFrame& frame = elements.frame(level);
    frame.sourcePath = sourcePathStep(level > 1 ? elements.frame(level - 1).sourcePath : uft::Value(), frame.ordinal());
  }
  return depth > 0 ? elements.top().sourcePath : uft::Value();
}

uft::Value InlineItems::newItem(LayoutContext& context) {
  uft::Value value = RunListItem::make();
  RunListItem* item = RunListItem::fromValue(value);
  const ElementFrame& frame = context.elements().top();
  item->sourcePath = sourcePathOf(context);
  item->floatSide = uft::predefinedAtom(atoms::kEmptyString);
  item->writingMode = writingMode;
  item->textOrientation = frame.textOrientation;
  item->lineBreak = context.lineBreakStrictness();
  item->alignedSubtreeId = context.alignedSubtreeId();
  item->textCombine = frame.textCombine != 0 && frame.textCombine != atoms::k_none ? 1 : 0;
  return value;
}

void InlineItems::addIndentItem(LayoutContext& context) {
  uft::Value value = newItem(context);
  RunListItem* item = RunListItem::fromValue(value);
  if (TextEngine* engine = context.elements().top().textEngine) {
    item->run = engine->createInlineBox(textIndent, kStartSide, context.elements().top().writingMode,
                                        context.currentLocale(), false, false);
  }
  runList.append(value, context);
}

void InlineItems::addIndentIfAny(LayoutContext& context) {
  if (textIndent != 0) addIndentItem(context);
}

void InlineItems::addStrutItem(LayoutContext& context, float shift, const uft::Value& decorations) {
  const int32_t level = context.elements().depth();
  context.breakAreasAbove(level, true);
  float lineHeight = 0, baseline = 0, ascent = 0, descent = 0;
  metrics(context, &lineHeight, &baseline, &ascent, &descent);
  uft::Value value = newItem(context);
  RunListItem* item = RunListItem::fromValue(value);
  if (TextEngine* engine = context.elements().top().textEngine) {
    mtext::GlyphRunSettings settings;
    settings.locale = context.currentLocale();
    settings.font = context.currentFont();
    settings.text = strutText();
    settings.sourceMap = uft::Tuple::empty();
    settings.dominantBaseline = uft::predefinedAtom(atoms::k_alphabetic);
    settings.writingMode = uft::predefinedAtom(atoms::k_horizontal_tb);
    settings.textOrientation = uft::predefinedAtom(atoms::k_mixed);
    const uft::Value textContext =
        context.environment() != nullptr ? context.environment()->textContext() : uft::Value();
    item->run = engine->createTextRun(textContext, settings);
  }
  openTextArea(*item, context, level, strutCount);
  ++strutCount;
  item->height = lineHeight;
  item->ascent = baseline + shift;
  item->halfLeading = baseline;
  item->decorations = decorations;
  item->textCombine = 0;
  item->markWritingMode(item->firstArea);
  runList.append(value, context);
}

void InlineItems::addEdgeItem(LayoutContext& context, int32_t edge, int32_t side, const uft::Value& decorations,
                              float advance, bool startBorder, bool endBorder, bool flag) {
  const bool pre = keyword(context.elements().getProperty(config(kWhiteSpaceOrdinal))) == atoms::k_pre;
  uft::Value value = newItem(context);
  RunListItem* item = RunListItem::fromValue(value);
  if (TextEngine* engine = context.elements().top().textEngine) {
    item->run = engine->createInlineBox(advance, side, context.elements().top().writingMode, context.currentLocale(),
                                        flag, pre);
  }
  float lineHeight = 0, baseline = 0, ascent = 0, descent = 0;
  metrics(context, &lineHeight, &baseline, &ascent, &descent);
  openEdgeArea(*item, context, edge);
  item->height = lineHeight;
  item->ascent = context.elements().top().baselineOffset + baseline;
  item->halfLeading = baseline;
  item->decorations = decorations;
  item->startBorder = startBorder;
  item->endBorder = endBorder;
  item->pieceIndex = edge;
  item->boxEdge = true;
  if (context.isCJKLocale()) {
    item->extentStart = -(descent - ascent) * 0.5f;
    item->extentEnd = (descent - ascent) * 0.5f;
  } else {
    item->extentStart = ascent;
    item->extentEnd = descent;
  }
  item->markWritingMode(item->firstArea);
  runList.append(value, context);
  edgePending = false;
}

void InlineItems::newLinePieceArea(RunListItem& item) {
  AreaTreeNode* first = nodeOf(item.firstArea);
  if (first == nullptr) return;
  // The chain after the first area holds the line pieces, each followed by
  // what its line drew over it (decoration shapes); pieces and shapes cut
  // off the page by a taken-back break are no longer linked. The next
  // piece goes after the last line's shapes: a break taken back after the
  // line's last area then takes the next line off the page too.
  AreaTreeNode* lastOfLine = lastLinkedAfter(first, nodeOf(item.area));
  item.area = createAfter(first, xda::nameIdOf(xda::kRvtText), lastOfLine);
  item.markWritingMode(item.area);
}

// Moves the context's element stack to the frame at path (of
// sourcePathOf), which follows or is the top's path in document order:
// the frames that stand on the path stay, a later sibling is reached by
// stepping from the frame it follows (on the stack, or kept for this list
// when popped last at its level under the same parent), and the frames
// above the path's end are popped. False when the path leads to no node:
// the stack then ends at the deepest frame on the path.
bool InlineItems::moveToSource(LayoutContext& context, const uft::Value& path) const {
  const std::vector<int32_t> ordinals = sourceOrdinals(path);
  const int32_t length = static_cast<int32_t>(ordinals.size());
  for (int32_t level = 1; level <= length; ++level) {
    const int32_t ordinal = ordinals[static_cast<size_t>(level - 1)];
    const ElementStack& elements = context.elements();
    if (level <= elements.depth() && elements.frame(level).ordinal() == ordinal) continue;
    mdom::Node node;
    int32_t at = 0;
    if (level <= elements.depth()) {
      node = elements.frame(level).node;
      at = elements.frame(level).ordinal();
    } else if (const ElementStack::KeptFrame* kept = elements.keptFrame(this, level);
               kept != nullptr && kept->parent == elements.frame(level - 1).node) {
      node = kept->node;
      at = kept->ordinal;
    }
    if (node.isNull() || at > ordinal) {
      node = elements.frame(level - 1).node;
      if (!node.isNull()) node.traversal()->moveToChild(node, ordinal, false);
    } else {
      for (; at < ordinal && !node.isNull(); ++at) node.traversal()->moveToSibling(node, 1, false);
    }
    while (context.elements().depth() >= level) context.popElement();
    if (node.isNull()) return false;
    context.pushElement(node, ordinal);
  }
  while (context.elements().depth() > length) context.popElement();
  return true;
}

void InlineItems::popFramesAbove(LayoutContext& context, int32_t level) const {
  if (context.elements().depth() <= level) return;
  context.elements().keepFramesAbove(this, level);
  while (context.elements().depth() > level) context.popElement();
}

void InlineItems::forgetKeptFrames(LayoutContext& context) const { context.elements().forgetKeptFrames(this); }

void InlineItems::reopenArea(RunListItem& item, LayoutContext& context) const {
  if (item.firstArea.isNull()) return;
  if (!moveToSource(context, item.sourcePath)) {
    // The document lost the item's node since it was collected: its area
    // of the earlier region is out of the tree, so the item takes one
    // under the deepest element still there rather than show nothing.
    if (ProblemReporter* reporter = context.reporter()) {
      reporter->report(uft::String::fromCString("W_LYT_SOURCE_NOT_FOUND"));
    }
  }
  if (item.boxEdge) {
    openEdgeArea(item, context, item.areaBranch);
  } else {
    openTextArea(item, context, context.elements().depth(), item.areaBranch);
  }
  item.markWritingMode(item.firstArea);
}

AreaTreeNode* InlineItems::openTextArea(RunListItem& item, LayoutContext& context, int32_t level, int32_t branch) {
  AreaTreeNode* area = context.areas().openLeafArea(xda::nameIdOf(xda::kRvtText), level, branch);
  clearAttached(area);
  item.area = item.firstArea = valueOf(area);
  item.areaBranch = branch;
  return area;
}

void InlineItems::openEdgeArea(RunListItem& item, LayoutContext& context, int32_t edge) {
  const int32_t level = context.elements().depth();
  AreaTreeNode* node = context.areas().openSubLeafArea(xda::nameIdOf(xda::kXdaNoop), level, edge);
  context.breakAreasAbove(level, true);
  item.area = item.firstArea = valueOf(node);
  item.areaBranch = edge;
}

}  // namespace layout
