#pragma once

#include <cstdint>

#include "fontdata/truetype_arithmetic.h"
#include "fontdata/truetype_opcodes.h"
#include "fonts/truetype_interpreter.h"

// The per-run state of the TrueType interpreter and what its instruction
// handlers share.
namespace quorrin::truetype {

struct LocalState;

using Handler = const uint8_t* (*)(LocalState& s, const uint8_t* ip, uint8_t opcode);
using ProjectFunction = int32_t (*)(const LocalState& s, int32_t dx, int32_t dy);
using MoveFunction = void (*)(LocalState& s, GlyphElement& zone, uint32_t point, int32_t d);

struct LocalState {
  GlyphElement* zp0;
  GlyphElement* zp1;
  GlyphElement* zp2;
  int16_t pvX, pvY, fvX, fvY, dpvX, dpvY;
  int32_t* sp;
  GlyphElement* zones;  // zone 0 (twilight), zone 1 (glyph) follows
  GlobalState* global;
  int32_t rp0, rp1, rp2;
  int32_t loop;  // SLOOP's value minus one
  int16_t dot;   // pv . fv, 2.14
  MoveFunction move;
  ProjectFunction project;
  ProjectFunction dualProject;
  bool directionScaled;      // control values read through the direction factor
  int32_t directionFactor;   // 16.16; 0 = not computed since the vectors changed
  int16_t fastPath;          // 0 none, 1 both vectors x, 2 both y
  InterpreterError error;
  const uint8_t* end;
  const uint8_t* start;
  int32_t jumpBudget;
  int32_t callBudget;
  int64_t instructionBudget;
  int32_t compatibilityMode;
  int32_t resultFlags;
  int16_t xOversampling, yOversampling;
  // The program the executing code lies in (0 control value, 1 font,
  // 2 glyph): definitions record it, so that a font-program function run
  // from 'prep' defines against the font program.
  uint8_t codeRange;
};

// Instructions one run may execute.
constexpr int64_t kInstructionsPerRun = 8'000'000;

// Stores `code` and answers the end of the range, which ends the loop.
inline const uint8_t* fail(LocalState& s, InterpreterError code) {
  s.error = code;
  return s.end;
}
inline int32_t depth(const LocalState& s) { return static_cast<int32_t>(s.sp - s.global->stackBase); }
inline bool has(const LocalState& s, int64_t n) { return n >= 0 && depth(s) >= n; }
inline bool room(const LocalState& s, int64_t n) { return s.global->stackEnd - s.sp >= n; }

// 32-bit wrap-around arithmetic without signed overflow.
using fontdata::truetype::wrapAdd;
using fontdata::truetype::wrapSub;

// Zones and points.
inline bool isTwilight(const LocalState& s, const GlyphElement* zone) { return zone == &s.zones[0]; }
// Whether `point` lies in the zone's bound; a valid glyph-zone point is
// reached (GlyphElement::reach), so it is read and written only after this.
bool validPoint(const LocalState& s, const GlyphElement* zone, int32_t point);

// Glyph programs in the compatibility mode.
inline bool compatibleGlyph(const LocalState& s) {
  return s.compatibilityMode == kCompatibilityMode && s.global->range == kRangeGlyph;
}
// Whether the projection vector measures on an oversampled (fine) grid.
bool fineProjection(const LocalState& s);
// The current round state applied to `d` with engine compensation `c`,
// on the fine grid where the compatibility mode asks for it.
int32_t roundDistance(const LocalState& s, int32_t d, int32_t c);
// Round to grid (ODD, EVEN), on the fine grid where it applies.
int32_t roundToGrid(const LocalState& s, int32_t d);

// The 16.16 factor of distances along the projection vector.
int32_t directionFactor(LocalState& s);
int32_t readCvt(LocalState& s, uint32_t index);
int32_t singleWidth(LocalState& s);
void addToCvt(LocalState& s, uint32_t index, int32_t value);

// Resets the vectors to the x axis with the axis functions.
void resetVectors(LocalState& s);

// Puts `handler` in the table for opcodes `from` to `to`.
inline void setHandlers(Handler* table, int from, int to, Handler handler) {
  for (int op = from; op <= to; ++op) table[op] = handler;
}

// The handlers of the point, vector and rounding instructions and of the
// compatibility rules.
void installGeometryHandlers(Handler* table);
// Compatibility-mode rules that the control-flow handlers ask.
bool compatibilityForcesFalse(const LocalState& s, const uint8_t* ifOpcode);
bool compatibilityZeroesStorage(const LocalState& s, int32_t index);
bool compatibilitySkipsCvtWrite(const LocalState& s, const uint8_t* behind, int32_t index);
bool compatibilityIsRange(const LocalState& s, const fontdata::truetype::ByteSequence& sequence);

// The dispatch loop.
const uint8_t* execute(LocalState& s, const uint8_t* start, const uint8_t* end);

}  // namespace quorrin::truetype
