/*
 * Turns a centre-line path into the outline of its stroke. The Stroker constructor derives the
 * clip, widths and tolerances in user space from the matrix, and strokePath relies on them. It
 * walks the path points, optionally after snapping straight pieces to pixel centres, and feeds
 * them to a SubpathBuilder, which drops what lies outside the clip and splits or flattens curves.
 * Each finished sub-path goes to the head stage: the dash stage, which passes dashes on to the
 * outline stage, or the outline stage directly. Ops reach the output path through one
 * OutlineWriter, which must be flushed last.
 */
#include "raster/stroker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "raster/stroke_stages_internal.h"
#include "runtime/app_context.h"
#include "runtime/counted.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

constexpr float kLargest = 3.4028235e38f;
// Relative tolerance with which close() decides that a sub-path already ends at its start.
constexpr float kEpsilon = 1.1920929e-7f;
// Curves are halved at most this often (1024 line pieces).
constexpr int kMaxCurveDepth = 10;
// Strokes up to this device width are hairlines.
constexpr float kHairlinePixels = 0.3f;
// A piece whose ends lie this close (device pixels) across an axis runs
// along it.
constexpr float kAxisSlack = 1.0f / 1024;

}  // namespace

// ---- DashVector ----

void DashVector::release() {
  // m_context is needed here only when a block exists; set() stores the two together.
  if (m_block != nullptr) freeBlock(*m_context, m_block);
  m_block = nullptr;
  m_count = 0;
}

// The inline branch leaves m_block alone, so a vector that owns a block must be released first, as
// operator= does.
void DashVector::assign(const DashVector& other) {
  if (other.m_count > kInline) {
    set(*other.m_context, other.data(), other.m_count);
  } else {
    std::memcpy(m_inline, other.m_inline, sizeof m_inline);
    m_count = other.m_count;
  }
}

DashVector& DashVector::operator=(const DashVector& other) {
  // Without this test a small vector assigned to itself would lose its values: release() zeroes
  // m_count before assign() reads it.
  if (this != &other) {
    // A large source goes straight to set(), which releases the old block itself, and only after
    // the new one has been obtained.
    if (other.m_count > kInline) {
      set(*other.m_context, other.data(), other.m_count);
    } else {
      release();
      assign(other);
    }
  }
  return *this;
}

// Up to kInline values are stored in the object, more in a block. Small inputs are copied after
// release(), so `values` must not point into this vector's own block. A negative count empties the
// vector.
void DashVector::set(AppContext& context, const float* values, int32_t count) {
  if (count < 0) count = 0;
  float* block = nullptr;
  if (count > kInline) {
    // Taken before anything changes: a refused block leaves the vector as it was.
    block = static_cast<float*>(allocOrRaise(context, elementBytes(static_cast<uint64_t>(count), sizeof(float))));
    std::memcpy(block, values, static_cast<size_t>(count) * sizeof(float));
  }
  release();
  m_context = &context;
  m_block = block;
  if (block == nullptr && count > 0) std::memcpy(m_inline, values, static_cast<size_t>(count) * sizeof(float));
  m_count = count;
}

// ---- Stroker ----

