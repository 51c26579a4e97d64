#pragma once

#include <cstddef>
#include <cstdint>

namespace mrend {

// True when a and b differ by less than 0.0001, absolutely or relative to
// the larger magnitude.
[[nodiscard]] bool nearlyEqual(double a, double b);

// Multiplies `count` bytes by the mask bytes, each v by m as (v × m × 129) >> 15
// (v × m / 255 rounded down, with 255 × 255 kept at 255).
void maskMultiply(uint8_t* values, const uint8_t* mask, size_t count);

// How a canvas buffer holds its channels.
struct CanvasChannels {
  bool hasColour = true;
  int32_t colourCount = 3;    // 1 grey, 3 colour
  int32_t firstOffset = 0;    // of red (or grey) within a pixel
  int32_t colourStep = 1;     // +1 red, green, blue; -1 blue, green, red in memory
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

}  // namespace mrend
