#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "platform/renderer.h"

namespace testsurface {

// One-byte grey pixels in memory, with the screen type and tone table a
// grey display asks for.
class GreySurface final : public dpdoc::Surface {
 public:
  GreySurface(int width, int height, int screenType, const uint8_t* toneTable = nullptr)
      : m_width(width), m_screenType(screenType), m_toneTable(toneTable), m_pixels(size_t(width) * height, 0) {}
  int getSurfaceKind() override { return 0; }
  int getPixelLayout() override { return dpdoc::kPixelL; }
  const uint8_t* getGammaTable() override { return m_toneTable; }
  const void* getPalette() override { return nullptr; }
  int getPaletteSize() override { return m_screenType; }
  uint8_t* lockPixels(int x, int y, int, int, int* stride) override {
    *stride = m_width;
    return m_pixels.data() + size_t(y) * m_width + x;
  }
  void unlockPixels(uintptr_t, uintptr_t) override {}
  // The distinct grey levels the surface holds.
  [[nodiscard]] std::set<uint8_t> levels() const { return std::set<uint8_t>(m_pixels.begin(), m_pixels.end()); }

 private:
  int m_width;
  int m_screenType;
  const uint8_t* m_toneTable;
  std::vector<uint8_t> m_pixels;
};

}  // namespace testsurface
