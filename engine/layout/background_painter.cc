#include "layout/background_painter.h"

#include "layout/area_tree_node.h"
#include "layout/box_records.h"
#include "layout/property_ordinals.h"
#include "style/css_length.h"
#include "style/svg_path.h"

namespace layout {
namespace {

// The offset of a position along an axis with free room: a percentage of
// the room, any other value a number of pixels (null 0).
float offsetOf(const uft::Value &position, float room) {
  if (const css::Length *length = css::Length::fromValue(position)) return room * length->magnitude / 100;
  return static_cast<float>(position.toDouble());
}

}  // namespace

void paintBackground(AreaTreeNode *shape, bool verticalRl, const Background &background, float x, float y, float width,
                     float height) {
  clearAttached(shape);
  // Without an image all of the area is free room for the position.
  float dx;
  float dy;
  if (verticalRl) {
    // Positions are read turned a quarter: the horizontal one runs up from
    // the bottom, the vertical one across.
    dx = offsetOf(background.y, width);
    dy = height - offsetOf(background.x, height);
  } else {
    dx = offsetOf(background.x, width);
    dy = offsetOf(background.y, height);
  }
  setAttribute(shape, config(kFillOrdinal), background.color);
  setAttribute(shape, config(kPathDataOrdinal), svg::Path::rectPath(-dx, -dy, width, height));
  shape->x = x + dx;
  shape->y = y + dy;
}

}  // namespace layout
