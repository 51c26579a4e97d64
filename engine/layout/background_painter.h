#pragma once

// The background of a box as area-tree nodes: the shape the processors put
// under the content gets a rectangle path covering the background
// positioning area and the background colour as its fill, translated to the
// background position so that a tiled fill starts at it.
#include "foundation/value.h"

namespace layout {

struct AreaTreeNode;
struct Background;

// The natural size of a loaded image (an embedded object) as its renderer
// gives it, in pixels: a size in points (a document that measures in
// points) is multiplied by pointScale. False without an image or without a
// renderer.
bool imageSize(const uft::Value &image, float pointScale, float *width, float *height);
// Makes embed (an rvt:embed) show image at width by height.
void setImage(AreaTreeNode *embed, const uft::Value &image, float width, float height);

// Paints background into shape over the area (x, y, width, height) of the
// shape's parent: the colour, and an image at its natural size as an embed
// after the shape, or, repeated, as the shape's pattern fill.
void paintBackground(AreaTreeNode *shape, bool verticalRl, const Background &background, float x, float y, float width,
                     float height);

}  // namespace layout
