#include "pdf/text/line_frame.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorrin::pdf::text {
namespace {

LineFrame frame(uint32_t kind, float dx, float dy, float a0, float a1, float c0, float c1) {
  LineFrame f;
  f.kind = kind;
  f.dx = dx;
  f.dy = dy;
  f.a0 = a0;
  f.a1 = a1;
  f.c0 = c0;
  f.c1 = c1;
  return f;
}

void expectFrame(const LineFrame& f, uint32_t kind, float dx, float dy, float a0, float a1, float c0, float c1) {
  EXPECT_EQ(f.kind, kind);
  EXPECT_FLOAT_EQ(f.dx, dx);
  EXPECT_FLOAT_EQ(f.dy, dy);
  EXPECT_FLOAT_EQ(f.a0, a0);
  EXPECT_FLOAT_EQ(f.a1, a1);
  EXPECT_FLOAT_EQ(f.c0, c0);
  EXPECT_FLOAT_EQ(f.c1, c1);
}

constexpr float kHalf = 0.70710678f;

TEST(LineFrameTest, RelationsAndTurns) {
  const LineFrame firm = frame(0, 1, 0, 0, 10, 0, 2);
  const LineFrame loose = frame(LineFrame::kLoose, 1, 0, 0, 10, 0, 2);
  struct Case {
    LineFrame a;
    float dx, dy;
    uint32_t relation;
  };
  const Case cases[] = {
      {firm, 1, 0, LineFrame::kSame},          {firm, 0.995f, 0.0998f, LineFrame::kSame},
      {firm, 0, 1, LineFrame::kUnrelated},     {loose, -1, 0, LineFrame::kOpposite},
      {loose, 0, 1, LineFrame::kQuarter},      {loose, 0, -1, LineFrame::kThreeQuarters},
      {loose, kHalf, kHalf, LineFrame::kOtherAngle}, {LineFrame{}, 1, 0, LineFrame::kUnrelated},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.relationTo(frame(0, c.dx, c.dy, 0, 1, 0, 1)), c.relation) << c.dx << " " << c.dy;
  }
  const LineFrame f = frame(LineFrame::kLoose, 1, 0, 1, 3, 5, 7);
  expectFrame(f.turned(LineFrame::kQuarter), LineFrame::kLoose, 0, 1, 5, 7, -3, -1);
  expectFrame(f.turned(LineFrame::kOpposite), LineFrame::kLoose, -1, 0, -3, -1, -7, -5);
  expectFrame(f.turned(LineFrame::kThreeQuarters), LineFrame::kLoose, 0, -1, -7, -5, 1, 3);
  expectFrame(f.turned(LineFrame::kOtherAngle), LineFrame::kLoose, 0, 0, 0, 0, 0, 0);
  EXPECT_TRUE(f.turned(LineFrame::kUnrelated).none());
  // A quarter turn and three more give the frame back.
  expectFrame(f.turned(LineFrame::kQuarter).turned(LineFrame::kThreeQuarters), LineFrame::kLoose, 1, 0, 1, 3, 5, 7);
}

TEST(LineFrameTest, MergeRefusesTextRunningBackwards) {
  const LineFrame a = frame(0, 1, 0, 10, 20, 0, 2);
  // b starts before a by more than a tenth of b's length: the union starts
  // too early.
  EXPECT_TRUE(LineFrame::merge(a, frame(0, 1, 0, 0, 12, 0, 2)).none());
  // b starts before a by less than a tenth of its length.
  expectFrame(LineFrame::merge(a, frame(0, 1, 0, 9, 30, 0, 3)), 0, 1, 0, 9, 30, 0, 3);
  // b after a.
  expectFrame(LineFrame::merge(a, frame(0, 1, 0, 22, 30, -1, 2)), 0, 1, 0, 10, 30, -1, 2);
  // unite has no start test.
  expectFrame(LineFrame::unite(a, frame(0, 1, 0, 0, 12, 0, 2)), 0, 1, 0, 0, 20, 0, 2);
}

