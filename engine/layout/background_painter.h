#pragma once

// The background of a box as area-tree nodes: the shape the processors put
// under the content gets a rectangle path covering the background
// positioning area and the background colour as its fill, translated to the
// background position so that a tiled fill starts at it.
namespace layout {

struct AreaTreeNode;
struct Background;

// Paints background into shape over the area (x, y, width, height) of the
// shape's parent. Images are not drawn: the layout environment loads no
// resources yet, so a background paints its colour alone.
void paintBackground(AreaTreeNode *shape, bool verticalRl, const Background &background, float x, float y, float width,
                     float height);

}  // namespace layout
