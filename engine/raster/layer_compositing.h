#pragma once

#include <cstdint>

#include "raster/blend_mode.h"
#include "raster/pixel_stages.h"
#include "raster/two_input_stage.h"

namespace quorrin::imaging {

class ClipRegion;
class ColorSpace;

// A passive stage over a layer's three planes: one output triple, always
// delivered (flags kFirstOutputOnly | kNoRowNotifications); `run` returns
// the limit. Moving cursors are registered when it is attached.
class PlaneSource final : public RasterPlanesStage {
 public:
  explicit PlaneSource(const PlaneTriple& planes) : RasterPlanesStage(planes) {
    flags = kFirstOutputOnly | kNoRowNotifications;
  }
};

// Makes the pixel source of a group's backdrop (the renderer's initial
// backdrop of a knockout or non-isolated group) for a rectangle.
class BackdropFactory {
 public:
  virtual ~BackdropFactory() = default;
  [[nodiscard]] virtual PixelStage& makeSource(const IntRect& rect, const RenderingParameters& params,
                                               bool flag) = 0;
};

// A transparency layer as the compositor sees it: three 8-bit planes (shape
// and alpha composite by union; colour premultiplied) in a colour space.
class RasterLayer {
 public:
  RasterLayer(AppContext& context, const ColorSpace& space, const PlaneTriple& planes)
      : m_context(&context), m_space(&space), m_planes(planes) {}
  virtual ~RasterLayer() = default;

  // A source reading the layer's current planes, converted to the
  // parameters' colour space; built in the context's transient heap.
  [[nodiscard]] virtual PixelStage& planesSource(const IntRect& rect, const RenderingParameters& params,
                                                 bool flag) = 0;
  // A source yielding the layer's rendered content, converted likewise.
  [[nodiscard]] virtual PixelStage& contentSource(const IntRect& rect, const RenderingParameters& params) = 0;

  [[nodiscard]] AppContext& context() const { return *m_context; }
  [[nodiscard]] const ColorSpace& colourSpace() const { return *m_space; }
  [[nodiscard]] const PlaneTriple& planes() const { return m_planes; }
  [[nodiscard]] RenderingParameters parameters() const { return RenderingParameters{m_context, m_space}; }

 protected:
  // A PlaneSource over `planes` converted from this layer's space to the
  // parameters' space over `rect`.
  [[nodiscard]] PixelStage& convertedPlanes(const PlaneTriple& planes, const IntRect& rect,
                                            const RenderingParameters& params);

  AppContext* m_context;
  const ColorSpace* m_space;
  PlaneTriple m_planes;
};

// A layer whose planes are its content (a page, a client surface).
class PlainRasterLayer final : public RasterLayer {
 public:
  using RasterLayer::RasterLayer;
  [[nodiscard]] PixelStage& planesSource(const IntRect& rect, const RenderingParameters& params,
                                         bool) override {
    return contentSource(rect, params);
  }
  [[nodiscard]] PixelStage& contentSource(const IntRect& rect, const RenderingParameters& params) override {
    return convertedPlanes(m_planes, rect, params);
  }
};

// A group layer: its rendered content over a rectangle, and a backdrop from
// a factory (`backdropFlag`: the group composites against that separate
// initial backdrop; `groupFlag` is passed to the factory).
class GroupLayer final : public RasterLayer {
 public:
  GroupLayer(AppContext& context, const ColorSpace& space, const PlaneTriple& planes, const IntRect& rect,
             BackdropFactory& backdrop, bool groupFlag, bool backdropFlag)
      : RasterLayer(context, space, planes), m_rect(rect), m_backdrop(&backdrop), m_groupFlag(groupFlag),
        m_backdropFlag(backdropFlag) {}

  // With `flag`: the initial backdrop (backdrop flag) or the group's colour
  // over ZERO shape and alpha. Without: the backdrop's colour and shape with
  // the alpha united with the content's (a LayerCombineStage).
  [[nodiscard]] PixelStage& planesSource(const IntRect& rect, const RenderingParameters& params,
                                         bool flag) override;
  // The group's planes over its rectangle cut to `rect`, converted.
  [[nodiscard]] PixelStage& contentSource(const IntRect& rect, const RenderingParameters& params) override;

 private:
  IntRect m_rect;
  BackdropFactory* m_backdrop;
  bool m_groupFlag;
  bool m_backdropFlag;
};

// Composites `layer` onto `destination` over `rect`, clipped by `clip` (or
// not), each source pixel weighted by the alpha of `coverage` and of `mask`
// (either may be null), the layer's content first passed through `function`
// against the destination (a blend mode; null composites plainly). Colour
// conversion to the destination's space comes from the layer's source.
// Everything is built in the destination context's transient heap under a
// mark of its own. Raises what the stages and the heap raise.
void compositeLayer(RasterLayer& destination, const IntRect& rect, const ClipRegion* clip,
                    PixelStage* coverage, PixelStage* mask, RasterLayer& layer,
                    const DestinationFunction* function);

}  // namespace quorrin::imaging
