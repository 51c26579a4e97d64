/*
 * Turns gradients into rows of colour or alpha bytes, one run of like pixels at a time. A
 * GradientStage forwards row and run requests to its converter, whose convertRun() maps pixel
 * centres into gradient space, writes bytes into one shared row buffer and returns the run's end,
 * with painted() telling the stage which output to show. The axial and radial converters reduce a
 * pixel to a parameter s and look colours up after finish() has built the table; the function
 * converter evaluates its two-input function at each painted pixel. A matrix or geometry that
 * can't paint makes create() return null.
 */
#include "raster/gradient_row_converter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "raster/arena.h"
#include "raster/color_space.h"
#include "runtime/app_context.h"
#include "runtime/cooperative_scheduler.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

// Kinds of pixel of a run.
enum PixelKind { kComputed, kStartColour, kEndColour, kUnpainted };

// The kind of parameter s under the extend codes, and s wrapped for the
// repeating codes.
PixelKind classify(float& s, int32_t startExtend, int32_t endExtend) {
  if (s >= 0 && s <= 1) return kComputed;
  int32_t code = s < 0 ? startExtend : endExtend;
  switch (code) {
    case kSpreadRepeat:
      // Repeat maps -0.25 to 0.75 and 2.25 to 0.25.
      s -= std::floor(s);
      return kComputed;
    case kSpreadReflect: {
      // g is the place within a there-and-back period of 2: 1.25 mirrors to 0.75, and -0.25
      // becomes 1.75, then 0.25.
      float g = s - 2 * std::floor(s / 2);
      s = g > 1 ? 2 - g : g;
      return kComputed;
    }
    case kSpreadPad:
      return s < 0 ? kStartColour : kEndColour;
    default:
      return kUnpainted;  // also a NaN parameter
  }
}

// Work budget units a function evaluated at a pixel charges.
constexpr int32_t kFunctionPixelCost = 10000;

// True when the matrix is too small to invert: it paints nothing.
bool degenerateMatrix(const Matrix& m, Matrix& inverse) {
  Matrix linear = m;
  // The translation is left out because position() subtracts it before applying the inverse.
  linear.e = 0;
  linear.f = 0;
  float det = m.a * m.d - m.b * m.c;
  if (std::abs(det) < 1) {
    // `big` is about the largest value that det divides without overflow. This early exit needs
    // every entry to be at or beyond it; the finite test on the inverse catches other failures.
    float big = det * 3.4028235e38f;
    if (!(std::abs(big) > std::abs(m.a)) && !(std::abs(big) > std::abs(m.b)) && !(std::abs(big) > std::abs(m.c)) &&
        !(std::abs(big) > std::abs(m.d))) {
      return true;
    }
  }
  return invertMatrix(inverse, linear) == 0 ||
         !std::isfinite(inverse.a + inverse.b + inverse.c + inverse.d + m.e + m.f);
}

}  // namespace

GradientStage::GradientStage(GradientRowConverter& converter, const GradientFill& fill, uint8_t* row)
    : m_converter(&converter) {
  int32_t n = fill.alpha ? 1 : fill.destinationSpace->components();
  RasterView view{row, IntRect{fill.deviceRect.x0, 0, fill.deviceRect.x1, 1}, PixelLayout{n == 1 ? -1 : n, 0, 1, n, 0, 1}};
  m_row = RowCursor{row, view};
  m_full = RowCursor{fullSample(), *fullPlane()};
  m_zero = RowCursor{zeroSample(), *zeroPlane()};
  // An alpha fill puts its row in the second plane; a colour fill makes that one full and puts its
  // row in the third.
  m_triples[0] = fill.alpha ? CursorTriple{&m_full, &m_row, nullptr} : CursorTriple{&m_full, &m_full, &m_row};
  m_triples[1] = CursorTriple{&m_zero, &m_zero, nullptr};
  outputs = m_triples;
  outputCount = 2;
}

void GradientStage::setRow(int32_t y) { m_converter->setRow(y); }

void GradientStage::nextRow() { m_converter->nextRow(); }

