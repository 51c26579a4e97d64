/*
 * Turns a paint into two pixel stages, one for colour and one for opacity, both placed in the
 * context's transient heap. createGradientSource hands gradients to buildGradientSources;
 * solidSources serves plain colours and the gradients that collapse to one colour or to nothing. A
 * varying gradient settles its matrix, spread and geometry first, since the colour stage and the
 * optional alpha stage are built from the same values. Both pointers in `out` are set unless
 * buildGradientSources returns false, which leaves them untouched.
 */
#include "raster/gradient_source.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "raster/channel_converter.h"
#include "raster/color_function.h"
#include "raster/color_space.h"
#include "raster/gradient_row_converter.h"
#include "raster/pixel_stages.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

// A FULL shape and the constant alpha `alpha`, no colour.
class OpacitySource final : public RasterPlanesStage {
 public:
  explicit OpacitySource(uint8_t alpha)
      : RasterPlanesStage(PlaneTriple{fullPlane(), fullPlane(), nullptr}), m_alpha(alpha) {
    // At 255 the full plane given to the base class already serves as alpha. Otherwise the view
    // points at this object's own byte, so the object must stay at its address while the stage is
    // in use.
    if (alpha != 255) {
      m_view = RasterView{&m_alpha, kUnboundedRect, kConstantLayout};
      setGroup(1, &m_view);
    }
  }

 private:
  uint8_t m_alpha;
  RasterView m_view{};
};

// The solid sources of one stop (or of a colour and an opacity).
void solidSources(AppContext& context, const float* colour, int32_t components, bool colourFlag, float opacity,
                  PaintSources& out) {
  TransientHeap& heap = context.transientHeap();
  uint8_t bytes[3];
  int32_t n = 1;
  if (colourFlag) {
    n = 3;
    // A gray stop is repeated into all three channels.
    for (int32_t k = 0; k < 3; ++k) bytes[k] = floatToByte(components == 1 ? colour[0] : colour[k]);
  } else {
    bytes[0] = floatToByte(components == 1 ? colour[0] : rgbToGray(context, colour));
  }
  out.colour = &makeSolidColorSource(heap, bytes, bytes + n);
  out.opacity = &makeOpacitySource(heap, opacity);
}

}  // namespace

PixelStage& makeOpacitySource(TransientHeap& heap, float opacity) {
  return *new (heap.alloc(sizeof(OpacitySource))) OpacitySource(floatToByte(opacity));
}

PixelStage& makeSolidColorSource(TransientHeap& heap, const uint8_t* first, const uint8_t* end) {
  // An empty or reversed range counts as one sample, and a range of seven as four.
  int32_t n = static_cast<int32_t>(std::clamp<ptrdiff_t>(end - first, 1, 4));
  return *new (heap.alloc(sizeof(SolidColorSource))) SolidColorSource(first, n);
}

float rgbToGray(AppContext& context, const float* rgb) {
  TransientHeap& heap = context.transientHeap();
  TransientHeapMark mark(heap);
  RCPtr<ColorSpace> rgbSpace = getDeviceColorSpace(context, kFamilyRgb);
  RCPtr<ColorSpace> graySpace = getDeviceColorSpace(context, kFamilyGray);
  ChannelConverter* converter = rgbSpace->createFloatConverter(heap, *graySpace, false);
  float gray = 0;
  // The converter takes byte pointers, so the floats are passed reinterpreted; `rgb` must hold
  // three of them.
  converter->convertPixel(reinterpret_cast<uint8_t*>(&gray), 4, reinterpret_cast<const uint8_t*>(rgb), 4);
  return gray;
}

