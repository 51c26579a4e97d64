/*
 * Draws backgrounds, borders and text lines for a run of already placed items. It first gathers
 * the distinct decoration records of the items, then walks the whole run once per record, so that
 * a piece can take its start from the end of the one before. Each record is read either as a text
 * decoration or as an inline box, and that choice decides the vertical position, the shape and
 * whether it goes under or over the text. The items must already have their areas, extents and
 * decoration ends, since these are only read here.
 */
#include "layout/line_decorations.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "foundation/predefined_atoms.h"
#include "foundation/tuple.h"
#include "layout/area_tree_node.h"
#include "layout/background_painter.h"
#include "layout/border_painter.h"
#include "layout/box_records.h"
#include "layout/flow_processor.h"
#include "layout/inline_processor.h"
#include "layout/property_ordinals.h"
#include "layout/run_list.h"
#include "layout/shorthands.h"
#include "layout/value_access.h"
#include "style/svg_path.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace {

namespace atoms = uft::atoms;

// Doubles as a marker: as a carry it means there is no piece to join, and in an item's start or
// extents it makes the item be skipped.
constexpr float kLargest = std::numeric_limits<float>::max();

bool holds(const uft::Value& decorations, const uft::Value& record) {
  if (!uft::Tuple::isTuple(decorations)) return false;
  for (size_t i = 0; i < uft::Tuple::length(decorations); ++i) {
    if (uft::Tuple::at(decorations, i) == record) return true;
  }
  return false;
}

// A new shape under the item's area, so under its text.
AreaTreeNode* shapeUnder(const RunListItem& item) {
  return nodeOf(createAtEnd(nodeOf(item.firstArea), xda::nameIdOf(xda::kRvtShape), nodeOf(item.area)));
}

// The border of an inline element on one item: its start side only on the
// item that starts the element, its end side only on the one that ends it.
void drawInlineBorder(const RunListItem& item, const Borders& given, float x, float y, float w, float h) {
  Borders borders = given;
  // Resetting a side in the copy also makes its width 0 below, so the inner box reaches that edge.
  // With x 10, w 50 and sides of 2, an item that starts but does not end the element gets inner x
  // 12 and width 48.
  if (!item.startBorder) initBorder(&borders.sides[3]);
  if (!item.endBorder) initBorder(&borders.sides[1]);
  float widths[4];
  for (int side = 0; side < 4; ++side) widths[side] = borders.visible(side) ? borders.sides[side].width : 0;
  AreaTreeNode* shape = shapeUnder(item);
  if (shape == nullptr) return;
  const BorderRect inner{x + widths[3], y + widths[0], w - widths[3] - widths[1], h - widths[0] - widths[2]};
  paintBorderBox(shape, inner, borders, nullptr);
}

// Where a text decoration of its kind lies against the reference line
// (y downwards); false for a kind that is none of the four.
bool decorationPosition(const TextDecoration& d, const RunListItem& item, float* y) {
  const float t = d.thickness;
  const float a = item.extentStart;
  const float b = item.extentEnd;
  const bool vertical = item.writingMode == atoms::k_vertical_rl;
  auto under = [&] {
    if (vertical) return a - 2 * t;
    // Only an item with text is cast to a glyph run here; others fall through to twice the
    // thickness.
    if (d.cjk != 0 && item.hasText()) return static_cast<mtext::GlyphRun*>(item.run.get())->getUnderlineOffset();
    return 2 * t;
  };
  switch (keyword(d.kind)) {
    case atoms::k_underline:
      *y = under();
      return true;
    case atoms::k_kelvane_hyperlink:
      *y = vertical ? b + 2 * t : under();
      return true;
    case atoms::k_overline:
      *y = vertical ? b + 2 * t : a - 2 * t;
      return true;
    case atoms::k_line_through:
      *y = vertical || d.cjk != 0 ? (a + b - t) * 0.5f : 0;
      return true;
    default:
      return false;
  }
}

}  // namespace

