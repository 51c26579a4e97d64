#pragma once

#include <cstdint>

#include "raster/raster_view.h"

namespace quorrin {
class TransientHeap;
}

namespace quorrin::imaging {

// Arrangements of a buffer's groups.
enum BufferArrangement : int32_t {
  kInterleaved = 0,    // all groups in one interleaved pixel
  kPlanePerGroup = 1,  // one plane per group
  kPlanePerSample = 2  // one plane per sample
};

// Group modes of a BufferFormat.
enum GroupMode : int32_t {
  kGroupNone = 0,
  kGroupImplicit = 1,    // read through the constant view, never written
  kShapeOneSample = 2,   // shape: one sample
  kAlphaAsShape = 2,     // alpha: the shape group's views
  kAlphaOneSample = 3,   // alpha: one sample
  kGroupSamples = 4,     // either: colourCount samples (any other value too)
};

// What a RasterBuffer holds and how.
struct BufferFormat {
  int32_t firstOffset;  // offset of the first sample (from the end when reversed)
  int32_t colourCount;  // samples n of an n-sample group
  int32_t bytesPerPixel;
  bool reversed;
  int32_t arrangement;  // BufferArrangement
  bool constantX;       // one column repeated across x
  bool constantY;       // one row repeated down y
  int32_t shapeMode;    // 0 none, 1 implicit, 2 one sample, other: n samples
  int32_t alphaMode;    // 0 none, 1 implicit, 2 as shape, 3 one sample, other: n samples
  int32_t colour;       // non-zero: an n-sample colour group
};

// One plane for RasterBuffer::allocate.
struct PlaneFormat {
  int32_t firstOffset;
  int32_t sampleCount;
  int32_t bytesPerPixel;
  bool reversed;
  bool planar;     // one plane per sample
  bool constantX;
  bool constantY;
  bool oneByte;    // one byte per pixel whatever bytesPerPixel says
};

// Pixel memory owned in the transient heap over a rectangle. Setting the same
// buffer up again for a rectangle that fits its block allocates nothing (the
// old contents are not kept). Sizes are checked in 64 bits: a raster whose
// size does not fit 32 bits raises runtime code 1 before any allocation.
class RasterBuffer {
 public:
  explicit RasterBuffer(TransientHeap& heap) : m_heap(&heap) {}
  RasterBuffer(TransientHeap& heap, const IntRect& rect, const BufferFormat& format, bool clear)
      : m_heap(&heap) {
    setUp(rect, format, clear);
  }
  RasterBuffer(const RasterBuffer&) = delete;
  RasterBuffer& operator=(const RasterBuffer&) = delete;

  // Lays the groups of `format` out over `rect`; with `clear` the whole block
  // is zeroed.
  void setUp(const IntRect& rect, const BufferFormat& format, bool clear);
  // One plane of `format` over `rect` (the unbounded rectangle with constantX
  // and constantY makes a constant); with `clear` its bytes are zeroed.
  void allocate(const IntRect& rect, const PlaneFormat& format, bool clear);

  // Views to read through and to write through; they differ only for implicit
  // groups, which read the constant view and cannot be written.
  [[nodiscard]] PlaneTriple readPlanes() { return m_read; }
  [[nodiscard]] PlaneTriple writePlanes() { return m_write; }
  // The one view that allocate fills.
  [[nodiscard]] RasterView& plane() { return m_views[0]; }
  // The view that implicit groups read (a constant plane by default).
  void setConstantView(RasterView* view) { m_constant = view; }

  [[nodiscard]] const IntRect& rect() const { return m_rect; }
  [[nodiscard]] uint8_t* data() const { return m_data; }
  [[nodiscard]] uint32_t capacity() const { return m_capacity; }

 private:
  void setUpInterleaved(const BufferFormat& format);
  void setUpPlanes(const BufferFormat& format);
  // Grows the block to `bytes` when it holds fewer.
  void reserve(uint32_t bytes);
  void finishGroups(const BufferFormat& format, const PixelLayout layouts[3], const bool own[3]);

  TransientHeap* m_heap;
  IntRect m_rect{0, 0, 0, 0};
  uint8_t* m_data = nullptr;
  uint32_t m_capacity = 0;
  RasterView* m_constant = fullPlane();
  RasterView m_views[3]{};
  PlaneTriple m_read{nullptr, nullptr, nullptr};
  PlaneTriple m_write{nullptr, nullptr, nullptr};
};

}  // namespace quorrin::imaging
