/*
 * Turns a rectangle and a format into one block of transient heap memory and the views that
 * address the channel groups inside it. setUp works out a layout per group and reserves the block,
 * then finishGroups publishes the read and write triples; views copy the block's address, so they
 * are built only after reserve. allocate is a separate path for a single plane: it fills the first
 * view and leaves both triples as they were. Row strides are rounded up to 4 bytes.
 */
#include "raster/raster_buffer.h"

#include <algorithm>
#include <cstring>

#include "raster/arena.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

constexpr uint64_t kMaxRowBytes = 0xfffffffbu;  // leaves room to round up to 4

uint32_t roundUp4(uint32_t n) { return (n + 3) & ~uint32_t{3}; }

// Width or height of a rectangle; negative or past int32 raises code 1.
uint32_t extent(int32_t from, int32_t to) {
  // Subtracts in 64 bits because the unbounded rectangle spans 4294967295, past int32. setUp
  // measures both axes even when they are constant, so that rectangle raises there; allocate takes
  // 1 for a constant axis instead.
  int64_t n = int64_t{to} - from;
  if (n < 0 || n > INT32_MAX) raiseRasterOverflow();
  return static_cast<uint32_t>(n);
}

// Samples of a group by its mode: 0 none, -1 implicit, -2 the shape's views.
int32_t groupSamples(int32_t mode, bool isAlpha, int32_t colourCount) {
  if (mode == kGroupNone) return 0;
  if (mode == kGroupImplicit) return -1;
  // The value 2 means one sample for shape but the shape's views for alpha, so the group must be
  // known before the mode is read. Callers give no bytes to a group whose result is zero or less.
  if (isAlpha) {
    if (mode == kAlphaAsShape) return -2;
    if (mode == kAlphaOneSample) return 1;
    return colourCount;
  }
  return mode == kShapeOneSample ? 1 : colourCount;
}

}  // namespace

void RasterBuffer::reserve(uint32_t bytes) {
  if (bytes <= m_capacity) return;
  // Growth neither copies nor frees the old block, and views made earlier still point into it.
  m_data = static_cast<uint8_t*>(m_heap->alloc(bytes));
  m_capacity = bytes;
}

void RasterBuffer::setUp(const IntRect& rect, const BufferFormat& format, bool clear) {
  m_rect = rect;
  if (format.bytesPerPixel < 0 || format.colourCount < 0) raiseRasterOverflow();
  if (format.arrangement == kInterleaved) {
    setUpInterleaved(format);
  } else {
    setUpPlanes(format);
  }
  // Clears the full capacity, which after reuse can exceed what this format needs.
  if (clear && m_capacity != 0) std::memset(m_data, 0, m_capacity);
}

void RasterBuffer::setUpInterleaved(const BufferFormat& f) {
  uint32_t width = extent(m_rect.x0, m_rect.x1);
  uint32_t height = extent(m_rect.y0, m_rect.y1);
  uint32_t bpp = static_cast<uint32_t>(f.bytesPerPixel);
  uint32_t rowStride = 0;
  if (f.constantX) {
    rowStride = roundUp4(bpp);
  } else if (width != 0) {
    rowStride = roundUp4(checkedProduct(width, bpp, kMaxRowBytes, kLimitExceeded));
  }
  uint32_t rows = f.constantY ? 1 : height;
  // An empty raster reserves nothing; its views then carry whatever m_data already holds, null on
  // a fresh buffer.
  if (rows != 0 && rowStride != 0) {
    reserve(checkedProduct(rows, rowStride, 0xffffffffu, kLimitExceeded));
  }
  int32_t pixelStep = f.constantX ? 0 : f.bytesPerPixel;
  int32_t layoutStride = f.constantY ? 0 : static_cast<int32_t>(rowStride);
  // Groups are packed in the order shape, alpha, colour from here. With 4 bytes per pixel, first
  // offset 0, one alpha and three colour samples, alpha takes byte 0 and colour 1 to 3; reversed,
  // alpha takes byte 3 and colour runs 2, 1, 0.
  int32_t first = f.reversed ? f.bytesPerPixel - 1 - f.firstOffset : f.firstOffset;
  int32_t step = f.reversed ? -1 : 1;

  PixelLayout layouts[3]{};
  bool own[3]{};
  const int32_t samples[3] = {groupSamples(f.shapeMode, false, f.colourCount),
                              groupSamples(f.alphaMode, true, f.colourCount),
                              f.colour != 0 ? f.colourCount : 0};
  for (int g = 0; g < 3; ++g) {
    int32_t n = samples[g];
    if (n <= 0) continue;
    own[g] = true;
    if (n == 1) {
      layouts[g] = PixelLayout{-1, first, 0, pixelStep, layoutStride, 0};
      first += step;
    } else {
      layouts[g] = PixelLayout{n, first, step, pixelStep, layoutStride, 0};
      first += n * step;
    }
  }
  finishGroups(f, layouts, own);
}

