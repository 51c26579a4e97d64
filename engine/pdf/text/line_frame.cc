/*
 * Describes text boxes by a direction (dx, dy) and extents along it (a0 to a1) and across it (c0
 * to c1), and decides how such boxes combine. relationTo classifies the angle between two frames
 * and turned re-expresses a frame in the other's axes; merge, unite and overlaps compare extents
 * only after that step. A default LineFrame is the answer when two frames cannot be joined.
 * classifyPiece uses the same frames to decide whether a piece of text continues a line.
 */
#include "pdf/text/line_frame.h"

#include <algorithm>
#include <cmath>

#include "base/matrix.h"

namespace quorrin::pdf::text {

namespace {

// For unit directions this allows about 8 degrees either way, as a cosine for parallel and as a
// sine for quarter turns.
constexpr float kParallel = 0.99f;

// The union of `p` and `q` in `p`'s direction.
LineFrame unionIn(const LineFrame& p, const LineFrame& q, uint32_t kind) {
  LineFrame u;
  u.kind = kind;
  u.dx = p.dx;
  u.dy = p.dy;
  u.a0 = std::min(p.a0, q.a0);
  u.a1 = std::max(p.a1, q.a1);
  u.c0 = std::min(p.c0, q.c0);
  u.c1 = std::max(p.c1, q.c1);
  return u;
}

// Whether extending `a` to `u` starts the text before `a` by more than a
// tenth of the joining frame's length `length`.
bool runsBackwards(const LineFrame& a, const LineFrame& u, float length) { return a.a0 > u.a0 + length / 10; }

// The rotation carrying page points into the frame's (along, across).
imaging::Matrix frameMatrix(const LineFrame& f) { return imaging::Matrix{f.dx, -f.dy, f.dy, f.dx, 0, 0}; }

}  // namespace

LineFrame LineFrame::fromRect(const FloatRect& r) {
  LineFrame f;
  f.kind = kLoose;
  f.dx = 1;
  f.a0 = r.x0;
  f.a1 = r.x1;
  f.c0 = r.y0;
  f.c1 = r.y1;
  return f;
}

LineFrame LineFrame::fromRectIn(const FloatRect& r, const LineFrame& f) {
  // A frame from a rectangle is loose, which is what lets it take a quarter or opposite turn.
  const LineFrame frame = fromRect(r);
  return frame.turned(frame.relationTo(f));
}

uint32_t LineFrame::relationTo(const LineFrame& b) const {
  if (none() || b.none()) return kUnrelated;
  const float dot = dx * b.dx + dy * b.dy;
  if ((dx == b.dx && dy == b.dy) || dot > kParallel) return kSame;
  // Only a loose frame may turn, so the relation is not symmetric and the order of the operands
  // matters.
  if (!loose()) return kUnrelated;
  if (dot < -kParallel) return kOpposite;
  const float cross = dx * b.dy - dy * b.dx;
  // From (1, 0) to (0, 1) the cross product is 1, a quarter turn.
  if (cross > kParallel) return kQuarter;
  if (cross < -kParallel) return kThreeQuarters;
  return kOtherAngle;
}

LineFrame LineFrame::turned(uint32_t code) const {
  LineFrame t;
  t.kind = kind;
  switch (code) {
    case kSame:
      return *this;
    // Extents 0..10 along and 0..2 across with direction (1, 0) become 0..2 along and -10..0
    // across with (0, 1). Negated bounds swap places so that the lower one stays first.
    case kQuarter:
      t.dx = -dy;
      t.dy = dx;
      t.a0 = c0;
      t.a1 = c1;
      t.c0 = -a1;
      t.c1 = -a0;
      return t;
    case kOpposite:
      t.dx = -dx;
      t.dy = -dy;
      t.a0 = -a1;
      t.a1 = -a0;
      t.c0 = -c1;
      t.c1 = -c0;
      return t;
    case kThreeQuarters:
      t.dx = dy;
      t.dy = -dx;
      t.a0 = -c1;
      t.a1 = -c0;
      t.c0 = a0;
      t.c1 = a1;
      return t;
    // Only the kind survives here, so overlaps handles this angle before it turns anything.
    case kOtherAngle:
      return t;
    default:
      return LineFrame{};
  }
}

uint32_t LineFrame::pairRelation(const LineFrame& a, const LineFrame& b) {
  // Asks from the loose side when there is one, because a fixed frame reports anything but
  // parallel as unrelated.
  return a.loose() ? a.relationTo(b) : b.relationTo(a);
}

LineFrame LineFrame::uniteTurned(const LineFrame& a, const LineFrame& b) {
  const LineFrame at = a.turned(a.relationTo(b));
  if (!compatible(pairRelation(at, b))) return LineFrame{};
  // The result takes the direction of b and stays loose only if both were.
  return unionIn(b, at, at.loose() && b.loose() ? kLoose : 0);
}

// Joins b after a in reading order, and refuses when b would start the text too far before a.
// unite does the same joining without the order test.
LineFrame LineFrame::merge(const LineFrame& a, const LineFrame& b) {
  if (!compatible(pairRelation(a, b))) return LineFrame{};
  if (!a.loose() && !b.loose()) {
    const LineFrame u = unionIn(a, b, 0);
    return runsBackwards(a, u, b.along()) ? LineFrame{} : u;
  }
  if (b.loose()) {
    const LineFrame bt = b.turned(b.relationTo(a));
    if (!compatible(pairRelation(a, bt))) return LineFrame{};
    LineFrame u = unionIn(a, bt, a.loose() ? (bt.kind & kLoose) : 0);
    if (!a.loose()) return runsBackwards(a, u, b.along()) ? LineFrame{} : u;
    LineFrame at = a.turned(a.relationTo(u));
    // Two single characters stacked across the direction: the text runs
    // across it.
    if (u.along() - at.along() < u.across() - at.across()) {
      u = u.turned(kQuarter);
      at = at.turned(kQuarter);
    }
    // Here b may not start before a at all. The bounds come from min, max and sign changes, which
    // do not round, so the exact comparison holds.
    if (at.a0 != u.a0) return LineFrame{};
    // Growth along the direction settles it, so the frame is no longer loose; a b within the
    // extent of a leaves it loose.
    if (u.a1 > at.a1) u.kind &= ~kLoose;
    return u;
  }
  const LineFrame u = uniteTurned(a, b);
  if (u.none()) return u;
  const LineFrame at = a.turned(a.relationTo(u));
  return runsBackwards(at, u, b.along()) ? LineFrame{} : u;
}

LineFrame LineFrame::unite(const LineFrame& a, const LineFrame& b) {
  if (!compatible(pairRelation(a, b))) return LineFrame{};
  if (b.loose()) {
    const LineFrame bt = b.turned(b.relationTo(a));
    if (!compatible(pairRelation(a, bt))) return LineFrame{};
    return unionIn(a, bt, a.loose() ? (bt.kind & kLoose) : 0);
  }
  if (a.loose()) return uniteTurned(a, b);
  return unionIn(a, b, 0);
}

bool LineFrame::overlaps(const LineFrame& a, const LineFrame& b) {
  if (a.none() || b.none()) return false;
  // At an arbitrary angle the extents share no axes, so the rectangles are tested through a matrix
  // instead.
  if ((a.loose() && a.relationTo(b) == kOtherAngle) || b.relationTo(a) == kOtherAngle) {
    imaging::Matrix inverse;
    if (imaging::invertMatrix(inverse, frameMatrix(b)) == 0) return false;
    imaging::Matrix t;
    imaging::concatMatrix(t, inverse, frameMatrix(a));
    return imaging::mappedRectsOverlap(a.rect(), b.rect(), t, true);
  }
  const LineFrame r = a.turned(a.relationTo(b));
  if (r.none()) return false;
  const float lo = std::max(r.a0, b.a0), hi = std::min(r.a1, b.a1);
  const float lo2 = std::max(r.c0, b.c0), hi2 = std::min(r.c1, b.c1);
  // Boxes that merely touch do not overlap: 0..5 and 5..9 share a length of 0.
  if (lo > hi || lo2 > hi2 || hi - lo == 0) return false;
  return hi2 - lo2 != 0;
}

// The tests run from height to position across the line to the gap along it, and the first match
// decides. Here m is the mean glyph advance, the unit for the gaps.
uint32_t classifyPiece(const PieceContext& run, bool tallPiece, uint32_t n) {
  float m = 0;
  if (!run.vertical && run.glyphs > 0 && !run.line.none()) {
    m = std::fabs(run.line.a1 - run.line.a0) / static_cast<float>(run.glyphs);
  }
  const LineFrame f = run.line.turned(run.line.relationTo(run.joint));
  const LineFrame l = run.piece.turned(run.piece.relationTo(run.joint));
  const float o = f.across(), u = l.across(), d = run.joint.across();
  // With o = 20 and u = 10, 20 > 16 holds, and a joint height of 35 is below 40, so the piece
  // counts as tall.
  if (tallPiece && o > u * 8 / 5 && d < o + 2 * u) return kPieceTall;
  if (u > 2 * o || (run.tallLine && o > 2 * u)) return kPieceNewLine;
  // The sum is the joint height of two boxes that just touch. For heights of 10 and 10, a joint
  // height of 19 gives 0.95 and a new line, while 17 gives 0.85 and goes on.
  const float s = o + u;
  // Lying beside the line across, or hardly overlapping it.
  if (d > s + d * 0x1p-23f || d / s > 0.9f) return kPieceNewLine;
  // Without an advance from the line, the piece's own length over n stands in.
  if (m == 0 && n > 0) m = run.piece.along() / static_cast<float>(n);
  // With no advance at all, only the order along the line can decide.
  if (m == 0) return f.a1 > l.a0 ? kPieceNewLine : kPieceJoins;
  const float g = l.a0 - f.a1;
  if (g < 0 && -g > 1.375f * m) return kPieceNewLine;
  if (g >= 0 && g > m * (run.bullet ? 10.0f : 3.0f)) return kPieceFarGap;
  // For m = 10 without a bullet, a gap of 3 joins, 4 is spaced, 31 is far, and an overlap of 14
  // starts a new line.
  return g >= m * 4 / 10 ? kPieceSpaced : kPieceJoins;
}

}  // namespace quorrin::pdf::text
