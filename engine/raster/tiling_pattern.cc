/*
 * Turns a repeating cell into a pixel stage. The constructor runs its steps in a fixed order: it
 * chooses between a tile raster and direct painting, works out which copies are needed, allocates
 * a zeroed raster, has the painter draw the copies and connects the result to the caller's stage.
 * Later steps read what earlier ones stored, and a degenerate or failed pattern leaves the stage
 * empty. A separate routine at the end fills raster margins from periodic tile samples.
 */
#include "raster/tiling_pattern.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "raster/arena.h"
#include "raster/color_space.h"
#include "raster/image_sampler.h"
#include "raster/layer_compositing.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

// The tile raster stays below about 12,000,000 bytes and 65535 pixels a side.
constexpr uint32_t kTileBytes = 12000000;
constexpr int32_t kMaxTileSide = 65535;
constexpr float kOversample = 2.0f;

float length(float x, float y) { return std::sqrt(x * x + y * y); }

// Tile pixels along one axis for a device length (at least 8).
int64_t tilePixels(float deviceLength) {
  // A length of 10.3 gives 20.6 and so 21 pixels. The negated tests also catch NaN, which yields
  // 8. Huge lengths return 2^32, above kMaxTileSide, so the caller gives up the tile raster and
  // the float is never cast out of range.
  float scaled = kOversample * deviceLength;
  if (!(scaled >= 8)) return 8;
  if (!(scaled < 4.0e9f)) return int64_t{1} << 32;
  return static_cast<int64_t>(std::ceil(scaled));
}

}  // namespace

PatternStage::PatternStage() {
  m_zero = RowCursor{zeroSample(), *zeroPlane()};
  m_empty = CursorTriple{&m_zero, &m_zero, &m_zero};
  setEmpty();
}

void PatternStage::setEmpty() {
  m_inner = nullptr;
  // `outputs` points at a member of this stage, so the stage must stay where it is while it is
  // empty.
  outputs = &m_empty;
  outputCount = 1;
  flags = kNoRowNotifications;
  currentOutput = 0;
}

void PatternStage::setInner(PixelStage& inner) {
  m_inner = &inner;
  // The inner stage's output array is shared, not duplicated, so `inner` must outlive its use
  // here.
  outputs = inner.outputs;
  outputCount = inner.outputCount;
  flags = kNoRowNotifications;  // the inner stage takes the row notifications
}

void PatternStage::setRow(int32_t y) {
  if (m_inner != nullptr) m_inner->setRow(y);
}

void PatternStage::nextRow() {
  if (m_inner != nullptr) m_inner->nextRow();
}

int32_t PatternStage::run(int32_t x, int32_t xLimit) {
  if (m_inner == nullptr) {
    // With nothing to sample, the whole span is one run of the zero output.
    currentOutput = 0;
    return xLimit;
  }
  int32_t end = m_inner->run(x, xLimit);
  // Read after the inner run, which may have switched to another output.
  currentOutput = m_inner->currentOutput;
  return end;
}

TilingPattern::TilingPattern(AppContext& context, PatternStage& stage, CellPainter& painter, const IntRect& target,
                             const ColorSpace& space, bool direct)
    : m_context(&context), m_stage(&stage), m_painter(&painter), m_pattern(painter.description()), m_target(target) {
  // At least one colour sample is kept for a coloured pattern, so that zero colours can only mean
  // a mask.
  m_colours = m_pattern.uncoloured ? 0 : std::max(space.components(), 1);
  m_pixelBytes = m_colours + 1;
  FloatRect& cell = m_pattern.cell;
  m_xStep = std::abs(m_pattern.xStep);
  m_yStep = std::abs(m_pattern.yStep);
  // Written as negations so that NaN edges or steps also count as degenerate. Later code divides
  // by both steps.
  if (!(cell.x0 < cell.x1) || !(cell.y0 < cell.y1) || !(m_xStep > 0) || !(m_yStep > 0)) {
    m_degenerate = true;
    stage.setEmpty();
    return;
  }
  chooseStrategy(direct);
  if (m_degenerate) {
    stage.setEmpty();
    return;
  }
  // Runs after the strategy is chosen, since the range depends on it, and before the raster is
  // allocated, so a pattern with too many copies takes no raster memory.
  if (!copyRange()) {
    m_failed = true;
    stage.setEmpty();
    return;
  }
  prepareTileRaster();
  if (!paintTiles()) {
    m_failed = true;
    stage.setEmpty();
    return;
  }
  setupStagePlanes();
}