int32_t GradientStage::run(int32_t x, int32_t xLimit) {
  // convertRun() must come first: it sets what painted() reports.
  int32_t end = m_converter->convertRun(x, xLimit);
  currentOutput = m_converter->painted() ? 0 : 1;
  return std::min(end, xLimit);
}

GradientRowConverter::GradientRowConverter(TransientHeap& heap, const GradientFill& fill, const ColorFunction& function)
    : m_evaluator(heap, &function, *fill.functionSpace, fill.alpha ? *fill.functionSpace : *fill.destinationSpace),
      m_matrix(fill.matrix), m_rect(fill.deviceRect),
      m_components(fill.alpha ? 1 : fill.destinationSpace->components()) {
  m_degenerate = degenerateMatrix(m_matrix, m_inverse);
  uint64_t width = m_rect.x1 > m_rect.x0 ? uint64_t(int64_t{m_rect.x1} - m_rect.x0) : 0;
  uint32_t bytes = checkedProduct(width, uint64_t(std::max(m_components, 1)), 0xffffffffu, 1);
  m_row = static_cast<uint8_t*>(heap.alloc(bytes + 8));
  // The stage only stores the converter's address here, as the derived converter isn't constructed
  // yet.
  m_stage = new (heap.alloc(sizeof(GradientStage))) GradientStage(*this, fill, m_row);
}

GradientStage* GradientRowConverter::finish(GradientRowConverter* converter, float t0, float t1) {
  // Tested after construction, because derived constructors can also set the flag for their
  // geometry.
  if (converter->m_degenerate) return nullptr;
  converter->m_evaluator.buildTable(t0, t1);
  return converter->m_stage;
}

void GradientRowConverter::position(int32_t x, float& gx, float& gy) const {
  float u = (static_cast<float>(x) + 0.5f) - m_matrix.e;
  float v = (static_cast<float>(m_y) + 0.5f) - m_matrix.f;
  gx = u * m_inverse.a + v * m_inverse.c;
  gy = u * m_inverse.b + v * m_inverse.d;
}

uint8_t* GradientRowConverter::pixel(int32_t x) const {
  return m_row + (int64_t{x} - m_rect.x0) * m_components;
}

void GradientRowConverter::fillConstant(int32_t x, int32_t end, float t) {
  uint8_t* first = pixel(x);
  // One lookup serves the whole run. The first pixel is written without a test, so x must be less
  // than end.
  m_evaluator.lookup(first, 1, t);
  for (uint8_t* p = first + m_components; p < pixel(end); p += m_components) std::memcpy(p, first, size_t(m_components));
}

GradientStage* AxialRowConverter::create(const GradientFill& fill, const ColorFunction& function,
                                         const LinearGeometry& geometry) {
  TransientHeap& heap = fill.context->transientHeap();
  return finish(new (heap.alloc(sizeof(AxialRowConverter))) AxialRowConverter(heap, fill, function, geometry),
                geometry.t0, geometry.t1);
}

AxialRowConverter::AxialRowConverter(TransientHeap& heap, const GradientFill& fill, const ColorFunction& function,
                                     const LinearGeometry& geometry)
    : GradientRowConverter(heap, fill, function), m_geometry(geometry) {
  m_dx = geometry.x2 - geometry.x1;
  m_dy = geometry.y2 - geometry.y1;
  m_length2 = m_dx * m_dx + m_dy * m_dy;
  // An axis with no length would divide by zero in convertRun(); the negated test also catches
  // NaN.
  if (!(m_length2 > 0) || !std::isfinite(m_length2)) m_degenerate = true;
}

