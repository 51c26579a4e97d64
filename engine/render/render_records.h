#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/value.h"

namespace uft {
struct StructDescriptor;
}

namespace quorrin::imaging {
class Canvas;
class Path;
struct Matrix;
}  // namespace quorrin::imaging

namespace mrend {

// Raises the runtime's size error (code 1).
[[noreturn]] void raiseSizeError();

// Replaces every point (x, y) of `path` by (a·x + c·y + e, b·x + d·y + f) of
// `matrix`, in place.
void transformPoints(quorrin::imaging::Path& path, const quorrin::imaging::Matrix& matrix);

// The struct type "BoundingBox": the cached device bounds of an element,
// four floats (x0, y0, x1, y1). The shape of base/rect.h's FloatRect, but a
// struct value type of its own: the element tree holds it as a counted
// value with its descriptor. Its string form is its type name; it answers
// no interface and cannot be referenced weakly.
struct BoundingBox {
  float x0, y0, x1, y1;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  // A new value holding `box`; one reference for the caller.
  [[nodiscard]] static uft::Value create(const BoundingBox& box);
  [[nodiscard]] static BoundingBox* payload(const uft::Value& value) {
    return static_cast<BoundingBox*>(value.payload());
  }
};

// True when a and b differ by less than 0.0001, absolutely or relative to
// the larger magnitude.
[[nodiscard]] bool nearlyEqual(double a, double b);

// Multiplies `count` bytes by the mask bytes, each v by m as (v × m × 129) >> 15
// (v × m / 255 rounded down, with 255 × 255 kept at 255).
void maskMultiply(uint8_t* values, const uint8_t* mask, size_t count);

// How a canvas buffer holds its channels.
struct CanvasChannels {
  bool hasColour = true;
  int32_t colourCount = 3;  // 1 grey, 3 colour
  int32_t firstOffset = 0;  // of red (or grey) within a pixel
  int32_t colourStep = 1;   // +1 red, green, blue; -1 blue, green, red in memory
  int32_t bytesPerPixel = 3;
  bool hasAlpha = false;
  int32_t alphaOffset = 0;
  int32_t alphaBytesPerPixel = 0;
  bool alphaInColourBuffer = false;
  bool hasShape = false;
};

// The pixel-layout code (dpdoc::PixelLayout) of a canvas buffer, so that an
// embedded renderer can paint into it directly; -1 when no code describes it.
[[nodiscard]] int32_t channelFormatOf(const CanvasChannels& canvas);

// The same for a canvas: its colour plane gives the colour channels, its
// alpha plane (unless the unit constant) the alpha; a shape plane gives -1.
[[nodiscard]] int32_t channelFormatOf(quorrin::imaging::Canvas& canvas);

}  // namespace mrend