void TilingPattern::chooseStrategy(bool direct) {
  const Matrix& m = m_pattern.matrix;
  float d = length(m.a, m.b);
  float e = length(m.c, m.d);
  float f = std::abs(m.a * m.d - m.b * m.c);
  if (!(d * e > 0) || !(f > 0) || !std::isfinite(d * e * f)) {
    m_degenerate = true;
    return;
  }
  // Shrinks both sides for skewed axes, so that the tile has about four times the device area of
  // one period. Perpendicular axes give 1; axes 45 degrees apart give sqrt(0.707), about 0.84.
  float g = std::min(1.0f, std::sqrt(f / (d * e)));
  int64_t i = tilePixels(d * m_xStep * g);
  int64_t j = tilePixels(g * e * m_yStep);
  uint64_t k = uint64_t(m_pixelBytes);
  // The pixel limit is kTileBytes / k rounded up: with 4 bytes per pixel it is 3,000,000, so 1732
  // × 1732 fits and 1733 × 1733 does not. A tile over the limit is painted directly instead.
  bool tooLarge = i > kMaxTileSide || j > kMaxTileSide || uint64_t(i) * uint64_t(j) > (k + kTileBytes - 1) / k;
  if (direct || tooLarge) return;
  m_cached = true;
  m_tileW = static_cast<int32_t>(i);
  m_tileH = static_cast<int32_t>(j);
  float sx = float(m_tileW) / m_xStep;
  float sy = float(m_tileH) / m_yStep;
  // Maps the cell's top-left corner to (0, 0) and one step to the full tile side, so the raster
  // holds exactly one period, not one cell.
  m_tileMatrix = Matrix{sx, 0, 0, sy, -sx * m_pattern.cell.x0, -sy * m_pattern.cell.y0};
  Matrix inverse;
  if (invertMatrix(inverse, m_tileMatrix) == 0) {
    m_degenerate = true;
    return;
  }
  // Tile pixels go back to cell space first and then through the pattern matrix to the device.
  concatMatrix(m_tileToDevice, inverse, m_pattern.matrix);
}

void TilingPattern::prepareTileRaster() {
  TransientHeap& heap = m_context->transientHeap();
  m_rasterRect = m_cached ? IntRect{0, 0, m_tileW, m_tileH} : m_target;
  uint64_t w = uint64_t(std::max<int64_t>(0, int64_t{m_rasterRect.x1} - m_rasterRect.x0));
  uint64_t h = uint64_t(std::max<int64_t>(0, int64_t{m_rasterRect.y1} - m_rasterRect.y0));
  // Row bytes are held to the signed 32-bit range because they become the stride. The limit on the
  // total leaves room for the 8 extra bytes without wrapping.
  uint32_t rowBytes = checkedProduct(w, uint64_t(m_pixelBytes), 0x7fffffffu, 1);
  uint32_t bytes = checkedProduct(rowBytes, h, 0xfffffff0u, 1);
  m_raster = static_cast<uint8_t*>(heap.alloc(bytes + 8));
  // Pixels that no copy covers must read as transparent, and copies are painted over one another,
  // so the raster starts at zero.
  std::memset(m_raster, 0, bytes + 8);
  int32_t k = m_pixelBytes;
  int32_t stride = static_cast<int32_t>(rowBytes);
  // Alpha is the last sample of each pixel: with three colours, bytes 0 to 2 are colour and byte 3
  // is alpha. A mask has alpha alone at byte 0.
  m_alphaView = RasterView{m_raster + m_colours, m_rasterRect, PixelLayout{-1, 0, 0, k, stride, 0}};
  m_colourView = RasterView{m_raster, m_rasterRect, PixelLayout{m_colours == 1 ? -1 : m_colours, 0, 1, k, stride, 0}};
}

