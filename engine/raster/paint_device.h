#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/matrix.h"
#include "base/rect.h"
#include "raster/backdrop_copy.h"
#include "raster/blend_mode.h"
#include "raster/clip_stack.h"
#include "raster/group_raster.h"
#include "raster/mask_layer.h"
#include "raster/page_target.h"
#include "raster/paint_compositor.h"
#include "runtime/counted.h"

namespace quorrin {
class AppContext;
}

namespace quorrin::imaging {

class Canvas;
class ColorSpace;
class GlyphStrike;
class Path;
class PixelStage;
struct GlyphPosition;
struct StrokeParams;

// Writes the coverage of row y over a rectangle's columns, one byte a
// column.
using RowCoverage = ClipMask::RowCoverage;
// Writes pixels x0 .. x1-1 of row y of a paint that varies over the page:
// the target's components of every pixel into `colour` and its shape (0..255)
// into `shape`.
using RowColours = std::function<void(int32_t y, int32_t x0, int32_t x1, uint8_t* colour, uint8_t* shape)>;
// Paints a pattern (a shading, a tiling pattern's cells) over the device
// rectangle `bounds` through the coverage `coverage` writes there: it makes
// its colours for that rectangle and paints them with paintColours, or
// draws its content into the device itself.
using PatternPaint = std::function<void(const IntRect& bounds, const RowCoverage& coverage)>;

// How a paint composites besides its coverage and colour: its constant
// alpha (0..1), the soft mask weighing it (or null) and its blend mode
// (blend_mode.h's numbering).
struct PaintStyle {
  float alpha = 1.0f;
  const MaskLayer* softMask = nullptr;
  int32_t blendMode = kBlendNormal;
};

// What a paint lays down: one colour in the target's components in a
// style, or with `pattern` whatever the pattern paints.
struct DevicePaint {
  const uint8_t* colour = nullptr;
  const PatternPaint* pattern = nullptr;
  PaintStyle style;
};

// What weighs a canvas layer where it composites: the coverage of a mask
// region (in the transient heap) and the mask's values over the layer.
struct LayerMask {
  PixelStage* coverage = nullptr;
  RCPtr<MaskLayer> values;

  // False when there is no mask: the layer composites without one.
  [[nodiscard]] bool found() const { return coverage != nullptr; }
};

// Makes the mask of a canvas layer for the device rectangle holding what the
// layer painted.
using LayerMaskMaker = std::function<LayerMask(const IntRect& painted)>;

// The paint device of a page: one surface, one clip stack, one stack of
// transparency group layers, and the paints that composite into the
// innermost layer through the clip. The surface is one of two kinds:
// - a page target (a page or band raster, gray or RGB): fills and strokes
//   of paths, coverages, glyph runs and image rows composite with the
//   paint-row compositor (a float weight for a constant alpha finer than a
//   byte; a byte weight where it blends), each group layer onto its parent
//   with the layer compositor (byte weights, the alpha of an isolated group
//   in single precision);
// - a canvas: paints of pixel stages and of planes composite into the
//   innermost layer's canvas through the clip, which stays a span list
//   (clipRect, clipSpans), with the canvas's compositing program and the
//   layer compositor; each layer (beginLayer) composites onto the canvas
//   below with the layer compositor.
class PaintDevice {
 public:
  // Paints into `target`, clipped to its bounds. With `opacityOnly` every
  // paint lands in white whatever its colour (a gray target then receives
  // the opacity of what is painted). The target's pixels must outlive the
  // device.
  PaintDevice(AppContext& context, const PageTarget& target, bool opacityOnly);
  // Paints into `canvas`, clipped to its drawable pixels. The canvas must
  // outlive the device.
  PaintDevice(AppContext& context, Canvas& canvas);
  PaintDevice(const PaintDevice&) = delete;
  PaintDevice& operator=(const PaintDevice&) = delete;
  ~PaintDevice();

  // The target paints land in now: the innermost group layer's, else the
  // device's own.
  [[nodiscard]] const PageTarget& target() const { return m_target; }
  // The canvas paints land in now, likewise; null on a page target.
  [[nodiscard]] Canvas* canvas() const { return m_canvas; }
  [[nodiscard]] bool opacityOnly() const { return m_opacityOnly; }
  // Something was painted with a blend mode other than Normal.
  [[nodiscard]] bool blended() const { return m_blended; }

  // ---- Clip. A saved clip put back ends every clip applied since.
  [[nodiscard]] const ClipStack& clip() const { return m_clip; }
  [[nodiscard]] ClipStack saveClip() const { return m_clip; }
  void restoreClip(ClipStack saved) { m_clip = std::move(saved); }
  // Narrows the clip to the whole pixels of `rect`.
  void clipRect(const IntRect& rect) { m_clip.narrow(rect); }
  // Narrows the clip to the fill of `path` under `matrix`: a rectangle
  // along the device's axes to the whole pixels it touches, any other path
  // to its coverage, made row by row as paints read it.
  void clipPath(const Path& path, const Matrix& matrix, bool evenOdd);
  // Narrows the clip to `bounds` weighed by the coverage `rowCoverage`
  // writes for row y over the columns of the new clip rectangle.
  void clipCoverage(const IntRect& bounds, const RowCoverage& rowCoverage) {
    m_clip.narrow(bounds, rowCoverage, false);
  }
  // Narrows the clip to the span list `spans`.
  void clipSpans(const ClipRegion& spans) { m_clip.narrow(spans); }

