#pragma once

#include <cstdint>

#include "raster/channel_format.h"
#include "raster/raster_view.h"

namespace quorrin {
class AppContext;
}

namespace quorrin::imaging {

// Client pixel memory in a named channel layout, seen as up to three channel
// groups (shape, alpha, colour). Planes the client memory lacks (a separate
// alpha plane when the layout has no alpha, a shape plane on request) are
// zeroed blocks of the context's transient heap and live until its current
// mark is restored. The surface keeps its views; it is neither copied nor
// moved.
class Surface {
 public:
  // Wraps `data` (rows `rowStride` bytes apart) over the rectangle
  // {spanX0, y0, spanX1, y1} of `bounds`. Raises the channel-layout errors of
  // parseChannelFormat, runtime code 1 for a negative or oversized rectangle,
  // or the transient heap's errors.
  Surface(AppContext& context, int32_t formatCode, uint8_t* data, int32_t rowStride,
          const RasterBounds& bounds, bool noAlphaPlane, bool withShapePlane);
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  // The group views; absent groups are null. Valid while the surface lives.
  [[nodiscard]] PlaneTriple planes() { return PlaneTriple{m_shapeView, m_alphaView, m_colourView}; }
  [[nodiscard]] const ChannelFormat& format() const { return m_format; }
  [[nodiscard]] int32_t formatCode() const { return m_formatCode; }
  // 0 for "L", 1 for the layouts with three colour channels.
  [[nodiscard]] int32_t colourFamily() const { return m_format.colourFamily; }
  // True when the alpha lies in the client pixels.
  [[nodiscard]] bool hasAlpha() const { return m_format.hasAlpha; }
  [[nodiscard]] const IntRect& rect() const { return m_rect; }
  // The client pixels and their row stride in bytes.
  [[nodiscard]] uint8_t* data() const { return m_data; }
  [[nodiscard]] int32_t rowStride() const { return m_rowStride; }
  [[nodiscard]] uint8_t* alphaPlaneData() const { return m_alphaPlane; }
  [[nodiscard]] uint8_t* shapePlaneData() const { return m_shapePlane; }

 private:
  uint8_t* m_data;
  int32_t m_rowStride;
  int32_t m_formatCode;
  ChannelFormat m_format;
  IntRect m_rect;
  uint8_t* m_alphaPlane = nullptr;
  uint8_t* m_shapePlane = nullptr;
  RasterView m_colour{};
  RasterView m_alpha{};
  RasterView m_shape{};
  RasterView* m_shapeView = nullptr;
  RasterView* m_alphaView = nullptr;
  RasterView* m_colourView = nullptr;
};

}  // namespace quorrin::imaging