bool TilingPattern::copyRange() {
  const PatternDescription& p = m_pattern;
  const float cellW = p.cell.x1 - p.cell.x0;
  const float cellH = p.cell.y1 - p.cell.y0;
  int64_t& i0 = m_copies[0];
  int64_t& j0 = m_copies[1];
  int64_t& i1 = m_copies[2];
  int64_t& j1 = m_copies[3];
  if (m_cached) {
    // The copies that overlap the first period.
    if (!(cellW / m_xStep <= kMaxCopies) || !(cellH / m_yStep <= kMaxCopies)) return false;
    // A cell 25 wide with step 10 gives 1 - 3 = -2, so copies -2, -1 and 0 are painted; copy -2
    // still reaches 5 units into the period. A cell no wider than its step needs copy 0 only.
    i0 = 1 - static_cast<int64_t>(std::ceil(cellW / m_xStep));
    j0 = 1 - static_cast<int64_t>(std::ceil(cellH / m_yStep));
    i1 = 1;
    j1 = 1;
  } else {
    Matrix inverse;
    if (invertMatrix(inverse, p.matrix) == 0) return false;
    FloatRect box;
    transformRect(box, FloatRect{float(m_target.x0), float(m_target.y0), float(m_target.x1), float(m_target.y1)},
                  inverse);
    // Copies that merely touch the box are left out. For a cell from 0 to 10, step 10 and a box
    // from 25 to 40, lo is floor(1.5) + 1 = 2 and hi is 4, so copies 2 and 3 are taken.
    double lo[2] = {std::floor((double(box.x0) - p.cell.x1) / m_xStep) + 1,
                    std::floor((double(box.y0) - p.cell.y1) / m_yStep) + 1};
    double hi[2] = {std::ceil((double(box.x1) - p.cell.x0) / m_xStep), std::ceil((double(box.y1) - p.cell.y0) / m_yStep)};
    if (!(hi[0] - lo[0] < 1e9) || !(hi[1] - lo[1] < 1e9)) return false;
    i0 = int64_t(lo[0]);
    i1 = int64_t(hi[0]);
    j0 = int64_t(lo[1]);
    j1 = int64_t(hi[1]);
  }
  // An empty range is a success: nothing is painted and the raster stays transparent.
  if (i1 <= i0 || j1 <= j0) {
    i1 = i0;
    return true;
  }
  // Bounded work: more copies than the cap is a failure, not a hang.
  return (i1 - i0) <= kMaxCopies && (j1 - j0) <= kMaxCopies && (i1 - i0) * (j1 - j0) <= kMaxCopies;
}