bool buildGradientSources(AppContext& context, GradientAttributes& gradient, bool radial, PaintSources& out,
                          bool colourFlag, const Matrix& matrix, const IntRect& fillRect, float opacity,
                          BoundsProvider* bounds) {
  const StopList& stops = gradient.stops;
  if (stops.count() == 0) return false;
  const int32_t components = colourFlag ? 3 : 1;
  const GradientStop& last = stops.last();
  // A single stop needs no geometry, so the bounds provider is not asked.
  if (stops.count() == 1) {
    solidSources(context, last.c, last.componentCount, colourFlag, opacity * last.opacity, out);
    return true;
  }
  // The gradient's own transform, then the bounding box, then user space to
  // device.
  Matrix m = matrix;
  if (gradient.objectBoundingBox && bounds != nullptr) {
    FloatRect box = bounds->bounds();
    // Maps the unit square onto the box: a box from (10, 5) to (30, 15) gives scales 20 and 10 and
    // offset (10, 5), so (0.5, 0.5) lands on (20, 10).
    concatMatrix(m, Matrix{box.x1 - box.x0, 0, 0, box.y1 - box.y0, box.x0, box.y0}, m);
  }
  // Concatenated last, so it acts on a point first.
  if (gradient.flags & kGradientTransform) concatMatrix(m, gradient.transform, m);

  // Overwrites the extend codes in the caller's gradient, both geometries alike; this must precede
  // the radial copy below, which carries the codes along.
  for (int32_t* code : {&gradient.linear.startExtend, &gradient.linear.endExtend, &gradient.radial.startExtend,
                        &gradient.radial.endExtend}) {
    *code = gradient.spreadCode;
  }
  RadialGeometry radialGeometry = gradient.radial;
  // A focal coordinate that was not given follows the centre: with cx 0.3 and no fx, fx becomes
  // 0.3 and not the default 0.5. The change stays in the local copy.
  if (!(gradient.flags & kGradientFx)) radialGeometry.fx = radialGeometry.cx;
  if (!(gradient.flags & kGradientFy)) radialGeometry.fy = radialGeometry.cy;
  const LinearGeometry& linear = gradient.linear;
  // Written as a negation so that a NaN radius also counts as degenerate. This test comes before
  // the matrix is used, so such a gradient paints its last colour even under a singular matrix.
  bool degenerate = radial ? !(radialGeometry.r > 0) : (linear.x1 == linear.x2 && linear.y1 == linear.y2);
  if (degenerate) {
    solidSources(context, last.c, last.componentCount, colourFlag, opacity * last.opacity, out);
    return true;
  }

  TransientHeap& heap = context.transientHeap();
  RCPtr<ColorSpace> space = getDeviceColorSpace(context, colourFlag ? kFamilyRgb : kFamilyGray);
  RCPtr<ColorSpace> gray = getDeviceColorSpace(context, kFamilyGray);
  const bool pad = gradient.spreadCode == kSpreadPad;
  auto makeStage = [&](const ColorFunction& function, const ColorSpace& functionSpace, bool alpha) {
    GradientFill fill{&context, fillRect, &functionSpace, space.get(), m, alpha};
    return radial ? RadialRowConverter::create(fill, function, radialGeometry)
                  : AxialRowConverter::create(fill, function, linear);
  };

  bool uniformOpacity = true;
  // Exact comparison: the slightest difference between stops selects the alpha gradient.
  for (int32_t i = 0; i < stops.count(); ++i) uniformOpacity = uniformOpacity && stops[i].opacity == last.opacity;
  auto* colourFunction = new (heap.alloc(sizeof(GradientPixelConverter)))
      GradientPixelConverter(stops, true, components, 1.0f, pad);
  GradientStage* colour = makeStage(*colourFunction, *space, false);
  if (colour == nullptr) {
    // A singular gradient matrix paints nothing.
    const float black[3] = {0, 0, 0};
    solidSources(context, black, 3, colourFlag, 0, out);
    return true;
  }
  out.colour = colour;
  if (uniformOpacity) {
    out.opacity = &makeOpacitySource(heap, opacity * last.opacity);
  } else {
    // The opacity is limited here because this path bypasses makeOpacitySource, which limits the
    // product in the uniform case.
    auto* alphaFunction = new (heap.alloc(sizeof(GradientPixelConverter)))
        GradientPixelConverter(stops, false, 1, std::clamp(opacity, 0.0f, 1.0f), pad);
    // The colour stage was just built from the same matrix and geometry, so null is not tested
    // again.
    out.opacity = makeStage(*alphaFunction, *gray, true);
  }
  return true;
}

void createGradientSource(AppContext& context, const Paint& paint, PaintSources& out, bool colourFlag,
                          const Matrix& matrix, const IntRect& fillRect, float opacity, BoundsProvider* bounds) {
  if (paint.gradient != nullptr) {
    if (buildGradientSources(context, *paint.gradient, paint.radial, out, colourFlag, matrix, fillRect, opacity,
                             bounds)) {
      return;
    }
    const float black[3] = {0, 0, 0};
    solidSources(context, black, 3, colourFlag, 0, out);
    return;
  }
  // A paint with neither gradient nor colour is black at the given opacity, unlike a gradient
  // without stops, which is invisible.
  const float black[3] = {0, 0, 0};
  solidSources(context, paint.colour != nullptr ? paint.colour : black, 3, colourFlag, opacity, out);
}

}  // namespace quorrin::imaging