int32_t AxialRowConverter::convertRun(int32_t x, int32_t xEnd) {
  m_painted = false;
  // Outside the fill's columns nothing is painted.
  if (x < m_rect.x0) return std::min(xEnd, m_rect.x0);
  if (x >= m_rect.x1) return xEnd;
  xEnd = std::min(xEnd, m_rect.x1);
  float gx, gy;
  position(x, gx, gy);
  // s is the position along the axis, 0 at the start point, 1 at the end.
  float s = ((gx - m_geometry.x1) * m_dx + (gy - m_geometry.y1) * m_dy) / m_length2;
  // A step of one pixel adds (a, b) of the inverse to the gradient point, so s changes by a fixed
  // amount along the row.
  float ds = (m_inverse.a * m_dx + m_inverse.b * m_dy) / m_length2;
  float first = s;
  PixelKind kind = classify(first, m_geometry.startExtend, m_geometry.endExtend);
  int32_t end = x + 1;
  float next = s + ds;
  for (; end < xEnd; ++end, next += ds) {
    // classify() overwrites its argument with the wrapped value, so it gets a copy and `next`
    // keeps stepping unwrapped.
    float probe = next;
    if (classify(probe, m_geometry.startExtend, m_geometry.endExtend) != kind) break;
  }
  const float t0 = m_geometry.t0, dt = m_geometry.t1 - m_geometry.t0;
  switch (kind) {
    case kUnpainted:
      return end;
    case kStartColour:
      fillConstant(x, end, t0);
      break;
    case kEndColour:
      fillConstant(x, end, m_geometry.t1);
      break;
    case kComputed:
      // Repeats the additions of the scan above, so each pixel has the kind already found and the
      // result of classify() can be ignored; only the wrapped value is wanted.
      for (int32_t i = x; i < end; ++i, s += ds) {
        float w = s;
        classify(w, m_geometry.startExtend, m_geometry.endExtend);
        m_evaluator.lookup(pixel(i), 1, w * dt + t0);
      }
      break;
  }
  m_painted = true;
  return end;
}

GradientStage* RadialRowConverter::create(const GradientFill& fill, const ColorFunction& function,
                                          const RadialGeometry& geometry) {
  TransientHeap& heap = fill.context->transientHeap();
  return finish(new (heap.alloc(sizeof(RadialRowConverter))) RadialRowConverter(heap, fill, function, geometry),
                geometry.t0, geometry.t1);
}

RadialRowConverter::RadialRowConverter(TransientHeap& heap, const GradientFill& fill, const ColorFunction& function,
                                       const RadialGeometry& geometry)
    : GradientRowConverter(heap, fill, function),
      m_geometry(geometry),
      m_cdx(double(geometry.cx) - geometry.fx),
      m_cdy(double(geometry.cy) - geometry.fy),
      m_dr(double(geometry.r) - geometry.fr),
      m_a(m_cdx * m_cdx + m_cdy * m_cdy - m_dr * m_dr),
      m_linear(std::abs(m_a) < 1e-9 * (m_cdx * m_cdx + m_cdy * m_cdy + m_dr * m_dr)) {
  if (!(std::max(geometry.r, geometry.fr) > 0)) m_degenerate = true;
}

bool RadialRowConverter::solve(float gx, float gy, float& s) const {
  const RadialGeometry& g = m_geometry;
  const double cdx = m_cdx, cdy = m_cdy, dr = m_dr, a = m_a;
  double pdx = double(gx) - g.fx, pdy = double(gy) - g.fy;
  double b = pdx * cdx + pdy * cdy + double(g.fr) * dr;
  double c = pdx * pdx + pdy * pdy - double(g.fr) * g.fr;
  // The circles through the point, the larger parameter first.
  double roots[2];
  int32_t count = 1;
  if (m_linear) {
    if (b == 0) return false;
    // With a near 0 the square term drops out, leaving c = 2b·s.
    roots[0] = c / (2 * b);
  } else {
    double disc = b * b - a * c;
    if (!(disc >= 0)) return false;
    double q = std::sqrt(disc);
    // a can be negative, which swaps the two, so max and min do the ordering.
    roots[0] = std::max((b + q) / a, (b - q) / a);
    roots[1] = std::min((b + q) / a, (b - q) / a);
    count = 2;
  }
  for (int32_t i = 0; i < count; ++i) {
    // A negative radius is no circle, so the smaller root gets its turn.
    if (g.fr + roots[i] * dr < 0) continue;
    float candidate = static_cast<float>(roots[i]);
    float probe = candidate;
    // The larger root may lie where nothing is painted while the smaller one is visible. s goes
    // back unwrapped, for the caller to classify.
    if (!std::isfinite(candidate) || classify(probe, g.startExtend, g.endExtend) == kUnpainted) continue;
    s = candidate;
    return true;
  }
  return false;
}