Stroker::Stroker(const StrokeParams& params, const IntRect& deviceClip, const Matrix& matrix)
    : m_params(&params) {
  float major = 0;
  float minor = 0;
  matrixScaleFactors(matrix, major, minor);
  Matrix inverse;
  // Written as !(major > 0) so that a NaN scale is refused too.
  if (invertMatrix(inverse, matrix) == 0 || !(major > 0) || !std::isfinite(major)) {
    // A zero or singular matrix strokes nothing.
    m_degenerate = true;
    // The remaining fields are not computed on this path, so strokePath tests m_degenerate before
    // anything else.
    return;
  }
  // One device pixel in user units along the major scale: a scale of 4 gives 0.25.
  m_pixelSize = 1 / major;
  FloatRect device{static_cast<float>(deviceClip.x0), static_cast<float>(deviceClip.y0),
                   static_cast<float>(deviceClip.x1), static_cast<float>(deviceClip.y1)};
  // The clip is carried into user space once, so path points can be tested against it
  // untransformed.
  transformRect(m_clip, device, inverse);
  // A hairline (line width 0 among them) is the thinnest line the device
  // shows: one pixel wide.
  m_hairline = major * params.width <= kHairlinePixels;
  // With major 2 and width 0.1 the stroke is 0.2 pixels wide, a hairline, and gets width 0.5,
  // which is one device pixel.
  const float width = m_hairline ? m_pixelSize : params.width;
  float outset;
  bool unbounded = false;
  if (params.join != kJoinMiter) {
    outset = 2 * width;
  } else if (params.miterLimit > 20) {
    unbounded = true;
    outset = 0;
  } else if (params.miterLimit < 1) {
    outset = 2 * width;
  } else {
    // The clip must grow by at least the reach of a miter tip, or visible joins of off-clip
    // segments would be lost. Limit 4 and width 3 give 24 units; limits below 1 count as 1, and
    // those above 20 switch clipping off in effect.
    outset = 2 * params.miterLimit * width;
  }
  if (unbounded || !std::isfinite(outset)) {
    m_clip = FloatRect{-kLargest, -kLargest, kLargest, kLargest};
  } else {
    // An edge that leaves the float range becomes the largest finite value, so outcode() compares
    // against finite numbers.
    auto down = [&](float v) { float m = v - outset; return m > v || !std::isfinite(m) ? -kLargest : m; };
    auto up = [&](float v) { float m = v + outset; return m < v || !std::isfinite(m) ? kLargest : m; };
    m_clip = FloatRect{down(m_clip.x0), down(m_clip.y0), up(m_clip.x1), up(m_clip.y1)};
    // An empty clip becomes the zero rectangle, which leaves every finite point but the origin
    // outside.
    if (m_clip.x0 >= m_clip.x1 || m_clip.y0 >= m_clip.y1) m_clip = FloatRect{0, 0, 0, 0};
  }
  // A quarter of a device pixel in user units, 0.125 at scale 2. The lower bound takes over above
  // a scale of 131072 and keeps the tolerance from shrinking towards zero.
  m_flatness = std::max(1.9073486e-6f, 0.25f / major);
  // A near-uniform scale thins the stroke by a quarter pixel; a hairline
  // keeps its whole pixel.
  bool nearUniform = params.thinned && !m_hairline && (major - minor) <= 0.3f * minor && width * major <= 1000;
  // At a uniform scale of 2, width 3 covers 6 pixels and becomes (6 - 0.25) / 2 = 2.875.
  float adjusted = nearUniform ? std::max(0.0f, width * major - 0.25f) / major : width;
  m_width = std::max(0.0f, adjusted);
  m_gridFitted = m_hairline && params.gridFitted;
  // gridFittedPath() reads both matrices, so it may be called only when m_gridFitted is set.
  if (m_gridFitted) {
    m_matrix = matrix;
    m_inverse = inverse;
  }
  m_halfWidth = m_width * 0.5f;
  m_halfWidthSquared = m_halfWidth * m_halfWidth;
  // Zero is a switch: strokePath then keeps curves as cubics instead of flattening them to chords.
  m_curveTolerance = params.dashes.count() > 0 || width >= 90 ? 0 : 0.25f / major;
}

// Each outcode region is convex, so four control points sharing one non-zero code keep the whole
// curve there. Points spread over several outside regions count as not outside, even if the curve
// misses the clip.
bool Stroker::curveOutside(FloatPoint p0, FloatPoint p1, FloatPoint p2, FloatPoint p3) const {
  const int code = outcode(p0);
  return code != 0 && code == outcode(p1) && code == outcode(p2) && code == outcode(p3);
}

namespace {

// Appends the roots of a·t² + b·t + c in (2^-19, 1 - 2^-19), ascending.
int derivativeRoots(double a, double b, double c, double* roots) {
  // Roots this close to an end are left out, since a cut there would produce a sliver.
  constexpr double kLow = 1.0 / (1 << 19);
  constexpr double kHigh = 1 - kLow;
  double found[2];
  int n = 0;
  if (a == 0) {
    if (b != 0) found[n++] = -c / b;
  } else {
    const double disc = b * b - 4 * a * c;
    if (disc >= 0) {
      // The cancellation-free pair of roots.
      const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
      // For 8t² - 6t + 1, disc is 4 and q is 4, giving 4/8 = 0.5 and 1/4 = 0.25, which are then
      // put in order.
      found[n++] = q / a;
      // When q is 0 the first root is already 0, and the range test below drops it.
      if (q != 0) found[n++] = c / q;
    }
  }
  if (n == 2 && found[1] < found[0]) std::swap(found[0], found[1]);
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    if (found[i] > kLow && found[i] < kHigh) roots[kept++] = found[i];
  }
  return kept;
}