void TilingPattern::rowColumns(int64_t j, int64_t& from, int64_t& to) const {
  const PatternDescription& p = m_pattern;
  const Matrix& m = p.matrix;
  // Without rotation or skew every row meets the target over the same columns.
  if ((m.b == 0 && m.c == 0) || (m.a == 0 && m.d == 0)) return;
  Matrix inverse;
  if (invertMatrix(inverse, m) == 0) return;
  // The target's corners in cell space, and the x extent of that
  // quadrilateral within the row's band of cell copies.
  const FloatPoint corners[4] = {
      transformPoint(inverse, FloatPoint{float(m_target.x0), float(m_target.y0)}),
      transformPoint(inverse, FloatPoint{float(m_target.x1), float(m_target.y0)}),
      transformPoint(inverse, FloatPoint{float(m_target.x1), float(m_target.y1)}),
      transformPoint(inverse, FloatPoint{float(m_target.x0), float(m_target.y1)})};
  const double bandLo = double(j) * m_yStep + p.cell.y0;
  const double bandHi = double(j) * m_yStep + p.cell.y1;
  double xMin = HUGE_VAL;
  double xMax = -HUGE_VAL;
  // Clips each edge of the quadrilateral to the band and widens the x extent by the clipped ends.
  // The shape is convex, so its extremes within the band lie on these edges. A level edge has no
  // slope to interpolate, so both its ends are taken.
  for (int k = 0; k < 4; ++k) {
    const FloatPoint& u = corners[k];
    const FloatPoint& v = corners[(k + 1) % 4];
    double y0 = std::min(u.y, v.y), y1 = std::max(u.y, v.y);
    double lo = std::max(y0, bandLo), hi = std::min(y1, bandHi);
    if (lo > hi) continue;
    for (double y : {lo, hi}) {
      double x = v.y == u.y ? u.x : u.x + (v.x - u.x) * (y - u.y) / (double(v.y) - u.y);
      if (v.y == u.y) {
        xMin = std::min({xMin, double(u.x), double(v.x)});
        xMax = std::max({xMax, double(u.x), double(v.x)});
      }
      xMin = std::min(xMin, x);
      xMax = std::max(xMax, x);
    }
  }
  if (!(xMin <= xMax)) {
    to = from;  // the row misses the target
    return;
  }
  // The same bounds as in copyRange, applied to this row's extent; they can only narrow the range
  // passed in.
  from = std::max(from, int64_t(std::floor((xMin - p.cell.x1) / m_xStep)) + 1);
  to = std::min(to, int64_t(std::ceil((xMax - p.cell.x0) / m_xStep)));
}

bool TilingPattern::paintTiles() {
  const PatternDescription& p = m_pattern;
  const Matrix base = m_cached ? m_tileMatrix : p.matrix;
  const int64_t i0 = m_copies[0], j0 = m_copies[1], i1 = m_copies[2], j1 = m_copies[3];
  // A negative step walks its copies from the other side (same area).
  const float sx = p.xStep < 0 ? -m_xStep : m_xStep;
  const float sy = p.yStep < 0 ? -m_yStep : m_yStep;
  PlaneTriple target{nullptr, &m_alphaView, m_colours > 0 ? &m_colourView : nullptr};
  bool ok = true;
  for (int64_t jj = j0; jj < j1; ++jj) {
    int64_t from = i0;
    int64_t to = i1;
    if (!m_cached) rowColumns(jj, from, to);
    for (int64_t ii = from; ii < to; ++ii) {
      // With a negative step the copy index runs the other way.
      float i = float(p.xStep < 0 ? -ii : ii);
      float j = float(p.yStep < 0 ? -jj : jj);
      Matrix cell = base;
      // The signs of index and step cancel, so copy ii lies at ii times the absolute step, as
      // copyRange and rowColumns assume: xStep -10 and ii 3 give -3 × -10 = 30. The offset goes
      // through the base matrix's linear part.
      cell.e = i * sx * base.a + j * sy * base.c + base.e;
      cell.f = i * sx * base.b + j * sy * base.d + base.f;
      // The call stands before `ok` so that a failed copy does not stop the remaining ones from
      // being painted.
      ok = m_painter->paintCell(target, cell) && ok;
    }
  }
  // A direct painting reports success: what was painted stays.
  return m_cached ? ok : true;
}

void TilingPattern::setupStagePlanes() {
  TransientHeap& heap = m_context->transientHeap();
  if (!m_cached) {
    PlaneTriple planes{fullPlane(), &m_alphaView, m_colours > 0 ? &m_colourView : nullptr};
    m_stage->setInner(*new (heap.alloc(sizeof(PlaneSource))) PlaneSource(planes));
    return;
  }
  SamplerParameters p;
  p.matrix = m_tileToDevice;
  p.image = ImageRaster{m_raster, m_rasterRect, m_pixelBytes, m_tileW * m_pixelBytes, m_pixelBytes};
  p.clip = m_target;
  p.bandX0 = m_target.x0;
  p.bandX1 = m_target.x1;
  // The raster repeats after its own full size, since it holds one period.
  const FloatPoint steps{float(m_tileW), float(m_tileH)};
  p.tileSteps = &steps;
  ImageSampler& sampler = ImageSampler::create(heap, ImageSampler::kFiltered, p, 3, 2);
  auto* inner = new (heap.alloc(sizeof(ImageSamplerStage))) ImageSamplerStage(sampler, m_colours, true);
  if (m_colours == 0) {
    // A mask pattern: its one sample is the alpha.
    inner->outputs[0].colour = nullptr;
  }
  m_stage->setInner(*inner);
}

