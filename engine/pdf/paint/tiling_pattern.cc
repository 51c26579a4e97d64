/*
 * Paints one period of a repeating cell into a small raster, then answers row requests by sampling
 * that raster as if it covered the whole plane. The pattern dictionary is first read into a cell
 * with a rebased matrix, which gives the raster its size and its mapping from the device. The
 * cell's content then runs over the period once for opacity and, unless a flat tint is used, once
 * more for colour. Sampling needs only the finished pixels, the tint and the matrix, not the
 * parser. A per-thread depth counter links nested calls, since running a cell's content may ask
 * for another pattern.
 */
#include "pdf/paint/tiling_pattern.h"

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
// opacity a pixel); larger cells are rendered coarser.
constexpr double kResolution = 2.0;
// Applies before the pixel budget, so a long thin period can still end up narrower than this.
constexpr double kMinSide = 8;
constexpr double kMaxSide = 65535;
// Four bytes a pixel gives 3,000,000 pixels; gray and tinted rasters keep the same limit though
// they use fewer bytes.
constexpr double kMaxPixels = 12000000.0 / 4;
// Cells painted inside cells: deeper nesting (a pattern reached again
// through its own cell) paints nothing.
constexpr int32_t kMaxNesting = 4;
// Counts the cells being painted on this thread: calls made at depths 0 to 3 paint, one made at
// depth 4 gets null.
thread_local int32_t t_nesting = 0;

// The remainder takes the sign of `v`, so negative positions need the period added: -1 with period
// 8 gives -1, then 7.
int32_t wrap(int64_t v, int32_t period) {
  const int64_t r = v % period;
  return static_cast<int32_t>(r < 0 ? r + period : r);
}

// One period of a tiling pattern: premultiplied colour (over black) and
// opacity of every raster pixel, sampled over the device.
class TilingPatternSource final : public PaintSource {
 public:
  // Both planes start zeroed, that is, fully transparent. A non-null `tint` must hold `channels`
  // bytes and leaves the colour plane empty, which is how uncoloured() tells the two kinds apart.
  TilingPatternSource(int32_t width, int32_t height, int32_t channels, const imaging::Matrix& deviceToRaster,
                      const uint8_t* tint)
      : m_width(width), m_height(height), m_channels(channels), m_toRaster(deviceToRaster),
        m_colour(tint == nullptr ? size_t(width) * size_t(height) * size_t(channels) : 0),
        m_opacity(size_t(width) * size_t(height)) {
    if (tint != nullptr) std::copy_n(tint, channels, m_tint);
  }

  // The raster targets the cell's content is painted into.
  [[nodiscard]] PageTarget colourTarget() {
    return PageTarget{m_colour.data(), ptrdiff_t{m_width} * m_channels, m_width, m_height, m_channels, {0, 1, 2},
                      m_channels == 1};
  }
  [[nodiscard]] PageTarget opacityTarget() {
    return PageTarget{m_opacity.data(), m_width, m_width, m_height, 1, {0, 0, 0}, true};
  }
  [[nodiscard]] bool uncoloured() const { return m_colour.empty(); }