void RasterBuffer::setUpPlanes(const BufferFormat& f) {
  uint32_t width = extent(m_rect.x0, m_rect.x1);
  uint32_t height = extent(m_rect.y0, m_rect.y1);
  uint32_t rows = f.constantY ? 1 : height;
  uint32_t bpp = static_cast<uint32_t>(f.bytesPerPixel);
  int32_t first = f.reversed ? f.bytesPerPixel - 1 - f.firstOffset : f.firstOffset;
  int32_t step = f.reversed ? -1 : 1;
  const int32_t samples[3] = {groupSamples(f.shapeMode, false, f.colourCount),
                              groupSamples(f.alphaMode, true, f.colourCount),
                              f.colour != 0 ? f.colourCount : 0};
  PixelLayout layouts[3]{};
  bool own[3]{};
  uint32_t offsets[3]{};

  if (f.arrangement == kPlanePerGroup) {
    // Planes follow one another, each with its own row size. For 5 by 2 pixels, one alpha sample
    // and three colour samples at 3 bytes per pixel, alpha rows take 8 bytes and its plane 16;
    // colour starts at 16 with 16-byte rows, 48 bytes in all.
    uint64_t total = 0;
    for (int g = 0; g < 3; ++g) {
      int32_t n = samples[g];
      if (n <= 0) continue;
      own[g] = true;
      uint32_t rowBytes;
      if (n == 1) {
        rowBytes = f.constantX ? 4 : roundUp4(checkedProduct(width, 1, kMaxRowBytes, kLimitExceeded));
        layouts[g] = PixelLayout{-1, 0, 0, f.constantX ? 0 : 1,
                                 f.constantY ? 0 : static_cast<int32_t>(rowBytes), 1};
      } else {
        rowBytes = roundUp4(checkedProduct(f.constantX ? 1 : width, bpp, kMaxRowBytes, kLimitExceeded));
        layouts[g] = PixelLayout{n, first, step, f.constantX ? 0 : f.bytesPerPixel,
                                 f.constantY ? 0 : static_cast<int32_t>(rowBytes), 1};
      }
      offsets[g] = static_cast<uint32_t>(total);
      total += checkedProduct(rowBytes, rows, 0xffffffffu, kLimitExceeded);
      if (total > 0xffffffffu) raiseRasterOverflow();
    }
    if (total != 0) reserve(static_cast<uint32_t>(total));
  } else {
    uint32_t rowBytes = f.constantX ? 4 : roundUp4(checkedProduct(width, 1, kMaxRowBytes, kLimitExceeded));
    uint32_t planeSize = checkedProduct(rowBytes, rows, 0x7fffffffu, kLimitExceeded);
    // Counts in whole planes until the block is sized. For 5 by 2 pixels a plane is 16 bytes; one
    // alpha and three colour samples from index 0 put colour at plane 1, offset 16, and need 64
    // bytes. Planes skipped below the first sample are still reserved, since offsets count from
    // plane 0.
    int64_t sampleIndex = first;
    int64_t lowest = first;
    int64_t highest = first;
    int32_t groups = 0;
    for (int g = 0; g < 3; ++g) {
      int32_t n = samples[g];
      if (n <= 0) continue;
      own[g] = true;
      ++groups;
      layouts[g] = PixelLayout{n == 1 ? -1 : n, 0, step * static_cast<int32_t>(planeSize),
                               f.constantX ? 0 : 1,
                               f.constantY ? 0 : static_cast<int32_t>(rowBytes), 0};
      offsets[g] = static_cast<uint32_t>(sampleIndex);  // a plane index for now
      int64_t last = sampleIndex + int64_t{step} * (n - 1);
      lowest = std::min(lowest, std::min(sampleIndex, last));
      highest = std::max(highest, std::max(sampleIndex, last));
      sampleIndex += int64_t{step} * n;
    }
    if (lowest < 0) raiseRasterOverflow();  // a sample before the first plane
    if (groups != 0) {
      reserve(checkedProduct(static_cast<uint64_t>(highest + 1), planeSize, 0xffffffffu,
                             kLimitExceeded));
    }
    for (int g = 0; g < 3; ++g) {
      if (own[g]) offsets[g] *= planeSize;
    }
    (void)groups;
  }
  for (int g = 0; g < 3; ++g) {
    if (own[g]) layouts[g].firstOffset += static_cast<int32_t>(offsets[g]);
  }
  finishGroups(f, layouts, own);
}

