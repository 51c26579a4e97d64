#include "layout/background_painter.h"

#include <cmath>

#include "expansion/embedded_object.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "layout/area_tree_node.h"
#include "layout/box_records.h"
#include "layout/property_ordinals.h"
#include "layout/value_access.h"
#include "platform/document.h"
#include "platform/renderer.h"
#include "style/css_length.h"
#include "style/svg_matrix.h"
#include "style/svg_path.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace {

// The offset of a position along an axis with free room: a percentage of
// the room, any other value a number of pixels (null 0).
float offsetOf(const uft::Value &position, float room) {
  if (const css::Length *length = css::Length::fromValue(position)) return room * length->magnitude / 100;
  return static_cast<float>(position.toDouble());
}

// The keys under which a pattern keeps its colour tile and its image tile.
const uft::Value &colourTileKey() {
  static const uft::Value key = uft::Token::create();
  return key;
}

const uft::Value &imageTileKey() {
  static const uft::Value key = uft::Token::create();
  return key;
}

// A pattern of one tile of tileWidth by tileHeight: the colour (unless
// none) under the image, turned a quarter in vertical-rl.
uft::Value tilePattern(const Background &background, bool verticalRl, float imageWidth, float imageHeight,
                       float tileWidth, float tileHeight) {
  const uft::Value pattern = makeNode(NodeClass::kContainer, xda::nameIdOf(xda::kRvtPattern));
  AreaTreeNode *p = nodeOf(pattern);
  setAttribute(p, config(kPatternWidthOrdinal), uft::Value::fromFloat(tileWidth));
  setAttribute(p, config(kPatternHeightOrdinal), uft::Value::fromFloat(tileHeight));
  setAttribute(p, config(kPatternUnitsOrdinal), atomValue(uft::atoms::k_userSpaceOnUse));
  if (background.color != atomValue(uft::atoms::k_none)) {
    const uft::Value colour = makeNode(NodeClass::kLeaf, xda::nameIdOf(xda::kRvtShape));
    setAttribute(p, colourTileKey(), colour);
    insertChild(p, nodeOf(colour), nullptr);
    setAttribute(nodeOf(colour), config(kPathDataOrdinal),
                 svg::Path::rectPath(0, 0, static_cast<float>(std::ceil(double(tileWidth))),
                                     static_cast<float>(std::ceil(double(tileHeight)))));
    setAttribute(nodeOf(colour), config(kFillOrdinal), background.color);
  }
  const uft::Value image = makeNode(NodeClass::kLeaf, xda::nameIdOf(xda::kRvtEmbed));
  setAttribute(p, imageTileKey(), image);
  insertChild(p, nodeOf(image), nullptr);
  if (verticalRl) {
    // (u, v) goes to (v, tileHeight - u).
    setAttribute(nodeOf(image), atomValue(uft::atoms::k_transform),
                 svg::Matrix::make(svg::Matrix(0, -1, 1, 0, 0, tileHeight)));
  }
  setImage(nodeOf(image), background.image, imageWidth, imageHeight);
  return pattern;
}

}  // namespace

bool imageSize(const uft::Value &image, float pointScale, float *width, float *height) {
  xda::EmbeddedObject *object = xda::EmbeddedObject::of(image);
  if (object == nullptr || object->renderer() == nullptr) return false;
  dpdoc::Rectangle size;
  (void)object->renderer()->getNaturalSize(&size, 0);
  *width = static_cast<float>(size.x1);
  *height = static_cast<float>(size.y1);
  if (object->document() != nullptr && object->document()->getCapabilities() == 1) {
    *width *= pointScale;
    *height *= pointScale;
  }
  return true;
}

void setImage(AreaTreeNode *embed, const uft::Value &image, float width, float height) {
  setAttribute(embed, config(kObjectDataOrdinal), image);
  setAttribute(embed, config(kAreaWidthOrdinal), uft::Value::fromFloat(width));
  setAttribute(embed, config(kAreaHeightOrdinal), uft::Value::fromFloat(height));
}

void paintBackground(AreaTreeNode *shape, bool verticalRl, const Background &background, float x, float y, float width,
                     float height) {
  clearAttached(shape);
  // The image as laid out: turned a quarter in vertical-rl.
  float naturalWidth = 0;
  float naturalHeight = 0;
  const bool image = imageSize(background.image, background.pointScale, &naturalWidth, &naturalHeight);
  const float w = verticalRl ? naturalHeight : naturalWidth;
  const float h = verticalRl ? naturalWidth : naturalHeight;
  const int32_t repeat = background.repeat & kRepeatBoth;
  const bool tiled = image && repeat != 0;
  uft::Value fill = background.color;
  if (tiled) {
    fill = tilePattern(background, verticalRl, w, h, (repeat & kRepeatX) != 0 ? w : width,
                       (repeat & kRepeatY) != 0 ? h : height);
  }
  float dx;
  float dy;
  if (verticalRl && !tiled) {
    // Positions are read turned a quarter: the horizontal one runs up from
    // the bottom, the vertical one across.
    dx = offsetOf(background.y, width - w);
    dy = (height - h) - offsetOf(background.x, height - h);
  } else {
    dx = offsetOf(background.x, width - w);
    dy = offsetOf(background.y, height - h);
  }
  const uft::Value path = svg::Path::rectPath(-dx, -dy, width, height);
  setAttribute(shape, config(kFillOrdinal), fill);
  setAttribute(shape, config(kPathDataOrdinal), path);
  shape->x = x + dx;
  shape->y = y + dy;
  if (!image || tiled) return;
  // One image after the colour, cut to the area.
  const uft::Value embed = createAfter(shape, xda::nameIdOf(xda::kRvtEmbed), nullptr);
  AreaTreeNode *e = nodeOf(embed);
  setImage(e, background.image, w, h);
  e->x = x + dx;
  e->y = y + dy;
  if (verticalRl) {
    // Turned about the image's own origin.
    svg::Matrix turn(0, -1, 1, 0, 0, h);
    turn.postMultiply(svg::Matrix(1, 0, 0, 1, -e->x, -e->y));
    turn.preMultiply(svg::Matrix(1, 0, 0, 1, e->x, e->y));
    setAttribute(e, atomValue(uft::atoms::k_transform), svg::Matrix::make(turn));
  }
  setAttribute(e, config(kClipPathOrdinal), path);
}

}  // namespace layout
