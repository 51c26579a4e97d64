#pragma once

#include "base/matrix.h"
#include "base/rect.h"
#include "dom/node.h"
#include "raster/path.h"

namespace quorrin::imaging {
class BoundsProvider;
class PixelStage;
}  // namespace quorrin::imaging

namespace mrend {

class GlyphRunIterator;
class LocationMaker;
class RenderPass;
class ScreenWalker;
class StyleScope;
struct Paint;

// The painting walk of a pass, in the pass's current paint state and style
// scope. Everything raises the heap's and the imaging's errors.

// Paints `node` by its kind: the document node, groups and containers (when
// the host lets the walk go on), page sets (in paginated mode only the shown
// one, and of it only the shown page), pages, shapes, text and embeds; other kinds
// are passed over.
void paintNode(RenderPass& pass, const mdom::Node& node);
// paintNode for each child of `node`.
void paintChildren(RenderPass& pass, const mdom::Node& node);
// A group, a container or the document node: its scope and state around
// its children.
void paintGroup(RenderPass& pass, const mdom::Node& node);

// Fills `path` (user space of `transform`) with `paint` through the current
// state's device, within its clip. `geometry` gives the box of object units.
void fillPath(RenderPass& pass, const Paint& paint, const quorrin::imaging::Matrix& transform,
              const quorrin::imaging::Path& path, bool evenOdd, float opacity,
              quorrin::imaging::BoundsProvider& geometry);

// Composites `coverage` (device pixels) with `paint` through the current
// state's device, within its clip; the paint's sources use `transform`
// (user space to device) and `geometry` for object units.
void paintCoverage(RenderPass& pass, quorrin::imaging::PixelStage& coverage, const Paint& paint,
                   const quorrin::imaging::Matrix& transform, float opacity,
                   quorrin::imaging::BoundsProvider& geometry);

// The outline of the stroke of `path` under the scope's stroke properties,
// in the path's user space (filled non-zero under `transform`).
[[nodiscard]] quorrin::imaging::Path strokeOutline(RenderPass& pass, const quorrin::IntRect& deviceBounds,
                                                   const quorrin::imaging::Matrix& transform, const StyleScope& scope,
                                                   const quorrin::imaging::Path& path);

// The glyph images of the iterator's current run placed at their origins,
// composited with `fill` into the current state's target.
void fillGlyphRun(RenderPass& pass, const GlyphRunIterator& runs, const Paint& fill, float opacity,
                  quorrin::imaging::BoundsProvider& geometry);

// A text element: each glyph run filled from glyph images, then stroked
// as outlines when the element has a visible stroke.
void paintText(RenderPass& pass, const mdom::Node& text);

// An embed element: its object's renderer, sized to the element and given
// its transform, paints straight into the canvas when it takes the
// canvas's pixel layout, else into a BGRA layer composited onto it.
void paintEmbedded(RenderPass& pass, const mdom::Node& embed);

// Where the object of an embed was hit: the point in the view of the
// object's renderer, and the element's transform.
struct EmbeddedHit {
  float x = 0, y = 0;
  quorrin::imaging::Matrix transform;
};

// True when the object's renderer of an embed answers a hit at the point
// under test (the device origin), which hit then describes.
[[nodiscard]] bool hitTestEmbedded(RenderPass& pass, const mdom::Node& embed, EmbeddedHit* hit);

// Reports a shown embed to walker as an item of its box (0, 0, width,
// height) under its transform.
void walkEmbedded(RenderPass& pass, const mdom::Node& embed, ScreenWalker& walker, LocationMaker* maker);

}  // namespace mrend