void decorateLine(InlineProcessor& p, int32_t first, int32_t count, float baseline, float maxAscent,
                  const uft::Value& subtreeDims) {
  FlowProcessor& flow = *p.owner();
  RunListItemVector& list = p.items.runList;
  std::vector<uft::Value> records;
  for (int32_t k = 0; k < count; ++k) {
    const uft::Value& decorations = list.baseItemAt(first + k)->decorations;
    if (!uft::Tuple::isTuple(decorations)) continue;
    for (size_t i = 0; i < uft::Tuple::length(decorations); ++i) {
      const uft::Value& record = uft::Tuple::at(decorations, i);
      // Keeps first-appearance order, which is also the drawing order, and lets a record shared by
      // several items be handled once.
      if (std::find(records.begin(), records.end(), record) == records.end()) records.push_back(record);
    }
  }
  for (const uft::Value& record : records) {
    const TextDecoration* text = TextDecoration::fromValue(record);
    const InlineBorderAndBackground* box = InlineBorderAndBackground::fromValue(record);
    float carry = kLargest;
    for (int32_t k = 0; k < count; ++k) {
      const RunListItem& item = *list.baseItemAt(first + k);
      // Box edges interrupt text decorations but still take part in inline boxes. Clearing the
      // carry keeps a later piece from reaching back across the gap.
      if ((text != nullptr && item.boxEdge) || !holds(item.decorations, record)) {
        carry = kLargest;
        continue;
      }
      // A gap after the previous piece is closed by starting at its end: if that ended at 10 and
      // this item starts at 12, the piece starts at 10. A start before the carry is kept.
      const float x0 = std::min(item.decoStart, carry);
      if (x0 == -kLargest || item.extentEnd == kLargest || item.extentStart == -kLargest) continue;
      float x1 = std::ceil(item.decoEnd);
      carry = x1;
      if (k + 1 < count) {
        const RunListItem& next = *list.baseItemAt(first + k + 1);
        // A following item with neither text nor a box edge is covered by this piece. The carry is
        // then dropped, so that item begins at its own start.
        if (!next.hasText() && !next.boxEdge) {
          x1 = std::ceil(next.decoEnd);
          carry = kLargest;
        }
      }
      const float w = x1 - x0;
      float y0 = baseline;
      const uft::Value aligned = text != nullptr  ? text->alignedSubtree
                                 : box != nullptr ? box->alignedSubtree
                                                  : uft::Value();
      if (!aligned.isNull()) {
        const auto* dims = uft::structPayload<AlignedSubtreeDimensions>(findIn(subtreeDims, aligned),
                                                                        AlignedSubtreeDimensions::descriptor());
        // Moves the reference line by the difference in ascent: baseline 100, subtree ascent 8 and
        // line ascent 12 give 96.
        if (dims != nullptr) y0 = baseline + (dims->ascent - maxAscent);
      }
      if (box != nullptr) {
        float y = y0 + box->top;
        float h = box->height;
        // Combined text taller than the box grows it evenly on both sides: height 10 with an
        // extent of 14 moves y up by 2 and makes the height 14.
        if (item.textCombine != 0 && item.extentEnd - item.extentStart > h) {
          y -= ((item.extentEnd - item.extentStart) - h) * 0.5f;
          h = item.extentEnd - item.extentStart;
        }
        if (const Background* background = Background::fromValue(box->background)) {
          if (AreaTreeNode* shape = shapeUnder(item)) {
            paintBackground(shape, item.writingMode == atoms::k_vertical_rl, *background, x0, y, w, h);
          }
        }
        if (const Borders* borders = Borders::fromValue(box->border)) drawInlineBorder(item, *borders, x0, y, w, h);
        continue;
      }
      if (text == nullptr) continue;
      float y = 0;
      if (!decorationPosition(*text, item, &y)) return;
      y += y0 - text->offset;
      AreaTreeNode* shape = nodeOf(createAfter(nodeOf(item.firstArea), xda::nameIdOf(xda::kRvtShape), nullptr));
      if (shape == nullptr) continue;
      setAttribute(shape, config(kPathDataOrdinal), svg::Path::rectPath(x0, y, w, text->thickness));
      mergeAttributes(shape, text->paint);
      // Each text record that reaches the last item overwrites this, so the shape drawn last
      // stays.
      if (flow.mode != 1 && k == count - 1) flow.lastLineArea = valueOf(shape);
    }
  }
}

}  // namespace layout
