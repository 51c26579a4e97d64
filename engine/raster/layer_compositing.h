#pragma once

#include <cstdint>

#include "raster/blend_mode.h"
#include "raster/compositing_rule.h"
#include "raster/pixel_stages.h"
#include "raster/span_operations.h"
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
// backdrop of a knockout or non-isolated group) for a rectangle, in the
// parameters' colour space and their context's transient heap.
class BackdropFactory {
 public:
  virtual ~BackdropFactory() = default;
  [[nodiscard]] virtual PixelStage& makeSource(const IntRect& rect, const RenderingParameters& params,
                                               bool flag) = 0;
};

// A transparency layer as the compositor sees it: three 8-bit planes (shape
// and alpha composite by union; colour premultiplied) in a colour space.
//
// As the destination of compositeLayer a layer is one of three kinds:
// - isolated (no backdrop factory): a page, a client surface or an isolated
//   group; objects blend against its planes;
// - non-isolated (a backdrop factory, no backdrop flag): its planes hold the
//   group's own result (they start transparent); objects blend against the
//   group's initial backdrop with the group's planes over it, and are then
//   composited onto the planes;
// - knockout (a backdrop factory and the backdrop flag): every object blends
//   against the initial backdrop alone and replaces the group's planes in
//   proportion to its shape; the initial backdrop's contribution is taken out
//   of each result before, so the planes hold the group's own result.
// In each case the group composites onto its parent like any other layer,
// without counting the backdrop twice.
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

  // The layer's group backdrop: the factory of its initial backdrop over
  // `initialRect` (its sources must cover every rectangle composited onto
  // the layer), the group flag passed to the factory when an object's
  // function needs the backdrop it blends against, and the backdrop flag
  // (knockout: the layer composites against that initial backdrop alone).
  void setGroupBackdrop(BackdropFactory& factory, bool groupFlag, bool backdropFlag, const IntRect& initialRect) {
    m_backdrop = &factory;
    m_groupFlag = groupFlag;
    m_backdropFlag = backdropFlag;
    m_initialRect = initialRect;
  }
  // The layer's own destination function: applied to every object
  // composited onto it, after the function passed with the object.
  void setDestinationFunction(const DestinationFunction* function) { m_function = function; }
  // Whether compositing onto the layer applies destination functions (the
  // over stage of its plane layout; without it objects composite plainly).
  void setOverStage(bool overStage) { m_overStage = overStage; }

  [[nodiscard]] BackdropFactory* backdropFactory() const { return m_backdrop; }
  [[nodiscard]] bool groupFlag() const { return m_groupFlag; }
  [[nodiscard]] bool backdropFlag() const { return m_backdropFlag; }
  [[nodiscard]] const IntRect& initialBackdropRect() const { return m_initialRect; }
  [[nodiscard]] const DestinationFunction* destinationFunction() const { return m_function; }
  [[nodiscard]] bool overStage() const { return m_overStage; }

 protected:
  // A PlaneSource over `planes` converted from this layer's space to the
  // parameters' space over `rect`.
  [[nodiscard]] PixelStage& convertedPlanes(const PlaneTriple& planes, const IntRect& rect,
                                            const RenderingParameters& params);

  AppContext* m_context;
  const ColorSpace* m_space;
  PlaneTriple m_planes;
  BackdropFactory* m_backdrop = nullptr;
  bool m_groupFlag = false;
  bool m_backdropFlag = false;
  IntRect m_initialRect{0, 0, 0, 0};
  const DestinationFunction* m_function = nullptr;
  bool m_overStage = true;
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

// A layer whose planes hold a group's result over the backdrop the group
// started from (a non-isolated group painted onto a copy of that
// backdrop): `backdrop` holds the planes of that backdrop, unchanged since,
// in the layer's colour space (a null colour plane: the planes are the
// result alone, as an isolated group's are). Its content is the planes
// freed of the backdrop (makeBackdropRemovalStage), then converted, so that
// the group composites onto its parent like any other layer, without
// counting the backdrop twice.
class BackdropHeldLayer final : public RasterLayer {
 public:
  BackdropHeldLayer(AppContext& context, const ColorSpace& space, const PlaneTriple& planes,
                    const PlaneTriple& backdrop)
      : RasterLayer(context, space, planes), m_backdrop(backdrop) {}

  [[nodiscard]] PixelStage& planesSource(const IntRect& rect, const RenderingParameters& params, bool) override {
    return contentSource(rect, params);
  }
  [[nodiscard]] PixelStage& contentSource(const IntRect& rect, const RenderingParameters& params) override;

 private:
  PlaneTriple m_backdrop;
};

// A group layer: its rendered content over a rectangle, and a backdrop from
// a factory (`backdropFlag`: the group composites against that separate
// initial backdrop; `groupFlag` is passed to the factory).
class GroupLayer final : public RasterLayer {
 public:
  GroupLayer(AppContext& context, const ColorSpace& space, const PlaneTriple& planes, const IntRect& rect,
             BackdropFactory& backdrop, bool groupFlag, bool backdropFlag)
      : RasterLayer(context, space, planes), m_rect(rect) {
    setGroupBackdrop(backdrop, groupFlag, backdropFlag, rect);
  }

  // With `flag`: the initial backdrop (backdrop flag) or the group's colour
  // over ZERO shape and alpha. Without: the backdrop's colour and shape with
  // the alpha united with the content's (a LayerCombineStage).
  [[nodiscard]] PixelStage& planesSource(const IntRect& rect, const RenderingParameters& params,
                                         bool flag) override;
  // The group's planes over its rectangle cut to `rect`, converted.
  [[nodiscard]] PixelStage& contentSource(const IntRect& rect, const RenderingParameters& params) override;

 private:
  IntRect m_rect;
};

// Composites `layer` onto `destination` over `rect`, clipped by `clip` (or
// not), each source pixel weighted by the alpha of `coverage` and of `mask`
// (either may be null) and by the constant `alpha` (0..1, below 1 carried
// in single precision by the final composite; a knockout destination
// ignores it, its constant alpha goes into `mask`), the layer's content
// first passed through `function` and then the destination's own function
// against the backdrop it blends with (a blend mode; null composites
// plainly). Colour conversion to the destination's space comes from the
// layer's source. The destination's kind (see RasterLayer) chooses the
// backdrops and the final composite. Everything is built in the
// destination context's transient heap under a mark of its own. Raises
// what the stages and the heap raise.
void compositeLayer(RasterLayer& destination, const IntRect& rect, const ClipRegion* clip, PixelStage* coverage,
                    PixelStage* mask, RasterLayer& layer, const DestinationFunction* function, float alpha = 1.0f);

}  // namespace quorrin::imaging
