#pragma once

#include <cmath>
#include <cstdint>

#include "raster/stroker.h"

namespace quorrin::imaging {

// Vector arithmetic of the stroke stages.
namespace strokemath {
inline FloatPoint operator+(FloatPoint a, FloatPoint b) { return {a.x + b.x, a.y + b.y}; }
inline FloatPoint operator-(FloatPoint a, FloatPoint b) { return {a.x - b.x, a.y - b.y}; }
inline FloatPoint operator*(float k, FloatPoint a) { return {k * a.x, k * a.y}; }
inline float dotProduct(FloatPoint a, FloatPoint b) { return a.x * b.x + a.y * b.y; }
inline float cross(FloatPoint a, FloatPoint b) { return a.x * b.y - a.y * b.x; }
inline float length(FloatPoint a) { return static_cast<float>(std::sqrt(double{a.x} * a.x + double{a.y} * a.y)); }
inline float l1Length(FloatPoint a) { return std::fabs(a.x) + std::fabs(a.y); }

using imaging::intersectSegments;
}  // namespace strokemath

// The outline being written: the newest op stays modifiable until the next
// one arrives, and the one before it stays readable.
class OutlineWriter {
 public:
  enum Kind : int32_t { kNone, kMove, kLine, kCubic, kClose };
  struct Op {
    Kind kind;
    FloatPoint p[3];
    [[nodiscard]] FloatPoint end() const { return kind == kCubic ? p[2] : p[0]; }
  };

  explicit OutlineWriter(Path& out) : m_out(&out) {}
  ~OutlineWriter() { flush(); }

  void move(FloatPoint p) { begin(kMove).p[0] = p; }
  void line(FloatPoint p) { begin(kLine).p[0] = p; }
  void cubic(FloatPoint c1, FloatPoint c2, FloatPoint e) {
    Op& op = begin(kCubic);
    op.p[0] = c1;
    op.p[1] = c2;
    op.p[2] = e;
  }
  void close() { begin(kClose); }
  // Writes the newest op to the path; it becomes the previous one.
  void flush() {
    const Op& op = m_ops[m_newest];
    if (op.kind == kLine) {
      // Most ops are lines: written here, the rest out of line.
      m_out->append(op.p[0].x, op.p[0].y, kLineTo);
      advance();
    } else if (op.kind != kNone) {
      write();
    }
  }

  [[nodiscard]] Op& newest() { return m_ops[m_newest]; }
  [[nodiscard]] const Op& previous() const { return m_ops[m_newest ^ 1]; }

 private:
  // Flushes, then makes the newest op one of `kind` (its points to be set).
  Op& begin(Kind kind) {
    flush();
    Op& op = m_ops[m_newest];
    op.kind = kind;
    return op;
  }
  // Writes a move, a cubic or a close (flush writes lines itself).
  void write();
  // The newest op becomes the previous one; the newest slot is empty.
  void advance() {
    m_newest ^= 1;
    m_ops[m_newest].kind = kNone;
  }

  Path* m_out;
  // The newest op and the previous one: flushing swaps their parts.
  Op m_ops[2]{{kNone, {}}, {kNone, {}}};
  int32_t m_newest = 0;
};

// A stage of the stroke chain.
class StrokeStage {
 public:
  virtual ~StrokeStage() = default;
  virtual void process(StrokeSubpath& subpath, OutlineWriter& out) = 0;
};

// True when the projection of the cubic onto `direction` has no turning
// point inside the curve.
bool curveMonotoneAlong(FloatPoint p0, FloatPoint c1, FloatPoint c2, FloatPoint p3, FloatPoint direction);
// Moves the inner controls of `cubic` along `direction` until their
// projections lie between those of the end points. Returns 0 when the
// projection is then monotone (or the direction is zero), 1 when it is not.
int clampControlsAlong(FloatPoint direction, FloatPoint cubic[4]);

// One piece of a side of the outline: the offset of part of a centre-line
// segment, a line (start to end) or a cubic (start, c1, c2, end).
struct OffsetPiece {
  FloatPoint centreStart;
  FloatPoint centreEnd;
  FloatPoint start;
  FloatPoint c1;
  FloatPoint c2;
  FloatPoint end;
  bool cubic;
  bool startIsVertex;
  bool endIsVertex;
};

// The offset of one cubic segment at the half width, on the left of its
// traversal direction (the points are taken backwards for a reverse pass).
// Geometry is computed around the midpoint of the end points, which keeps
// the float error of far-away curves small.
class SegmentOffsetter {
 public:
  SegmentOffsetter(const Stroker& stroker, const StrokeSegment& segment, bool reverse);