// Parameters where the coordinate chosen by `axis` of the cubic turns.
int turningPoints(const FloatPoint p[4], float FloatPoint::*axis, double* roots) {
  const double p0 = p[0].*axis;
  const double p1 = p[1].*axis;
  const double p2 = p[2].*axis;
  const double p3 = p[3].*axis;
  // The derivative over 3: (p3 - 3p2 + 3p1 - p0)t² + 2(p2 - 2p1 + p0)t + (p1 - p0).
  return derivativeRoots(p3 - 3 * p2 + 3 * p1 - p0, 2 * (p2 - 2 * p1 + p0), p1 - p0, roots);
}

}  // namespace

// Two turning points per axis at most, plus the final cut at 1, make one to five pieces; `out`
// needs room for kMaxMonotonicPieces.
int splitCubicMonotonic(FloatPoint (*out)[4], FloatPoint p0, FloatPoint p1, FloatPoint p2, FloatPoint p3) {
  const FloatPoint p[4] = {p0, p1, p2, p3};
  double xs[2];
  double ys[2];
  const int nx = turningPoints(p, &FloatPoint::x, xs);
  const int ny = turningPoints(p, &FloatPoint::y, ys);
  float cuts[kMaxMonotonicPieces];
  int n = 0;
  for (int i = 0, j = 0; i < nx || j < ny;) {
    // Merges two ascending lists: x turns at 0.5 and y turns at 0.25 and 0.75 yield cuts 0.25,
    // 0.5, 0.75.
    const double t = j >= ny || (i < nx && xs[i] <= ys[j]) ? xs[i++] : ys[j++];
    const auto cut = static_cast<float>(t);
    if (n == 0 || cut > cuts[n - 1]) cuts[n++] = cut;  // a shared turning point cuts once
  }
  cuts[n++] = 1;
  float from = 0;
  for (int i = 0; i < n; ++i) {
    FloatPoint* piece = out[i];
    cubicSubrange(p, from, cuts[i], piece);
    from = cuts[i];
    for (float FloatPoint::*axis : {&FloatPoint::x, &FloatPoint::y}) {
      const float start = piece[0].*axis;
      const float end = piece[3].*axis;
      // Rounding can leave a control slightly beyond its end point, which would make the piece
      // turn again. With start 0, end 10 and control -0.1 the product is -1, so the control is
      // pulled back to 0.
      if ((start - end) * (start - piece[1].*axis) <= 0) piece[1].*axis = start;
      if ((start - end) * (piece[2].*axis - end) <= 0) piece[2].*axis = end;
    }
  }
  return n;
}

// Codes run round the clip from 1 at x0, y0 through 3, 5 and 7 at the other corners, with even
// codes beside the edges. They are compared for equality, not combined as bits. Points on the
// border, and NaN coordinates, give 0.
int Stroker::outcode(FloatPoint p) const {
  const bool left = p.x < m_clip.x0;
  const bool right = p.x > m_clip.x1;
  const bool above = p.y < m_clip.y0;
  const bool below = p.y > m_clip.y1;
  if (left) return above ? 1 : below ? 7 : 8;
  if (right) return above ? 3 : below ? 5 : 4;
  if (above) return 2;
  if (below) return 6;
  return 0;
}

float Stroker::capExtent() const {
  const float w = m_width;
  const float p = m_pixelSize;
  switch (m_params->cap) {
    case kCapButt:
      return p;
    case kCapSquare:
      return w + p;
    case kCapRound:
      // The chord of a circle of diameter w at depth p from its edge: w = 10 and p = 1 give 2 *
      // sqrt(9) = 6. Caps with a radius of a pixel or less are treated like square ones.
      return p < w / 2 ? 2 * std::sqrt((w - p) * p) : w + p;
    default:
      return p;
  }
}

namespace {

// Builds the centre-line sub-paths of a path and hands them to a stage.
class SubpathBuilder {
 public:
  SubpathBuilder(TransientHeap& heap, const Stroker& stroker, bool dashed, StrokeStage& head, OutlineWriter& out)
      : m_heap(&heap), m_stroker(&stroker), m_dashed(dashed), m_head(&head), m_out(&out), m_subpath(heap) {}

