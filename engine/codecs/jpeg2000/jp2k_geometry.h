#pragma once

#include <cstdint>
#include <vector>

#include "codecs/jpeg2000/jp2k_memory_funcs.h"

namespace quorrin::jp2k {

// Image and tile layout of a codestream (the SIZ marker segment) and the
// rectangle arithmetic of the decoder.

// A rectangle with exclusive ends: the shape of base/rect.h's IntRect, with
// the reductions of ISO/IEC 15444-1 B.5 (ceil rounding at each level and
// sub-sampling) that only the decoder needs.
struct JP2KRect {
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t x1 = 0;
  int32_t y1 = 0;

  [[nodiscard]] int32_t width() const { return x1 - x0; }
  [[nodiscard]] int32_t height() const { return y1 - y0; }
  [[nodiscard]] bool empty() const { return x1 <= x0 || y1 <= y0; }
  [[nodiscard]] bool contains(int32_t x, int32_t y) const {
    return x0 <= x && x < x1 && y0 <= y && y < y1;
  }
  bool operator==(const JP2KRect& o) const {
    return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1;
  }
  // The rectangle n levels coarser: every corner ceil(v / 2^n).
  [[nodiscard]] JP2KRect atResolution(int32_t n) const;
  // Every corner divided by the sub-sampling, rounding up.
  [[nodiscard]] JP2KRect toComponent(int32_t dx, int32_t dy) const;
};

// ceil(v / 2^n) for n >= 0, in integer arithmetic (exact for every int32).
[[nodiscard]] int32_t JP2KCeilDivPow2(int64_t v, int32_t n);
// ceil(a / b) for b > 0.
[[nodiscard]] int32_t JP2KCeilDiv(int64_t a, int64_t b);

// One component of the SIZ segment.
struct JP2KComponentInfo {
  int32_t depth = 0;     // precision in bits
  bool isSigned = false;
  int32_t dx = 1;        // XRsiz
  int32_t dy = 1;        // YRsiz
};

class JP2KGeometry {
 public:
  // Sets every field and checks the layout: error 15 (severity 1) when the
  // image and tile offsets are inconsistent, when a size or a sub-sampling
  // factor is 0, or when there are more than 65535 tiles.
  void set(int32_t width, int32_t height, int32_t xOrigin, int32_t yOrigin, int32_t tileWidth,
           int32_t tileHeight, int32_t tileXOrigin, int32_t tileYOrigin,
           const std::vector<JP2KComponentInfo>& components);
  [[nodiscard]] bool isInvalid() const;

  [[nodiscard]] int32_t components() const { return static_cast<int32_t>(m_components.size()); }
  [[nodiscard]] const JP2KComponentInfo& component(int32_t c) const { return m_components[c]; }
  [[nodiscard]] int32_t width() const { return m_width; }
  [[nodiscard]] int32_t height() const { return m_height; }
  [[nodiscard]] int32_t xOrigin() const { return m_xOrigin; }
  [[nodiscard]] int32_t yOrigin() const { return m_yOrigin; }
  [[nodiscard]] int32_t tileWidth() const { return m_tileWidth; }
  [[nodiscard]] int32_t tileHeight() const { return m_tileHeight; }
  [[nodiscard]] int32_t tileXOrigin() const { return m_tileXOrigin; }
  [[nodiscard]] int32_t tileYOrigin() const { return m_tileYOrigin; }
  [[nodiscard]] int32_t tilesAcross() const { return m_tilesAcross; }
  [[nodiscard]] int32_t tilesDown() const { return m_tilesDown; }
  [[nodiscard]] int32_t tileCount() const { return m_tilesAcross * m_tilesDown; }

  [[nodiscard]] int32_t tileColumn(int32_t t) const { return t % m_tilesAcross; }
  [[nodiscard]] int32_t tileRow(int32_t t) const { return t / m_tilesAcross; }
  [[nodiscard]] int32_t tileIndex(int32_t col, int32_t row) const {
    return col + row * m_tilesAcross;
  }
  // Tile rectangle on the reference grid, clipped to the image area.
  [[nodiscard]] JP2KRect tileRect(int32_t col, int32_t row) const;
  [[nodiscard]] JP2KRect tileComponentRect(int32_t col, int32_t row, int32_t c) const;
  // The image area n levels coarser.
  [[nodiscard]] JP2KRect imageRectAtResolution(int32_t n) const;

 private:
  int32_t m_width = 0;
  int32_t m_height = 0;
  int32_t m_xOrigin = 0;
  int32_t m_yOrigin = 0;
  int32_t m_tileWidth = 0;
  int32_t m_tileHeight = 0;
  int32_t m_tileXOrigin = 0;
  int32_t m_tileYOrigin = 0;
  int32_t m_tilesAcross = 0;
  int32_t m_tilesDown = 0;
  std::vector<JP2KComponentInfo, JP2KStdAllocator<JP2KComponentInfo>> m_components;
};

// Largest tile count the decoder accepts.
inline constexpr int32_t kJP2KMaxTiles = 65535;

}  // namespace quorrin::jp2k