void RasterBuffer::finishGroups(const BufferFormat& f, const PixelLayout layouts[3],
                                const bool own[3]) {
  int owners = own[0] + own[1] + own[2];
  RasterView* read[3] = {nullptr, nullptr, nullptr};
  RasterView* write[3] = {nullptr, nullptr, nullptr};
  const int32_t modes[3] = {f.shapeMode, f.alphaMode, f.colour != 0 ? kGroupSamples : kGroupNone};
  for (int g = 0; g < 3; ++g) {
    if (own[g]) {
      m_views[g] = RasterView{m_data, m_rect, layouts[g]};
      if (owners == 1) m_views[g].layout.wholePixel = 1;
      read[g] = write[g] = &m_views[g];
    } else if (modes[g] == kGroupImplicit) {
      // The constant view is taken at this moment, so setConstantView affects only later setUp
      // calls.
      read[g] = m_constant;
    } else if (g == 1 && modes[g] == kAlphaAsShape) {
      // Relies on shape having been handled in an earlier pass of the loop. If shape is implicit,
      // alpha reads the constant too and has no write view; if shape is absent, so is alpha.
      read[1] = read[0];
      write[1] = write[0];
    }
  }
  m_read = PlaneTriple{read[0], read[1], read[2]};
  m_write = PlaneTriple{write[0], write[1], write[2]};
}

void RasterBuffer::allocate(const IntRect& rect, const PlaneFormat& f, bool clear) {
  m_rect = rect;
  int64_t w = f.constantX ? 1 : int64_t{rect.x1} - rect.x0;
  int64_t h = f.constantY ? 1 : int64_t{rect.y1} - rect.y0;
  if (w < 0 || h < 0 || w > INT32_MAX || h > INT32_MAX || f.bytesPerPixel < 0) raiseRasterOverflow();
  uint32_t bpp = f.oneByte ? 1 : static_cast<uint32_t>(f.bytesPerPixel);
  uint32_t rowBytes = f.planar ? static_cast<uint32_t>(w)
                               : checkedProduct(static_cast<uint64_t>(w), bpp, kMaxRowBytes, kLimitExceeded);
  uint32_t rowStride = roundUp4(rowBytes);
  uint32_t size = rowBytes == 0 ? 0 : checkedProduct(static_cast<uint64_t>(h), rowStride, 0xffffffffu, kLimitExceeded);
  PixelLayout layout{f.sampleCount, f.firstOffset, 0, 0, f.constantY ? 0 : static_cast<int32_t>(rowStride), 1};
  if (!f.planar) {
    layout.sampleStep = f.oneByte ? 0 : 1;
  } else {
    // The step must be taken while size still means one plane; the next line makes it the total.
    // For 5 by 2 pixels at 3 planes the step is 16 and the total 48.
    layout.sampleStep = f.oneByte ? 0 : static_cast<int32_t>(size);
    size = checkedProduct(size, bpp, 0x7fffffffu, kLimitExceeded);
  }
  if (f.reversed) {
    // Starts at the far end and walks back: 3 planes of 16 bytes with first offset 0 give offset
    // 32 and step -16.
    layout.firstOffset = (static_cast<int32_t>(bpp) - 1 - f.firstOffset) * layout.sampleStep;
    layout.sampleStep = -layout.sampleStep;
  }
  layout.pixelStep = f.constantX ? 0 : (f.planar ? 1 : static_cast<int32_t>(bpp));
  reserve(size);
  if (clear && size != 0) std::memset(m_data, 0, size);
  m_views[0] = RasterView{m_data, m_rect, layout};
}

}  // namespace quorrin::imaging