  void flush() {
    // A sub-path whose pieces were all dropped never reaches a stage.
    if (!m_subpath.segments.empty()) m_head->process(m_subpath, *m_out);
    m_subpath.clear();
  }

  bool sharedOutcode(FloatPoint a, FloatPoint b) const {
    int code = m_stroker->outcode(a);
    // Nothing is dropped from a dashed path, because the dash pattern advances along the full
    // length.
    return !m_dashed && code != 0 && code == m_stroker->outcode(b);
  }

  // Flag 1 marks the start and flag 2 the end as a vertex of the source path; inner cuts and
  // bridges carry neither. The segment keeps only a pointer, so the heap must outlive the stage's
  // work.
  void addSegment(FloatPoint from, FloatPoint to, uint8_t flags) {
    auto* points = static_cast<FloatPoint*>(m_heap->alloc(2 * sizeof(FloatPoint)));
    points[0] = from;
    points[1] = to;
    m_subpath.segments.push(StrokeSegment{points, 0, 1, kStrokeLine, flags});
  }

  // Joins the last segment's end to `from` when geometry was dropped between.
  void bridge(FloatPoint from) {
    if (m_subpath.segments.empty()) return;
    const StrokeSegment& last = m_subpath.segments.back();
    // Consecutive dropped pieces share end points and therefore one outcode, so a straight bridge
    // stays in the same outside region and shows nothing new.
    FloatPoint end = last.lastPoint();
    if (!(end == from)) addSegment(end, from, 0);
  }

  // `inside`: both ends are known to lie in the clip.
  void addLine(FloatPoint from, FloatPoint to, uint8_t flags, bool inside = false) {
    if (!inside && sharedOutcode(from, to)) return;
    bridge(from);
    addSegment(from, to, flags);
  }

  // True when the control points lie in the clip, and so do those of every
  // half the curve is cut into: the clip is convex, and a midpoint of two
  // coordinates below 2^126 in magnitude lies between them.
  bool insideClip(const FloatPoint p[4]) const {
    constexpr float kSafe = 0x1p126f;
    for (int i = 0; i < 4; ++i) {
      // The negated comparison also refuses NaN, which outcode() would report as inside.
      if (m_stroker->outcode(p[i]) != 0 || !(std::fabs(p[i].x) < kSafe && std::fabs(p[i].y) < kSafe)) return false;
    }
    return true;
  }

  // A curve kept as cubics, cut where it turns in x or y.
  void addCubic(const FloatPoint p[4]) {
    if (p[1] == p[0] && p[2] == p[3]) {
      addLine(p[0], p[3], 3);
      return;
    }
    if (!m_dashed && m_stroker->curveOutside(p[0], p[1], p[2], p[3])) return;
    bridge(p[0]);
    FloatPoint pieces[kMaxMonotonicPieces][4];
    const int n = splitCubicMonotonic(pieces, p[0], p[1], p[2], p[3]);
    for (int i = 0; i < n; ++i) {
      auto* points = static_cast<FloatPoint*>(m_heap->alloc(4 * sizeof(FloatPoint)));
      std::copy(pieces[i], pieces[i] + 4, points);
      // Three pieces get flags 1, 0 and 2; a single piece gets 3.
      const auto flags = static_cast<uint8_t>((i == 0 ? 1 : 0) | (i + 1 == n ? 2 : 0));
      m_subpath.segments.push(StrokeSegment{points, 0, 1, kStrokeCubic, flags});
    }
    m_subpath.hasCurves = true;
  }

