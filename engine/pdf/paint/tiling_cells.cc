#include "pdf/paint/tiling_cells.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "pdf/content/content_parser.h"
#include "pdf/content/graphics_state.h"
#include "pdf/paint/render_consumer.h"
#include "pdf/store/store.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::render {

namespace {

// The cell raster: twice the device resolution, at least 8 pixels a side,
// at most 65535, and about 12 million bytes (three colour bytes and one of
// opacity a pixel); larger cells are drawn over the device rectangle.
constexpr double kResolution = 2.0;
constexpr double kMinSide = 8;
constexpr double kMaxSide = 65535;
constexpr double kMaxPixels = 12000000.0 / 4;
// Cells painted inside cells: deeper nesting (a pattern reached again
// through its own cell) paints nothing.
constexpr int32_t kMaxNesting = 4;
// Most tiles one cell raster draws: a BBox many steps across, or a direct
// raster over many cells, draws no more.
constexpr size_t kMaxTiles = 65536;

int32_t wrap(int64_t v, int32_t period) {
  const int64_t r = v % period;
  return static_cast<int32_t>(r < 0 ? r + period : r);
}

// One period of a tiling pattern: premultiplied colour (over black) and
// opacity of every raster pixel, sampled over the device.
class TilingPatternSource final : public PaintSource {
 public:
  TilingPatternSource(int32_t width, int32_t height, int32_t channels, const imaging::Matrix& deviceToRaster,
                      const uint8_t* tint)
      : m_width(width), m_height(height), m_channels(channels), m_toRaster(deviceToRaster),
        m_colour(tint == nullptr ? size_t(width) * size_t(height) * size_t(channels) : 0),
        m_opacity(size_t(width) * size_t(height)) {
    if (tint != nullptr) std::copy_n(tint, channels, m_tint);
  }

  // The raster targets the cell's content is painted into.
  [[nodiscard]] imaging::PageTarget colourTarget() {
    return imaging::PageTarget{m_colour.data(), ptrdiff_t{m_width} * m_channels, m_width, m_height, m_channels, {0, 1, 2},
                      m_channels == 1};
  }
  [[nodiscard]] imaging::PageTarget opacityTarget() {
    return imaging::PageTarget{m_opacity.data(), m_width, m_width, m_height, 1, {0, 0, 0}, true};
  }
  [[nodiscard]] bool uncoloured() const { return m_colour.empty(); }

  void row(int32_t y, int32_t x0, int32_t x1, uint8_t* colour, uint8_t* shape) override {
    const imaging::Matrix& m = m_toRaster;
    const double cx = x0 + 0.5, cy = y + 0.5;
    double u = m.a * cx + m.c * cy + m.e - 0.5;
    double v = m.b * cx + m.d * cy + m.f - 0.5;
    for (int32_t x = x0; x < x1; ++x, u += m.a, v += m.b, colour += m_channels) {
      const double fu = std::floor(u), fv = std::floor(v);
      if (!std::isfinite(fu) || !std::isfinite(fv) || std::abs(fu) > 1e15 || std::abs(fv) > 1e15) {
        *shape++ = 0;
        continue;
      }
      const float tu = static_cast<float>(u - fu), tv = static_cast<float>(v - fv);
      const int32_t u0 = wrap(static_cast<int64_t>(fu), m_width), u1 = u0 + 1 == m_width ? 0 : u0 + 1;
      const int32_t v0 = wrap(static_cast<int64_t>(fv), m_height), v1 = v0 + 1 == m_height ? 0 : v0 + 1;
      const size_t taps[4] = {size_t(v0) * size_t(m_width) + size_t(u0), size_t(v0) * size_t(m_width) + size_t(u1),
                              size_t(v1) * size_t(m_width) + size_t(u0), size_t(v1) * size_t(m_width) + size_t(u1)};
      const float weights[4] = {(1 - tu) * (1 - tv), tu * (1 - tv), (1 - tu) * tv, tu * tv};
      auto sample = [&](const uint8_t* plane, int32_t step, int32_t k) {
        float sum = 0;
        for (int32_t t = 0; t < 4; ++t) sum += weights[t] * plane[taps[t] * size_t(step) + size_t(k)];
        return sum;
      };
      const float alpha = sample(m_opacity.data(), 1, 0);
      *shape++ = static_cast<uint8_t>(std::lround(alpha));
      for (int32_t k = 0; k < m_channels; ++k) {
        colour[k] = uncoloured() ? m_tint[k]
                    : alpha > 0  ? static_cast<uint8_t>(std::min(255.0f, std::round(
                                                                           sample(m_colour.data(), m_channels, k) *
                                                                           255.0f / alpha)))
                                 : 0;
      }
    }
  }

