#pragma once

#include <cstdint>
#include <vector>

#include "dom/node.h"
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
  ~InlineItems();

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
  // goes to the context's reporter. A frame the context lacks is reached
  // from the one popFramesAbove last popped at its level when that is an
  // earlier child of the same parent, else from the parent's first child.
  void reopenArea(RunListItem& item, LayoutContext& context);
  // Pops the context's frames above level, keeping where they stood for
  // reopenArea: items reopened line by line then step on from the last
  // line's frames instead of counting their parents' children again.
  void popFramesAbove(LayoutContext& context, int32_t level);
  // Drops the nodes kept beside the items: what popFramesAbove kept and
  // the source paths kept for the frames. Called when the items are
  // collected anew, when the frames are popped otherwise, and when the
  // context lets go of its nodes (LayoutContext::releaseNodes).
  void forgetPoppedFrames();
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
  friend class LayoutContext;

  // The source path of the top frame (sourcePathStep), made from the paths
  // kept for the levels whose frames are unchanged.
  [[nodiscard]] uft::Value sourcePathOf(LayoutContext& context);
  // Registers with context, whose releaseNodes then reaches the nodes kept
  // here; a list kept for another context before is forgotten.
  void keepNodesOf(LayoutContext& context);

  // A level's kept source path and the node and ordinal of the frame it
  // was made for.
  struct KeptPath {
    mdom::Node node;
    int32_t ordinal = 0;
    uft::Value path;
  };

  // A frame popFramesAbove popped: its node, its ordinal and its parent's
  // node.
  struct PoppedFrame {
    mdom::Node parent;
    mdom::Node node;
    int32_t ordinal;
  };

  bool moveToSource(LayoutContext& context, const uft::Value& path) const;

  std::vector<PoppedFrame> m_popped;  // by level, from m_poppedBase + 1 up
  int32_t m_poppedBase = 0;
  std::vector<KeptPath> m_paths;       // by level, from 1 up
  LayoutContext* m_nodesOf = nullptr;  // registered with; null: none
};

}  // namespace layout