namespace {

// The tile index and weight (0..255) of margin position x for a period P.
struct MarginSource {
  int32_t index;
  int32_t next;
  int32_t weight;
};

MarginSource marginSource(int32_t x, int32_t first, int32_t end, float period) {
  // Moves x by whole periods to the first position at or after `first`. With first 0, period 9.5
  // and x = -3, p is 6.5: index 6, next 7, weight 128.
  const float p = static_cast<float>(x) + period * std::ceil(static_cast<float>(first - x) / period);
  const float whole = std::floor(p);
  const int32_t weight = static_cast<int32_t>(std::floor((p - whole) * 255 + 0.5f));
  // A period longer than the tile can land past its last column.
  const int32_t index = std::clamp(static_cast<int32_t>(whole), first, end - 1);
  return MarginSource{index, index + 1 < end ? index + 1 : first, std::clamp(weight, 0, 255)};
}

uint8_t blendSample(int32_t s0, int32_t s1, int32_t weight) {
  // Divides by 255 with rounding, using shifts. Samples 10 and 20 at weight 128 give v = 3958 and
  // the result 15. Weights within 0..255 keep v from going negative.
  const int32_t v = s0 * 255 + weight * (s1 - s0) + 128;
  return static_cast<uint8_t>((v + (v >> 8)) >> 8);
}

}  // namespace

void wrapTileMargins(uint8_t* data, int32_t pixelBytes, int32_t rowStride, const IntRect& tile,
                     const IntRect& raster, FloatPoint period) {
  // An empty tile or a period that is not positive and finite leaves the data untouched.
  if (tile.x1 <= tile.x0 || tile.y1 <= tile.y0 || !(period.x > 0) || !(period.y > 0) ||
      !std::isfinite(period.x) || !std::isfinite(period.y)) {
    return;
  }
  auto pixel = [&](int32_t x, int32_t y) {
    return data + int64_t{y - raster.y0} * rowStride + int64_t{x - raster.x0} * pixelBytes;
  };
  const int32_t rowY0 = std::max(tile.y0, raster.y0);
  const int32_t rowY1 = std::min(tile.y1, raster.y1);
  for (int32_t x = raster.x0; x < raster.x1; ++x) {
    if (x >= tile.x0 && x < tile.x1) continue;
    // Both source columns lie inside the tile, so the raster must contain the tile's columns. This
    // pass never writes them, so the order of x does not matter.
    const MarginSource m = marginSource(x, tile.x0, tile.x1, period.x);
    for (int32_t y = rowY0; y < rowY1; ++y) {
      uint8_t* out = pixel(x, y);
      const uint8_t* a = pixel(m.index, y);
      const uint8_t* b = pixel(m.next, y);
      for (int32_t c = 0; c < pixelBytes; ++c) out[c] = blendSample(a[c], b[c], m.weight);
    }
  }
  const int64_t rowBytes = int64_t{raster.x1 - raster.x0} * pixelBytes;
  for (int32_t y = raster.y0; y < raster.y1; ++y) {
    if (y >= tile.y0 && y < tile.y1) continue;
    // Whole raster rows are blended, margins included, which fills the corners; the column pass
    // must therefore be finished first.
    const MarginSource m = marginSource(y, tile.y0, tile.y1, period.y);
    uint8_t* out = pixel(raster.x0, y);
    const uint8_t* a = pixel(raster.x0, m.index);
    const uint8_t* b = pixel(raster.x0, m.next);
    for (int64_t i = 0; i < rowBytes; ++i) out[i] = blendSample(a[i], b[i], m.weight);
  }
}

}  // namespace quorrin::imaging