  // A curve replaced by chords. The halves of a curve inside the clip skip
  // the clip tests.
  void addCurve(const FloatPoint p[4], uint8_t flags, int depth, bool inside) {
    // Halves of a curve that straddles the clip are tested again at each level, so their outside
    // parts are still dropped.
    if (!m_dashed && !inside) {
      if (m_stroker->curveOutside(p[0], p[1], p[2], p[3])) return;
      inside = insideClip(p);
    }
    const float tol = m_stroker->flatness();
    const float l = std::fabs(p[0].x - p[3].x) + std::fabs(p[3].y - p[0].y);
    auto deviates = [&](FloatPoint c) {
      // The left side is the control's distance from the chord times the chord's length. As `l` is
      // the sum of the absolute differences, the effective tolerance lies between tol and about
      // 1.41 tol. A chord from (0, 0) to (10, 0) with a control at (5, 1) compares 10 with 10 *
      // tol.
      return std::fabs((p[3].y - p[0].y) * (c.x - p[0].x) + (p[0].x - p[3].x) * (c.y - p[0].y)) > l * tol;
    };
    auto away = [&](FloatPoint c) { return std::fabs(c.x - p[0].x) + std::fabs(c.y - p[0].y) > tol; };
    // A curve whose ends (nearly) meet is judged by its controls' distance.
    bool split = l > tol * 0.25f ? deviates(p[1]) || deviates(p[2]) : away(p[1]) || away(p[2]);
    if (depth <= kMaxCurveDepth && split) {
      // Halving by repeated midpoints: `mid` lies on the curve, and both halves use the identical
      // point, so bridge() finds no gap between them.
      FloatPoint m01{(p[0].x + p[1].x) / 2, (p[0].y + p[1].y) / 2};
      FloatPoint m12{(p[1].x + p[2].x) / 2, (p[1].y + p[2].y) / 2};
      FloatPoint m23{(p[2].x + p[3].x) / 2, (p[2].y + p[3].y) / 2};
      FloatPoint a{(m01.x + m12.x) / 2, (m01.y + m12.y) / 2};
      FloatPoint b{(m12.x + m23.x) / 2, (m12.y + m23.y) / 2};
      FloatPoint mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
      const FloatPoint first[4] = {p[0], m01, a, mid};
      const FloatPoint second[4] = {mid, b, m23, p[3]};
      addCurve(first, static_cast<uint8_t>(flags & 1), depth + 1, inside);
      addCurve(second, static_cast<uint8_t>(flags & 2), depth + 1, inside);
      return;
    }
    addLine(p[0], p[3], flags, inside);
  }

  void close(FloatPoint current, FloatPoint start) {
    // Set before the closing line is added, so the sub-path stays closed even if the clip drops
    // that line.
    m_subpath.closed = true;
    if (!m_subpath.segments.empty()) {
      // At 1000 a gap of up to about 0.00012 counts as meeting; a separate closing line that short
      // would have an unreliable direction.
      auto near = [](float v, float s) { return v == s || std::fabs(v - s) <= std::fabs(v) * kEpsilon; };
      if (near(current.x, start.x) && near(current.y, start.y)) {
        StrokeSegment& last = m_subpath.segments.back();
        const_cast<FloatPoint*>(last.points)[last.isCubic() ? 3 : 1] = start;
        return;
      }
    }
    // A move followed directly by a close gets a zero-length segment here, unless the clip drops
    // it.
    addLine(current, start, 3);
  }

 private:
  TransientHeap* m_heap;
  const Stroker* m_stroker;
  bool m_dashed;
  StrokeStage* m_head;
  OutlineWriter* m_out;
  StrokeSubpath m_subpath;
};

}  // namespace

namespace {

// Device-axis flags of a path point: an end of a straight piece running
// along x (its y moves) or along y (its x moves).
constexpr uint8_t kFitY = 1;
constexpr uint8_t kFitX = 2;

// A piece must be longer along the axis than across it, so a zero-length piece gets no flag.
// Device points (10, 5) and (50, 5.0005) give kFitY.
uint8_t axisOfPiece(FloatPoint a, FloatPoint b) {
  const float dx = std::fabs(a.x - b.x);
  const float dy = std::fabs(a.y - b.y);
  if (dy <= kAxisSlack && dx > dy) return kFitY;
  if (dx <= kAxisSlack && dy > dx) return kFitX;
  return 0;
}

// Both 3.0 and 3.9 give 3.5, and -0.2 gives -0.5.
float pixelCentre(float v) { return std::floor(v) + 0.5f; }

}  // namespace

