#pragma once

#include <cstdint>

namespace quorrin::pdf::render {

// A paint whose colour varies over the device: shadings and patterns. It
// gives, row by row, the colour of each pixel in the destination's
// components and how much of the pixel it paints.
class PaintSource {
 public:
  PaintSource() = default;
  PaintSource(const PaintSource&) = delete;
  PaintSource& operator=(const PaintSource&) = delete;
  virtual ~PaintSource() = default;

  // Pixels x0 .. x1-1 of device row y: the destination's components (one
  // byte each) of every pixel in `colour`, and in `shape` 255 where it
  // paints, 0 where it does not, or a share in between. Colours of pixels
  // with shape 0 are left unspecified.
  virtual void row(int32_t y, int32_t x0, int32_t x1, uint8_t* colour, uint8_t* shape) = 0;
};

}  // namespace quorrin::pdf::render
