#pragma once

#include <cstdint>

#include "foundation/value.h"
#include "layout/run_list.h"

namespace layout {

class LayoutContext;
struct AreaTreeNode;

// The run list of an inline formatting context with the items that are
// made rather than collected from text: the first line's indent spacer,
// struts that give an element's line height to a line, and the box edges
// (margins, paddings and borders) at the start and end of inline elements.
// Each maker appends through the run list, so generated items open
// emphasis marks as text does. The element is the context's top frame.
class InlineItems {
 public:
  // Edge kinds of addEdgeItem.
  enum Edge : int32_t { kStartMargin = 0, kStartPadding = 1, kPlaceholder = 2, kEndPadding = 3, kEndMargin = 4 };
  // Spacer kinds: the start or the end side of a box edge.
  enum Side : int32_t { kStartSide = 1, kEndSide = 2 };

  explicit InlineItems(uft::AtomIndex writingMode) : writingMode(writingMode) {}
  InlineItems(const InlineItems&) = delete;
  InlineItems& operator=(const InlineItems&) = delete;

  void addIndentItem(LayoutContext& context);
  void addIndentIfAny(LayoutContext& context);
  // A strut of the top element, its baseline moved by shift, carrying the
  // decorations in force.
  void addStrutItem(LayoutContext& context, float shift, const uft::Value& decorations);
  void addEdgeItem(LayoutContext& context, int32_t edge, int32_t side, const uft::Value& decorations,
                   float advance, bool startBorder, bool endBorder, bool flag);
  // Gives the item a fresh text node for a new line piece, after its
  // current one and the decorations its line drew, in its first area's
  // chain.
  static void newLinePieceArea(RunListItem& item);
  // Gives an item collected before a region break a new area in the
  // context's region, as collecting it there makes one: the context's
  // element stack moves forward to the item's source frame first (the
  // frames it leaves are popped, the ones it enters pushed), so items are
  // reopened in collection order. Items without an area (the indent) keep
  // none. An item whose source node is gone opens its area at the deepest
  // frame of its path still found, and a W_LYT_SOURCE_NOT_FOUND warning
  // goes to the context's reporter. A frame at a level the stack holds at
  // an earlier ordinal is reached by stepping on from that frame's node; at
  // a level above the stack, by stepping on from the frame that this list's
  // popFramesAbove last kept there when that has the same parent and is not
  // past it; otherwise the parent's child at the ordinal is taken.
  void reopenArea(RunListItem& item, LayoutContext& context) const;
  // Pops the context's frames above level, keeping where they stood for
  // this list in the element stack (ElementStack::keepFramesAbove) for
  // reopenArea: items reopened line by line then step on from the last
  // line's frames instead of counting their parents' children again.
  void popFramesAbove(LayoutContext& context, int32_t level) const;
  // Drops what popFramesAbove kept for this list: the items are collected
  // anew, or the frames it kept are older than the context's.
  void forgetKeptFrames(LayoutContext& context) const;
  // Opens the leaf area of a text item (segment `branch` of the element at
  // `level`), with nothing attached, as the item's area and first area; its
  // writing mode is marked once the item's text combination is known.
  static AreaTreeNode* openTextArea(RunListItem& item, LayoutContext& context, int32_t level, int32_t branch);
  // Opens the sub-area of box edge `edge` inside the top element's area as
  // the item's area and first area, and closes it again.
  static void openEdgeArea(RunListItem& item, LayoutContext& context, int32_t edge);

  RunListItemVector runList;
  uft::AtomIndex writingMode;
  float textIndent = 0;
  int32_t lineIncrementKind = 0;  // not 0: line heights come from the font
  int32_t strutCount = 0;
  bool edgePending = true;
  // The line height L and the baseline position B of the top element.
  void metrics(LayoutContext& context, float* lineHeight, float* baseline, float* ascent,
               float* descent) const;
  // A new item of the top element with the fields every maker sets alike.
  [[nodiscard]] uft::Value newItem(LayoutContext& context);

 private:
  // The source path of the top frame (sourcePathStep): each frame keeps
  // its own, so the frames above an unchanged one step on from it.
  [[nodiscard]] static uft::Value sourcePathOf(LayoutContext& context);

  bool moveToSource(LayoutContext& context, const uft::Value& path) const;
};

}  // namespace layout
