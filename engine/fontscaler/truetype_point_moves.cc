// Instructions that place single points (MDAP, MIAP, MDRP, MIRP, MSIRP,
// ALIGNRP, ALIGNPTS, ISECT) and that measure or set projected positions (GC,
// SCFS, MD).

#include "fontscaler/fixed_point.h"
#include "fontscaler/truetype_interpreter_internal.h"

namespace mtext::cts::tt {

namespace {

// Takes 64 bits so that callers can pass the difference of two int32_t values without overflow.
int32_t absolute(int64_t v) { return wrap(v < 0 ? -v : v); }

// Current distance of point b (zone zb) from point a (zone za).
int32_t currentDistance(const ExecutionContext* c, const GlyphElement* za, int32_t a, const GlyphElement* zb,
                        int32_t b) {
  return c->project(c, wrapSub(zb->x[b], za->x[a]), wrapSub(zb->y[b], za->y[a]));
}

// Original distance of point b from point a: scaled originals for the
// twilight zone and composite glyphs, else the font units scaled.
int32_t originalDistance(const ExecutionContext* c, const GlyphElement* za, int32_t a, const GlyphElement* zb,
                         int32_t b) {
  const HintingGlobals* g = c->globals;
  if (isTwilight(c, za) || isTwilight(c, zb) || g->useScaledOriginals)
    return c->dualProject(c, wrapSub(zb->ox[b], za->ox[a]), wrapSub(zb->oy[b], za->oy[a]));
  int32_t dx = wrapSub(zb->oox[b], za->oox[a]);
  int32_t dy = wrapSub(zb->ooy[b], za->ooy[a]);
  // With equal stretch, projecting first needs only one scaling. Otherwise x and y must be scaled
  // separately beforehand, because a projected distance mixes both axes and can no longer be
  // scaled per axis.
  if (g->equalStretch) {
    int32_t d = c->dualProject(c, dx, dy);
    return g->controlValueRoutine != nullptr ? g->controlValueRoutine(&g->controlValue, d) : d;
  }
  if (g->fontXRoutine != nullptr) dx = g->fontXRoutine(&g->fontX, dx);
  if (g->fontYRoutine != nullptr) dy = g->fontYRoutine(&g->fontY, dy);
  return c->dualProject(c, dx, dy);
}

// Snaps a distance to the single width when its magnitude is closer than the cut-in, keeping its
// sign. With width 100 and cut-in 20, -90 becomes -100. A cut-in of zero turns the test off.
int32_t singleWidthTest(ExecutionContext* c, int32_t d) {
  int32_t cutIn = c->globals->currentState.singleWidthCutIn;
  if (cutIn == 0) return d;
  int32_t w = c->singleWidth(c);
  if (d >= 0) return absolute(int64_t(d) - w) < cutIn ? w : d;
  return absolute(-int64_t(d) - w) < cutIn ? wrapNeg(w) : d;
}

// The sign comes from the reference distance, not from r: with m = 64 and a negative reference,
// both -5 and 5 become -64. A zero reference counts as positive.
int32_t minimumDistanceTest(int32_t r, int32_t m, int32_t referenceSign) {
  if (referenceSign < 0) return r < -m ? r : -m;
  return r > m ? r : m;
}

// Compensation changes the magnitude, whatever the sign of d. A result that would cross zero stops
// there: 3 with a compensation of -8 gives 0, not -5.
int32_t addCompensation(int32_t d, int32_t compensation) {
  int64_t r = d >= 0 ? int64_t(d) + compensation : int64_t(d) - compensation;
  if ((d > 0 && r < 0) || (d < 0 && r > 0)) r = 0;
  return wrap(r);
}

bool wholePixelProjection(const ExecutionContext* c) {
  return (c->projY != 0 && c->verticalFactor == 1) || (c->projX != 0 && c->horizontalFactor == 1);
}

// MDAP and MIAP in every program.
void axisRule(ExecutionContext* c) {
  if (wholePixelProjection(c)) c->resultFlags |= kTtWholePixelAlignment;
}

// Distances measured from a phantom point of the glyph keep whole-pixel
// alignment on axes without sub-pixel positioning.
void phantomReferenceRule(ExecutionContext* c) {
  // Uses rp0 as it stands, so callers must run this before they move rp0 on to a new point.
  if (c->globals->programKind != kGlyphProgram || !wholePixelProjection(c)) return;
  const GlyphElement* z = c->zp0;
  if (z->contourCount < 1 || z->contourCount > int32_t(c->globals->maxProfile->maxContours)) return;
  int32_t first = firstPhantomPoint(z);
  if (c->rp0 == first || c->rp0 == first + 1) c->resultFlags |= kTtWholePixelAlignment;
}

// The two low opcode bits select the slot. After resetGraphicsState, slots 1 and 2 hold opposite
// values and slots 0 and 3 hold zero.
int32_t compensation(const ExecutionContext* c, uint8_t op) { return c->globals->engineCompensation[op & 3]; }

// Recognises a MIRP with no flag bits inside one known function, which is then exempt from the
// cut-in used on sub-pixel axes. The code comparison comes last, so it runs only when the cheap
// tests pass.
bool s1Matched(const ExecutionContext* c, uint8_t op) {
  return op == 0xE0 && c->renderingMode == kSubPixelRenderingMode &&
         codeMatches(c->codeStart, c->codeEnd, fontdata::truetype::kMirpFunction, true);
}

// A twilight point measured from rp0 starts out (originally and currently)
// at distance d from it along the projection vector.
void placeInTwilight(const ExecutionContext* c, const GlyphElement* z0, int32_t rp0, GlyphElement* z1, int32_t p,
                     int32_t d) {
  z1->ox[p] = wrapAdd(z0->ox[rp0], mul26Dot6By2Dot14(d, c->projX));
  z1->oy[p] = wrapAdd(z0->oy[rp0], mul26Dot6By2Dot14(d, c->projY));
  z1->x[p] = z1->ox[p];
  z1->y[p] = z1->oy[p];
}

// MIRP along an axis when both vectors lie on it and nothing else applies.
void mirpFastPath(ExecutionContext* c, uint8_t op, int32_t n, int32_t p) {
  // Single width, engine compensation and the current round function, which the long path in
  // opMirp consults, play no part here. The index n and both points have already been checked by
  // the caller.
  const HintingGlobals* g = c->globals;
  GlyphElement* z0 = c->zp0;
  GlyphElement* z1 = c->zp1;
  bool alongX = c->axisFastPath == 1;
  int32_t* cur1 = alongX ? z1->x : z1->y;
  const int32_t* org1 = alongX ? z1->ox : z1->oy;
  int32_t cur0 = alongX ? z0->x[c->rp0] : z0->y[c->rp0];
  int32_t org0 = alongX ? z0->ox[c->rp0] : z0->oy[c->rp0];
  int32_t d = g->controlValues[n];
  int32_t distance = wrapSub(org1[p], org0);
  // The exclusive or is negative exactly when the signs differ, so the control value takes the
  // direction of the original distance.
  if (g->currentState.autoFlip && (d ^ distance) < 0) d = wrapNeg(d);
  bool fineAxis = subPixelGlyphRun(c) && (alongX ? c->horizontalFactor : c->verticalFactor) != 1;
  int32_t r = d;
  if (op & 4) {
    if (int64_t(granularity(c)) * absolute(int64_t(d) - distance) > g->currentState.controlValueCutIn) d = distance;
    r = roundToGrid(c, d, 0);
  } else if (fineAxis && !s1Matched(c, op)) {
    // Without the rounding bit, a fine axis still rejects control values far from the outline. At
    // a cut-in of 68 a difference of 4 passes (64), while 5 (80) falls back to the original
    // distance.
    if (16 * int64_t(absolute(int64_t(d) - distance)) > g->currentState.controlValueCutIn) r = distance;
  }
  if (op & 8) r = minimumDistanceTest(r, g->currentState.minimumDistance / (fineAxis ? 16 : 1), distance);
  cur1[p] = wrapAdd(cur0, r);
  // This path writes the coordinate itself instead of calling move, so it has to mark the axis as
  // touched: 1 for x, 2 for y.
  z1->touch[p] |= alongX ? 1 : 2;
}

}  // namespace

const uint8_t* opMdap(ExecutionContext* c, const uint8_t* ip, uint8_t op) {
  if (!has(c, 1)) return fail(c, InterpreterError::kStackUnderflow);
  int32_t p = pop(c);
  if (!validPoint(c->zp0, p)) return fail(c, InterpreterError::kPointRange);
  c->rp0 = c->rp1 = p;
  axisRule(c);
  int32_t d = 0;
  // With the bit clear, move is still called with zero, since MDAP has to touch the point even
  // when it stays put. With it set, a position of 70 rounded to whole pixels gives 64 and a move
  // of -6.
  if (op & 1) {
    int32_t e = c->project(c, c->zp0->x[p], c->zp0->y[p]);
    d = wrapSub(c->globals->currentState.round(c, e, c->globals->engineCompensation[0]), e);
  }
  c->move(c, c->zp0, p, d);
  return ip;
}

const uint8_t* opMiap(ExecutionContext* c, const uint8_t* ip, uint8_t op) {
  if (!has(c, 2)) return fail(c, InterpreterError::kStackUnderflow);
  HintingGlobals* g = c->globals;
  int32_t n = pop(c);
  if (n < 0 || n >= int32_t(g->controlValueCount)) return fail(c, InterpreterError::kControlValueRange);
  int32_t d = c->readControlValue(c, n);
  int32_t p = pop(c);
  GlyphElement* z = c->zp0;
  if (!validPoint(z, p)) return fail(c, InterpreterError::kPointRange);
  c->rp0 = c->rp1 = p;
  axisRule(c);
  // A twilight point has no outline position, so the control value supplies both its original and
  // its current one. This must come before e is measured, or e would describe the old position.
  if (isTwilight(c, z)) {
    z->x[p] = z->ox[p] = mul26Dot6By2Dot14(d, c->projX);
    z->y[p] = z->oy[p] = mul26Dot6By2Dot14(d, c->projY);
  }
  int32_t e = c->project(c, z->x[p], z->y[p]);
  if (op & 1) {
    // Granularity tightens the cut-in on fine grids. Beyond it the control value is dropped and
    // the point's own position is rounded instead.
    if (int64_t(absolute(int64_t(d) - e)) * granularity(c) > g->currentState.controlValueCutIn) d = e;
    d = g->currentState.round(c, d, g->engineCompensation[0]);
  }
  c->move(c, z, p, wrapSub(d, e));
  return ip;
}

// Restores the original distance from rp0, after single width, rounding or compensation and
// minimum distance, by moving p by what the current distance lacks. Each stage works on the
// previous one's result, while the minimum takes its sign from d before rounding.
const uint8_t* opMdrp(ExecutionContext* c, const uint8_t* ip, uint8_t op) {
  if (!has(c, 1)) return fail(c, InterpreterError::kStackUnderflow);
  const HintingGlobals* g = c->globals;
  int32_t p = pop(c);
  if (!validPoint(c->zp0, c->rp0) || !validPoint(c->zp1, p)) return fail(c, InterpreterError::kPointRange);
  phantomReferenceRule(c);
  int32_t d = singleWidthTest(c, originalDistance(c, c->zp0, c->rp0, c->zp1, p));
  int32_t r = (op & 4) ? g->currentState.round(c, d, compensation(c, op)) : addCompensation(d, compensation(c, op));
  if (op & 8) r = minimumDistanceTest(r, g->currentState.minimumDistance / granularity(c), d);
  c->move(c, c->zp1, p, wrapSub(r, currentDistance(c, c->zp0, c->rp0, c->zp1, p)));
  // rp1 has to take the old reference point before the opcode bit below may replace rp0.
  c->rp1 = c->rp0;
  c->rp2 = p;
  if (op & 16) c->rp0 = p;
  return ip;
}

const uint8_t* opMirp(ExecutionContext* c, const uint8_t* ip, uint8_t op) {
  if (!has(c, 2)) return fail(c, InterpreterError::kStackUnderflow);
  const HintingGlobals* g = c->globals;
  int32_t n = pop(c);
  if (n < 0 || n >= int32_t(g->controlValueCount)) return fail(c, InterpreterError::kControlValueRange);
  int32_t p = pop(c);
  GlyphElement* z0 = c->zp0;
  GlyphElement* z1 = c->zp1;
  if (!validPoint(z0, c->rp0) || !validPoint(z1, p)) return fail(c, InterpreterError::kPointRange);
  c->rp1 = c->rp0;
  c->rp2 = p;
  phantomReferenceRule(c);
  if (c->axisFastPath == 1 || c->axisFastPath == 2) {
    mirpFastPath(c, op, n, p);
    if (op & 16) c->rp0 = p;
    return ip;
  }
  int32_t rp0 = c->rp0;
  int32_t d = singleWidthTest(c, c->readControlValue(c, n));
  // Must come before both distances below are measured, since it rewrites the original and the
  // current position of p.
  if (isTwilight(c, z1)) placeInTwilight(c, z0, rp0, z1, p, d);
  int32_t distance = c->dualProject(c, wrapSub(z1->ox[p], z0->ox[rp0]), wrapSub(z1->oy[p], z0->oy[rp0]));
  if (g->currentState.autoFlip && (d ^ distance) < 0) d = wrapNeg(d);
  int32_t G = granularity(c);
  // The cut-in normally belongs to the rounding bit; at a granularity of 16 it also applies
  // without it, except in the matched function.
  bool cutIn = (op & 4) != 0 || (G == 16 && !s1Matched(c, op));
  if (cutIn && int64_t(G) * absolute(int64_t(d) - distance) > g->currentState.controlValueCutIn) d = distance;
  int32_t r = (op & 4) ? g->currentState.round(c, d, compensation(c, op)) : addCompensation(d, compensation(c, op));
  if (op & 8) r = minimumDistanceTest(r, g->currentState.minimumDistance / G, distance);
  int32_t current = currentDistance(c, z0, rp0, z1, p);
  // A known font's function misplaces this point at small sizes.
  if (op == 0xE4 && g->ppem <= 10 && ip - 1 - c->codeStart == 177 && c->codeEnd - c->codeStart == 231) return ip;
  // When the move fails, returning the end of the code leaves nothing more to run, and rp0 keeps
  // its value.
  if (!c->move(c, z1, p, wrapSub(r, current))) return c->codeEnd;
  if (op & 16) c->rp0 = p;
  return ip;
}

// Sets the distance from rp0 to d directly, with no rounding or cut-in. The reference points are
// updated only after the move has succeeded, whereas MIRP sets rp1 and rp2 beforehand.
const uint8_t* opMsirp(ExecutionContext* c, const uint8_t* ip, uint8_t op) {
  if (!has(c, 2)) return fail(c, InterpreterError::kStackUnderflow);
  int32_t d = pop(c);
  int32_t p = pop(c);
  GlyphElement* z0 = c->zp0;
  GlyphElement* z1 = c->zp1;
  int32_t rp0 = c->rp0;
  if (!validPoint(z0, rp0) || !validPoint(z1, p)) return fail(c, InterpreterError::kPointRange);
  if (isTwilight(c, z1)) placeInTwilight(c, z0, rp0, z1, p, d);
  if (!c->move(c, z1, p, wrapSub(d, currentDistance(c, z0, rp0, z1, p)))) return c->codeEnd;
  c->rp1 = rp0;
  c->rp2 = p;
  if (op & 1) c->rp0 = p;
  return ip;
}

const uint8_t* opAlignrp(ExecutionContext* c, const uint8_t* ip, uint8_t) {
  if (!validPoint(c->zp0, c->rp0)) return fail(c, InterpreterError::kPointRange);
  // The whole count is checked against the stack before the first pop, so an underflow moves no
  // point.
  int64_t count = loopPoints(c);
  if (!has(c, count)) return fail(c, InterpreterError::kStackUnderflow);
  for (int64_t i = 0; i < count; ++i) {
    int32_t p = pop(c);
    phantomReferenceRule(c);
    if (!validPoint(c->zp1, p)) return fail(c, InterpreterError::kPointRange);
    // Moving by the negated distance brings the distance from rp0 to zero along the projection
    // vector.
    c->move(c, c->zp1, p, wrapNeg(currentDistance(c, c->zp0, c->rp0, c->zp1, p)));
  }
  // A loop count applies to one instruction only, so it is cleared once used.
  c->loop = 0;
  return ip;
}

const uint8_t* opAlignpts(ExecutionContext* c, const uint8_t* ip, uint8_t) {
  if (!has(c, 2)) return fail(c, InterpreterError::kStackUnderflow);
  int32_t p2 = pop(c);
  int32_t p1 = pop(c);
  if (!validPoint(c->zp1, p2) || !validPoint(c->zp0, p1)) return fail(c, InterpreterError::kPointRange);
  int32_t d = currentDistance(c, c->zp0, p1, c->zp1, p2);
  // Both moves use the distance measured beforehand. Subtracting d from the same half makes odd
  // values meet: for d = 7, p1 moves by 3 and p2 by -4.
  c->move(c, c->zp0, p1, d >> 1);
  c->move(c, c->zp1, p2, wrapSub(d >> 1, d));
  return ip;
}

// ISECT: point p of zp2 goes to the intersection of line a0-a1 (zp1) and
// line b0-b1 (zp0).
const uint8_t* opIsect(ExecutionContext* c, const uint8_t* ip, uint8_t) {
  if (!has(c, 5)) return fail(c, InterpreterError::kStackUnderflow);
  // The pops run left to right, so the topmost stack entry is b1 and the deepest is p.
  int32_t b1 = pop(c), b0 = pop(c), a1 = pop(c), a0 = pop(c), p = pop(c);
  GlyphElement* zb = c->zp0;
  GlyphElement* za = c->zp1;
  GlyphElement* zp = c->zp2;
  if (!validPoint(zb, b1) || !validPoint(zb, b0) || !validPoint(za, a1) || !validPoint(za, a0) ||
      !validPoint(zp, p))
    return fail(c, InterpreterError::kPointRange);
  zp->touch[p] |= 3;
  // All inputs are copied before p is written, because p may itself be one of the four line
  // points.
  int32_t a0x = za->x[a0], a0y = za->y[a0], b0x = zb->x[b0], b0y = zb->y[b0];
  int32_t ax = wrapSub(za->x[a1], a0x), ay = wrapSub(za->y[a1], a0y);
  int32_t bx = wrapSub(zb->x[b1], b0x), by = wrapSub(zb->y[b1], b0y);
  // The result is a0 + a * u / t. For a from (0,0) to (10,20) and b level at y = 10, t = -20 and u
  // = -10, which gives (5,10). Lines along an axis are handled separately to avoid a rounded
  // division.
  int32_t t, u;
  if (by == 0) {
    if (ax == 0) {
      zp->x[p] = a0x;
      zp->y[p] = b0y;
      return ip;
    }
    t = wrapNeg(ay);
    u = wrapSub(a0y, b0y);
  } else if (bx == 0) {
    if (ay == 0) {
      zp->x[p] = b0x;
      zp->y[p] = a0y;
      return ip;
    }
    t = wrapNeg(ax);
    u = wrapSub(a0x, b0x);
  } else if (absolute(bx) < absolute(by)) {
    // Dividing by the larger component of b keeps the ratio at or below one, so the scaled terms
    // stay small and neither branch divides by zero.
    u = wrapSub(wrapAdd(fixedMulDiv(wrapSub(a0y, b0y), bx, by), b0x), a0x);
    t = wrapSub(ax, fixedMulDiv(ay, bx, by));
  } else {
    u = wrapSub(wrapSub(a0y, b0y), fixedMulDiv(wrapSub(a0x, b0x), by, bx));
    t = wrapSub(fixedMulDiv(ax, by, bx), ay);
  }
  if (t != 0) {
    zp->x[p] = wrapAdd(a0x, fixedMulDiv(ax, u, t));
    zp->y[p] = wrapAdd(a0y, fixedMulDiv(ay, u, t));
  } else {
    // Parallel lines have no single crossing, so p goes to the average of the two segments'
    // midpoints.
    zp->x[p] = wrap((int64_t(a0x) + (ax >> 1) + b0x + (bx >> 1)) >> 1);
    zp->y[p] = wrap((int64_t(a0y) + (ay >> 1) + b0y + (by >> 1)) >> 1);
  }
  return ip;
}

// GC: projected current (0x46) or original (0x47) position.
const uint8_t* opGetCoordinate(ExecutionContext* c, const uint8_t* ip, uint8_t op) {
  if (!has(c, 1)) return fail(c, InterpreterError::kStackUnderflow);
  // The point number is read in place and overwritten by the result, so the stack depth does not
  // change.
  int32_t p = c->stackTop[-1];
  const GlyphElement* z = c->zp2;
  if (!validPoint(z, p)) return fail(c, InterpreterError::kPointRange);
  c->stackTop[-1] = op == 0x46 ? c->project(c, z->x[p], z->y[p]) : c->dualProject(c, z->ox[p], z->oy[p]);
  return ip;
}

const uint8_t* opSetCoordinate(ExecutionContext* c, const uint8_t* ip, uint8_t) {
  if (!has(c, 2)) return fail(c, InterpreterError::kStackUnderflow);
  int32_t k = pop(c);
  int32_t p = pop(c);
  GlyphElement* z = c->zp2;
  if (!validPoint(z, p)) return fail(c, InterpreterError::kPointRange);
  c->move(c, z, p, wrapSub(k, c->project(c, z->x[p], z->y[p])));
  // Twilight points have no outline to supply an original position, so it follows the new one;
  // later original distances then start from here.
  if (isTwilight(c, z)) {
    z->ox[p] = z->x[p];
    z->oy[p] = z->y[p];
  }
  return ip;
}

// MD: 0x49 measures the current outline, 0x4A the original one.
const uint8_t* opMeasureDistance(ExecutionContext* c, const uint8_t* ip, uint8_t op) {
  if (!has(c, 2)) return fail(c, InterpreterError::kStackUnderflow);
  int32_t p2 = pop(c);
  int32_t p1 = pop(c);
  if (!validPoint(c->zp0, p1) || !validPoint(c->zp1, p2)) return fail(c, InterpreterError::kPointRange);
  // Measures p1 from p2, so the point popped first is the origin: projected positions of 100 for
  // p1 and 30 for p2 give 70. Swapping the arguments would flip the sign.
  int32_t d = op == 0x49 ? currentDistance(c, c->zp1, p2, c->zp0, p1) : originalDistance(c, c->zp1, p2, c->zp0, p1);
  push(c, d);
  return ip;
}

}  // namespace mtext::cts::tt