int32_t RadialRowConverter::convertRun(int32_t x, int32_t xEnd) {
  m_painted = false;
  if (x < m_rect.x0) return std::min(xEnd, m_rect.x0);
  if (x >= m_rect.x1) return xEnd;
  xEnd = std::min(xEnd, m_rect.x1);
  const RadialGeometry& g = m_geometry;
  auto kindAt = [&](int32_t px, float& s) {
    float gx, gy;
    position(px, gx, gy);
    if (!solve(gx, gy, s)) return kUnpainted;
    return classify(s, g.startExtend, g.endExtend);
  };
  float s;
  PixelKind kind = kindAt(x, s);
  const float t0 = g.t0, dt = g.t1 - g.t0;
  int32_t end = x;
  // Starting again at x repeats the first solve, so the run takes in at least that pixel. s isn't
  // linear in x here, so each pixel is solved anew, and computed ones are written as the scan
  // goes.
  for (; end < xEnd; ++end) {
    float si;
    if (kindAt(end, si) != kind) break;
    if (kind == kComputed) m_evaluator.lookup(pixel(end), 1, si * dt + t0);
  }
  if (kind == kUnpainted) return end;
  if (kind != kComputed) fillConstant(x, end, kind == kStartColour ? t0 : g.t1);
  m_painted = true;
  return end;
}

GradientStage* FunctionRowConverter::create(const GradientFill& fill, const ColorFunction& function,
                                           const FloatRect& domain) {
  TransientHeap& heap = fill.context->transientHeap();
  auto* converter = new (heap.alloc(sizeof(FunctionRowConverter))) FunctionRowConverter(heap, fill, function, domain);
  // finish() isn't used: a table over one parameter can't hold a function of two.
  return converter->m_degenerate ? nullptr : converter->m_stage;
}

FunctionRowConverter::FunctionRowConverter(TransientHeap& heap, const GradientFill& fill, const ColorFunction& function,
                                           const FloatRect& domain)
    : GradientRowConverter(heap, fill, function), m_domain(domain), m_scheduler(&fill.context->scheduler()) {
  const uint64_t width = m_rect.x1 > m_rect.x0 ? uint64_t(int64_t{m_rect.x1} - m_rect.x0) : 0;
  m_points = static_cast<float*>(heap.alloc(checkedProduct(width, 2 * sizeof(float), 0xffffffffu, 1) + sizeof(float)));
}

int32_t FunctionRowConverter::convertRun(int32_t x, int32_t xEnd) {
  m_painted = false;
  if (x < m_rect.x0) return std::min(xEnd, m_rect.x0);
  if (x >= m_rect.x1) return xEnd;
  xEnd = std::min(xEnd, m_rect.x1);
  float point[2];
  position(x, point[0], point[1]);
  const float du = m_inverse.a, dv = m_inverse.b;
  auto inside = [this](const float* p) {
    return p[0] >= m_domain.x0 && p[0] <= m_domain.x1 && p[1] >= m_domain.y0 && p[1] <= m_domain.y1;
  };
  // The run ends where the pixels pass into or out of the domain; the
  // points of a painted run are converted together.
  const bool first = inside(point);
  float* points = m_points;
  int32_t end = x;
  for (; end < xEnd && inside(point) == first; ++end, point[0] += du, point[1] += dv) {
    points[2 * (end - x)] = point[0];
    points[2 * (end - x) + 1] = point[1];
    // Pixels outside the domain are charged too.
    m_scheduler->chargeWork(kFunctionPixelCost);
  }
  // Points lie in x, y pairs, packed from the start of the run. A run outside the domain leaves
  // the row's bytes untouched.
  if (first) m_evaluator.convertRowToBytes(pixel(x), points, 2, end - x);
  m_painted = first;
  return end;
}

}  // namespace quorrin::imaging