  void row(int32_t y, int32_t x0, int32_t x1, uint8_t* colour, uint8_t* shape) override {
    const imaging::Matrix& m = m_toRaster;
    const double cx = x0 + 0.5, cy = y + 0.5;
    // Pixel centres map to raster positions, and the last 0.5 makes whole numbers fall on raster
    // pixel centres. With an identity matrix x = 3 gives 3.5 - 0.5 = 3, so pixel 3 gets the full
    // weight.
    double u = m.a * cx + m.c * cy + m.e - 0.5;
    double v = m.b * cx + m.d * cy + m.f - 0.5;
    for (int32_t x = x0; x < x1; ++x, u += m.a, v += m.b, colour += m_channels) {
      const double fu = std::floor(u), fv = std::floor(v);
      // Keeps the casts to int64_t below defined. A skipped pixel gets shape 0 and its colour
      // bytes stay unwritten; the loop header still advances `colour`, while `shape` must be
      // advanced here.
      if (!std::isfinite(fu) || !std::isfinite(fv) || std::abs(fu) > 1e15 || std::abs(fv) > 1e15) {
        *shape++ = 0;
        continue;
      }
      const float tu = static_cast<float>(u - fu), tv = static_cast<float>(v - fv);
      // The right-hand neighbour of the last column is column 0, so the filter blends across the
      // seam between periods. With a width of 1 both taps are the same pixel.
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
        // Colour is interpolated premultiplied and divided by opacity afterwards, so empty black
        // pixels don't darken the edges. A sample of 64 at alpha 128 gives 127.5, stored as 128;
        // the cap at 255 catches colour sums slightly above alpha.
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

// The tile indices of one direction that reach into the period [0, step)
// of a cell `extent` wide, in the order of the step's sign.
std::vector<int32_t> tileOrder(float extent, float step) {
  // An extent of 25 with step 10 gives 3 tiles, ordered -2, -1, 0, or 0, -1, -2 for step -10.
  // Positive indices are not needed, because those cells start at or beyond the period's end.
  const auto count = static_cast<int32_t>(std::clamp(std::ceil(double(extent) / std::abs(step)), 1.0, 65536.0));
  std::vector<int32_t> order;
  for (int32_t k = 1 - count; k <= 0; ++k) order.push_back(k);
  if (step < 0) std::reverse(order.begin(), order.end());
  return order;
}

// Runs the cell's content once for every tile reaching into the period,
// clipped to the tile's BBox, into `target` under `toRaster` (pattern space
// to raster pixels).
void paintPeriod(AppContext& context, PaintCaches& caches, content::ContentParser& parser, const TilingCell& cell,
                 const imaging::Matrix& toRaster, const PageTarget& target, bool opacityOnly) {
  // Each call builds its own graphics state and consumer, so the colour pass inherits nothing from
  // the opacity pass.
  const int32_t clip[4] = {0, 0, target.width, target.height};
  const content::RenderGStateFactory factory(context, toRaster, clip);
  RenderConsumer consumer(factory, target, caches, opacityOnly);
  const float bbox[4] = {cell.bbox.x0, cell.bbox.y0, cell.bbox.x1, cell.bbox.y1};
  // The step's sign affects only the painting order, which decides which of two overlapping cells
  // ends on top; positions use the absolute value.
  const float sx = std::abs(cell.xStep), sy = std::abs(cell.yStep);
  const std::vector<int32_t> columns = tileOrder(cell.bbox.x1 - cell.bbox.x0, cell.xStep);
  for (int32_t j : tileOrder(cell.bbox.y1 - cell.bbox.y0, cell.yStep)) {
    for (int32_t i : columns) {
      const float matrix[6] = {1, 0, 0, 1, float(i) * sx, float(j) * sy};
      consumer.runForm(parser, bbox, matrix);
    }
  }
}

}  // namespace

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
  // Both steps are divisors in the origin shift below and again when tiles are counted.
  if (cell.xStep == 0 || cell.yStep == 0) raiseMalformedData();
  // The same lattice with its origin at the point nearest the device
  // origin, so that the numbers stay small.
  const double det = double(m.a) * m.d - double(m.b) * m.c;
  if (det != 0) {
    // Solves for the whole steps that best cancel the translation, which leaves every lattice
    // point in place. With unit scale, XStep 10 and e = 1003, i = floor(-100.3 + 0.5) = -100 and e
    // becomes 3.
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
                                                     const uint8_t* tint) {
  TilingCell cell;
  readTilingCell(cell, pattern, base);
  const imaging::Matrix& m = cell.matrix;
  const double det = double(m.a) * m.d - double(m.b) * m.c;
  imaging::Matrix inverse;
  // The dictionary has been read by now, so a malformed pattern raises even when nothing would be
  // painted. The negated comparisons also reject a NaN in the BBox.
  if (rect.x0 >= rect.x1 || rect.y0 >= rect.y1 || !(cell.bbox.x1 > cell.bbox.x0) ||
      !(cell.bbox.y1 > cell.bbox.y0) || det == 0 || imaging::invertMatrix(inverse, m) == 0 ||
      t_nesting >= kMaxNesting) {
    return nullptr;
  }
  // The device size of one period, corrected for skew.
  const float sx = std::abs(cell.xStep), sy = std::abs(cell.yStep);
  const double columnX = std::hypot(m.a, m.b), columnY = std::hypot(m.c, m.d);
  // The ratio is the sine of the angle between the lattice axes, and its root is shared by both
  // sides. At 30 degrees each side shrinks to about 0.71, halving the pixels just as the skewed
  // cell has half the area.
  const double skew = std::min(1.0, std::sqrt(std::abs(det) / (columnX * columnY)));
  // Rounding up doesn't break the repeat, because `toRaster` scales by width / sx: a step of 10.3
  // at unit scale gets 21 pixels that span exactly one period.
  double width = std::max(kMinSide, std::ceil(columnX * sx * skew * kResolution));
  double height = std::max(kMinSide, std::ceil(columnY * sy * skew * kResolution));
  if (width * height > kMaxPixels) {
    // Scaling both sides by the root keeps their proportions: 4000 x 3000 has four times the
    // budget, so it becomes 2000 x 1500.
    const double shrink = std::sqrt(kMaxPixels / (width * height));
    width = std::max(1.0, std::floor(width * shrink));
    height = std::max(1.0, std::floor(height * shrink));
  }
  width = std::min(width, kMaxSide);
  height = std::min(height, kMaxSide);
  // Pattern space to the raster: the period from the BBox's corner.
  const imaging::Matrix toRaster{float(width / sx), 0, 0, float(height / sy), float(-cell.bbox.x0 * width / sx),
                                 float(-cell.bbox.y0 * height / sy)};
  imaging::Matrix deviceToRaster;
  // Device to pattern space, then to the raster; row() walks this matrix.
  imaging::concatMatrix(deviceToRaster, inverse, toRaster);
  auto source = std::make_unique<TilingPatternSource>(int32_t(width), int32_t(height), gray ? 1 : 3, deviceToRaster,
                                                      cell.uncoloured ? tint : nullptr);
  // The destructor lowers the depth on every way out of the function, including an exception from
  // the cell's content.
  struct Nesting {
    Nesting() { ++t_nesting; }
    ~Nesting() { --t_nesting; }
  } nesting;
  std::unique_ptr<content::ContentParser> parser =
      content::makeStreamContentParser(context, pattern, nullptr, resources);
  // Both passes share `toRaster` and the tile order, so opacity and colour line up pixel for
  // pixel, as the division in row() requires.
  paintPeriod(context, caches, *parser, cell, toRaster, source->opacityTarget(), true);
  if (!source->uncoloured()) paintPeriod(context, caches, *parser, cell, toRaster, source->colourTarget(), false);
  return source;
}

}  // namespace quorrin::pdf::render
