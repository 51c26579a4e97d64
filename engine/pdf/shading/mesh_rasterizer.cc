#include "pdf/shading/mesh_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "raster/color_function.h"
#include "runtime/cooperative_scheduler.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::render {

namespace {

// A device coordinate as a pixel index, saturated well inside 32 bits.
int32_t toPixel(double v) {
  if (!(v > -1073741824.0)) return -1073741824;
  if (v > 1073741824.0) return 1073741824;
  return static_cast<int32_t>(v);
}

int32_t sign(float v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

float midpoint(float a, float b) { return a * 0.5f + b * 0.5f; }

// Curve flags: the curve spans few pixels, is straight, has its inner
// control points near the thirds of its chord; flat when small, or straight
// and even.
enum CurveFlag : uint8_t { kSmall = 1, kStraight = 2, kEven = 4, kFlat = 8 };
// Node flags: wholly outside the surface, wholly inside it, made by halving
// across the rows (the next split prefers the rows).
enum NodeFlag : uint8_t { kOutside = 2, kInside = 4, kAcrossRows = 8 };

// Tolerances in device pixels of the curves on the patch's boundary and
// inside it (inside, the boundary's while a folded patch is drawn).
struct Tolerance {
  float size;
  float chord;
  float evenness;
};
constexpr Tolerance kBoundary{3.0f, 1.0f, 4.0f};
constexpr Tolerance kInterior{5.0f, 4.0f, 4.0f};
// Largest twist of the corner colours a piece drawn as two triangles keeps.
constexpr float kColourTolerance = 0.03125f;
// Halvings after which a piece is drawn as it is: nothing of a finite patch
// needs more inside a 32-bit device.
constexpr int32_t kMaxLevel = 40;

// Work budget units a span charges for each pixel after its first.
constexpr int32_t kSpanPixelCost = 200;

// The corners p00, p03, p33, p30 of a patch.
constexpr int32_t kCorners[4] = {0, 3, 15, 12};

// Writes `count` pixels of `stride` values each into `span`: the first
// `values`, each next one the one before plus `steps`. A stride known here
// (kStride, 0 for any) keeps the running values in registers.
template <size_t kStride>
void spreadValuesOf(float* span, const float* values, const float* steps, size_t count, size_t stride) {
  const size_t n = kStride != 0 ? kStride : stride;
  float running[kMaxMeshValues];
  std::copy_n(values, n, running);
  for (size_t i = 0; i < count; ++i, span += n) {
    for (size_t k = 0; k < n; ++k) {
      span[k] = running[k];
      running[k] += steps[k];
    }
  }
}

void spreadValues(float* span, const float* values, const float* steps, size_t count, size_t stride) {
  switch (stride) {
    case 1:
      return spreadValuesOf<1>(span, values, steps, count, stride);
    case 3:
      return spreadValuesOf<3>(span, values, steps, count, stride);
    case 4:
      return spreadValuesOf<4>(span, values, steps, count, stride);
    default:
      return spreadValuesOf<0>(span, values, steps, count, stride);
  }
}

}  // namespace

MeshSurface::MeshSurface(const IntRect& area, int32_t count)
    : rect(area), components(count),
      colour(size_t(area.x1 - area.x0) * size_t(area.y1 - area.y0) * size_t(count)),
      shape(size_t(area.x1 - area.x0) * size_t(area.y1 - area.y0)) {}

TriangleMeshRasterizer::TriangleMeshRasterizer(MeshSurface& surface, const imaging::Matrix& matrix,
                                               imaging::ColorEvaluator& evaluator, int32_t valueCount, bool parametric,
                                               CooperativeScheduler& scheduler)
    : m_surface(surface),
      m_matrix(matrix),
      m_evaluator(evaluator),
      m_valueCount(valueCount),
      m_parametric(parametric),
      m_scheduler(scheduler),
      m_span(size_t(std::max(surface.rect.x1 - surface.rect.x0, 0)) * size_t(std::max(valueCount, 0))) {}

void TriangleMeshRasterizer::drawMesh(MeshVertexSource& source) {
  MeshVertex a, b, c, v;
  bool started = false;
  for (;;) {
    const uint32_t flag = source.next(v);
    if (flag == MeshVertexSource::kEnd) return;
    if (flag == 0) {
      a = v;
      if (source.next(b) == MeshVertexSource::kEnd || source.next(c) == MeshVertexSource::kEnd) {
        raiseMalformedData();
      }
      started = true;
    } else if (flag == 1 || flag == 2) {
      // Before a first whole triangle there are no vertices to continue.
      if (!started) continue;
      if (flag == 1) a = b;
      b = c;
      c = v;
    } else {
      raiseMalformedData();
    }
    drawTriangle(a, b, c);
  }
}

void TriangleMeshRasterizer::drawTriangle(MeshVertex a, MeshVertex b, MeshVertex c) {
  for (MeshVertex* v : {&a, &b, &c}) {
    const float x = v->x;
    v->x = m_matrix.a * x + m_matrix.c * v->y + m_matrix.e;
    v->y = m_matrix.b * x + m_matrix.d * v->y + m_matrix.f;
  }
  fillTriangle(a, b, c);
}

void TriangleMeshRasterizer::fillTriangle(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c) {
  ++m_triangles;
  const MeshVertex* v[3] = {&a, &b, &c};
  for (const MeshVertex* p : v) {
    if (!std::isfinite(p->x) || !std::isfinite(p->y)) return;
  }
  // By y, ties keeping their order.
  if (v[1]->y < v[0]->y) std::swap(v[0], v[1]);
  if (v[2]->y < v[1]->y) std::swap(v[1], v[2]);
  if (v[1]->y < v[0]->y) std::swap(v[0], v[1]);
  const MeshVertex& top = *v[0];
  const MeshVertex& mid = *v[1];
  const MeshVertex& bottom = *v[2];
  const int32_t first = toPixel(std::floor(top.y));
  const int32_t middle = toPixel(std::floor(mid.y + 0.5f));
  const int32_t end = toPixel(std::ceil(bottom.y));
  const Edge longEdge = makeEdge(top, bottom);
  const Edge upper = makeEdge(top, mid);
  const Edge lower = makeEdge(mid, bottom);
  const float cross = (mid.x - top.x) * (bottom.y - top.y) - (mid.y - top.y) * (bottom.x - top.x);
  if (cross >= 0) {
    scanTrapezoid(first, middle, longEdge, upper);
    scanTrapezoid(middle, end, longEdge, lower);
  } else {
    scanTrapezoid(first, middle, upper, longEdge);
    scanTrapezoid(middle, end, lower, longEdge);
  }
}

TriangleMeshRasterizer::Edge TriangleMeshRasterizer::makeEdge(const MeshVertex& upper, const MeshVertex& lower) {
  Edge edge{&upper, &lower, upper.y, lower.y};
  // Flat edges are made 1/8 pixel high, inside the row of their upper end
  // when that row has room.
  if (edge.y1 - edge.y0 < 0.125f) {
    if (edge.y0 - std::floor(edge.y0) + 0.125f < 1 || std::floor(edge.y0) != std::floor(edge.y1)) {
      edge.y1 = edge.y0 + 0.125f;
    } else {
      edge.y1 = std::ceil(edge.y0);
      edge.y0 = edge.y1 - 0.125f;
    }
  }
  return edge;
}

void TriangleMeshRasterizer::crossing(const Edge& edge, float y, MeshVertex& out) const {
  const float u = std::clamp((y - edge.y0) / (edge.y1 - edge.y0), 0.0f, 1.0f);
  const MeshVertex& p = *edge.upper;
  const MeshVertex& q = *edge.lower;
  out.x = p.x + u * (q.x - p.x);
  out.y = y;
  out.depth = p.depth + u * (q.depth - p.depth);
  for (int32_t k = 0; k < m_valueCount; ++k) out.values[k] = p.values[k] + u * (q.values[k] - p.values[k]);
}

void TriangleMeshRasterizer::scanTrapezoid(int32_t first, int32_t end, const Edge& left, const Edge& right) {
  first = std::max(first, m_surface.rect.y0);
  end = std::min(end, m_surface.rect.y1);
  MeshVertex crossings[4];
  for (int32_t y = first; y < end; ++y) {
    // Each edge's crossings of the row's top and bottom lines: the left
    // edge's leftmost and the right edge's rightmost bound the span.
    crossing(left, float(y), crossings[0]);
    crossing(left, float(y) + 1, crossings[1]);
    crossing(right, float(y), crossings[2]);
    crossing(right, float(y) + 1, crossings[3]);
    const MeshVertex& l = crossings[1].x < crossings[0].x ? crossings[1] : crossings[0];
    const MeshVertex& r = crossings[3].x > crossings[2].x ? crossings[3] : crossings[2];
    fillSpan(y, l, r);
  }
}

void TriangleMeshRasterizer::fillSpan(int32_t y, const MeshVertex& left, const MeshVertex& right) {
  const int32_t first = toPixel(std::floor(left.x));
  const int32_t last = std::max(first, toPixel(std::ceil(right.x)) - 1);
  const int32_t x0 = std::max(first, m_surface.rect.x0);
  const int32_t x1 = std::min(last, m_surface.rect.x1 - 1);
  if (x0 > x1) return;
  const int32_t n = last - first;
  float values[kMaxMeshValues];
  float steps[kMaxMeshValues];
  float depth;
  float depthStep;
  if (n == 0) {
    for (int32_t k = 0; k < m_valueCount; ++k) {
      values[k] = midpoint(left.values[k], right.values[k]);
      steps[k] = 0;
    }
    depth = midpoint(left.depth, right.depth);
    depthStep = 0;
  } else {
    const float skipped = float(x0 - first);
    for (int32_t k = 0; k < m_valueCount; ++k) {
      steps[k] = (right.values[k] - left.values[k]) / float(n);
      values[k] = left.values[k] + skipped * steps[k];
    }
    depthStep = (right.depth - left.depth) / float(n);
    depth = left.depth + skipped * depthStep;
  }
  const size_t stride = size_t(m_valueCount);
  float* span = m_span.data();
  spreadValues(span, values, steps, size_t(x1 - x0) + 1, stride);
  // The runs of pixels that pass the depth test are painted.
  int32_t runStart = x0;
  if (y >= m_depthWindow.y0 && y < m_depthWindow.y1) {
    for (int32_t x = x0; x <= x1; ++x, depth += depthStep) {
      if (x < m_depthWindow.x0 || x >= m_depthWindow.x1) continue;
      uint16_t& stored = m_depth[size_t(y - m_depthWindow.y0) * size_t(m_depthWindow.x1 - m_depthWindow.x0) +
                                 size_t(x - m_depthWindow.x0)];
      const auto value = static_cast<uint16_t>(std::clamp(std::floor(depth * 65535.0f), 0.0f, 65535.0f));
      if (value >= stored) {
        stored = value;
      } else {
        paintRun(y, runStart, x, span + size_t(runStart - x0) * stride);
        runStart = x + 1;
      }
    }
  }
  paintRun(y, runStart, x1 + 1, span + size_t(runStart - x0) * stride);
  m_scheduler.chargeWork(kSpanPixelCost * (x1 - x0));
}

void TriangleMeshRasterizer::paintRun(int32_t y, int32_t x0, int32_t x1, const float* values) {
  if (x0 >= x1) return;
  const MeshSurface& s = m_surface;
  const size_t first = size_t(y - s.rect.y0) * size_t(s.rect.x1 - s.rect.x0) + size_t(x0 - s.rect.x0);
  uint8_t* colour = &m_surface.colour[first * size_t(s.components)];
  if (m_parametric) {
    m_evaluator.lookupRow(colour, values, m_valueCount, x1 - x0);
  } else {
    m_evaluator.convertRowToBytes(colour, values, m_valueCount, x1 - x0);
  }
  std::fill_n(&m_surface.shape[first], size_t(x1 - x0), uint8_t{255});
}

void TriangleMeshRasterizer::startDepth(const IntRect& window) {
  m_depthWindow = window;
  if (window.x0 >= window.x1 || window.y0 >= window.y1) {
    stopDepth();
    return;
  }
  const size_t size = size_t(window.x1 - window.x0) * size_t(window.y1 - window.y0);
  if (m_depth.size() < size) m_depth.resize(size);
  std::fill_n(m_depth.begin(), size, uint16_t{0});
}

// A piece of a patch: its control points on the device, its parameter
// ranges (s across the rows, t across the columns) and what is known of its
// curves: columns 0 to 3 (p0j .. p3j) and rows 0 to 3 (pi0 .. pi3).
struct PatchMeshRasterizer::Node {
  float x[16];
  float y[16];
  const Node* parent;
  float s0, s1, t0, t1;
  float deviation;
  uint8_t flags;
  uint8_t curves[8];
};

namespace {

template <typename N>
float cornerCross(const N& node, int32_t corner) {
  const int32_t here = kCorners[corner];
  const int32_t next = kCorners[(corner + 1) % 4];
  const int32_t previous = kCorners[(corner + 3) % 4];
  const float ax = node.x[next] - node.x[here], ay = node.y[next] - node.y[here];
  const float bx = node.x[previous] - node.x[here], by = node.y[previous] - node.y[here];
  return ax * by - ay * bx;
}

// Halves the four curves of points start, start + across, ... (each of
// stride `along`) at parameter 1/2 into `a` and `b`.
void halveCurves(const float* in, float* a, float* b, int32_t along, int32_t across) {
  for (int32_t curve = 0; curve < 4; ++curve) {
    const int32_t i0 = curve * across;
    const float p0 = in[i0], p1 = in[i0 + along], p2 = in[i0 + 2 * along], p3 = in[i0 + 3 * along];
    const float m01 = midpoint(p0, p1), m12 = midpoint(p1, p2), m23 = midpoint(p2, p3);
    const float m012 = midpoint(m01, m12), m123 = midpoint(m12, m23), m = midpoint(m012, m123);
    a[i0] = p0, a[i0 + along] = m01, a[i0 + 2 * along] = m012, a[i0 + 3 * along] = m;
    b[i0] = m, b[i0 + along] = m123, b[i0 + 2 * along] = m23, b[i0 + 3 * along] = p3;
  }
}

}  // namespace

IntRect PatchMeshRasterizer::deviceBounds(const Node& node) {
  const auto [minX, maxX] = std::minmax_element(node.x, node.x + 16);
  const auto [minY, maxY] = std::minmax_element(node.y, node.y + 16);
  return IntRect{toPixel(std::floor(*minX)) - 2, toPixel(std::floor(*minY)) - 2, toPixel(std::ceil(*maxX)) + 2,
                 toPixel(std::ceil(*maxY)) + 2};
}

void PatchMeshRasterizer::testCurve(uint8_t& flags, uint8_t mask, const float* xs, const float* ys, int32_t stride,
                                    bool boundary) const {
  const Tolerance& tolerance = boundary || m_depthMode ? kBoundary : kInterior;
  const float x0 = xs[0], x1 = xs[stride], x2 = xs[2 * stride], x3 = xs[3 * stride];
  const float y0 = ys[0], y1 = ys[stride], y2 = ys[2 * stride], y3 = ys[3 * stride];
  if ((flags & mask) != mask && !(flags & kSmall)) {
    const float extent = std::max(std::max({x0, x1, x2, x3}) - std::min({x0, x1, x2, x3}),
                                  std::max({y0, y1, y2, y3}) - std::min({y0, y1, y2, y3}));
    if (extent <= tolerance.size) flags |= kSmall | kFlat;
  }
  if ((flags & mask) != mask && !(flags & kStraight)) {
    const float dx = x3 - x0, dy = y3 - y0;
    const float length = std::hypot(dx, dy);
    bool straight;
    if (length >= tolerance.chord) {
      const float d1 = std::abs((x1 - x0) * dy - (y1 - y0) * dx) / length;
      const float d2 = std::abs((x2 - x0) * dy - (y2 - y0) * dx) / length;
      straight = d1 <= tolerance.chord && d2 <= tolerance.chord;
    } else {
      straight = std::abs(x1 - x0) + std::abs(y1 - y0) <= tolerance.chord &&
                 std::abs(x2 - x0) + std::abs(y2 - y0) <= tolerance.chord;
    }
    if (straight) flags |= kStraight;
  }
  if ((flags & mask) != mask && (flags & kStraight) && !(flags & kEven)) {
    const float e1 = std::abs(x1 - (2 * x0 + x3) / 3) + std::abs(y1 - (2 * y0 + y3) / 3);
    const float e2 = std::abs(x2 - (x0 + 2 * x3) / 3) + std::abs(y2 - (y0 + 2 * y3) / 3);
    if (std::max(e1, e2) <= tolerance.evenness) flags |= kEven | kFlat;
  }
}

void PatchMeshRasterizer::classify(Node& node, uint8_t mask) const {
  if (!(node.flags & kInside)) {
    const IntRect b = deviceBounds(node);
    const IntRect& clip = m_surface.rect;
    if (b.x0 >= clip.x0 && b.y0 >= clip.y0 && b.x1 <= clip.x1 && b.y1 <= clip.y1) {
      node.flags |= kInside;
    } else if (b.x1 <= clip.x0 || b.x0 >= clip.x1 || b.y1 <= clip.y0 || b.y0 >= clip.y1) {
      node.flags |= kOutside;
      return;
    }
  }
  uint8_t* c = node.curves;
  testCurve(c[0], mask, node.x, node.y, 4, node.t0 == 0);
  testCurve(c[3], mask, node.x + 3, node.y + 3, 4, node.t1 == 1);
  if (c[0] & c[3] & kFlat) {
    testCurve(c[1], mask, node.x + 1, node.y + 1, 4, false);
    testCurve(c[2], mask, node.x + 2, node.y + 2, 4, false);
  }
  testCurve(c[4], mask, node.x, node.y, 1, node.s0 == 0);
  testCurve(c[7], mask, node.x + 12, node.y + 12, 1, node.s1 == 1);
  if (c[4] & c[7] & kFlat) {
    testCurve(c[5], mask, node.x + 4, node.y + 4, 1, false);
    testCurve(c[6], mask, node.x + 8, node.y + 8, 1, false);
  }
}

void PatchMeshRasterizer::drawPatches(PatchReader& reader) {
  MeshPatch patch;
  while (reader.next(patch)) drawPatch(patch);
}

void PatchMeshRasterizer::drawPatch(const MeshPatch& patch) {
  Node root{};
  const imaging::Matrix& m = m_matrix;
  for (int32_t k = 0; k < 16; ++k) {
    root.x[k] = m.a * patch.x[k] + m.c * patch.y[k] + m.e;
    root.y[k] = m.b * patch.x[k] + m.d * patch.y[k] + m.f;
    if (!std::isfinite(root.x[k]) || !std::isfinite(root.y[k])) return;
  }
  root.s1 = root.t1 = 1;
  // The twist of the corner colours; t counts in units of its domain.
  float domain = 1;
  if (m_parametric && m_evaluator.table() != nullptr) {
    domain = std::abs(m_evaluator.table()->t1 - m_evaluator.table()->t0);
    if (!(domain > 0)) domain = 1;
  }
  const auto& c = patch.colours;
  for (int32_t k = 0; k < m_valueCount; ++k) {
    root.deviation = std::max(root.deviation, std::abs(c[0][k] - c[1][k] + c[2][k] - c[3][k]) * 0.5f / domain);
  }
  m_patch = &patch;
  classify(root, kFlat);
  if (root.flags & kOutside) return;
  m_orientation = sign(cornerCross(root, 0));
  bool turns = false;
  for (int32_t corner = 1; corner < 4; ++corner) turns = turns || sign(cornerCross(root, corner)) != m_orientation;
  m_folded = false;
  if (!turns) {
    process(root, 0);
    if (!m_folded) return;
  }
  // A folded patch, again with the depth buffer and the boundary's
  // tolerances inside.
  const IntRect b = deviceBounds(root);
  const IntRect& clip = m_surface.rect;
  startDepth(IntRect{std::max(b.x0, clip.x0), std::max(b.y0, clip.y0), std::min(b.x1, clip.x1),
                     std::min(b.y1, clip.y1)});
  m_depthMode = true;
  std::fill(std::begin(root.curves), std::end(root.curves), uint8_t{0});
  classify(root, kFlat);
  process(root, 0);
  m_depthMode = false;
  stopDepth();
}

void PatchMeshRasterizer::process(const Node& node, int32_t level) {
  if (node.flags & kOutside) return;
  const int32_t orientation = sign(cornerCross(node, 0));
  if (!m_depthMode && orientation != m_orientation) {
    m_folded = true;
    return;
  }
  const uint8_t* c = node.curves;
  const bool columnsFlat = (c[0] & c[1] & c[2] & c[3] & kFlat) != 0;
  const bool rowsFlat = (c[4] & c[5] & c[6] & c[7] & kFlat) != 0;
  // 1: halve across the rows (the column curves get shorter), 2: across
  // the columns.
  int32_t split = 0;
  if (level < kMaxLevel) {
    if (!(node.flags & kAcrossRows)) {
      split = !columnsFlat ? 1 : !rowsFlat ? 2 : 0;
    } else {
      split = !rowsFlat ? 2 : !columnsFlat ? 1 : 0;
    }
    if (split == 0) {
      Node leaf = node;
      classify(leaf, kSmall);
      const uint8_t* o = leaf.curves;
      const bool allSmall = (o[0] & o[3] & o[4] & o[7] & kSmall) != 0;
      const bool anySmall = ((o[0] | o[3] | o[4] | o[7]) & kSmall) != 0;
      bool keep = allSmall;
      if (!keep && node.deviation <= kColourTolerance) {
        keep = anySmall || (sign(cornerCross(node, 1)) == orientation && sign(cornerCross(node, 2)) == orientation &&
                            sign(cornerCross(node, 3)) == orientation);
      }
      if (!keep) split = (node.flags & kAcrossRows) ? 2 : 1;
    }
  }
  if (split == 0) {
    drawNode(node);
    return;
  }
  Node halves[2];
  for (Node& half : halves) {
    half = node;
    half.parent = &node;
    half.deviation = node.deviation * 0.5f;
    half.flags = static_cast<uint8_t>((node.flags & kInside) | (split == 1 ? kAcrossRows : 0));
  }
  // Halved curves keep their flags; of the curves across the split, the
  // outer one of each half keeps its own, the three facing the new boundary
  // take what all four shared.
  const int32_t first = split == 1 ? 4 : 0;  // the curves across the split
  const uint8_t shared = c[first] & c[first + 1] & c[first + 2] & c[first + 3];
  for (int32_t k = 1; k < 4; ++k) halves[0].curves[first + k] = shared;
  for (int32_t k = 0; k < 3; ++k) halves[1].curves[first + k] = shared;
  if (split == 1) {
    halveCurves(node.x, halves[0].x, halves[1].x, 4, 1);
    halveCurves(node.y, halves[0].y, halves[1].y, 4, 1);
    halves[0].s1 = halves[1].s0 = midpoint(node.s0, node.s1);
  } else {
    halveCurves(node.x, halves[0].x, halves[1].x, 1, 4);
    halveCurves(node.y, halves[0].y, halves[1].y, 1, 4);
    halves[0].t1 = halves[1].t0 = midpoint(node.t0, node.t1);
  }
  for (Node& half : halves) classify(half, kFlat);
  process(halves[0], level + 1);
  if (!m_depthMode && m_folded) return;
  process(halves[1], level + 1);
}

void PatchMeshRasterizer::drawNode(const Node& node) {
  if (!m_depthMode && m_folded) return;
  const auto& c = m_patch->colours;
  MeshVertex corners[4];
  const float at[4][2] = {{node.s0, node.t0}, {node.s0, node.t1}, {node.s1, node.t1}, {node.s1, node.t0}};
  for (int32_t k = 0; k < 4; ++k) {
    const float s = at[k][0], t = at[k][1];
    MeshVertex& v = corners[k];
    v.x = node.x[kCorners[k]];
    v.y = node.y[kCorners[k]];
    v.depth = t;
    for (int32_t i = 0; i < m_valueCount; ++i) {
      v.values[i] = (1 - t) * ((1 - s) * c[0][i] + s * c[3][i]) + t * ((1 - s) * c[1][i] + s * c[2][i]);
    }
  }
  closeCracks(node, corners);
  fillTriangle(corners[0], corners[1], corners[2]);
  fillTriangle(corners[2], corners[3], corners[0]);
}

void PatchMeshRasterizer::closeCracks(const Node& node, MeshVertex* corners) const {
  // The sides from corner k to corner k + 1: row 0, column 3, row 3,
  // column 0; each with its curve, its end points and its bound.
  struct Side {
    int32_t curve, from, to;
    float Node::*bound;
  };
  static constexpr Side kSides[4] = {
      {4, 0, 3, &Node::s0}, {3, 3, 15, &Node::t1}, {7, 12, 15, &Node::s1}, {0, 0, 12, &Node::t0}};
  // Each side lies on the flat curve of the highest ancestor on the same
  // bound: a neighbour halved less deeply draws that curve's chord.
  const Node* owners[4];
  for (int32_t k = 0; k < 4; ++k) {
    const Side& side = kSides[k];
    owners[k] = &node;
    for (const Node* a = node.parent; a != nullptr && a->*side.bound == node.*side.bound &&
                                      (a->curves[side.curve] & kFlat) != 0;
         a = a->parent) {
      owners[k] = a;
    }
  }
  const float limit = 4 * (m_depthMode ? kBoundary.chord : std::max(kBoundary.chord, kInterior.chord));
  for (int32_t k = 0; k < 4; ++k) {
    const int32_t before = (k + 3) % 4;
    if (owners[before] == owners[k]) continue;
    // Where the chords of the two sides meeting at corner k cross.
    const Node& p = *owners[before];
    const Node& q = *owners[k];
    const Side& ps = kSides[before];
    const Side& qs = kSides[k];
    const float ax = p.x[ps.from], ay = p.y[ps.from], dx = p.x[ps.to] - ax, dy = p.y[ps.to] - ay;
    const float bx = q.x[qs.from], by = q.y[qs.from], ex = q.x[qs.to] - bx, ey = q.y[qs.to] - by;
    const float den = dx * ey - dy * ex;
    if (!(std::abs(den) > 1e-12f)) continue;
    const float u = ((bx - ax) * ey - (by - ay) * ex) / den;
    const float x = ax + u * dx, y = ay + u * dy;
    MeshVertex& corner = corners[k];
    if (std::abs(x - corner.x) + std::abs(y - corner.y) <= limit) {
      corner.x = x;
      corner.y = y;
    }
  }
}

}  // namespace quorrin::pdf::render