 private:
  int32_t m_width;
  int32_t m_height;
  int32_t m_channels;
  imaging::Matrix m_toRaster;
  std::vector<uint8_t> m_colour;
  std::vector<uint8_t> m_opacity;
  uint8_t m_tint[3] = {0, 0, 0};
};

// Indices lo .. hi (clamped to a 32-bit range) onto `out` as tiles of row
// or column `fixed`, in the order of the step's sign; false once `out`
// holds kMaxTiles.
bool appendTiles(std::vector<Tile>& out, double lo, double hi, float step, int32_t fixed, bool columns) {
  lo = std::clamp(lo, -1073741824.0, 1073741824.0);
  hi = std::clamp(hi, -1073741824.0, 1073741824.0);
  for (double k = step > 0 ? lo : hi; step > 0 ? k <= hi : k >= lo; k += step > 0 ? 1 : -1) {
    if (out.size() >= kMaxTiles) return false;
    const auto index = static_cast<int32_t>(k);
    out.push_back(columns ? Tile{index, fixed} : Tile{fixed, index});
  }
  return true;
}

}  // namespace

bool paintTiles(RenderConsumer& consumer, content::ContentParser& parser, const TilingCell& cell,
                const std::vector<Tile>& tiles) {
  const float bbox[4] = {cell.bbox.x0, cell.bbox.y0, cell.bbox.x1, cell.bbox.y1};
  const float sx = std::abs(cell.xStep), sy = std::abs(cell.yStep);
  for (const Tile& tile : tiles) {
    const float matrix[6] = {1, 0, 0, 1, float(tile.i) * sx, float(tile.j) * sy};
    consumer.runForm(parser, bbox, matrix);
  }
  return consumer.blended();
}

namespace {

// Runs the cell's content once for every tile into `target` under
// `toRaster` (pattern space to raster pixels), by a consumer `nesting`
// cells deep; true when it painted with a blend mode.
bool paintTilesInto(AppContext& context, PaintCaches& caches, content::ContentParser& parser, const TilingCell& cell,
                    const std::vector<Tile>& tiles, const imaging::Matrix& toRaster, const imaging::PageTarget& target,
                    bool opacityOnly, int32_t nesting) {
  const int32_t clip[4] = {0, 0, target.width, target.height};
  const content::RenderGStateFactory factory(context, toRaster, clip);
  RenderConsumer consumer(factory, target, caches, opacityOnly);
  consumer.setPatternNesting(nesting);
  return paintTiles(consumer, parser, cell, tiles);
}

}  // namespace

std::vector<Tile> periodTiles(const TilingCell& cell) {
  // Cells n steps wide reach into the period from n - 1 steps before it.
  std::vector<Tile> tiles;
  const double nx = std::ceil(double(cell.bbox.x1 - cell.bbox.x0) / std::abs(cell.xStep));
  const double ny = std::ceil(double(cell.bbox.y1 - cell.bbox.y0) / std::abs(cell.yStep));
  const double rowLow = 1 - std::max(1.0, ny);
  for (double j = cell.yStep > 0 ? rowLow : 0; cell.yStep > 0 ? j <= 0 : j >= rowLow; j += cell.yStep > 0 ? 1 : -1) {
    if (!appendTiles(tiles, 1 - std::max(1.0, nx), 0, cell.xStep, static_cast<int32_t>(j), true)) break;
  }
  return tiles;
}

