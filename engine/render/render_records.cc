/*
 * Gathers rendering helpers: a struct value for bounds, in-place changes to path points and masked
 * bytes, a tolerant comparison, and the choice of a pixel-layout code for a canvas. That choice
 * has two steps: the Canvas overload reduces the planes to a CanvasChannels record, and the other
 * overload matches the record against the layouts that have a code. Both can give -1, which a
 * caller must test for before using the result.
 */
#include "render/render_records.h"

#include <algorithm>
#include <cmath>

#include "foundation/string.h"
#include "foundation/struct_descriptor.h"
#include "platform/renderer.h"
#include "raster/canvas.h"
#include "raster/path.h"
#include "runtime/error_record.h"

namespace mrend {

namespace {

uft::Value boundingBoxToString(const uft::StructDescriptor*, void*) { return uft::String::fromCString("BoundingBox"); }

// Copying bytes and destroying nothing suffice only while BoundingBox holds plain floats; a member
// that owns something would need its own functions here.
constexpr uft::StructDescriptor kBoundingBoxDescriptor = {sizeof(BoundingBox),
                                                          "BoundingBox",
                                                          &uft::StructDescriptor::destroyNothing,
                                                          &uft::StructDescriptor::copyBytes,
                                                          &boundingBoxToString,
                                                          &uft::StructDescriptor::defaultQuery,
                                                          &uft::StructDescriptor::defaultWeakSlot,
                                                          nullptr,
                                                          0};

}  // namespace

void raiseSizeError() { quorrin::raiseRuntimeError(quorrin::kLimitExceeded); }

void transformPoints(quorrin::imaging::Path& path, const quorrin::imaging::Matrix& m) {
  path.forEach([&m](quorrin::imaging::PathPoint& p) {
    // Both coordinates are saved first, as p.y needs the x from before p.x is overwritten.
    const float x = p.x, y = p.y;
    p.x = m.a * x + m.c * y + m.e;
    p.y = m.b * x + m.d * y + m.f;
  });
}

const uft::StructDescriptor* BoundingBox::descriptor() { return &kBoundingBoxDescriptor; }

uft::Value BoundingBox::create(const BoundingBox& box) {
  uft::Value value;
  *static_cast<BoundingBox*>(value.allocStruct(&kBoundingBoxDescriptor)) = box;
  return value;
}

bool nearlyEqual(double a, double b) {
  const double difference = std::fabs(a - b);
  // The first test serves values near zero, the second large ones: 1000 and 1000.05 differ by
  // 0.05, under a limit of about 0.1. Two equal infinities compare as unequal, since their
  // difference is NaN.
  return difference < 0.0001 || difference < 0.0001 * std::max(std::fabs(a), std::fabs(b));
}

void maskMultiply(uint8_t* values, const uint8_t* mask, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // 200 by 128 gives 3302400 >> 15, which is 100; the largest product, 255 × 255 × 129 =
    // 8388225, fits in 32 bits.
    values[i] = static_cast<uint8_t>((uint32_t{values[i]} * mask[i] * 129) >> 15);
  }
}

int32_t channelFormatOf(const CanvasChannels& canvas) {
  if (!canvas.hasColour || canvas.hasShape) return -1;
  // Only the four-byte codes hold an alpha: a renderer painting into an
  // alphaless code would leave the canvas's own alpha plane untouched, and
  // the picture transparent.
  if (canvas.hasAlpha && canvas.bytesPerPixel != 4) return -1;
  // Grey with alpha also ends as -1, since the test above lets alpha through only with four bytes
  // per pixel.
  if (canvas.colourCount == 1) return canvas.bytesPerPixel == 1 ? dpdoc::kPixelL : -1;
  if (canvas.colourCount != 3) return -1;
  const bool forward = canvas.colourStep == 1;
  if (canvas.colourStep != 1 && canvas.colourStep != -1) return -1;
  if (canvas.bytesPerPixel == 3) return forward ? dpdoc::kPixelRGB : dpdoc::kPixelBGR;
  if (canvas.bytesPerPixel != 4) return -1;
  // Four bytes: the colour sits at offsets 0-2 or 1-3 (red first when
  // forward, blue first when backward); the fourth byte is alpha or padding.
  struct Row {
    bool forward;
    int32_t firstOffset;
    int32_t alphaOffset;
    int32_t withAlpha;
    int32_t withoutAlpha;
  };
  static constexpr Row kRows[] = {
      {true, 0, 3, dpdoc::kPixelRGBA, dpdoc::kPixelRGBX},
      {true, 1, 0, dpdoc::kPixelARGB, dpdoc::kPixelXRGB},
      {false, 2, 3, dpdoc::kPixelBGRA, dpdoc::kPixelBGRX},
      {false, 3, 0, dpdoc::kPixelABGR, dpdoc::kPixelXBGR},
  };
  for (const Row& row : kRows) {
    if (row.forward != forward || row.firstOffset != canvas.firstOffset) continue;
    if (!canvas.hasAlpha) return row.withoutAlpha;
    // Alpha must fill the spare byte of the same pixels: with blue, green and red at 0-2,
    // kPixelBGRA needs it at offset 3.
    const bool packed = canvas.alphaInColourBuffer && canvas.alphaBytesPerPixel == 4 &&
                        canvas.alphaOffset == row.alphaOffset;
    return packed ? row.withAlpha : -1;
  }
  return -1;
}

int32_t channelFormatOf(quorrin::imaging::Canvas& canvas) {
  const quorrin::imaging::PlaneTriple planes = canvas.descriptors();
  CanvasChannels channels;
  channels.hasColour = planes.colour != nullptr;
  // A shape or alpha plane that isFullPlane accepts counts as absent, so it does not rule out a
  // code.
  channels.hasShape = planes.shape != nullptr && !quorrin::imaging::isFullPlane(planes.shape);
  // Returns before the colour plane is dereferenced below.
  if (!channels.hasColour) return -1;
  const quorrin::imaging::PixelLayout& colour = planes.colour->layout;
  channels.colourCount = colour.samples();
  channels.firstOffset = colour.firstOffset;
  channels.colourStep = colour.samples() == 1 ? 1 : colour.sampleStep;
  channels.bytesPerPixel = colour.pixelStep;
  channels.hasAlpha = planes.alpha != nullptr && !quorrin::imaging::isFullPlane(planes.alpha);
  if (channels.hasAlpha) {
    channels.alphaOffset = planes.alpha->layout.firstOffset;
    channels.alphaBytesPerPixel = planes.alpha->layout.pixelStep;
    // The two first offsets can be compared only when both planes start from the same data
    // pointer.
    channels.alphaInColourBuffer = planes.alpha->data == planes.colour->data;
  }
  return channelFormatOf(channels);
}

}  // namespace mrend