  // ---- Paints of a page target. Each raises the heap's and the stages'
  // errors.
  // Fills `path` under `matrix` by the non-zero or even-odd rule.
  void fillPath(const Path& path, const Matrix& matrix, bool evenOdd, const DevicePaint& paint);
  // Strokes `path` under `matrix` with `params` (hairlines one device
  // pixel wide).
  void strokePath(const Path& path, const Matrix& matrix, const StrokeParams& params, const DevicePaint& paint);
  // Paints the coverage of the device rectangle `bounds` (inside the clip
  // rectangle) that `rowCoverage` writes.
  void paintCoverage(const IntRect& bounds, const RowCoverage& rowCoverage, const DevicePaint& paint);
  // Paints that coverage in the colours and shapes `colours` writes, in
  // `style`.
  void paintColours(const IntRect& bounds, const RowCoverage& rowCoverage, const RowColours& colours,
                    const PaintStyle& style);
  // Paints the `count` glyphs at `glyphs` from `strike`, placed by
  // `textMatrix`, as one shape.
  void paintGlyphs(GlyphStrike& strike, const Matrix& textMatrix, const GlyphPosition* glyphs, int32_t count,
                   const DevicePaint& paint);
  // Where a paint of `style` over the device rectangle `paints` (inside
  // the clip rectangle) lands now: for a painter that composites its rows
  // itself (an image's samples) through a PaintCompositor.
  [[nodiscard]] PaintArea area(const IntRect& paints, const PaintStyle& style);

  // ---- Transparency groups of a page target.
  enum class GroupStart {
    kStraight,  // the group changes nothing a layer would: paint on as before
    kLayer,     // a layer is open; end it with endGroup
    kNothing,   // the group covers no pixel: leave its content out
  };
  // Starts a group of `kind` over the device rectangle `bounds`, to
  // composite at its end in `style`. A layer opens unless the group would
  // look the same painted straight through (neither isolated, nor a
  // knockout other than the one in force, nor any of `style`) or layers are
  // nested too deep; inside it the clip narrows to `bounds`.
  [[nodiscard]] GroupStart beginGroup(GroupKind kind, const IntRect& bounds, const PaintStyle& style);
  // Closes the innermost layer and composites it into what it was painted
  // over in `style`, through the clip in force at beginGroup, which comes
  // back. Raises what the layer compositor raises.
  void endGroup(const PaintStyle& style);
  // Closes the innermost layer, a group's or a canvas layer, without
  // compositing it (its content failed).
  void dropGroup();

  // ---- Layers and paints of a canvas.
  // Opens a transparent layer over the canvas's drawable pixels inside the
  // clip rectangle, in the canvas's channels and colour space with an alpha
  // plane: paints land in it until its end. Raises the heap's errors.
  void beginLayer();
  // Closes the innermost layer and composites what it painted onto the
  // canvas below within the clip in force (a span list), weighed by
  // `opacity` (counted in whole levels of a byte, as a paint's alpha is)
  // and by the mask `mask` makes (null: none); the clip in force at
  // beginLayer comes back. Raises what the mask maker, the stages and the
  // heap raise.
  void endLayer(float opacity, const LayerMaskMaker* mask);
  // Composites `coverage`, weighted by the alpha of `shape` (null: full)
  // and of `colour`, with the colour of `colour` into the canvas over
  // `rect` within the clip. Raises what the stages and the heap raise.
  void paintSources(const IntRect& rect, PixelStage& coverage, PixelStage* shape, PixelStage& colour);
  // Composites the planes `layer` (shape, alpha and premultiplied colour in
  // `space`; an absent shape or alpha counts as full) onto the canvas over
  // `rect` within the clip, converted to the canvas's space. Raises what
  // the stages and the heap raise.
  void compositePlanes(const IntRect& rect, const ColorSpace& space, const PlaneTriple& layer);

  // ---- Knockout of a run of paints outside a knockout group (text that
  // knocks out its own glyphs): from its first paint on, each paint
  // composites over the target as it was before the run touched it, and
  // replaces what the run painted in proportion to its shape. Paints that
  // knock out already (in a knockout group or a run) go on as they do.
  void beginKnockout();
  void endKnockout();

 private:
  struct Layer;

  // The initial backdrop of the knockout in force for paints over
  // `paints`, or null; the backdrop of a knockout run is grown to hold
  // them first.
  [[nodiscard]] const PageTarget* knockoutBackdrop(const IntRect& paints);
  // Composites the coverage over `b` in the one colour `colour` or, when
  // it is null, in what `colours` writes.
  void composite(const IntRect& b, const RowCoverage& rowCoverage, const uint8_t* colour, const RowColours* colours,
                 const PaintStyle& style);
  // Ends the innermost layer: target, canvas, knockout and clip come back.
  std::unique_ptr<Layer> popLayer();

  AppContext& m_context;
  PageTarget m_target;
  Canvas* m_canvas = nullptr;
  ClipStack m_clip;
  bool m_opacityOnly;
  bool m_blended = false;
  // The initial backdrop paints knock out over, or null.
  const PageTarget* m_knockout = nullptr;
  // The backdrop of a knockout run, while one is on.
  bool m_knockoutRun = false;
  BackdropCopy m_runBackdrop;
  // The open group layers, innermost last; each as large as its bounds.
  std::vector<std::unique_ptr<Layer>> m_layers;
};

}  // namespace quorrin::imaging