std::vector<Tile> deviceTiles(const TilingCell& cell, const IntRect& rect) {
  std::vector<Tile> tiles;
  imaging::Matrix inverse;
  if (imaging::invertMatrix(inverse, cell.matrix) == 0) raiseMalformedData();
  const imaging::Matrix& m = cell.matrix;
  const FloatRect& box = cell.bbox;
  const double sx = std::abs(cell.xStep), sy = std::abs(cell.yStep);
  // The rectangle's corners in pattern space and its edges, lower end
  // first.
  imaging::FloatPoint q[4];
  const float corners[4][2] = {{float(rect.x0), float(rect.y0)}, {float(rect.x1), float(rect.y0)},
                               {float(rect.x1), float(rect.y1)}, {float(rect.x0), float(rect.y1)}};
  for (int32_t k = 0; k < 4; ++k) {
    q[k] = imaging::FloatPoint{inverse.a * corners[k][0] + inverse.c * corners[k][1] + inverse.e,
                      inverse.b * corners[k][0] + inverse.d * corners[k][1] + inverse.f};
  }
  imaging::FloatPoint lower[4], upper[4];
  for (int32_t k = 0; k < 4; ++k) {
    const imaging::FloatPoint& a = q[k];
    const imaging::FloatPoint& b = q[(k + 1) % 4];
    lower[k] = a.y <= b.y ? a : b;
    upper[k] = a.y <= b.y ? b : a;
  }
  const double y0 = std::min({q[0].y, q[1].y, q[2].y, q[3].y}), y1 = std::max({q[0].y, q[1].y, q[2].y, q[3].y});
  const double x0 = std::min({q[0].x, q[1].x, q[2].x, q[3].x}), x1 = std::max({q[0].x, q[1].x, q[2].x, q[3].x});
  const bool axisAligned = (m.b == 0 && m.c == 0) || (m.a == 0 && m.d == 0);
  const double rowLow = std::max(-1073741824.0, std::floor((y0 - box.y1) / sy) + 1);
  const double rowHigh = std::min(1073741824.0, std::ceil((y1 - box.y0) / sy) - 1);
  for (double j = cell.yStep > 0 ? rowLow : rowHigh; cell.yStep > 0 ? j <= rowHigh : j >= rowLow;
       j += cell.yStep > 0 ? 1 : -1) {
    double xmin = x0, xmax = x1;
    if (!axisAligned) {
      // Only where the rectangle's outline crosses the row's band.
      const double lo = box.y0 + j * sy, hi = box.y1 + j * sy;
      xmin = 3.4028235e38;
      xmax = -3.4028235e38;
      for (int32_t k = 0; k < 4; ++k) {
        if (!(lower[k].y < hi && upper[k].y > lo)) continue;
        for (double y : {std::max(double(lower[k].y), lo), std::min(double(upper[k].y), hi)}) {
          const double t = upper[k].y == lower[k].y ? (y == lo ? 0 : 1) : (y - lower[k].y) / (upper[k].y - lower[k].y);
          const double x = lower[k].x * (1 - t) + upper[k].x * t;
          xmin = std::min(xmin, x);
          xmax = std::max(xmax, x);
        }
      }
      if (xmin > xmax) continue;
    }
    if (!appendTiles(tiles, std::floor((xmin - box.x1) / sx) + 1, std::ceil((xmax - box.x0) / sx) - 1, cell.xStep,
                     static_cast<int32_t>(j), true)) {
      break;
    }
  }
  return tiles;
}

