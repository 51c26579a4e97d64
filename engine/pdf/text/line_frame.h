#pragma once

// Oriented extents of text: a writing direction and the extent of some text
// along it and across it. Runs, lines, blocks and columns of text written
// in any direction are compared in these frames.

#include <cstdint>

#include "base/rect.h"

namespace quorrin::pdf::text {

struct LineFrame {
  // Kind bits: no frame at all (every operation that meets it gives none),
  // and a loose frame, whose direction came from fewer than 2 characters
  // and may be turned to meet another frame.
  static constexpr uint32_t kNone = 1;
  static constexpr uint32_t kLoose = 2;
  // Relation codes: the same direction, a quarter turn counter-clockwise,
  // opposite, a quarter turn clockwise, another angle, not relatable.
  static constexpr uint32_t kSame = 1;
  static constexpr uint32_t kQuarter = 2;
  static constexpr uint32_t kOpposite = 4;
  static constexpr uint32_t kThreeQuarters = 8;
  static constexpr uint32_t kOtherAngle = 16;
  static constexpr uint32_t kUnrelated = 32;

  uint32_t kind = kNone;
  // The unit writing direction; across is the direction turned a quarter
  // turn counter-clockwise.
  float dx = 0, dy = 0;
  float a0 = 0, a1 = 0;
  float c0 = 0, c1 = 0;

  // A loose unturned frame over the rectangle.
  [[nodiscard]] static LineFrame fromRect(const FloatRect& r);
  // The rectangle as a frame in the orientation of `f` (none when `f` is).
  [[nodiscard]] static LineFrame fromRectIn(const FloatRect& r, const LineFrame& f);

  [[nodiscard]] bool none() const { return (kind & kNone) != 0; }
  [[nodiscard]] bool loose() const { return (kind & kLoose) != 0; }
  [[nodiscard]] float along() const { return a1 - a0; }
  [[nodiscard]] float across() const { return c1 - c0; }
  // The frame's rectangle in its own coordinates {a0, c0, a1, c1}.
  [[nodiscard]] FloatRect rect() const { return FloatRect{a0, c0, a1, c1}; }

  // How `b`'s direction stands to this frame's. Only a loose frame learns of
  // turned directions; of a firm one any other direction is unrelated.
  [[nodiscard]] uint32_t relationTo(const LineFrame& b) const;
  // This frame re-expressed in the orientation a relation code names.
  [[nodiscard]] LineFrame turned(uint32_t code) const;
  // The relation of a pair asked of its loose member (of `b` when neither
  // is loose).
  [[nodiscard]] static uint32_t pairRelation(const LineFrame& a, const LineFrame& b);
  [[nodiscard]] static bool compatible(uint32_t code) { return (code & 15) != 0; }

  // Loose `a` turned into `b`'s orientation and united with it in `b`'s
  // direction (loose only when both are); none when they do not relate.
  // This is also the smallest frame in `b`'s orientation covering both
  // for any `a`.
  [[nodiscard]] static LineFrame uniteTurned(const LineFrame& a, const LineFrame& b);
  // `a` extended by `b`: none when they do not relate, or when the union
  // would start before `a` by more than a tenth of `b`'s length (the text
  // would run backwards); two loose single characters stacked across the
  // direction turn the union a quarter turn.
  [[nodiscard]] static LineFrame merge(const LineFrame& a, const LineFrame& b);
  // `a` extended by `b` without merge's direction tests.
  [[nodiscard]] static LineFrame unite(const LineFrame& a, const LineFrame& b);
  // Whether the two share an area (touching does not count); frames at
  // another angle are tested as mapped rectangles.
  [[nodiscard]] static bool overlaps(const LineFrame& a, const LineFrame& b);
};

// Runs, blocks and columns are framed alike.
using TextFrame = LineFrame;

// How a piece of text continues a run or line (the codes of classifyPiece).
enum PieceRelation : uint32_t {
  kPieceNewLine = 1,   // starts a new line
  kPieceJoins = 2,     // continues the line without a space
  kPieceSpaced = 3,    // continues it after a word space
  kPieceFarGap = 4,    // a gap wider than a word space: undecided
  kPieceTall = 6,      // a small piece just above or below a tall line
};

// What classifyPiece reads of a run being built: its line so far, the
// piece about to join it and the two united.
struct PieceContext {
  LineFrame line;
  LineFrame piece;
  LineFrame joint;
  // Glyph count of the line so far; its average advance is the line's along
  // extent over it (0 for vertical text).
  uint32_t glyphs = 0;
  bool vertical = false;
  // The line holds tall text; its last character is a bullet mark.
  bool tallLine = false;
  bool bullet = false;
};

// How the piece of `n` glyphs continues the line: a piece much taller or
// much lower than the line, or beside it across, starts a new line; one that
// goes back more than 1.375 average advances starts one too; a gap of at
// least 0.4 advances is a word space, of more than 3 (10 after a bullet)
// undecided. `tallPiece` lets a small piece hugging a tall line join it.
[[nodiscard]] uint32_t classifyPiece(const PieceContext& run, bool tallPiece, uint32_t n);

}  // namespace quorrin::pdf::text
