/*
 * Turns the layout values of a codestream into tile counts and rectangles on the reference grid.
 * The layout is stored and checked first, and the tile counts are derived from it. Rectangles are
 * then computed on demand in 64-bit steps, clipped to the image, and reduced by the ceiling
 * divisions at the top.
 */
#include "codecs/jpeg2000/jp2k_geometry.h"

namespace quorrin::jp2k {

namespace {
constexpr char kModule[] = "JP2KGeometry";
}  // namespace

int32_t JP2KCeilDivPow2(int64_t v, int32_t n) {
  if (n <= 0) return static_cast<int32_t>(v);
  // A shift of 63 or more would overflow int64_t. With so large a divisor the ceiling is 1 for
  // positive v and 0 otherwise.
  if (n > 62) return v > 0 ? 1 : 0;
  const int64_t d = int64_t{1} << n;
  // Floor division of (v + d - 1) by d, valid for negative v too.
  const int64_t s = v + d - 1;
  // C++ division truncates toward zero, so a negative s is negated and rounded up first: v = -5, n
  // = 1 gives s = -4 and the result -2.
  return static_cast<int32_t>(s >= 0 ? s / d : -((-s + d - 1) / d));
}

int32_t JP2KCeilDiv(int64_t a, int64_t b) {
  const int64_t s = a + b - 1;
  return static_cast<int32_t>(s >= 0 ? s / b : -((-s + b - 1) / b));
}

JP2KRect JP2KRect::atResolution(int32_t n) const {
  return {JP2KCeilDivPow2(x0, n), JP2KCeilDivPow2(y0, n), JP2KCeilDivPow2(x1, n),
          JP2KCeilDivPow2(y1, n)};
}

JP2KRect JP2KRect::toComponent(int32_t dx, int32_t dy) const {
  return {JP2KCeilDiv(x0, dx), JP2KCeilDiv(y0, dy), JP2KCeilDiv(x1, dx), JP2KCeilDiv(y1, dy)};
}

void JP2KGeometry::set(int32_t width, int32_t height, int32_t xOrigin, int32_t yOrigin,
                       int32_t tileWidth, int32_t tileHeight, int32_t tileXOrigin,
                       int32_t tileYOrigin, const std::vector<JP2KComponentInfo>& components) {
  m_width = width;
  m_height = height;
  m_xOrigin = xOrigin;
  m_yOrigin = yOrigin;
  m_tileWidth = tileWidth;
  m_tileHeight = tileHeight;
  m_tileXOrigin = tileXOrigin;
  m_tileYOrigin = tileYOrigin;
  m_components.assign(components.begin(), components.end());
  m_tilesAcross = 0;
  m_tilesDown = 0;
  // Must come before the divisions below, which need positive tile sizes. The counts are still 0
  // if this throws.
  if (isInvalid()) JP2KThrow(kJP2KInvalid, __LINE__, kModule, 1);
  // Counts in integer arithmetic: a float quotient loses the last column of
  // wide images.
  const int64_t across = JP2KCeilDiv(static_cast<int64_t>(width) - tileXOrigin, tileWidth);
  const int64_t down = JP2KCeilDiv(static_cast<int64_t>(height) - tileYOrigin, tileHeight);
  // The product is taken in 64 bits, so huge counts cannot wrap to a small value and pass.
  if (across * down > kJP2KMaxTiles) JP2KThrow(kJP2KInvalid, __LINE__, kModule, 1);
  m_tilesAcross = static_cast<int32_t>(across);
  m_tilesDown = static_cast<int32_t>(down);
}

bool JP2KGeometry::isInvalid() const {
  if (m_tileWidth <= 0 || m_tileHeight <= 0) return true;
  if (m_tileXOrigin < 0 || m_tileYOrigin < 0 || m_xOrigin < m_tileXOrigin ||
      m_yOrigin < m_tileYOrigin) {
    return true;
  }
  // The first tile must contain the image origin, otherwise whole leading columns or rows of tiles
  // would lie outside the image.
  if (static_cast<int64_t>(m_xOrigin) >= static_cast<int64_t>(m_tileXOrigin) + m_tileWidth ||
      static_cast<int64_t>(m_yOrigin) >= static_cast<int64_t>(m_tileYOrigin) + m_tileHeight) {
    return true;
  }
  if (m_width < m_xOrigin || m_height < m_yOrigin) return true;
  for (const JP2KComponentInfo& c : m_components) {
    if (c.dx <= 0 || c.dy <= 0) return true;
  }
  return false;
}

JP2KRect JP2KGeometry::tileRect(int32_t col, int32_t row) const {
  const int64_t tx0 = static_cast<int64_t>(m_tileXOrigin) + static_cast<int64_t>(col) * m_tileWidth;
  const int64_t ty0 = static_cast<int64_t>(m_tileYOrigin) + static_cast<int64_t>(row) * m_tileHeight;
  JP2KRect r;
  r.x0 = static_cast<int32_t>(tx0 > m_xOrigin ? tx0 : m_xOrigin);
  r.y0 = static_cast<int32_t>(ty0 > m_yOrigin ? ty0 : m_yOrigin);
  // With width 1000 and 300-wide tiles from 0, column 3 spans 900 to 1200 and is cut to 1000.
  r.x1 = static_cast<int32_t>(tx0 + m_tileWidth < m_width ? tx0 + m_tileWidth : m_width);
  r.y1 = static_cast<int32_t>(ty0 + m_tileHeight < m_height ? ty0 + m_tileHeight : m_height);
  return r;
}

JP2KRect JP2KGeometry::tileComponentRect(int32_t col, int32_t row, int32_t c) const {
  // Neighbouring tiles round the same shared edge, so their component rectangles meet without gap
  // or overlap.
  return tileRect(col, row).toComponent(m_components[c].dx, m_components[c].dy);
}

JP2KRect JP2KGeometry::imageRectAtResolution(int32_t n) const {
  JP2KRect r{m_xOrigin, m_yOrigin, m_width, m_height};
  return r.atResolution(n);
}

}  // namespace quorrin::jp2k
