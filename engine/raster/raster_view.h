#pragma once

#include <cstdint>

#include "base/rect.h"

namespace quorrin::imaging {

// How the samples of one channel group sit in memory.
struct PixelLayout {
  int32_t sampleCount;  // samples of the group; -1 marks a group of exactly one
  int32_t firstOffset;  // bytes from a pixel's address to its first sample
  int32_t sampleStep;   // bytes between samples (negative when reversed)
  int32_t pixelStep;    // bytes between horizontal neighbours (0: one column repeated)
  int32_t rowStride;    // bytes between rows (0: one row repeated)
  uint8_t wholePixel;   // nothing else shares the pixel's bytes

  [[nodiscard]] int32_t samples() const { return sampleCount < 0 ? 1 : sampleCount; }
};

// A channel group in memory: the address of pixel (rect.x0, rect.y0), the
// rectangle fixing the origin, and the layout. Sample k of pixel (x, y) lies at
// data + firstOffset + pixelStep·(x - x0) + rowStride·(y - y0) + k·sampleStep.
struct RasterView {
  uint8_t* data;
  IntRect rect;
  PixelLayout layout;

  [[nodiscard]] uint8_t* pixel(int32_t x, int32_t y) const {
    return data + layout.firstOffset +
           static_cast<intptr_t>(int64_t{layout.pixelStep} * (int64_t{x} - rect.x0) +
                                 int64_t{layout.rowStride} * (int64_t{y} - rect.y0));
  }
};

// A view and the address of its current row, so that moving to the next row
// costs one addition.
struct RowCursor {
  uint8_t* row;
  RasterView view;

  [[nodiscard]] uint8_t* pixel(int32_t x) const {
    return row + view.layout.firstOffset +
           static_cast<intptr_t>(int64_t{view.layout.pixelStep} * (int64_t{x} - view.rect.x0));
  }
  void setRow(int32_t y) {
    row = view.data +
          static_cast<intptr_t>(int64_t{view.layout.rowStride} * (int64_t{y} - view.rect.y0));
  }
  void nextRow() { row += view.layout.rowStride; }
  [[nodiscard]] const PixelLayout& layout() const { return view.layout; }
};

// The channel groups of a layer, buffer or stage output, always in the order
// shape, alpha, colour; an absent group is null.
struct PlaneTriple {
  RasterView* shape;
  RasterView* alpha;
  RasterView* colour;
};

struct CursorTriple {
  RowCursor* shape;
  RowCursor* alpha;
  RowCursor* colour;

  [[nodiscard]] RowCursor* group(int i) const { return i == 0 ? shape : i == 1 ? alpha : colour; }
};

// Bounds given to surfaces and path fills: x runs over spanX0..spanX1, y over
// y0..y1.
struct RasterBounds {
  int32_t x0;
  int32_t y0;
  int32_t x1;
  int32_t y1;
  int32_t spanX0;
  int32_t spanX1;
};

// The unbounded rectangle.
inline constexpr IntRect kUnboundedRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
// The layout of a constant plane: one sample, repeated in x and y.
inline constexpr PixelLayout kConstantLayout{-1, 0, 0, 0, 0, 1};

// The two constant planes, FULL (one byte 255) and ZERO (one byte 0), known by
// the address of their byte. They are never written.
[[nodiscard]] uint8_t* fullSample();
[[nodiscard]] uint8_t* zeroSample();
// Views of the constant planes over the unbounded rectangle.
[[nodiscard]] RasterView* fullPlane();
[[nodiscard]] RasterView* zeroPlane();

// Tests the pipeline chooses its transfers by.
[[nodiscard]] inline bool oneSample(const PixelLayout& l) {
  return l.sampleCount == -1 || l.sampleCount == 1;
}
// One byte per pixel, contiguous.
[[nodiscard]] inline bool isPackedBytePlane(const RasterView* v) {
  return v != nullptr && v->layout.firstOffset == 0 && oneSample(v->layout) &&
         v->layout.pixelStep == 1;
}
// One byte repeated across the row.
[[nodiscard]] inline bool isConstantRow(const RasterView* v) {
  return v != nullptr && v->layout.firstOffset == 0 && oneSample(v->layout) &&
         v->layout.pixelStep == 0;
}
[[nodiscard]] inline bool isFullPlane(const RasterView* v) {
  return v == nullptr || v->data == fullSample();
}
[[nodiscard]] inline bool isZeroPlane(const RasterView* v) {
  return v == nullptr || v->data == zeroSample();
}
// No shape plane, packed alpha and colour planes.
[[nodiscard]] inline bool isGrayAlphaDestination(const PlaneTriple& t) {
  return t.shape == nullptr && isPackedBytePlane(t.alpha) && isPackedBytePlane(t.colour);
}
// Packed alpha and colour planes (the shape plane is not looked at).
[[nodiscard]] inline bool hasPackedAlphaAndColour(const PlaneTriple& t) {
  return isPackedBytePlane(t.alpha) && isPackedBytePlane(t.colour);
}

}  // namespace quorrin::imaging
