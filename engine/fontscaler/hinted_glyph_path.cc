/*
 * Turns a glyph outline in character space into device segments for the sink, shifting each
 * segment by the darkening amounts and hinting its y. moveTo only records a start point; lineTo
 * and curveTo shift their points and hand them to queue, which emits the pending move and the
 * element held before, then holds the new one. closePath draws back to the start and flushes the
 * last held element, so a subpath is incomplete until it runs. init must come before all other
 * calls.
 */
#include "fontscaler/hinted_glyph_path.h"

#include <cstdlib>
#include <cstring>

namespace mtext::cts {

namespace {
// 0.7, -0.7, 0.3 and 1.7 in 16.16, for example 0.7 * 65536 = 45875.
constexpr int32_t kPoint7 = 45875, kMinusPoint7 = -45874, kPoint3 = 19661, kOnePoint7 = 111411;
}

void HintedGlyphPath::init(const GlyphGeometry* geometry, const HintContext* context, ClientMemory* memory,
                           int32_t* status, PathSink* sink, GrowableArray* hStems, GrowableArray* vStems,
                           HintMask* mask, int32_t hintOriginY, int32_t tx, int32_t ty) {
  m_geometry = geometry;
  m_sink = sink;
  m_moves.init(memory, status, sizeof(HintMove));
  m_initialMap.init(context, &m_initialMap, &m_moves, geometry->sy);
  m_firstMap.init(context, &m_initialMap, &m_moves, geometry->sy);
  m_currentMap.init(context, &m_initialMap, &m_moves, geometry->sy);
  m_tx = tx;
  m_ty = ty;
  m_hStems = hStems;
  m_vStems = vStems;
  m_mask = mask;
  m_hintOriginY = hintOriginY;
  // A join may lie at most twice the larger darkening amount from the gap it closes: amounts of
  // 0x8000 and 0x4000 give 0x10000. The 64-bit arithmetic keeps the absolute value and the
  // doubling from overflowing before the clamp.
  int64_t ax = std::llabs(int64_t(geometry->darkenX)), ay = std::llabs(int64_t(geometry->darkenY));
  int64_t limit = 2 * (ax > ay ? ax : ay);
  m_miterLimit = int32_t(limit > 0x7FFFFFFF ? 0x7FFFFFFF : limit);
  // About 0.1 unit in 16.16.
  m_snapThreshold = 0x199A;
  m_moveIsPending = true;
  m_pathIsOpen = false;
  m_elemIsQueued = false;
  m_currentCS = m_currentDS = m_start = m_offsetStart0 = m_offsetStart1 = Point{0, 0};
}

void HintedGlyphPath::finish() { m_moves.release(); }

// Only y goes through the hint map; x is scaled linearly and takes the skew from the unhinted p.y.
// The direction part and the translation come last, so hinting happens along the glyph's own axes
// even when the text is rotated.
HintedGlyphPath::Point HintedGlyphPath::hintPoint(HintMap* map, Point p) {
  const GlyphGeometry& g = *m_geometry;
  int32_t x = saturatingAdd(fixedMul(g.sx, p.x), fixedMul(g.k, p.y));
  int32_t y = map->map(p.y);
  return Point{saturatingAdd(saturatingAdd(fixedMul(g.r[0], x), fixedMul(g.r[2], y)), m_tx),
               saturatingAdd(saturatingAdd(fixedMul(g.r[1], x), fixedMul(g.r[3], y)), m_ty)};
}

// The offset depends only on the segment's direction. With positive amounts, a box drawn
// counter-clockwise keeps its bottom edge (heading right), raises its top edge (heading left) by
// 2Y, and moves its right side by X and its left side by -X, both with Y. It therefore grows
// upwards from its bottom edge.
HintedGlyphPath::Point HintedGlyphPath::darkenOffset(Point from, Point to) const {
  if (!m_geometry->darken) return Point{0, 0};
  int64_t dx = int64_t(to.x) - from.x, dy = int64_t(to.y) - from.y;
  if (m_geometry->reverse) {
    dx = -dx;
    dy = -dy;
  }
  const int32_t X = m_geometry->darkenX, Y = m_geometry->darkenY;
  if (dx >= 0 && dy >= 0) {
    // A slope below 1:2 counts as horizontal and one above 2:1 as vertical; the rest get a blend.
    // A step of (10, 4) gives no offset since 10 > 8, while (10, 10) gives 0.7X and 0.3Y.
    if (dx > 2 * dy) return {0, 0};
    if (dy > 2 * dx) return {X, Y};
    return {fixedMul(kPoint7, X), fixedMul(kPoint3, Y)};
  }
  if (dx >= 0) {
    if (dx > -2 * dy) return {0, 0};
    if (-dy > 2 * dx) return {-X, Y};
    return {fixedMul(kMinusPoint7, X), fixedMul(kPoint3, Y)};
  }
  if (dy >= 0) {
    if (-dx > 2 * dy) return {0, saturatingAdd(Y, Y)};
    if (dy > -2 * dx) return {X, Y};
    return {fixedMul(kPoint7, X), fixedMul(kOnePoint7, Y)};
  }
  if (-dx > -2 * dy) return {0, saturatingAdd(Y, Y)};
  if (-dy > -2 * dx) return {-X, Y};
  return {fixedMul(kMinusPoint7, X), fixedMul(kOnePoint7, Y)};
}

// Solves a0 + s * (a1 - a0) for the point on the line through b0 and b1, with s the quotient of
// two cross products. s is not limited to 0..1, so the segments are extended to meet. On failure
// *out is left untouched.
bool HintedGlyphPath::intersect(Point a0, Point a1, Point b0, Point b1, Point* out) const {
  // Dropping five bits with rounding keeps the products small; the common factor cancels in the
  // quotient s.
  auto down = [](int64_t c) { return int32_t((c + 16) >> 5); };
  int32_t ux = down(int64_t(a1.x) - a0.x), uy = down(int64_t(a1.y) - a0.y);
  int32_t vx = down(int64_t(b1.x) - b0.x), vy = down(int64_t(b1.y) - b0.y);
  int32_t wx = down(int64_t(b0.x) - a0.x), wy = down(int64_t(b0.y) - a0.y);
  int32_t den = saturatingSub(fixedMul(ux, vy), fixedMul(uy, vx));
  // Parallel or zero-length segments have no single crossing.
  if (den == 0) return false;
  int32_t s = fixedDiv(saturatingSub(fixedMul(wx, vy), fixedMul(wy, vx)), den);
  Point i{saturatingAdd(a0.x, fixedMul(s, saturatingSub(a1.x, a0.x))),
          saturatingAdd(a0.y, fixedMul(s, saturatingSub(a1.y, a0.y)))};
  auto near = [this](int32_t a, int32_t b) { return std::llabs(int64_t(a) - b) < m_snapThreshold; };
  // The rounding in s can move the result slightly off an exactly vertical or horizontal segment.
  // Taking over that segment's own coordinate keeps such edges straight.
  if (a0.x == a1.x && near(i.x, a1.x)) i.x = a1.x;
  if (a0.y == a1.y && near(i.y, a1.y)) i.y = a1.y;
  if (b0.x == b1.x && near(i.x, b1.x)) i.x = b1.x;
  if (b0.y == b1.y && near(i.y, b1.y)) i.y = b1.y;
  // Nearly parallel segments can meet far away, so a join too far from the midpoint of the gap on
  // either axis is refused and the caller bridges the gap with a line.
  int32_t mx = int32_t((int64_t(a1.x) + b0.x) / 2), my = int32_t((int64_t(a1.y) + b0.y) / 2);
  if (std::abs(int64_t(i.x) - mx) > m_miterLimit || std::abs(int64_t(i.y) - my) > m_miterLimit) return false;
  *out = i;
  return true;
}

void HintedGlyphPath::emitMove(Point p) {
  PathSegment s{};
  s.kind = PathSegment::kMove;
  s.x0 = m_currentDS.x;
  s.y0 = m_currentDS.y;
  Point d = hintPoint(&m_currentMap, p);
  s.x1 = d.x;
  s.y1 = d.y;
  m_sink->moveTo(s);
  m_currentDS = d;
  // Kept unhinted, because closePath needs it as the start of the first segment.
  m_offsetStart0 = p;
}

// Emits the held element now that the next one, starting q0 to q1, is known. If the two can be
// joined, both the held end and *q0 become the crossing point; otherwise a line bridges them.
void HintedGlyphPath::emitQueued(HintMap* map, Point* q0, Point q1, bool close) {
  // Op 2 is a line held in the first two points. For a curve the last control point and the end
  // give the direction at the joint.
  Point* jointStart = m_prevElemOp == 2 ? &m_prev[0] : &m_prev[2];
  Point* end = m_prevElemOp == 2 ? &m_prev[1] : &m_prev[3];
  bool used = false;
  Point join{};
  if (*end != *q0 && intersect(*jointStart, *end, *q0, q1, &join)) {
    *end = join;
    used = true;
  }
  PathSegment s{};
  s.x0 = m_currentDS.x;
  s.y0 = m_currentDS.y;
  if (m_prevElemOp == 2) {
    Point p1 = hintPoint(map, m_prev[1]);
    s.kind = PathSegment::kLine;
    s.x1 = p1.x;
    s.y1 = p1.y;
    m_sink->lineTo(s);
    m_currentDS = p1;
  } else {
    Point p1 = hintPoint(map, m_prev[1]), p2 = hintPoint(map, m_prev[2]), p3 = hintPoint(map, m_prev[3]);
    s.kind = PathSegment::kCubic;
    s.x1 = p1.x; s.y1 = p1.y; s.x2 = p2.x; s.y2 = p2.y; s.x3 = p3.x; s.y3 = p3.y;
    m_sink->curveTo(s);
    m_currentDS = p3;
  }
  // On close the sink has already received the unjoined start point, so even a joined end needs a
  // line back to it. This must read *q0 before the join is written back below.
  if (!used || close) {
    Point q = hintPoint(map, *q0);
    if (q != m_currentDS) {
      PathSegment l{};
      l.kind = PathSegment::kLine;
      l.x0 = m_currentDS.x;
      l.y0 = m_currentDS.y;
      l.x1 = q.x;
      l.y1 = q.y;
      m_sink->lineTo(l);
      m_currentDS = q;
    }
  }
  if (used) *q0 = join;
}

void HintedGlyphPath::rebuildIfNew() {
  if (!m_currentMap.isValid() || m_mask->isNew()) {
    m_currentMap.build(m_hStems, m_vStems, m_mask, m_hintOriginY, false);
  }
}

void HintedGlyphPath::moveTo(int32_t x, int32_t y) {
  // Closing comes first, as it still needs the old start point and first map that are overwritten
  // below.
  if (m_pathIsOpen) closePath();
  m_currentCS = m_start = Point{x, y};
  m_moveIsPending = true;
  rebuildIfNew();
  // The closing element must be mapped with the hints in force at the start, or the subpath's end
  // would miss its first point.
  std::memcpy(static_cast<void*>(&m_firstMap), &m_currentMap, sizeof(HintMap));
}

void HintedGlyphPath::queue(int32_t op, Point p0, Point p1, Point p2, Point p3) {
  if (m_moveIsPending) {
    emitMove(p0);
    m_moveIsPending = false;
    m_pathIsOpen = true;
    m_offsetStart1 = p1;
  }
  // May move p0 to the join, so it has to run before p0 is stored.
  if (m_elemIsQueued) emitQueued(&m_currentMap, &p0, p1, false);
  m_elemIsQueued = true;
  m_prevElemOp = op;
  m_prev[0] = p0;
  m_prev[1] = p1;
  m_prev[2] = p2;
  m_prev[3] = p3;
  // A new mask applies from the element just stored. Rebuilding before the emit above would map
  // the previous element with hints that came after it.
  if (m_mask->isNew()) m_currentMap.build(m_hStems, m_vStems, m_mask, m_hintOriginY, false);
}

void HintedGlyphPath::lineTo(int32_t x, int32_t y) {
  Point to{x, y};
  // A zero-length line has no direction to take an offset or a join from.
  if (to == m_currentCS) return;
  Point off = darkenOffset(m_currentCS, to);
  Point p0{wrappingAdd(m_currentCS.x, off.x), wrappingAdd(m_currentCS.y, off.y)};
  Point p1{wrappingAdd(x, off.x), wrappingAdd(y, off.y)};
  queue(2, p0, p1, p1, p1);
  m_currentCS = to;
}

void HintedGlyphPath::curveTo(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) {
  Point a{x1, y1}, b{x2, y2}, c{x3, y3};
  // The start and first control point shift with the starting tangent, the second control point
  // and end with the final one.
  Point off1 = darkenOffset(m_currentCS, a), off3 = darkenOffset(b, c);
  auto shifted = [](Point p, Point off) { return Point{wrappingAdd(p.x, off.x), wrappingAdd(p.y, off.y)}; };
  queue(4, shifted(m_currentCS, off1), shifted(a, off1), shifted(b, off3), shifted(c, off3));
  m_currentCS = c;
}

void HintedGlyphPath::closePath() {
  if (!m_pathIsOpen) return;
  // Adds nothing when the current point is already the start.
  lineTo(m_start.x, m_start.y);
  if (m_elemIsQueued) {
    Point q0 = m_offsetStart0;
    emitQueued(&m_firstMap, &q0, m_offsetStart1, true);
  }
  m_moveIsPending = true;
  m_pathIsOpen = false;
  m_elemIsQueued = false;
}

}  // namespace mtext::cts