void readTilingCell(TilingCell& cell, const store::Dictionary& pattern, const imaging::Matrix& base) {
  imaging::Matrix m;
  if (store::OptionalObject<store::Array> own = pattern.getOptionalArray("Matrix")) m = store::readMatrix(*own);
  const int32_t paintType = pattern.getInteger("PaintType");
  const int32_t tilingType = pattern.getInteger("TilingType");
  if (paintType < 1 || paintType > 2 || tilingType < 1 || tilingType > 3) raiseMalformedData();
  const store::Object xStep = pattern.get("XStep");
  const store::Object yStep = pattern.get("YStep");
  cell.xStep = xStep.numberValue();
  cell.yStep = yStep.numberValue();
  if (cell.xStep == 0 || cell.yStep == 0) raiseMalformedData();
  // The same lattice with its origin at the point nearest the device
  // origin, so that the numbers stay small.
  const double det = double(m.a) * m.d - double(m.b) * m.c;
  if (det != 0) {
    const double i = std::floor((double(m.c) * m.f - double(m.d) * m.e) / (cell.xStep * det) + 0.5);
    const double j = std::floor((double(m.b) * m.e - double(m.a) * m.f) / (cell.yStep * det) + 0.5);
    m.e = static_cast<float>(m.e + i * cell.xStep * m.a + j * cell.yStep * m.c);
    m.f = static_cast<float>(m.f + i * cell.xStep * m.b + j * cell.yStep * m.d);
  }
  imaging::concatMatrix(cell.matrix, m, base);
  cell.bbox = store::readRect(pattern.getArray("BBox"));
  cell.uncoloured = paintType == 2;
}

std::unique_ptr<PaintSource> makeTilingPatternSource(AppContext& context, PaintCaches& caches,
                                                     const store::Dictionary& pattern,
                                                     const store::OptionalObject<store::Dictionary>& resources,
                                                     const imaging::Matrix& base, const IntRect& rect, bool gray,
                                                     const uint8_t* tint, int32_t nesting, bool& blends) {
  blends = false;
  TilingCell cell;
  readTilingCell(cell, pattern, base);
  const imaging::Matrix& m = cell.matrix;
  const double det = double(m.a) * m.d - double(m.b) * m.c;
  imaging::Matrix inverse;
  if (rect.x0 >= rect.x1 || rect.y0 >= rect.y1 || !(cell.bbox.x1 > cell.bbox.x0) ||
      !(cell.bbox.y1 > cell.bbox.y0) || det == 0 || imaging::invertMatrix(inverse, m) == 0 ||
      nesting >= kMaxNesting) {
    return nullptr;
  }
  // The device size of one period, corrected for skew.
  const float sx = std::abs(cell.xStep), sy = std::abs(cell.yStep);
  const double columnX = std::hypot(m.a, m.b), columnY = std::hypot(m.c, m.d);
  const double skew = std::min(1.0, std::sqrt(std::abs(det) / (columnX * columnY)));
  double width = std::max(kMinSide, std::ceil(columnX * sx * skew * kResolution));
  double height = std::max(kMinSide, std::ceil(columnY * sy * skew * kResolution));
  imaging::Matrix toRaster;
  imaging::Matrix deviceToRaster;
  std::vector<Tile> tiles;
  if (width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels) {
    // Cached: pattern space to the raster of one period from the BBox's
    // corner, repeated over the plane.
    toRaster = imaging::Matrix{float(width / sx), 0, 0, float(height / sy), float(-cell.bbox.x0 * width / sx),
                               float(-cell.bbox.y0 * height / sy)};
    imaging::concatMatrix(deviceToRaster, inverse, toRaster);
    tiles = periodTiles(cell);
  } else {
    // Direct: every cell that meets the device rectangle, drawn into a
    // raster over it.
    width = rect.x1 - rect.x0;
    height = rect.y1 - rect.y0;
    deviceToRaster = imaging::Matrix{1, 0, 0, 1, float(-rect.x0), float(-rect.y0)};
    imaging::concatMatrix(toRaster, m, deviceToRaster);
    tiles = deviceTiles(cell, rect);
  }
  auto source = std::make_unique<TilingPatternSource>(int32_t(width), int32_t(height), gray ? 1 : 3, deviceToRaster,
                                                      cell.uncoloured ? tint : nullptr);
  std::unique_ptr<content::ContentParser> parser =
      content::makeStreamContentParser(context, pattern, nullptr, resources);
  const bool blended =
      paintTilesInto(context, caches, *parser, cell, tiles, toRaster, source->opacityTarget(), true, nesting + 1);
  if (!source->uncoloured()) {
    // Blending in the raster meets no backdrop but its empty pixels.
    if (blended) {
      blends = true;
      return nullptr;
    }
    paintTilesInto(context, caches, *parser, cell, tiles, toRaster, source->colourTarget(), false, nesting + 1);
  }
  return source;
}

}  // namespace quorrin::pdf::render