// Two passes are needed: a point's flags also depend on the piece that follows it, and a start
// point's on the closing piece.
Path Stroker::gridFittedPath(TransientHeap& heap, const Path& path) const {
  const int32_t count = path.count();
  auto* device = static_cast<FloatPoint*>(heap.alloc(sizeof(FloatPoint) * static_cast<size_t>(count)));
  auto* flags = static_cast<uint8_t*>(heap.alloc(static_cast<size_t>(count)));
  // The flags of the two ends of every straight piece, closing pieces too.
  int32_t start = 0;
  int32_t previous = 0;
  ChunkedList<PathPoint>::Cursor point = path.cursorAt(0);
  for (int32_t i = 0; i < count; ++i, ++point) {
    device[i] = transformPoint(m_matrix, FloatPoint{point->x, point->y});
    flags[i] = 0;
    const auto mark = [&](int32_t from, int32_t to) {
      const uint8_t axis = axisOfPiece(device[from], device[to]);
      flags[from] |= axis;
      flags[to] |= axis;
    };
    switch (point->kind) {
      case kMoveTo: start = previous = i; break;
      case kLineTo: mark(previous, i); previous = i; break;
      // A curve marks nothing itself; its end moves only when a straight piece meets it.
      case kCurve: previous = i + 2; break;
      case kClose: mark(previous, start); previous = start; break;
      default: break;
    }
  }
  Path fitted(heap);
  point = path.cursorAt(0);
  for (int32_t i = 0; i < count; ++i, ++point) {
    PathPoint p = *point;
    if (flags[i] != 0) {
      // Snapping happens in device space and is mapped back. Unflagged points keep their original
      // coordinates and so avoid the rounding of a round trip.
      FloatPoint d = device[i];
      if ((flags[i] & kFitY) != 0) d.y = pixelCentre(d.y);
      if ((flags[i] & kFitX) != 0) d.x = pixelCentre(d.x);
      const FloatPoint user = transformPoint(m_inverse, d);
      p.x = user.x;
      p.y = user.y;
    }
    fitted.append(p);
  }
  return fitted;
}

void Stroker::strokePath(TransientHeap& heap, const Path& source, Path& out) const {
  if (m_degenerate) return;
  const bool dashed = m_params->dashes.count() > 0;
  // Holds the fitted copy for the whole call, since `path` may refer to it.
  std::optional<Path> fitted;
  if (m_gridFitted && source.count() > 0) fitted.emplace(gridFittedPath(heap, source));
  const Path& path = fitted ? *fitted : source;
  OutlineWriter writer(out);
  OutlineStage outlineStage(heap, *this);
  StrokeStage* head = &outlineStage;
  DashStage dashStage(heap, *this, *head);
  // A dash pattern found to be solid bypasses the dash stage, and the builder may then drop pieces
  // outside the clip.
  if (dashed && !dashStage.solid()) head = &dashStage;
  SubpathBuilder builder(heap, *this, dashed && !dashStage.solid(), *head, writer);

  const int32_t count = path.count();
  if (count == 0) return;
  ChunkedList<PathPoint>::Cursor point = path.cursorAt(0);
  // A path that opens with a line or a curve has no starting point and strokes nothing.
  if (point->kind != kMoveTo && point->kind != kClose) return;
  FloatPoint current{0, 0};
  FloatPoint start{0, 0};
  bool started = false;
  for (int32_t i = 0; i < count; ++i, ++point) {
    const PathPoint& p = *point;
    const FloatPoint q{p.x, p.y};
    switch (p.kind) {
      case kMoveTo:
        builder.flush();
        current = start = q;
        started = true;
        break;
      case kLineTo:
        builder.addLine(current, q, 3);
        current = q;
        break;
      case kCurve: {
        // A curve without its two further points ends the walk; what was gathered before it is
        // still stroked.
        if (i + 2 >= count) {
          i = count;
          break;
        }
        const PathPoint& second = *++point;
        const PathPoint& end = *++point;
        const FloatPoint cubic[4] = {current, q, {second.x, second.y}, {end.x, end.y}};
        if (m_curveTolerance == 0) {
          builder.addCubic(cubic);
        } else {
          builder.addCurve(cubic, 3, 0, false);
        }
        current = cubic[3];
        // Keeps the index in step with the cursor, which has already moved two points on.
        i += 2;
        break;
      }
      case kClose:
        if (started) {
          builder.close(current, start);
          builder.flush();
          // A line that follows a close without a move continues from the start of the closed
          // sub-path.
          current = start;
        }
        break;
      default:
        break;
    }
  }
  builder.flush();
  // The writer holds its newest op back until another arrives, so the last one has to be pushed
  // out.
  writer.flush();
}

}  // namespace quorrin::imaging
