#pragma once

#include <cstdint>

#include "platform/renderer.h"

namespace dpdoc {

// A surface's pixels of a rectangle locked for one paint: base() is
// pixel (x0, y0), null when the surface gives none (then nothing is
// unlocked).
class LockedSurface {
 public:
  LockedSurface(Surface* surface, int x0, int y0, int x1, int y1) : m_surface(surface) {
    m_base = surface->lockPixels(x0, y0, x1 - x0, y1 - y0, &m_stride);
  }
  ~LockedSurface() {
    if (m_base) m_surface->unlockPixels(reinterpret_cast<uintptr_t>(m_base), 0);
  }
  LockedSurface(const LockedSurface&) = delete;
  LockedSurface& operator=(const LockedSurface&) = delete;
  [[nodiscard]] uint8_t* base() const { return m_base; }
  [[nodiscard]] int stride() const { return m_stride; }
  // A grey surface's paint ends in its tone table and screen (the host's
  // gamma table and screen type); other layouts keep the painted bytes.
  [[nodiscard]] bool screened() const { return m_surface->getPixelLayout() == 0; }
  [[nodiscard]] const uint8_t* toneTable() const { return m_surface->getGammaTable(); }
  [[nodiscard]] int screenType() const { return m_surface->getPaletteSize(); }

 private:
  Surface* m_surface;
  uint8_t* m_base = nullptr;
  int m_stride = 0;
};

}  // namespace dpdoc
