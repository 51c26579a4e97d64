/*
 * Turns a subpath of lines and cubics into the closed outline of its stroke, half the line width
 * to either side of the centre line. An open subpath is walked forwards, capped, walked backwards,
 * capped and closed; a closed one gives two rounds that both start and end at its first point. The
 * walk cuts segments into offset pieces and links each to the one before by a join, which relies
 * on the pen state (offset point, centre point, vertex flag) left by the previous piece, join or
 * cap. Lines stay pending in the writer, so a later join or cap can still move their end.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "raster/stroke_stages_internal.h"

namespace quorrin::imaging {

using strokemath::cross;
using strokemath::dotProduct;
using strokemath::intersectSegments;
using strokemath::length;
using strokemath::operator+;
using strokemath::operator-;
using strokemath::operator*;

namespace {

constexpr float kEpsilon = 1.1920929e-7f;  // 2^-23
constexpr float kCircleControl = 0.5522848f;

// Where the unbounded lines p + a·dp and q + b·dq meet.
bool intersectLines(FloatPoint p, FloatPoint dp, FloatPoint q, FloatPoint dq, FloatPoint& x) {
  float d = cross(dp, dq);
  if (d == 0) return false;
  float t = cross(q - p, dq) / d;
  x = p + t * dp;
  // Nearly parallel lines can push the quotient out of float range; a point that is not finite
  // counts as no meeting.
  return std::isfinite(x.x) && std::isfinite(x.y);
}

// Arc control factors 4/3·tan(acos(i/128)/4), i = 0..128.
const std::array<float, 129>& arcFactors() {
  static const std::array<float, 129> table = [] {
    std::array<float, 129> t{};
    for (int i = 0; i <= 128; ++i) {
      // The index is the cosine of the arc's angle times 128. Entry 128 is a zero angle with
      // factor 0; entry 0 is a quarter turn, 4/3·tan(22.5°) = 0.5523, the same value as
      // kCircleControl.
      t[static_cast<size_t>(i)] = static_cast<float>(4.0 / 3.0 * std::tan(std::acos(i / 128.0) / 4));
    }
    return t;
  }();
  return table;
}

bool nearlyEqual(FloatPoint a, FloatPoint b) {
  return std::fabs(a.x - b.x) <= 4 * kEpsilon * a.x && std::fabs(a.y - b.y) <= 4 * kEpsilon * a.y;
}

}  // namespace

// A pending line returns before it is appended and before the advance, so it remains the newest
// operation and its end may still be changed. The other kinds are final as soon as they arrive.
void OutlineWriter::write() {
  const Op& op = m_ops[m_newest];
  switch (op.kind) {
    case kMove:
      m_out->append(op.p[0].x, op.p[0].y, kMoveTo);
      break;
    case kCubic:
      for (const FloatPoint& p : op.p) m_out->append(p.x, p.y, kCurve);
      break;
    case kClose:
      // Within the class kClose is the operation kind, so the path flag needs its full
      // qualification.
      m_out->append(0, 0, ::quorrin::imaging::kClose);
      break;
    case kLine:
    case kNone:
      return;
  }
  advance();
}

// Expects the current point to be c + r and ends at c - r by way of c + (r.y, -r.x). With r = (0,
// 1) that is the +x side, which lies ahead when r is the offset normal of a path running along +x.
void appendSemicircle(OutlineWriter& out, FloatPoint c, FloatPoint r) {
  const float k = kCircleControl;
  FloatPoint side{r.y, -r.x};
  out.cubic(c + r + k * side, c + side + k * r, c + side);
  out.cubic(c + side - k * r, c - r + k * side, c - r);
}

void appendCircle(OutlineWriter& out, FloatPoint p, float r) {
  const float k = kCircleControl * r;
  out.move({p.x, p.y + r});
  out.cubic({p.x + k, p.y + r}, {p.x + r, p.y + k}, {p.x + r, p.y});
  out.cubic({p.x + r, p.y - k}, {p.x + k, p.y - r}, {p.x, p.y - r});
  out.cubic({p.x - k, p.y - r}, {p.x - r, p.y - k}, {p.x - r, p.y});
  out.cubic({p.x - r, p.y + k}, {p.x - k, p.y + r}, {p.x, p.y + r});
  out.close();
}

OutlineStage::OutlineStage(TransientHeap& heap, const Stroker& stroker)
    : m_stroker(&stroker), m_hw(stroker.halfWidth()), m_lineScales(heap) {
  float tol = stroker.flatness();
  // A chord across a turn of angle θ strays from the arc by hw·(1 - cos(θ/2)). Keeping that within
  // tol means hw²·cos θ must exceed this value, which roundJoin compares with the dot product of
  // the two normals. With hw = 10 and tol = 0.1 it is 96.02, so turns below about 16 degrees
  // become a plain line.
  m_roundJoinThreshold = m_hw * m_hw - 4 * tol * m_hw + 2 * tol * tol;
}

// A zero count means there is nothing to join to, so the next piece starts without a join. The
// count must survive from one side of an open subpath to the other, so this runs once per contour,
// not once per side.
void OutlineStage::resetPen() {
  m_emitted = 0;
  m_current = FloatPoint{0, 0};
  m_centre = FloatPoint{0, 0};
  m_endedAtVertex = false;
  m_pieceSkipped = false;
}

void OutlineStage::process(StrokeSubpath& subpath, OutlineWriter& out) {
  const size_t n = subpath.segments.size();
  if (n == 0) return;
  if (n == 1 && !subpath.segments[0].isCubic()) {
    strokeSingleLine(subpath.segments[0], out);
    return;
  }
  m_lineScales.clear();
  m_lineScales.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const StrokeSegment& segment = subpath.segments[i];
    const float len = segment.isCubic() ? 0 : length(segment.points[1] - segment.points[0]);
    // The scale turns a line's direction vector into its offset normal. A line of zero length gets
    // -1, which makePiece refuses; cubics get 0 and do not use theirs.
    m_lineScales.append(segment.isCubic() ? 0 : len == 0 ? -1 : m_hw / len);
  }
  resetPen();
  if (!subpath.closed) {
    // The second side continues from where the first cap ended, hence start mode 2. The third call
    // adds no side: it joins the last cap to the first piece's start so that the outline can close
    // there.
    if (strokeSide(subpath, out, false, 0, false) && strokeSide(subpath, out, true, 2, false) &&
        strokeSide(subpath, out, false, 2, true)) {
      out.close();
    } else {
      dot(subpath, out);
    }
    return;
  }
  const StrokeSegment& first = subpath.segments[0];
  const FloatPoint p = first.pointAt(first.t0);
  out.move(p);
  // Both rounds hang from p: a line leads out to the offset, and after the closing join another
  // leads back. Together they form one subpath with a single move and a single close.
  bool ok = strokeSide(subpath, out, false, 1, false) && strokeSide(subpath, out, false, 2, true);
  out.line(p);
  if (ok) {
    // The reverse round is a contour of its own and must not be joined to the end of the forward
    // one.
    resetPen();
    ok = strokeSide(subpath, out, true, 1, false) && strokeSide(subpath, out, true, 2, true);
    out.line(p);
  }
  if (ok) {
    out.close();
  } else {
    dot(subpath, out);
  }
}

bool OutlineStage::makePiece(const StrokeSegment& segment, float scale, bool reverse, Piece& piece) const {
  if (scale < 0) return false;
  const FloatPoint* p = segment.points;
  const float ta = reverse ? segment.t1 : segment.t0;
  const float tb = reverse ? segment.t0 : segment.t1;
  // The direction comes from the whole line, not its t range, so it matches the stored scale and
  // survives a range of zero length. Reversing it flips the normal: for (0,0) to (4,0) with hw = 1
  // the scale is 0.25 and the normals are (0, 1) forwards and (0, -1) backwards.
  const FloatPoint d = reverse ? p[0] - p[1] : p[1] - p[0];
  const FloatPoint normal = scale * FloatPoint{-d.y, d.x};
  piece.centreStart = segment.pointAt(ta);
  piece.centreEnd = segment.pointAt(tb);
  piece.start = piece.centreStart + normal;
  piece.end = piece.centreEnd + normal;
  piece.cubic = false;
  // Ends that lie inside the segment, such as dash cuts, match neither flag bit and so do not
  // count as vertices.
  auto isVertex = [&](float t) { return (segment.vertexFlags & (t == 0 ? 1 : t == 1 ? 2 : 0)) != 0; };
  piece.startIsVertex = isVertex(ta);
  piece.endIsVertex = isVertex(tb);
  return true;
}

namespace {

// Pieces cut from one segment at most; the rest of the segment is dropped.
constexpr int kMaxPiecesPerSegment = 16383;
// A cubic range shorter than this that still does not fit is given up.
constexpr float kSmallestPiece = 1.0f / 4096;

bool allPointsEqual(const StrokeSegment& segment) {
  const int n = segment.isCubic() ? 4 : 2;
  for (int i = 1; i < n; ++i) {
    if (!(segment.points[i] == segment.points[0])) return false;
  }
  return true;
}

}  // namespace

// Returns true when the caller must stop because just the closing join was wanted. The start mode
// matters for the side's first piece alone: 0 moves to it, 1 draws a line to it, 2 leaves the link
// to the join.
bool OutlineStage::emitPiece(OutlineWriter& out, const Piece& piece, bool& produced, int startMode,
                             bool closingJoinOnly) {
  if (!produced) {
    produced = true;
    if (startMode == 0) out.move(piece.start);
    if (startMode == 1) out.line(piece.start);
    if (m_emitted != 0) join(out, piece, !closingJoinOnly);
    if (closingJoinOnly) return true;
  } else if (m_emitted != 0) {
    join(out, piece, true);
  }
  FloatPoint x{};
  if (!piece.cubic) {
    out.line(piece.end);
  } else if (intersectSegments(piece.centreStart, piece.start, piece.centreEnd, piece.end, x)) {
    // The curve is tighter than the half width on this side: the offset
    // loops back. Going out to the crossing and back over the reversed
    // offset keeps the swallowed region covered with one winding.
    out.line(x);
    out.line(piece.end);
    out.cubic(piece.c2, piece.c1, piece.start);
    out.line(x);
    out.line(piece.end);
  } else {
    out.cubic(piece.c1, piece.c2, piece.end);
  }
  m_centre = piece.centreEnd;
  m_current = piece.end;
  m_endedAtVertex = piece.endIsVertex;
  m_pieceSkipped = false;
  ++m_emitted;
  return false;
}

bool OutlineStage::strokeSide(const StrokeSubpath& subpath, OutlineWriter& out, bool reverse,
                              int startMode, bool closingJoinOnly) {
  const size_t n = subpath.segments.size();
  bool produced = false;
  for (size_t k = 0; k < n; ++k) {
    const size_t index = reverse ? n - 1 - k : k;
    const StrokeSegment& segment = subpath.segments[index];
    if (allPointsEqual(segment)) continue;
    Piece piece{};
    if (!segment.isCubic()) {
      if (!makePiece(segment, m_lineScales[index], reverse, piece)) continue;
      if (emitPiece(out, piece, produced, startMode, closingJoinOnly)) return true;
      continue;
    }
    SegmentOffsetter offsetter(*m_stroker, segment, reverse);
    float ta = offsetter.rangeStart();
    const float end = offsetter.rangeEnd();
    if (ta == end) {
      // A zero-length range (a dash dot) keeps its direction so that caps show.
      if (offsetter.pointPiece(ta, piece) && emitPiece(out, piece, produced, startMode, closingJoinOnly)) {
        return true;
      }
      continue;
    }
    if (closingJoinOnly && m_hw > 0 && offsetter.pointPiece(ta, piece)) {
      // Only the join in front of the first piece is wanted, and that needs
      // no more than where the offset starts.
      piece.cubic = true;
      if (emitPiece(out, piece, produced, startMode, closingJoinOnly)) return true;
      continue;
    }
    if (m_hw == 0) {
      offsetter.centrePiece(ta, end, piece);
      if (emitPiece(out, piece, produced, startMode, closingJoinOnly)) return true;
      continue;
    }
    // Greedy subdivision: try the whole remaining range, halve it until a fit succeeds, then go on
    // from there to the end again. If 0..1 fails and 0..0.5 fits, the next attempt is 0.5..1.
    for (int pieces = 0; ta < end && pieces < kMaxPiecesPerSegment; ++pieces) {
      float tb = end;
      bool fitted = offsetter.fitOffsetCurve(ta, tb, piece);
      while (!fitted) {
        tb = (ta + tb) / 2;
        if (tb - ta < kSmallestPiece) break;
        fitted = offsetter.fitOffsetCurve(ta, tb, piece);
      }
      if (fitted) {
        if (emitPiece(out, piece, produced, startMode, closingJoinOnly)) return true;
      } else {
        // The range is passed over without output. The flag makes the next join start from the new
        // piece's own centre, which no longer coincides with the old one.
        m_pieceSkipped = true;
      }
      ta = tb;
    }
  }
  // The count also covers earlier sides since the last resetPen. Zero means no segment had a
  // usable direction, and process falls back to dot.
  if (m_emitted == 0) return false;
  if (!subpath.closed && !closingJoinOnly) addCap(out);
  return true;
}

void OutlineStage::join(OutlineWriter& out, const Piece& piece, bool fullPass) {
  const FloatPoint cur = m_current;
  const FloatPoint s = piece.start;
  if (nearlyEqual(cur, s)) return;
  const FloatPoint k = m_centre;
  const FloatPoint kn = m_pieceSkipped ? piece.centreStart : m_centre;
  // Both normals are hw long, so the cross product is hw² times the sine of the turn. The inner
  // branch begins at a sine of 0.01, roughly 0.6 degrees; slighter turns are handled as outer
  // ones.
  if (cross(cur - k, s - kn) >= 0.01f * m_hw * m_hw) {
    // Inner side of the turn: cut the previous offset line where it meets the
    // new one, else go round through the centre.
    FloatPoint x{};
    OutlineWriter::Op& newest = out.newest();
    // Cutting the corner leaves the path at x instead of s, which works because the piece's own
    // line to its end follows. A closing join has no such line after it and must really arrive at
    // s.
    if (fullPass && newest.kind == OutlineWriter::kLine && !piece.cubic &&
        out.previous().kind != OutlineWriter::kNone && out.previous().kind != OutlineWriter::kClose &&
        intersectSegments(out.previous().end(), newest.p[0], s, piece.end, x)) {
      newest.p[0] = x;
    } else {
      out.line(k);
      if (!(kn == k)) out.line(kn);
      out.line(s);
    }
  } else if (!piece.startIsVertex && !m_endedAtVertex) {
    roundJoin(out, k, cur, s, kn);
  } else if (m_stroker->params().join == kJoinMiter) {
    miterJoin(out, k, cur, s, kn, fullPass, !piece.cubic);
  } else if (m_stroker->params().join == kJoinRound) {
    roundJoin(out, k, cur, s, kn);
  } else {
    out.line(s);
  }
  m_centre = kn;
  m_current = s;
  m_endedAtVertex = false;
  m_pieceSkipped = false;
  ++m_emitted;
}

void OutlineStage::miterJoin(OutlineWriter& out, FloatPoint k, FloatPoint cur, FloatPoint s, FloatPoint kn,
                             bool fullPass, bool pieceIsLine) {
  const FloatPoint np = cur - k;
  const FloatPoint nn = s - kn;
  FloatPoint x{};
  // The two offset lines are extended along their tangents to the tip x. When the tip is farther
  // from the centre than hw times the miter limit, a bevel is drawn: a right angle puts it at
  // 1.414·hw, so a limit of 1 bevels and 2 keeps the tip.
  if (std::fabs(cross(np, nn)) < kEpsilon || !intersectLines(cur, {np.y, -np.x}, s, {-nn.y, nn.x}, x) ||
      m_hw * m_stroker->params().miterLimit < length(x - kn)) {
    out.line(s);
    return;
  }
  // Axis-parallel sides meet exactly.
  if (k.x == cur.x) {
    x.y = cur.y;
  } else if (kn.x == s.x) {
    x.y = s.y;
  }
  if (k.y == cur.y) {
    x.x = cur.x;
  } else if (kn.y == s.y) {
    x.x = s.x;
  }
  OutlineWriter::Op& newest = out.newest();
  bool extended = false;
  if (newest.kind == OutlineWriter::kLine && out.previous().kind != OutlineWriter::kClose &&
      out.previous().kind != OutlineWriter::kNone) {
    const FloatPoint p = out.previous().end();
    const FloatPoint l = newest.p[0];
    const FloatPoint d = l - p;
    const float r = (std::fabs(d.x) + std::fabs(d.y)) * 0.75f;
    if (r > 1 && std::fabs((-d.y / r) * (x.x - l.x) + (d.x / r) * (x.y - l.y)) < m_stroker->flatness()) {
      newest.p[0] = x;  // the tip lies on the previous line's continuation
      extended = true;
    }
  }
  if (!extended) out.line(x);
  // In a full pass a line piece's own line runs on through s.
  if (!fullPass || !pieceIsLine) out.line(s);
}

void OutlineStage::roundJoin(OutlineWriter& out, FloatPoint k, FloatPoint cur, FloatPoint s, FloatPoint kn) {
  const FloatPoint np = cur - k;
  const FloatPoint nn = s - kn;
  if (dotProduct(np, nn) > m_roundJoinThreshold) {
    out.line(s);
    return;
  }
  // The two centres differ only if a piece was skipped; the arc is then drawn about the point
  // midway between them.
  const FloatPoint m = 0.5f * (k + kn);
  const float r = m_hw;
  if (r <= 0) return;
  const FloatPoint u = cur - m;
  const FloatPoint v = s - m;
  auto scaled = [r](FloatPoint p) {
    float len = length(p);
    return len > 0 ? (r / len) * p : p;
  };
  // Halves the sweep from p to q in the turning sense of appendSemicircle, at length r. Past a
  // quarter turn the perpendicular of the difference is used, because p + q nearly vanishes close
  // to a half turn; past three quarters the sum points the wrong way and is negated.
  auto bisector = [&](FloatPoint p, FloatPoint q) {
    float d = dotProduct(p, q);
    float c = cross(p, q);
    FloatPoint w;
    if (d > 0 && c <= 0) {
      w = p + q;
    } else if ((d <= 0 && c < 0) || (d < 0 && c >= 0)) {
      w = {p.y - q.y, q.x - p.x};
    } else if (d >= 0 && c > 0) {
      w = {-(p.x + q.x), -(p.y + q.y)};
    } else {
      w = p + q;
    }
    return scaled(w);
  };
  FloatPoint points[5];
  int count = 0;
  points[count++] = u;
  const float d = dotProduct(u, v);
  const float c = cross(u, v);
  // Arcs must not exceed a quarter turn, or the cosine would be negative and have no table entry.
  // Sweeps up to a quarter stay whole, up to a half are split in two, and beyond that in four.
  if (d <= 0 && c < 0) {
    points[count++] = bisector(u, v);
  } else if ((d < 0 && c >= 0) || (d >= 0 && c > 0)) {
    FloatPoint w2 = bisector(u, v);
    points[count++] = bisector(u, w2);
    points[count++] = w2;
    points[count++] = bisector(w2, v);
  }
  points[count++] = v;
  const auto& factors = arcFactors();
  for (int i = 0; i + 1 < count; ++i) {
    const FloatPoint p = points[i];
    const FloatPoint q = points[i + 1];
    // The outer tangents come from the true normals, not from the midpoint's radii, so the arc
    // leaves and meets the offsets smoothly even when the centres differ.
    const FloatPoint t1 = i == 0 ? np : p;
    const FloatPoint t2 = i + 2 == count ? nn : q;
    // Rounds the cosine to the nearest entry: an arc of 60 degrees gives 128·0.5 = 64 and a factor
    // of about 0.357.
    double index = std::floor(128.0 * dotProduct(p, q) / (double{r} * r) + 0.5);
    // Points of non-finite paths give no index: the first factor.
    if (!(index >= 0)) index = 0;
    float f = factors[static_cast<size_t>(std::min(index, 128.0))];
    out.cubic(m + p + f * FloatPoint{t1.y, -t1.x}, m + q + f * FloatPoint{-t2.y, t2.x}, m + q);
  }
}

void OutlineStage::addCap(OutlineWriter& out) {
  const FloatPoint k = m_centre;
  const FloatPoint b = m_current;
  const FloatPoint d = b - k;
  // The point on the other side of the centre line, where the reverse side begins. For k = (10, 0)
  // and d = (0, 1), e is (10, -1) and a square cap has its corners at (11, 1) and (11, -1).
  const FloatPoint e = k - d;
  switch (m_stroker->params().cap) {
    case kCapButt:
      out.line(e);
      break;
    case kCapSquare: {
      const FloatPoint out1 = b + FloatPoint{d.y, -d.x};
      const FloatPoint out2 = e + FloatPoint{d.y, -d.x};
      // A side that arrives as a line is stretched to the corner instead of gaining a point, and e
      // is left out because the way back along the same line runs through it.
      if (out.newest().kind == OutlineWriter::kLine) {
        out.newest().p[0] = out1;
        out.line(out2);
      } else {
        out.line(out1);
        out.line(out2);
        out.line(e);
      }
      break;
    }
    case kCapRound:
      appendSemicircle(out, k, d);
      break;
    default:
      return;
  }
  // With the pen now on the far side, the first piece of the reverse pass starts where the cap
  // ended and its join normally adds nothing.
  m_current = e;
  m_endedAtVertex = false;
  m_pieceSkipped = false;
  ++m_emitted;
}

void OutlineStage::strokeSingleLine(const StrokeSegment& segment, OutlineWriter& out) const {
  const FloatPoint* p = segment.points;
  const FloatPoint a = segment.pointAt(segment.t0);
  const FloatPoint b = segment.pointAt(segment.t1);
  const FloatPoint d = p[1] - p[0];
  const float len = length(d);
  const int32_t cap = m_stroker->params().cap;
  if (len == 0) {
    if (cap == kCapRound) appendCircle(out, a, m_hw);
    return;
  }
  FloatPoint v = (m_hw / len) * d;
  // Axis-parallel lines get an exact offset, free of the rounding in the division by the length.
  if (d.y == 0) v = {d.x > 0 ? m_hw : -m_hw, 0};
  if (d.x == 0) v = {0, d.y > 0 ? m_hw : -m_hw};
  const FloatPoint n{-v.y, v.x};
  switch (cap) {
    case kCapSquare:
      out.move(a - v + n);
      out.line(b + v + n);
      out.line(b + v - n);
      out.line(a - v - n);
      break;
    case kCapRound:
      out.move(b + n);
      appendSemicircle(out, b, n);
      out.line(a - n);
      // Starts at a - n and ends at a + n, so the close draws the remaining long side back to b +
      // n.
      appendSemicircle(out, a, FloatPoint{-n.x, -n.y});
      break;
    default:
      out.move(a + n);
      out.line(b + n);
      out.line(b - n);
      out.line(a - n);
      break;
  }
  out.close();
}

// A subpath without any direction leaves a mark only with round caps, as a full circle at its
// start.
void OutlineStage::dot(const StrokeSubpath& subpath, OutlineWriter& out) const {
  if (m_stroker->params().cap != kCapRound) return;
  const StrokeSegment& first = subpath.segments[0];
  appendCircle(out, first.pointAt(first.t0), m_hw);
}

}  // namespace quorrin::imaging
