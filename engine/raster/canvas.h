#pragma once

#include <algorithm>
#include <cstdint>

#include "raster/color_space.h"
#include "raster/plane_buffer.h"
#include "raster/raster_view.h"
#include "runtime/counted.h"

namespace quorrin {
class AppContext;
}

namespace quorrin::imaging {

class ClipRegion;
class PixelStage;
class Surface;

// The pixels of raster bounds that may be drawn: its rows and span columns.
[[nodiscard]] inline IntRect drawableRect(const RasterBounds& b) {
  return IntRect{std::max(b.x0, b.spanX0), b.y0, std::min(b.x1, b.spanX1), b.y1};
}

// The raster bounds of a device rectangle.
[[nodiscard]] inline RasterBounds rasterBounds(const IntRect& r) {
  return RasterBounds{r.x0, r.y0, r.x1, r.y1, r.x0, r.x1};
}

// Something a canvas can be filled from and read as: a canvas, the client's
// pixels, a constant colour.
class PixelSourceMaker {
 public:
  virtual ~PixelSourceMaker() = default;
  // A source of the pixels over `rect`, built in the context's transient
  // heap (it lives until the current mark is restored). `flag` asks a canvas
  // that serves as its paints' backdrop for its initial source instead.
  [[nodiscard]] virtual PixelStage& pixelSource(const IntRect& rect, bool flag) = 0;
};

// Fixed planes as a pixel source: the client's pixels, a constant colour or
// the zero constant. The views are borrowed.
class PlanesSourceMaker final : public PixelSourceMaker {
 public:
  PlanesSourceMaker(AppContext& context, const PlaneTriple& planes) : m_context(&context), m_planes(planes) {}
  [[nodiscard]] PixelStage& pixelSource(const IntRect& rect, bool flag) override;

 private:
  AppContext* m_context;
  PlaneTriple m_planes;
};

// The renderer's drawing target over a raster buffer (the client's pixels, a
// group layer, a mask raster, an embedded object's layer): it starts as a
// copy of its initial source, and every paint composites a coverage, weighted
// by a shape source, with a colour source into it. The canvas borrows its
// planes and its initial source; it holds a reference to its colour space.
class Canvas final : public PixelSourceMaker {
 public:
  // Records the canvas and fills its planes over the bounds' rows and column
  // range from `initial`. `layout` says which planes the buffer has: a shape
  // kind 1 (or an alpha kind 1, or 2 while the shape kind is 1) stands for
  // the unit constant, which has no plane in `planes`. With `backdrop` the
  // initial source also classifies and backs every paint (the hit-test
  // canvas). Raises what the pipeline raises.
  Canvas(AppContext& context, const RasterBounds& bounds, const PlaneTriple& planes, ColorSpace& space,
         const PlaneSetRequest& layout, PixelSourceMaker& initial, bool backdrop);
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Composites `coverage`, weighted by the alpha of `shape` (null: full)
  // and of `colour`, with the colour of `colour` over `rect` cut to the
  // canvas bounds, only where `clip` (when not null) lets pixels through.
  // Raises what the stages and the heap raise.
  void paint(const IntRect& rect, const ClipRegion* clip, PixelStage& coverage, PixelStage* shape, PixelStage& colour);

  // A source reading the canvas's planes (with `flag` on a backdrop canvas:
  // the initial source's own).
  [[nodiscard]] PixelStage& pixelSource(const IntRect& rect, bool flag) override;

  // The level table of a grey client surface: partly covered colour then
  // goes through the table (256 bytes, borrowed). Null removes it.
  void setBlendSource(const uint8_t* levelTable) { m_levelTable = levelTable; }
  // The level table in force, or null.
  [[nodiscard]] const uint8_t* levelTable() const { return m_levelTable; }

  [[nodiscard]] const RasterBounds& bounds() const { return m_bounds; }
  [[nodiscard]] const PlaneSetRequest& layout() const { return m_layout; }
  // The buffer's planes (absent where the layout has a constant).
  [[nodiscard]] PlaneTriple planes() { return planeTriple(m_planes); }
  // The planes as read: the unit constant where the layout says so.
  [[nodiscard]] PlaneTriple descriptors() { return planeTriple(m_descriptors); }
  [[nodiscard]] ColorSpace& colourSpace() const { return *m_space.get(); }
  [[nodiscard]] bool backdrop() const { return m_backdrop; }

 private:
  static PlaneTriple planeTriple(RasterView* const* views) { return {views[0], views[1], views[2]}; }

  AppContext* m_context;
  RCPtr<ColorSpace> m_space;
  bool m_backdrop;
  RasterBounds m_bounds;
  PlaneSetRequest m_layout;
  RasterView m_views[3]{};
  RasterView* m_planes[3]{};
  RasterView* m_descriptors[3]{};
  PixelSourceMaker* m_initial;
  const uint8_t* m_levelTable = nullptr;
};

// The canvas layout of a client surface: its colour channels, its alpha
// plane when it has one, its shape plane when it has one.
[[nodiscard]] PlaneSetRequest surfaceLayout(Surface& surface);

}  // namespace quorrin::imaging
