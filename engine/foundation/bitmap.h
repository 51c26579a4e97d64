#pragma once

#include <cstdint>

#include "foundation/rect_value.h"
#include "foundation/value.h"

namespace uft {

struct StructDescriptor;

// A decoded raster image: the payload of the struct type
// "uft::BitmapImageStruct". Bitmaps can be referenced weakly (WeakRef::get).
//
// The pixels are a byte buffer of stride * height bytes; the row stride is
// width * bytesPerPixel(format). The image decoders set the decoding progress
// words as rows arrive; the foundation only stores and copies them.
struct BitmapImageStruct {
  // The largest pixel buffer create() makes: 10 MiB.
  static constexpr int64_t kMaxPixelBytes = 0xa00000;

  void* weakSlot;     // payload address of the weak reference to this bitmap, or null
  IntRect rect;       // the pixel area
  int32_t firstRow;   // decoding progress (decoders keep it at 0)
  int32_t rowMark;    // decoding progress
  int32_t stride;     // bytes per row
  Value format;       // channel-layout atom ("RGB", "RGBA", "L" ...) or the empty atom
  Value pixels;       // a BufferStruct value, or null
  Value regions;      // a Vector of IntRectStruct values

  // The default payload: rect {1, 1, 0, 0}, stride 0, the empty format atom,
  // no pixels, an empty region Vector of capacity 10.
  BitmapImageStruct();
  // A copy with weak slot null, its own pixel buffer and an empty region
  // Vector (regions are not copied).
  BitmapImageStruct(const BitmapImageStruct& other);
  BitmapImageStruct& operator=(const BitmapImageStruct&) = delete;
  // Releases regions, pixels and format, then clears the weak reference.
  ~BitmapImageStruct();

  [[nodiscard]] static const StructDescriptor* descriptor();
  [[nodiscard]] static bool isBitmap(const Value& value) { return value.isStructOf(descriptor()); }
  [[nodiscard]] static BitmapImageStruct* payload(const Value& bitmap) {
    return static_cast<BitmapImageStruct*>(bitmap.payload());
  }

  // A new bitmap of width x height pixels with an uncleared pixel buffer and
  // rect {0, 0, width, height}. When a dimension is negative or the pixel
  // bytes (or the stride) exceed kMaxPixelBytes, the bitmap keeps the default
  // payload: no pixels and the empty rectangle. One reference for the caller.
  [[nodiscard]] static Value create(int32_t width, int32_t height, const Value& format);
  // A new bitmap with rect {0, 0, 0, 0}, stride 0, format "RGB", no pixels.
  [[nodiscard]] static Value createDefault();
  // 4 for the 32-bit layouts, 2 for "AL" and "LA", 1 for "L", else 3.
  [[nodiscard]] static int bytesPerPixel(const Value& format);

  int32_t width() const { return rect.xMax - rect.xMin; }
  int32_t height() const { return rect.yMax - rect.yMin; }

  // Stores the pixel buffer, stride, format and rect (releasing the old ones).
  void setPixels(const Value& newPixels, int32_t newStride, const Value& newFormat,
                 const IntRect& newRect);
  void setValidRows(int32_t first, int32_t mark) {
    firstRow = first;
    rowMark = mark;
  }
  // Appends a copy of the rectangle, as an IntRectStruct, to the regions.
  void addRegion(const IntRect& region);
};

}  // namespace uft