TEST(LineFrameTest, OtherAnglesNeverMergeOrUnite) {
  const LineFrame a = frame(0, 1, 0, 0, 10, 0, 2);
  const LineFrame slanted = frame(LineFrame::kLoose, kHalf, kHalf, 0, 10, 0, 2);
  EXPECT_TRUE(LineFrame::merge(a, slanted).none());
  EXPECT_TRUE(LineFrame::unite(a, slanted).none());
  EXPECT_TRUE(LineFrame::uniteTurned(slanted, a).none());
  // A loose frame turned by a half turn does unite, in the other's
  // orientation.
  const LineFrame upsideDown = frame(LineFrame::kLoose, -1, 0, -30, -20, -2, 0);
  expectFrame(LineFrame::unite(a, upsideDown), 0, 1, 0, 0, 30, 0, 2);
  expectFrame(LineFrame::uniteTurned(upsideDown, a), 0, 1, 0, 0, 30, 0, 2);
}

TEST(LineFrameTest, LooseSingleCharactersMerge) {
  const LineFrame a = frame(LineFrame::kLoose, 1, 0, 0, 10, 0, 10);
  const LineFrame beside = frame(LineFrame::kLoose, 1, 0, 12, 22, 0, 10);
  // Side by side: a firm frame along x.
  expectFrame(LineFrame::merge(a, beside), 0, 1, 0, 0, 22, 0, 10);
  EXPECT_TRUE(LineFrame::merge(beside, a).none());
  // Stacked: turned a quarter turn, running up.
  const LineFrame above = frame(LineFrame::kLoose, 1, 0, 0, 10, 12, 22);
  expectFrame(LineFrame::merge(a, above), 0, 0, 1, 0, 22, -10, 0);
  EXPECT_TRUE(LineFrame::merge(above, a).none());
}

TEST(LineFrameTest, Overlaps) {
  const LineFrame a = frame(0, 1, 0, 0, 10, 0, 2);
  EXPECT_FALSE(LineFrame::overlaps(a, frame(0, 1, 0, 10, 20, 0, 2)));  // touching
  EXPECT_TRUE(LineFrame::overlaps(a, frame(0, 1, 0, 5, 20, 0, 2)));
  EXPECT_FALSE(LineFrame::overlaps(a, LineFrame{}));
  // At 45 degrees, tested as rectangles: a square around the origin meets a
  // turned frame starting at the origin, not one far along.
  const LineFrame square = frame(LineFrame::kLoose, 1, 0, -5, 5, -5, 5);
  EXPECT_TRUE(LineFrame::overlaps(square, frame(LineFrame::kLoose, kHalf, kHalf, 0, 10, 0, 1)));
  EXPECT_FALSE(LineFrame::overlaps(square, frame(LineFrame::kLoose, kHalf, kHalf, 20, 30, 0, 1)));
}

TEST(LineFrameTest, ClassifyPiece) {
  // A line of 10 glyphs 50 long (average advance 5), 10 high.
  const LineFrame line = frame(0, 1, 0, 0, 50, 0, 10);
  const auto classify = [&](const LineFrame& piece, bool bullet, bool tall) {
    PieceContext run;
    run.line = line;
    run.piece = piece;
    run.joint = LineFrame::unite(line, piece);
    run.glyphs = 10;
    run.bullet = bullet;
    return classifyPiece(run, tall, 1);
  };
  struct Case {
    float a0, c0, c1;
    bool bullet, tall;
    uint32_t code;
  };
  const Case cases[] = {
      {75, 0, 10, false, false, kPieceFarGap},   // 5 advances after the line
      {75, 0, 10, true, false, kPieceSpaced},    // after a bullet, a wide indent stays on the line
      {51, 0, 10, false, false, kPieceJoins},    // 0.2 advances
      {52, 0, 10, false, false, kPieceSpaced},   // 0.4 advances
      {40, 0, 10, false, false, kPieceNewLine},  // 2 advances back
      {51, 12, 22, false, false, kPieceNewLine},  // wholly above
      {51, -14, -4, false, false, kPieceNewLine}, // wholly below
      {51, 10.5f, 14.5f, false, true, kPieceTall},  // a small piece just above, tall pieces allowed
      {51, 10.5f, 14.5f, false, false, kPieceNewLine},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classify(frame(0, 1, 0, c.a0, c.a0 + 5, c.c0, c.c1), c.bullet, c.tall), c.code)
        << c.a0 << " " << c.c0 << " " << c.bullet;
  }
}

}  // namespace
}  // namespace quorrin::pdf::text
