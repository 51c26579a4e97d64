#pragma once

#include <cstdint>

#include "raster/blend_mode.h"
#include "raster/pixel_stages.h"
#include "raster/span_operations.h"
#include "raster/two_input_stage.h"

namespace quorrin::imaging {

// ---- The compositing rule of layers and groups.
//
// Every composite of a layer, a group or a paint is one rule per sample:
// the destination d, the initial backdrop i of the group composited into,
// the source s, the source's shape f and its weight a (a <= f; the weight
// carries the shape, masks and constant alpha) give
//     d + (i - d)·f + (s - i)·a,
// rounded once and held in 0..255: the knockout composite of
// transparency groups, of which every other composite is a case:
// - plain compositing, i = d: d moved towards s by a (`towards`); with
//   s = 255 the union of alphas and shapes (`unite`);
// - a knockout, any i: s over i replaces d in proportion to f (`knockOut`);
// - a premultiplied source s, i = 0 and a full: s plus d weakened by f
//   (`overPremultiplied`).
//
// The arithmetic is a parameter, so that every compositor shares the rule
// and keeps its own precision:
// - ByteWeights: weights are bytes (full 255) and the sum is divided by 255
//   with bytemath::div255, the rounding of the premultiplied planes;
// - FloatWeights: weights are single-precision fractions (full 1) and the
//   sum is rounded half up, for weights that carry a constant alpha finer
//   than a byte (the PDF painter's paints).
// Each arithmetic gives a running sum `start(d)`, `add(sum, x, w)` of a term
// x·w and `quotient(sum)`, the nearest integer of a sum not below 0. Each
// rule holds its result in 0..255 only where its sum can leave that range.

struct ByteWeights {
  using Weight = int32_t;
  using Sum = int32_t;
  static constexpr Weight kFull = 255;
  [[nodiscard]] static constexpr Sum start(int32_t d) { return 255 * d; }
  [[nodiscard]] static constexpr Sum add(Sum sum, int32_t x, Weight w) { return sum + x * w; }
  [[nodiscard]] static constexpr int32_t quotient(Sum sum) {
    return static_cast<int32_t>(bytemath::div255(static_cast<uint32_t>(sum)));
  }
};

struct FloatWeights {
  using Weight = float;
  using Sum = float;
  static constexpr Weight kFull = 1.0f;
  [[nodiscard]] static constexpr Sum start(int32_t d) { return static_cast<float>(d); }
  [[nodiscard]] static constexpr Sum add(Sum sum, int32_t x, Weight w) { return sum + static_cast<float>(x) * w; }
  // Truncating the sum plus a half rounds it as floor would, without a
  // library call.
  [[nodiscard]] static constexpr int32_t quotient(Sum sum) { return static_cast<int32_t>(sum + 0.5f); }
};

// d moved towards s (both 0..255) by the weight a (0..full): knockOut with
// i = d, the term that vanishes then left out. The sum stays in range.
template <typename A>
[[nodiscard]] constexpr uint8_t towards(int32_t d, int32_t s, typename A::Weight a) {
  return static_cast<uint8_t>(A::quotient(A::add(A::start(d), s - d, a)));
}

// The union of two alphas or shapes: 1 - (1 - d)(1 - a).
template <typename A>
[[nodiscard]] constexpr uint8_t unite(int32_t d, typename A::Weight a) {
  return towards<A>(d, 255, a);
}

// s over the initial backdrop i by the weight a, replacing d in proportion
// to the shape f.
template <typename A>
[[nodiscard]] constexpr uint8_t knockOut(int32_t d, int32_t i, int32_t s, typename A::Weight f, typename A::Weight a) {
  const typename A::Sum sum = A::add(A::add(A::start(d), i - d, f), s - i, a);
  const int32_t q = A::quotient(sum < 0 ? 0 : sum);
  return static_cast<uint8_t>(q < 255 ? q : 255);
}

// A premultiplied s plus d weakened by f (the source's alpha or shape):
// knockOut with i = 0 and a full, its sum gathered as s + d·(1 - f), which
// never falls below 0 (but passes 1 for an s above its alpha).
template <typename A>
[[nodiscard]] constexpr uint8_t overPremultiplied(int32_t s, int32_t d, typename A::Weight f) {
  const int32_t q = A::quotient(A::add(A::start(s), d, A::kFull - f));
  return static_cast<uint8_t>(q < 255 ? q : 255);
}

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
// (either may be null), the layer's content first passed through `function`
// and then the destination's own function against the backdrop it blends
// with (a blend mode; null composites plainly). Colour conversion to the
// destination's space comes from the layer's source. The destination's kind
// (see RasterLayer) chooses the backdrops and the final composite.
// Everything is built in the destination context's transient heap under a
// mark of its own. Raises what the stages and the heap raise.
void compositeLayer(RasterLayer& destination, const IntRect& rect, const ClipRegion* clip,
                    PixelStage* coverage, PixelStage* mask, RasterLayer& layer,
                    const DestinationFunction* function);

}  // namespace quorrin::imaging
