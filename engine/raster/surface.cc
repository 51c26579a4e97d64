/*
 * Lays up to three channel views over one rectangle of pixels. Colour points into the client
 * memory, and so does alpha when the layout has it; otherwise alpha gets a zeroed heap plane,
 * unless the caller declines one. Shape is a heap plane made on request.
 */
#include "raster/surface.h"

#include <cstring>

#include "raster/arena.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

// A zeroed plane of width × height bytes from the transient heap.
uint8_t* zeroedPlane(TransientHeap& heap, int32_t width, int32_t height) {
  uint32_t bytes = checkedProduct(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                  0xffffffffu, kLimitExceeded);
  auto* plane = static_cast<uint8_t*>(heap.alloc(bytes));
  std::memset(plane, 0, bytes);
  return plane;
}

}  // namespace

Surface::Surface(AppContext& context, int32_t formatCode, uint8_t* data, int32_t rowStride,
                 const RasterBounds& bounds, bool noAlphaPlane, bool withShapePlane)
    : m_data(data),
      m_rowStride(rowStride),
      m_formatCode(formatCode),
      m_format(parseChannelFormat(formatCode)),
      m_rect{bounds.spanX0, bounds.y0, bounds.spanX1, bounds.y1} {
  // The sides are computed in 64 bits because the difference of two 32-bit edges can exceed 32
  // bits. The check must come before zeroedPlane, whose unsigned casts would turn a negative side
  // into a huge one.
  int64_t width = int64_t{m_rect.x1} - m_rect.x0;
  int64_t height = int64_t{m_rect.y1} - m_rect.y0;
  if (width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX) raiseRasterOverflow();
  const int32_t bpp = m_format.bytesPerPixel;
  TransientHeap& heap = context.transientHeap();

  m_colour = RasterView{m_data, m_rect,
                        PixelLayout{m_format.colourCount == 1 ? -1 : m_format.colourCount,
                                    m_format.firstColour, m_format.colourStep, bpp, rowStride,
                                    static_cast<uint8_t>(m_format.hasX)}};
  // The view pointers refer to members of this object, so a copied surface would point into its
  // source.
  m_colourView = &m_colour;
  if (m_format.hasAlpha) {
    m_alpha = RasterView{m_data, m_rect, PixelLayout{-1, m_format.alphaIndex, 0, bpp, rowStride, 0}};
    m_alphaView = &m_alpha;
  } else if (!noAlphaPlane) {
    m_alphaPlane = zeroedPlane(heap, static_cast<int32_t>(width), static_cast<int32_t>(height));
    // Heap planes are packed: one byte per pixel, with the width itself as the row stride.
    m_alpha = RasterView{m_alphaPlane, m_rect,
                         PixelLayout{-1, 0, 0, 1, static_cast<int32_t>(width), 0}};
    m_alphaView = &m_alpha;
  }
  if (withShapePlane) {
    m_shapePlane = zeroedPlane(heap, static_cast<int32_t>(width), static_cast<int32_t>(height));
    m_shape = RasterView{m_shapePlane, m_rect,
                         PixelLayout{-1, 0, 0, 1, static_cast<int32_t>(width), 0}};
    m_shapeView = &m_shape;
  }
}

}  // namespace quorrin::imaging