  // The traversal's parameter range.
  [[nodiscard]] float rangeStart() const { return m_ta; }
  [[nodiscard]] float rangeEnd() const { return m_tb; }
  // The centre-line point at traversal parameter t (translated back).
  [[nodiscard]] FloatPoint centrePointAt(float t) const;
  // The direction of the curve at t: the first derivative, or near a cusp the
  // second or third derivative turned along the chord. `strict` accepts any
  // non-zero first derivative; otherwise it must exceed the noise floor.
  bool tangentAt(float t, bool strict, FloatPoint& d) const;
  // The normal of length hw at t (left of the tangent).
  bool offsetNormalAt(float t, FloatPoint& n) const;
  // Fits one cubic to the offset over [ta, tb]; on success `piece` holds it
  // (translated back, parameters' vertex flags set).
  bool fitOffsetCurve(float ta, float tb, OffsetPiece& piece);
  // The zero-length piece at t (a dash dot): every offset point at
  // centre + normal.
  bool pointPiece(float t, OffsetPiece& piece) const;
  // The centre line's own sub-curve over [ta, tb] (zero half width).
  void centrePiece(float ta, float tb, OffsetPiece& piece) const;

 private:
  [[nodiscard]] FloatPoint centred(float t) const;
  [[nodiscard]] FloatPoint firstDerivative(float t) const;
  bool candidateDirection(float t, FloatPoint& d) const;
  [[nodiscard]] bool isVertex(float t) const;

  const Stroker* m_stroker;
  const StrokeSegment* m_segment;
  bool m_reverse;
  FloatPoint m_p[4];  // traversal order, centred
  FloatPoint m_offset;
  FloatPoint m_a, m_b, m_c;
  float m_ta;
  float m_tb;
  float m_noise;
  float m_hw;
  FloatPoint m_chord{0, 0};  // of the piece being fitted
};

// Outlines of sub-paths: offset lines on both sides, joins and caps.
class OutlineStage final : public StrokeStage {
 public:
  OutlineStage(TransientHeap& heap, const Stroker& stroker);
  void process(StrokeSubpath& subpath, OutlineWriter& out) override;

 private:
  using Piece = OffsetPiece;

  bool strokeSide(const StrokeSubpath& subpath, OutlineWriter& out, bool reverse, int startMode,
                  bool closingJoinOnly);
  bool makePiece(const StrokeSegment& segment, float scale, bool reverse, Piece& piece) const;
  // Emits a piece with its join; returns true when the pass is to end (a
  // closing-join pass after its join).
  bool emitPiece(OutlineWriter& out, const Piece& piece, bool& produced, int startMode, bool closingJoinOnly);
  void join(OutlineWriter& out, const Piece& piece, bool fullPass);
  void miterJoin(OutlineWriter& out, FloatPoint k, FloatPoint cur, FloatPoint s, FloatPoint kn,
                 bool fullPass, bool pieceIsLine);
  void roundJoin(OutlineWriter& out, FloatPoint k, FloatPoint cur, FloatPoint s, FloatPoint kn);
  void addCap(OutlineWriter& out);
  void strokeSingleLine(const StrokeSegment& segment, OutlineWriter& out) const;
  void dot(const StrokeSubpath& subpath, OutlineWriter& out) const;
  void resetPen();

  const Stroker* m_stroker;
  float m_hw;
  float m_roundJoinThreshold;
  // Per segment of the sub-path: for a line hw / its length (negative for a
  // line of no length), which turns its direction into the offset normal in
  // both passes; 0 for a cubic.
  ArenaVector<float> m_lineScales;
  int32_t m_emitted = 0;
  FloatPoint m_current{0, 0};
  FloatPoint m_centre{0, 0};
  bool m_endedAtVertex = false;
  bool m_pieceSkipped = false;
};

// Cuts sub-paths into dashes for the next stage.
class DashStage final : public StrokeStage {
 public:
  DashStage(TransientHeap& heap, const Stroker& stroker, StrokeStage& next);
  void process(StrokeSubpath& subpath, OutlineWriter& out) override;

  [[nodiscard]] bool solid() const { return m_solid; }
  [[nodiscard]] float gapThreshold(bool curved) const { return curved ? m_curvedGapThreshold : m_gapThreshold; }

 private:
  struct Position {
    int32_t segment;
    float t;
  };
  void emitRange(const StrokeSubpath& subpath, Position from, Position to, StrokeSubpath& into) const;
  bool outsideClip(const StrokeSubpath& subpath, Position from, Position to) const;

  TransientHeap* m_heap;
  const Stroker* m_stroker;
  StrokeStage* m_next;
  bool m_solid = false;
  // Gaps at or below these show nothing: on sub-paths of straight segments,
  // and on sub-paths with curves.
  float m_gapThreshold = 0;
  float m_curvedGapThreshold = 0;
};

// The semicircle from centre + r through centre + (r.y, -r.x) to centre - r
// as two cubics (appended).
void appendSemicircle(OutlineWriter& out, FloatPoint centre, FloatPoint r);
// A closed circle of radius r around p: move to (x, y + r), four cubics.
void appendCircle(OutlineWriter& out, FloatPoint p, float r);

}  // namespace quorrin::imaging
