#pragma once

#include <cstdint>

#include "base/matrix.h"
#include "raster/gradient_stops.h"
#include "raster/pixel_stage.h"

namespace quorrin {
class AppContext;
class TransientHeap;
}

namespace quorrin::imaging {

// The two sources a paint turns into: the colour and the opacity (a FULL
// shape with an alpha plane). Both live in the transient heap.
struct PaintSources {
  PixelStage* opacity = nullptr;
  PixelStage* colour = nullptr;
};

// The bounding box of the painted shape in user space, asked for only when a
// paint server works in object-bounding-box units.
class BoundsProvider {
 public:
  virtual ~BoundsProvider() = default;
  [[nodiscard]] virtual FloatRect bounds() = 0;
};

// A paint: a solid colour (three components) or a gradient paint server.
struct Paint {
  const float* colour = nullptr;
  GradientAttributes* gradient = nullptr;
  bool radial = false;
};

// A FULL shape with a constant alpha of `opacity` (limited to [0, 1] first, a
// NaN counting as 0; both planes FULL at 1) and no colour, in `heap`.
[[nodiscard]] PixelStage& makeOpacitySource(TransientHeap& heap, float opacity);
// One constant colour of 1 to 4 samples over a FULL shape and alpha.
[[nodiscard]] PixelStage& makeSolidColorSource(TransientHeap& heap, const uint8_t* first, const uint8_t* end);
// The device gray of an RGB colour (through the device spaces' converter).
[[nodiscard]] float rgbToGray(AppContext& context, const float* rgb);

// The sources of a gradient: colour from the stops through the gradient's
// geometry, spread and matrices (its own transform first, then the bounding
// box in box units, then `matrix`, user space to device), opacity constant
// when every stop has the same one and a second gradient otherwise. One stop,
// coincident end points or a radius not above 0 paint the last stop's
// colour; a singular matrix paints nothing. `colourFlag`: an RGB destination
// (else gray). Returns false when there are no stops. May raise the heap's
// errors.
bool buildGradientSources(AppContext& context, GradientAttributes& gradient, bool radial, PaintSources& out,
                          bool colourFlag, const Matrix& matrix, const IntRect& fillRect, float opacity,
                          BoundsProvider* bounds);

// The sources of any paint: a gradient through buildGradientSources, a solid
// colour directly; a gradient without stops paints transparent black.
void createGradientSource(AppContext& context, const Paint& paint, PaintSources& out, bool colourFlag,
                          const Matrix& matrix, const IntRect& fillRect, float opacity, BoundsProvider* bounds);

}  // namespace quorrin::imaging
