#pragma once

#include <cstdint>

#include "raster/stroker.h"

namespace quorrin::imaging {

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

  void move(FloatPoint p) { push(Op{kMove, {p, {}, {}}}); }
  void line(FloatPoint p) { push(Op{kLine, {p, {}, {}}}); }
  void cubic(FloatPoint c1, FloatPoint c2, FloatPoint e) { push(Op{kCubic, {c1, c2, e}}); }
  void close() { push(Op{kClose, {}}); }
  // Writes the newest op to the path.
  void flush();

  [[nodiscard]] Op& newest() { return m_newest; }
  [[nodiscard]] const Op& previous() const { return m_previous; }

 private:
  void push(const Op& op);

  Path* m_out;
  Op m_newest{kNone, {}};
  Op m_previous{kNone, {}};
};

// A stage of the stroke chain.
class StrokeStage {
 public:
  virtual ~StrokeStage() = default;
  virtual void process(StrokeSubpath& subpath, OutlineWriter& out) = 0;
};

// Outlines of sub-paths: offset lines on both sides, joins and caps.
class OutlineStage final : public StrokeStage {
 public:
  explicit OutlineStage(const Stroker& stroker);
  void process(StrokeSubpath& subpath, OutlineWriter& out) override;

 private:
  struct Piece {
    FloatPoint centreStart;
    FloatPoint centreEnd;
    FloatPoint start;
    FloatPoint end;
    bool startIsVertex;
    bool endIsVertex;
  };

  bool strokeSide(const StrokeSubpath& subpath, OutlineWriter& out, bool reverse, int startMode,
                  bool closingJoinOnly);
  bool makePiece(const StrokeSegment& segment, bool reverse, Piece& piece) const;
  void join(OutlineWriter& out, const Piece& piece, bool fullPass);
  void miterJoin(OutlineWriter& out, FloatPoint k, FloatPoint cur, FloatPoint s, FloatPoint kn,
                 bool fullPass);
  void roundJoin(OutlineWriter& out, FloatPoint k, FloatPoint cur, FloatPoint s, FloatPoint kn);
  void addCap(OutlineWriter& out);
  void strokeSingleLine(const StrokeSegment& segment, OutlineWriter& out) const;
  void dot(const StrokeSubpath& subpath, OutlineWriter& out) const;
  void resetPen();

  const Stroker* m_stroker;
  float m_hw;
  float m_roundJoinThreshold;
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
  float m_gapThreshold = 0;
};

// Writes sub-paths as centre-line pieces.
class HairlineStage final : public StrokeStage {
 public:
  void process(StrokeSubpath& subpath, OutlineWriter& out) override;
};

// The semicircle from centre + r through centre + (r.y, -r.x) to centre - r
// as two cubics (appended).
void appendSemicircle(OutlineWriter& out, FloatPoint centre, FloatPoint r);
// A closed circle of radius r around p: move to (x, y + r), four cubics.
void appendCircle(OutlineWriter& out, FloatPoint p, float r);

}  // namespace quorrin::imaging
