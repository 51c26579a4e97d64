#pragma once

#include <cstdint>

#include "raster/pixel_stage.h"
#include "raster/two_input_stage.h"

namespace quorrin {
class AppContext;
class TransientHeap;
}

namespace quorrin::imaging {

class ColorSpace;

// What a compositing caller tells the stage factories about its destination:
// the context whose transient heap holds what they build and the colour
// space of the destination planes.
struct RenderingParameters {
  AppContext* context;
  const ColorSpace* colourSpace;
};

// A function applied to a layer's content against its backdrop before the
// content is composited (a blend mode). Made by the callers, opaque to the
// compositor, which only asks it for a stage.
class DestinationFunction {
 public:
  virtual ~DestinationFunction() = default;
  // A stage over `backdrop` and `source` that writes into `planes`; built in
  // the parameters' context's transient heap. May raise.
  [[nodiscard]] virtual PixelStage& makeStage(const IntRect& rect, const RenderingParameters& params,
                                              const PlaneTriple& planes, PixelStage& backdrop,
                                              PixelStage& source) const = 0;
};

// Blend-mode indices; Normal (0) has no mode object.
enum BlendModeIndex : int32_t {
  kBlendNormal = 0,
  kBlendMultiply = 1,
  kBlendScreen = 2,
  kBlendOverlay = 3,
  kBlendDarken = 4,
  kBlendLighten = 5,
  kBlendColorDodge = 6,
  kBlendColorBurn = 7,
  kBlendHardLight = 8,
  kBlendSoftLight = 9,
  kBlendDifference = 10,
  kBlendExclusion = 11,
  kBlendHue = 12,
  kBlendSaturation = 13,
  kBlendColor = 14,
  kBlendLuminosity = 15,
};

// The stage a blend mode builds: two inputs, every node the same kernel.
using BlendStage = TwoInputStage;

// One of the fifteen blend modes as a destination function. Its stage turns
// every source pixel into the blended source: the source's shape and alpha,
// and the premultiplied colour (1 - ab)·cs + as·ab·B(Cb, Cs). The over stage
// that follows adds the backdrop weakened by the source alpha.
class BlendMode final : public DestinationFunction {
 public:
  explicit BlendMode(int32_t index) : m_index(index) {}

  // The blend stage in the parameters' context's transient heap. Raises
  // runtime code 2 for a non-separable mode over a space whose component count
  // it cannot blend (CMYK below 4; otherwise 0 or 2).
  [[nodiscard]] PixelStage& makeStage(const IntRect& rect, const RenderingParameters& params,
                                      const PlaneTriple& planes, PixelStage& backdrop,
                                      PixelStage& source) const override;

  [[nodiscard]] int32_t index() const { return m_index; }

 private:
  int32_t m_index;
};

// The mode object of `index` in `heap` for 1..15; null for Normal and any
// other index (no blending).
[[nodiscard]] BlendMode* blendModeObject(TransientHeap& heap, int32_t index);

// The kernel of mode `index` for a colour space (CMYK or not, its component
// count): CMYK spaces swap the paired modes and take the complement forms.
// Raises runtime code 2 as makeStage does; null for Normal and unknown indices.
[[nodiscard]] SpanKernel chooseBlendKernel(int32_t index, bool cmyk, int32_t components);

// The luminosity-setting step of the non-separable modes, in single precision:
// `colour` moved to luminosity `l` and clipped into [0, 1].
void setLum(float out[3], const float colour[3], float l);

}  // namespace quorrin::imaging
