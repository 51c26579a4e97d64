#include "raster/image_sampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#include "raster/arena.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

int32_t saturatedInt(double v) {
  if (!(v < 2147483648.0)) return INT32_MAX;  // NaN too
  if (v < -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// std::floor(v) as an int32, saturating as saturatedInt does (NaN gives
// INT32_MAX), without a library call: the conversion truncates toward zero,
// one less for a negative value with a fraction. Truncating a float gives an
// integer the float type holds exactly, so the comparison is exact.
int32_t floorToInt(float v) {
  if (!(v < 2147483648.0f)) return INT32_MAX;
  if (v < -2147483648.0f) return INT32_MIN;
  const auto truncated = static_cast<int32_t>(v);
  return static_cast<float>(truncated) > v ? truncated - 1 : truncated;
}

// `coordinate` wrapped into [0, period).
float wrapped(float coordinate, float period) {
  return coordinate - period * std::floor(coordinate / period);
}

// A filter's tap count as the compiler knows it: `Taps` when the template
// argument is not 0, else `taps`.
template <int32_t Taps>
constexpr int32_t tapCount(std::integral_constant<int32_t, Taps>, int32_t taps) {
  return Taps != 0 ? Taps : taps;
}

// f(known) with `known` the tap count as a compile-time constant for the
// filters most images are drawn with (four cubic taps, two or three of a
// box that shrinks by less than half), so that the loops over the taps
// unroll; 0 (the count read at run time) otherwise.
template <typename F>
void withTaps(int32_t taps, const F& f) {
  switch (taps) {
    case 2:
      return f(std::integral_constant<int32_t, 2>{});
    case 3:
      return f(std::integral_constant<int32_t, 3>{});
    case 4:
      return f(std::integral_constant<int32_t, 4>{});
    default:
      return f(std::integral_constant<int32_t, 0>{});
  }
}

}  // namespace

ImageSampler& ImageSampler::create(TransientHeap& heap, int32_t kind, const SamplerParameters& p,
                                   int32_t filterKind, int32_t preset) {
  auto* sampler = new (heap.alloc(sizeof(ImageSampler))) ImageSampler();
  sampler->m_kind = kind;
  sampler->init(p);
  if (kind == kFiltered) {
    sampler->m_filter = ResampleFilter::choose(filterKind, preset, sampler->m_scaleMeasure);
    sampler->m_filter.buildPhaseTable(heap);
  }
  // Every device pixel on one sample's centre: a filter that keeps such a
  // sample as it is gives what the nearest sample does.
  if (kind == kFiltered && sampler->onSampleCentres() && sampler->m_filter.keepsCentredSamples()) {
    sampler->m_kind = kNearest;
  }
  if (sampler->m_kind == kFiltered) {
    sampler->m_kernel = KernelDescription{sampler->m_filter.taps, sampler->m_filter.taps, sampler->m_filter.table};
    sampler->m_rowKernel = rowKernelFor(sampler->m_filter.taps);
  }
  sampler->allocate(heap);
  return *sampler;
}

void ImageSampler::init(const SamplerParameters& p) {
  m_image = p.image;
  m_matrix = p.matrix;
  float major = 0;
  float minor = 0;
  matrixScaleFactors(m_matrix, major, minor);
  m_scaleMeasure = major < 1 ? minor : (major + minor) / 2;
  m_tiled = p.tileSteps != nullptr;
  if (m_tiled) m_tileStep = *p.tileSteps;
  m_border = !p.clampInside && p.noBorder == 0;

  if (p.deviceRect != nullptr) {
    m_deviceRect = *p.deviceRect;
  } else {
    const IntRect& r = m_image.rect;
    FloatRect bounds;
    transformRect(bounds, FloatRect{float(r.x0), float(r.y0), float(r.x1), float(r.y1)}, m_matrix);
    m_deviceRect = IntRect{saturatedInt(std::floor(double(bounds.x0))), saturatedInt(std::floor(double(bounds.y0))),
                           saturatedInt(std::ceil(double(bounds.x1))), saturatedInt(std::ceil(double(bounds.y1)))};
  }
  m_drawRect = m_tiled ? p.clip : IntRect::intersect(m_deviceRect, p.clip);
  m_bandX0 = p.bandX0;
  int64_t w = std::max<int64_t>(0, int64_t{p.bandX1} - p.bandX0);
  m_rowWidth = static_cast<int32_t>(std::min<int64_t>((w + (w >> 23) + 15) & ~int64_t{15}, INT32_MAX & ~15));

  Matrix linear = m_matrix;
  linear.e = 0;
  linear.f = 0;
  // A singular (or non-finite) matrix draws nothing: the draw rectangle
  // collapses and the rows stay empty.
  if (invertMatrix(m_inverse, linear) == 0 || !std::isfinite(m_inverse.a + m_inverse.b + m_inverse.c + m_inverse.d)) {
    m_inverse = Matrix{};
    m_drawRect = IntRect{m_drawRect.x0, m_drawRect.y0, m_drawRect.x0, m_drawRect.y0};
    m_empty = true;
  }
}

bool ImageSampler::onSampleCentres() const {
  const Matrix& m = m_inverse;
  return !m_tiled && !m_empty && m.b == 0 && m.c == 0 && std::abs(m.a) == 1 && std::abs(m.d) == 1 &&
         m_matrix.e == std::floor(m_matrix.e) && m_matrix.f == std::floor(m_matrix.f);
}

void ImageSampler::allocate(TransientHeap& heap) {
  uint32_t rowBytes = checkedProduct(uint64_t(m_rowWidth), uint64_t(std::max(m_image.pixelBytes, 1)), 0x7fffffffu, 2);
  // Filtered sampling along the axes weighs source rows itself (axisFilteredRow);
  // the row kernels' sample records serve the other filtered samplers.
  const bool alongAxes = m_kind == kFiltered && m_inverse.b == 0 && m_inverse.c == 0 && !m_tiled && !m_empty;
  uint32_t recordBytes = m_kind == kFiltered && !alongAxes
                             ? checkedProduct(uint64_t(m_rowWidth), sizeof(SampleRecord), 0x7fffffffu, 2)
                             : 0;
  (void)checkedProduct(uint64_t(rowBytes) + recordBytes + 128 + 4096, 1, 0xffffffffu, 2);
  m_row = static_cast<uint8_t*>(heap.alloc(rowBytes + 16));
  std::memset(m_row, 0, rowBytes + 16);
  if (recordBytes != 0) m_records = static_cast<SampleRecord*>(heap.alloc(recordBytes));
  // Sample records hold 32-bit byte offsets: an image whose last byte lies
  // further out is filtered tap by tap with 64-bit offsets.
  int64_t lastByte = int64_t{m_image.rect.x1 - m_image.rect.x0} * std::abs(m_image.pixelStep) +
                     int64_t{m_image.rect.y1 - m_image.rect.y0} * std::abs(m_image.rowStride);
  m_offsetsFit = lastByte < INT32_MAX && m_image.pixelStep >= 0 && m_image.rowStride >= 0;
  // Without shear the columns a device row reads do not depend on the row:
  // nearest sampling keeps them in a table for the rows of the same span.
  if (m_kind == kNearest && m_inverse.c == 0 && !m_empty) {
    const uint32_t columnBytes = checkedProduct(uint64_t(m_rowWidth), sizeof(int64_t), 0x7fffffffu, 2);
    m_columns = static_cast<int64_t*>(heap.alloc(columnBytes));
  }
  // Filtered sampling along the axes: the footprint column and phase of a
  // device column do not depend on the row either.
  if (alongAxes) {
    m_anchors = static_cast<int32_t*>(heap.alloc(checkedProduct(uint64_t(m_rowWidth), sizeof(int32_t), 0x7fffffffu, 2)));
    m_phases = static_cast<int16_t*>(heap.alloc(checkedProduct(uint64_t(m_rowWidth), sizeof(int16_t), 0x7fffffffu, 2)));
    const uint32_t sums = checkedProduct(uint64_t(rowBytes), uint64_t(m_filter.taps), 0x7fffffffu / sizeof(int32_t), 2);
    m_rowSums = static_cast<int32_t*>(heap.alloc(elementBytes(sums, sizeof(int32_t))));
    m_sumRows = static_cast<int32_t*>(heap.alloc(elementBytes(uint32_t(m_filter.taps), sizeof(int32_t))));
  }
  int32_t k = std::max(m_image.pixelBytes, 1);
  m_output = RasterView{m_row, IntRect{m_bandX0, 0, m_bandX0 + m_rowWidth, 1}, PixelLayout{k == 1 ? -1 : k, 0, 1, k, 0, 1}};
}

void ImageSampler::sourcePosition(int32_t x, int32_t y, float& sx, float& sy) const {
  float u = (static_cast<float>(x) + 0.5f) - m_matrix.e;
  float v = (static_cast<float>(y) + 0.5f) - m_matrix.f;
  sx = u * m_inverse.a + v * m_inverse.c - static_cast<float>(m_image.rect.x0);
  sy = u * m_inverse.b + v * m_inverse.d - static_cast<float>(m_image.rect.y0);
}

int32_t ImageSampler::limit(float coordinate, int32_t index, int32_t n, float period) const {
  const int32_t lo = m_border ? -1 : 0;
  const int32_t hi = m_border ? n : n - 1;
  if (index >= lo && index <= hi) return index;
  limitSourceCoordinate(coordinate, index, lo, hi, m_tiled, 0, period);
  return index;
}

void setCursorToImage(SourceCursor& cursor, const ImageSampler& sampler) {
  cursor.position = sampler.image().data;
  cursor.rowStart = sampler.image().data;
}

void ImageSampler::fetchRow(int32_t y, int32_t x0, int32_t x1) {
  m_currentRow = y;
  x0 = std::max(x0, m_bandX0);
  x1 = std::min<int64_t>(x1, int64_t{m_bandX0} + m_rowWidth);
  if (x1 <= x0 || m_empty || m_image.rect.x1 <= m_image.rect.x0 || m_image.rect.y1 <= m_image.rect.y0) return;
  if (m_kind == kFiltered) {
    filteredRow(y, x0, x1);
  } else {
    nearestRow(y, x0, x1);
  }
}

void ImageSampler::nearestRow(int32_t y, int32_t x0, int32_t x1) {
  switch (m_image.pixelBytes) {
    case 1:
      nearestRowOf<1>(y, x0, x1);
      break;
    case 3:
      nearestRowOf<3>(y, x0, x1);
      break;
    case 4:
      nearestRowOf<4>(y, x0, x1);
      break;
    default:
      nearestRowOf<0>(y, x0, x1);
      break;
  }
}

int32_t ImageSampler::sourceColumn(float sx) const {
  return limit(sx, floorToInt(sx), m_image.rect.x1 - m_image.rect.x0, m_tileStep.x);
}

template <int32_t K>
void ImageSampler::nearestRowOf(int32_t y, int32_t x0, int32_t x1) {
  const int32_t h = m_image.rect.y1 - m_image.rect.y0;
  const auto k = static_cast<size_t>(K != 0 ? K : m_image.pixelBytes);
  float sx, sy;
  sourcePosition(x0, y, sx, sy);
  uint8_t* out = m_row + int64_t{x0 - m_bandX0} * int64_t(k);
  if (m_inverse.b != 0) {
    // Rotated or sheared: the source row changes along the device row.
    for (int32_t x = x0; x < x1; ++x, out += k, sx += m_inverse.a, sy += m_inverse.b) {
      const int64_t iy = limit(sy, floorToInt(sy), h, m_tileStep.y);
      std::memcpy(out, m_image.data + iy * m_image.rowStride + int64_t{sourceColumn(sx)} * m_image.pixelStep, k);
    }
    return;
  }
  // One source row for the whole device row (sy + 0 is sy).
  const uint8_t* row = m_image.data + int64_t{limit(sy, floorToInt(sy), h, m_tileStep.y)} * m_image.rowStride;
  if (m_columns == nullptr) {
    for (int32_t x = x0; x < x1; ++x, out += k, sx += m_inverse.a) {
      std::memcpy(out, row + int64_t{sourceColumn(sx)} * m_image.pixelStep, k);
    }
    return;
  }
  if (x0 != m_columnsX0 || x1 != m_columnsX1) {
    for (int32_t i = 0; i < x1 - x0; ++i, sx += m_inverse.a) {
      m_columns[i] = int64_t{sourceColumn(sx)} * m_image.pixelStep;
    }
    m_columnsX0 = x0;
    m_columnsX1 = x1;
    m_filledFrom = nullptr;
  }
  // The device rows of an image drawn taller than it is read the same
  // source row in turn: the row buffer still holds it.
  if (row == m_filledFrom) return;
  const int64_t* offsets = m_columns;
  for (int32_t i = 0, n = x1 - x0; i < n; ++i, out += k) std::memcpy(out, row + offsets[i], k);
  m_filledFrom = row;
}

void ImageSampler::axisFilteredRow(int32_t y, int32_t x0, int32_t x1) {
  const int32_t h = m_image.rect.y1 - m_image.rect.y0;
  const int32_t k = m_image.pixelBytes;
  const ResampleFilter& f = m_filter;
  float sx, sy;
  sourcePosition(x0, y, sx, sy);
  if (x0 != m_columnsX0 || x1 != m_columnsX1) {
    for (int32_t i = 0; i < x1 - x0; ++i, sx += m_inverse.a) {
      int32_t anchor, phase;
      f.locate(sx, anchor, phase);
      // A position that is not finite takes the edge path.
      m_anchors[i] = std::isfinite(sx) ? anchor : INT32_MIN + 128;
      m_phases[i] = static_cast<int16_t>(phase);
    }
    m_columnsX0 = x0;
    m_columnsX1 = x1;
    // The row sums kept so far were made with other columns.
    std::fill(m_sumRows, m_sumRows + f.taps, INT32_MIN);
  }
  int32_t ay, phaseY;
  f.locate(sy, ay, phaseY);
  // Each source row the footprints cover, weighted along the row once for
  // all the device rows that read it: a slot per row index modulo the taps
  // (the rows of one footprint differ by less than the taps).
  int64_t rows[66];
  edgeTapOffsets(ay, h, m_tileStep.y, 1, rows);
  const int32_t n = x1 - x0;
  const int32_t* slots[66];
  for (int32_t t = 0; t < f.taps; ++t) {
    const auto slot = static_cast<int32_t>((rows[t] % f.taps + f.taps) % f.taps);
    int32_t* sums = m_rowSums + int64_t{slot} * m_rowWidth * k;
    if (m_sumRows[slot] != rows[t]) {
      weighRow(rows[t] * m_image.rowStride, n, sums);
      m_sumRows[slot] = static_cast<int32_t>(rows[t]);
    }
    slots[t] = sums;
  }
  const int16_t* vw = f.table + int64_t{phaseY} * f.taps;
  uint8_t* out = m_row + int64_t{x0 - m_bandX0} * k;
  withTaps(f.taps, [&](auto known) {
    const int32_t taps = tapCount(known, f.taps);
    for (int32_t i = 0, m = n * k; i < m; ++i) {
      int64_t acc = 0;
      for (int32_t t = 0; t < taps; ++t) acc += int64_t{vw[t]} * slots[t][i];
      out[i] = weighedByte(acc);
    }
  });
}

void ImageSampler::weighRow(int64_t rowOffset, int32_t n, int32_t* sums) const {
  const int32_t w = m_image.rect.x1 - m_image.rect.x0;
  const int32_t k = m_image.pixelBytes;
  const ResampleFilter& f = m_filter;
  const uint8_t* row = m_image.data + rowOffset;
  // The edge taps of the last edge column: scaled up, many device pixels in
  // turn share a footprint column.
  int64_t xs[66];
  int32_t xsAnchor = 0;
  bool columnTaps = false;
  withTaps(f.taps, [&](auto known) {
    const int32_t taps = tapCount(known, f.taps);
    const ptrdiff_t step = m_image.pixelStep;
    for (int32_t i = 0; i < n; ++i, sums += k) {
      const int32_t ax = m_anchors[i];
      const int16_t* hw = f.table + int64_t{m_phases[i]} * taps;
      if (ax + f.first >= 0 && ax + f.last < w) {
        // |sum| <= taps · 32768 · 255 stays below 2^31 for up to 256 taps.
        const uint8_t* first = row + int64_t{ax + f.first} * step;
        for (int32_t c = 0; c < k; ++c) {
          int32_t sum = 0;
          for (int32_t t = 0; t < taps; ++t) sum += int32_t{hw[t]} * first[t * step + c];
          sums[c] = sum;
        }
        continue;
      }
      if (!columnTaps || ax != xsAnchor) {
        edgeTapOffsets(ax, w, m_tileStep.x, m_image.pixelStep, xs);
        xsAnchor = ax;
        columnTaps = true;
      }
      for (int32_t c = 0; c < k; ++c) {
        int32_t sum = 0;
        for (int32_t t = 0; t < taps; ++t) sum += int32_t{hw[t]} * row[xs[t] + c];
        sums[c] = sum;
      }
    }
  });
}

void ImageSampler::filteredRow(int32_t y, int32_t x0, int32_t x1) {
  if (m_anchors != nullptr) return axisFilteredRow(y, x0, x1);
  const int32_t w = m_image.rect.x1 - m_image.rect.x0;
  const int32_t h = m_image.rect.y1 - m_image.rect.y0;
  const int32_t k = m_image.pixelBytes;
  const ResampleFilter& f = m_filter;
  float sx, sy;
  sourcePosition(x0, y, sx, sy);
  uint8_t* out = m_row + int64_t{x0 - m_bandX0} * k;
  uint8_t* runOut = out;
  int32_t runCount = 0;
  for (int32_t x = x0; x < x1; ++x, out += k, sx += m_inverse.a, sy += m_inverse.b) {
    float px = sx;
    float py = sy;
    if (m_tiled) {
      if (m_tileStep.x > 0) px = wrapped(px, m_tileStep.x);
      if (m_tileStep.y > 0) py = wrapped(py, m_tileStep.y);
    }
    int32_t ax, phaseX, ay, phaseY;
    f.locate(px, ax, phaseX);
    f.locate(py, ay, phaseY);
    bool inside = m_offsetsFit && std::isfinite(px) && std::isfinite(py) && ax + f.first >= 0 && ax + f.last < w &&
                  ay + f.first >= 0 && ay + f.last < h;
    if (inside) {
      if (runCount == 0) runOut = out;
      m_records[runCount++] = SampleRecord{
          static_cast<int32_t>(int64_t{ax + f.first} * m_image.pixelStep + int64_t{ay + f.first} * m_image.rowStride),
          static_cast<int16_t>(phaseX), static_cast<int16_t>(phaseY)};
      continue;
    }
    runKernels(runCount, m_records, runOut);
    runCount = 0;
    int64_t xs[66];
    int64_t ys[66];
    edgeTapOffsets(ax, w, m_tileStep.x, m_image.pixelStep, xs);
    edgeTapOffsets(ay, h, m_tileStep.y, m_image.rowStride, ys);
    edgePixel(xs, phaseX, ys, phaseY, out);
  }
  runKernels(runCount, m_records, runOut);
}

void ImageSampler::runKernels(int32_t count, const SampleRecord* records, uint8_t* out) const {
  if (count == 0) return;
  for (int32_t c = 0; c < m_image.pixelBytes; ++c) {
    m_rowKernel(RowKernelArgs{count, m_image.data + c, m_image.rowStride, m_image.pixelStep, records, &m_kernel,
                              out + c, m_image.pixelBytes});
  }
}

void ImageSampler::edgeTapOffsets(int32_t anchor, int32_t n, float period, int32_t step, int64_t* offsets) const {
  const ResampleFilter& f = m_filter;
  for (int32_t t = 0; t < f.taps; ++t) {
    int32_t index = anchor > INT32_MAX - 66 || anchor < INT32_MIN + 66 ? 0 : anchor + f.first + t;
    offsets[t] = int64_t{limit(float(index) + 0.5f, index, n, period)} * step;
  }
}

void ImageSampler::edgePixel(const int64_t* xs, int32_t px, const int64_t* ys, int32_t py, uint8_t* out) const {
  const ResampleFilter& f = m_filter;
  const int16_t* hw = f.table + int64_t{px} * f.taps;
  const int16_t* vw = f.table + int64_t{py} * f.taps;
  for (int32_t c = 0; c < m_image.pixelBytes; ++c) {
    int64_t acc = 0;
    for (int32_t r = 0; r < f.taps; ++r) {
      int64_t sum = 0;
      for (int32_t t = 0; t < f.taps; ++t) sum += int64_t{hw[t]} * m_image.data[ys[r] + xs[t] + c];
      acc += int64_t{vw[r]} * sum;
    }
    out[c] = weighedByte(acc);
  }
}

ImageSamplerStage::ImageSamplerStage(ImageSampler& sampler, int32_t colourSamples, bool alpha)
    : m_sampler(&sampler) {
  const RasterView& row = sampler.outputRaster();
  int32_t k = row.layout.pixelStep;
  RasterView colour{row.data, row.rect, PixelLayout{colourSamples == 1 ? -1 : colourSamples, 0, 1, k, 0, 1}};
  m_colour = RowCursor{row.data, colour};
  m_triple.colour = &m_colour;
  const RasterView* constant = sampler.empty() ? zeroPlane() : fullPlane();
  m_shape = RowCursor{constant->data, *constant};
  m_triple.shape = &m_shape;
  if (alpha && !sampler.empty()) {
    m_alpha = RowCursor{row.data, RasterView{row.data, row.rect, PixelLayout{-1, colourSamples, 0, k, 0, 1}}};
  } else {
    m_alpha = m_shape;
  }
  m_triple.alpha = &m_alpha;
  outputCount = 1;
  outputs = &m_triple;
}

int32_t ImageSamplerStage::run(int32_t x, int32_t xLimit) {
  m_sampler->fetchRow(m_y, x, xLimit);
  currentOutput = 0;
  return xLimit;
}

}  // namespace quorrin::imaging
