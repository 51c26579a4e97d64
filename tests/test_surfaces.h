#pragma once

// Surfaces over pixels in memory for tests, fuzz targets and benchmarks: an
// RGBA view, and a one-byte grey view with the screen a grey display asks
// for.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/renderer.h"

namespace testsurface {

// RGBA pixels of a view. With `givesWhite` they start white, the surface
// hands that white to the painter (takeWhitePixels) and keeps what the
// painter then tells it it wrote (told).
class PixelSurface final : public dpdoc::Surface {
 public:
  PixelSurface(int width, int height, bool givesWhite = false)
      : m_width(width), m_pixels(size_t(width) * height * 4, givesWhite ? 0xFF : 0), m_givesWhite(givesWhite) {}
  int getSurfaceKind() override { return 0; }
  int getPixelLayout() override { return dpdoc::kPixelRGBA; }
  const uint8_t* getGammaTable() override { return nullptr; }
  const void* getPalette() override { return nullptr; }
  int getPaletteSize() override { return 0; }
  uint8_t* lockPixels(int x, int y, int, int, int* stride) override {
    *stride = m_width * 4;
    return m_pixels.data() + (size_t(y) * m_width + x) * 4;
  }
  void unlockPixels(uintptr_t, uintptr_t) override {}
  bool takeWhitePixels() override { return m_givesWhite; }
  void notePaintedRows(const quorrin::PaintedRows& rows) override { m_told.push_back(rows); }
  [[nodiscard]] const std::vector<quorrin::PaintedRows>& told() const { return m_told; }
  [[nodiscard]] const std::vector<uint8_t>& pixels() const { return m_pixels; }
  // The red, green and blue bytes of pixel (x, y).
  [[nodiscard]] std::array<int, 3> rgb(int x, int y) const {
    const uint8_t* p = &m_pixels[(size_t(y) * m_width + x) * 4];
    return {p[0], p[1], p[2]};
  }
  // Whether pixel (x, y) is still paper: its red byte is full (the marks the
  // tests paint over white are grey, black or colours without full red).
  [[nodiscard]] bool white(int x, int y) const { return m_pixels[(size_t(y) * m_width + x) * 4] == 0xFF; }
  [[nodiscard]] size_t hash() const { return std::hash<std::string>()(std::string(m_pixels.begin(), m_pixels.end())); }
  // Pixels whose colour is near (r, g, b).
  [[nodiscard]] int count(int r, int g, int b) const {
    int n = 0;
    for (size_t i = 0; i < m_pixels.size(); i += 4) {
      if (std::abs(m_pixels[i] - r) < 40 && std::abs(m_pixels[i + 1] - g) < 40 && std::abs(m_pixels[i + 2] - b) < 40) {
        ++n;
      }
    }
    return n;
  }

 private:
  int m_width;
  std::vector<uint8_t> m_pixels;
  bool m_givesWhite;
  std::vector<quorrin::PaintedRows> m_told;
};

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
