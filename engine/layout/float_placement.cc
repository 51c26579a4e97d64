#include "layout/float_placement.h"

#include "foundation/predefined_atoms.h"
#include "foundation/vector.h"
#include "layout/area_tree_node.h"
#include "layout/box_records.h"
#include "layout/float_area.h"
#include "layout/flow_processor.h"
#include "layout/layout_context.h"
#include "layout/run_list.h"
#include "layout/value_access.h"

namespace layout {
namespace {

// The sums of the four sides of margin, border and padding.
Insets boxInsets(const AreaTreeNode* node) {
  Insets sum{0, 0, 0, 0};
  for (const uft::Value& value : {margin(node), border(node), padding(node)}) {
    if (const Insets* insets = Insets::fromValue(value)) {
      sum.top += insets->top;
      sum.right += insets->right;
      sum.bottom += insets->bottom;
      sum.left += insets->left;
    }
  }
  return sum;
}

}  // namespace

bool placeFloats(FlowProcessor& flow, const uft::Value& items, int32_t from, int32_t to,
                 float probeHeight, float minWidth) {
  FloatArea& floats = flow.floatArea();
  const LayoutContext& context = *flow.context();
  for (int32_t i = from; i < to; ++i) {
    const RunListItem* item = RunListItem::fromValue(*uft::Vector::at(items, static_cast<uint32_t>(i)));
    BoxNode* box = item != nullptr ? asBox(nodeOf(item->area)) : nullptr;
    if (box == nullptr) continue;
    const Insets insets = boxInsets(box);
    const float outerWidth = box->width + insets.left + insets.right;
    const float belowTop = box->height + insets.bottom;
    float y0 = flow.blockPosition;
    if (!item->clear.isNull()) y0 = floats.clearancePosition(keyword(item->clear), y0);
    float y = y0;
    float start = 0;
    float end = flow.inlineSize;
    for (;;) {
      start = 0;
      end = flow.inlineSize;
      y = floats.lineBoxAt(box->parent, y0, probeHeight, minWidth, probeHeight, &start, &end);
      if (end - start >= outerWidth) break;
      const float below = floats.clearancePosition(uft::atoms::k_both, y);
      if (below == y) break;  // no progress: placed here even though it does not fit
      y0 = below;
    }
    const bool startSide = keyword(item->floatSide) == uft::atoms::k_left;
    const float bottom = insets.top + y + belowTop;
    const float edge = startSide ? start + outerWidth : end - outerWidth;
    const float x = insets.left + (startSide ? start : edge);
    if (flow.maxBlockPosition < FlowProcessor::kUnbounded && flow.mode != 1 &&
        context.elements().depth() < context.tableMark() && flow.hasCheckpoint() && bottom > flow.maxBlockPosition) {
      flow.rewind();
      return true;
    }
    // The float area works in block positions of the region and inline
    // positions of its reference box; the node sits in its parent box,
    // which the flow's lead offset measures.
    box->x = x;
    box->y = insets.top + flow.leadOffset + (y - flow.blockPosition);
    floats.addFloat(startSide, edge + floats.referenceOffset(box->parent), y, bottom);
  }
  return false;
}

}  // namespace layout
