#pragma once

#include <cstdint>

#include "platform/renderer.h"

namespace mrend {

// A drawing surface over pixel memory the renderer owns, through which an
// embedded document's renderer paints straight into a canvas buffer. Lives
// for one paint call; owns nothing.
class CanvasSurface final : public dpdoc::Surface {
 public:
  // `base` is the address of the pixel at (xOrigin, yOrigin).
  CanvasSurface(int32_t bytesPerPixel, int32_t stride, int32_t pixelLayout, uint8_t* base, int32_t xOrigin,
                int32_t yOrigin)
      : m_bytesPerPixel(bytesPerPixel),
        m_stride(stride),
        m_pixelLayout(pixelLayout),
        m_base(base),
        m_xOrigin(xOrigin),
        m_yOrigin(yOrigin) {}

  [[nodiscard]] int getSurfaceKind() override { return 0; }
  [[nodiscard]] int getPixelLayout() override { return m_pixelLayout; }
  // No tone table, no level table, no screening.
  [[nodiscard]] const uint8_t* getGammaTable() override { return nullptr; }
  [[nodiscard]] const void* getPalette() override { return nullptr; }
  [[nodiscard]] int getPaletteSize() override { return 0; }
  // The address of pixel (x, y); the width and height are not read.
  [[nodiscard]] uint8_t* lockPixels(int x, int y, int width, int height, int* stride) override;
  void unlockPixels(uintptr_t, uintptr_t) override {}

 private:
  int32_t m_bytesPerPixel;
  int32_t m_stride;
  int32_t m_pixelLayout;
  uint8_t* m_base;
  int32_t m_xOrigin;
  int32_t m_yOrigin;
};

}  // namespace mrend
