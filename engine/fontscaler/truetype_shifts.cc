// Shifts of point groups (SHP, SHC, SHZ, SHPIX), point flags (UTP, FLIPPT,
// FLIPRGON) and interpolation (IP, IUP).

#include "fontscaler/fixed_point.h"
#include "fontscaler/status.h"
#include "fontscaler/truetype_interpreter_internal.h"

namespace mtext::cts::tt {

namespace {

// Each instruction here pops its operands, checks them against the zone they index, and edits that
// zone's points in place. SHP, SHC and SHZ take one displacement from referenceShift and apply it
// with shiftPoint, while SHPIX builds its own from a stack amount. Touch bits 1 (x) and 2 (y) link
// the instructions: shifts, IP and the move routines set them, UTP clears them, and IUP uses the
// points that carry them as anchors for the rest. Instructions that repeat over several points put
// loop back to 0 once they finish, and a failure partway leaves the points already handled
// changed.
struct ReferenceShift {
  const GlyphElement* zone;
  int32_t point;
  int32_t dx, dy;
};

// The displacement of rp1 (odd opcodes, zone zp0) or rp2 (even, zp1) along
// the freedom vector; false (0x1112 stored) for an invalid reference.
bool referenceShift(ExecutionContext* c, uint8_t op, ReferenceShift* shift) {
  const GlyphElement* z = (op & 1) ? c->zp0 : c->zp1;
  int32_t r = (op & 1) ? c->rp1 : c->rp2;
  if (!validPoint(z, r)) {
    c->error = InterpreterError::kPointRange;
    return false;
  }
  int32_t d = c->project(c, wrapSub(z->x[r], z->ox[r]), wrapSub(z->y[r], z->oy[r]));
  shift->zone = z;
  shift->point = r;
  // The displacement is measured along the projection vector but applied along the freedom vector,
  // hence the division by their dot product. With projection on x and freedom at 45 degrees, d =
  // 64 gives dx = 64 and dy = 64, which again projects to 64. A dot of 0x4000 is 1.0 and needs no
  // division.
  if (c->dot == 0x4000) {
    shift->dx = mul26Dot6By2Dot14(d, c->freeX);
    shift->dy = mul26Dot6By2Dot14(d, c->freeY);
  } else {
    shift->dx = fixedMulDiv(d, c->freeX, c->dot);
    shift->dy = fixedMulDiv(d, c->freeY, c->dot);
  }
  return true;
}

// Touching depends on the freedom vector and not on the distance, so a shift by 0 still anchors
// the point for IUP. The caller must have validated p.
void shiftPoint(const ExecutionContext* c, GlyphElement* z, int32_t p, int32_t dx, int32_t dy, bool touch) {
  if (c->freeX != 0) {
    z->x[p] = wrapAdd(z->x[p], dx);
    if (touch) z->touch[p] |= 1;
  }
  if (c->freeY != 0) {
    z->y[p] = wrapAdd(z->y[p], dy);
    if (touch) z->touch[p] |= 2;
  }
}

// IUP and SHC work in glyph programs, and in the pre-program only on the
// twilight zone; SHZ likewise, for the zone it names.
bool zoneAllowed(const ExecutionContext* c, const GlyphElement* zone) {
  uint8_t kind = c->globals->programKind;
  return kind == kGlyphProgram || (kind == kPreProgram && isTwilight(c, zone));
}

bool fitsInt32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// One axis of a zone for IUP: current, original and reference coordinates.
struct Axis {
  int32_t* cur;
  const int32_t* org;
  // May be in other units than cur and org, so it is used just for ratios and for ordering the two
  // anchors.
  const int32_t* ref;
  uint8_t bit;
};

// Moves the untouched points strictly between touched points t1 and t2
// (cyclically within [start, end]) by interpolating between them.
void interpolateRun(const Axis& a, int32_t start, int32_t end, int32_t t1, int32_t t2) {
  int32_t lo = t1, hi = t2;
  // Ordering the anchors by reference coordinate keeps range from being negative, whichever way
  // the contour runs.
  if (a.ref[t1] >= a.ref[t2]) {
    lo = t2;
    hi = t1;
  }
  int64_t range = int64_t(a.ref[hi]) - a.ref[lo];
  int64_t span = int64_t(a.cur[hi]) - a.cur[lo];
  int64_t dlo = int64_t(a.cur[lo]) - a.org[lo];
  int64_t dhi = int64_t(a.cur[hi]) - a.org[hi];
  // With a single touched point t1 equals t2, and the walk visits all other points of the contour.
  // range is then 0, so they all shift by as much as that point moved.
  for (int32_t p = t1 == end ? start : t1 + 1; p != t2; p = p == end ? start : p + 1) {
    int64_t v;
    if (range == 0) {
      v = a.cur[p] + dlo;
    } else if (a.org[p] <= a.org[lo]) {
      // Points outside the anchors' original span are not extrapolated but move along with the
      // nearer anchor.
      v = a.org[p] + dlo;
    } else if (a.org[p] >= a.org[hi]) {
      v = a.org[p] + dhi;
    } else if (span <= 0x7FFF && range <= 0x7FFF) {
      // Half the range is added for rounding: anchors at 0 and 100 that now lie at 0 and 120 send
      // a reference of 33 to (120 * 33 + 50) / 100 = 40.
      v = a.cur[lo] + (span * (int64_t(a.ref[p]) - a.ref[lo]) + (range >> 1)) / range;
    } else if (fitsInt32(span) && fitsInt32(range)) {
      v = a.cur[lo] + int64_t(fixedMul(wrap(int64_t(a.ref[p]) - a.ref[lo]), fixedDiv(int32_t(span), int32_t(range))));
    } else {
      // References or positions more than 2^31 apart: exact, in 128 bits.
      v = a.cur[lo] + int64_t(__int128(span) * (int64_t(a.ref[p]) - a.ref[lo]) / range);
    }
    a.cur[p] = wrap(v);
  }
}

}  // namespace

const uint8_t* opShp(ExecutionContext* c, const uint8_t* ip, uint8_t op) {
  ReferenceShift shift;
  // referenceShift has already stored the error, so ending the run is all that remains.
  if (!referenceShift(c, op, &shift)) return c->codeEnd;
  int64_t count = loopPoints(c);
  if (!has(c, count)) return fail(c, InterpreterError::kStackUnderflow);
  for (int64_t i = 0; i < count; ++i) {
    int32_t p = pop(c);
    if (!validPoint(c->zp2, p)) return fail(c, InterpreterError::kPointRange);
    // The displacement was fixed before the first pop, so a reference point that is itself in the
    // list is shifted too without altering what the others receive.
    shiftPoint(c, c->zp2, p, shift.dx, shift.dy, true);
  }
  c->loop = 0;
  return ip;
}

const uint8_t* opShc(ExecutionContext* c, const uint8_t* ip, uint8_t op) {
  if (!has(c, 1)) return fail(c, InterpreterError::kStackUnderflow);
  int32_t contour = pop(c);
  GlyphElement* z = c->zp2;
  if (!zoneAllowed(c, z)) return fail(c, InterpreterError::kNotAllowedHere);
  if (contour < 0 || contour >= z->contourCount) return fail(c, InterpreterError::kContourRange);
  int32_t start = z->startPoints[contour];
  int32_t end = z->endPoints[contour];
  // Checking the end of the contour and the sign of its start covers every index of the loop
  // below; a start past the end makes the loop empty.
  if (!validPoint(z, end) || start < 0) return fail(c, InterpreterError::kPointRange);
  ReferenceShift shift;
  if (!referenceShift(c, op, &shift)) return c->codeEnd;
  for (int32_t p = start; p <= end; ++p) {
    // The reference already holds its displacement and would be moved twice. The zone is compared
    // as well, because the same index in the other zone is a different point.
    if (shift.zone == z && p == shift.point) continue;
    shiftPoint(c, z, p, shift.dx, shift.dy, true);
  }
  return ip;
}

const uint8_t* opShz(ExecutionContext* c, const uint8_t* ip, uint8_t op) {
  if (!has(c, 1)) return fail(c, InterpreterError::kStackUnderflow);
  int32_t e = pop(c);
  if (e != 0 && e != 1) return fail(c, InterpreterError::kZoneRange);
  // The zone comes from the operand, not from zp2, and the zone pointers stay as they are.
  GlyphElement* z = &c->zones[e];
  if (!zoneAllowed(c, z)) return fail(c, InterpreterError::kNotAllowedHere);
  if (z->contourCount <= 0) return fail(c, InterpreterError::kPointRange);
  int32_t first = z->startPoints[0];
  int32_t last = z->endPoints[z->contourCount - 1];
  if (!validPoint(z, first) || !validPoint(z, last)) return fail(c, InterpreterError::kPointRange);
  ReferenceShift shift;
  if (!referenceShift(c, op, &shift)) return c->codeEnd;
  for (int32_t p = first; p <= last; ++p) {
    if (shift.zone == z && p == shift.point) continue;
    // Unlike SHP and SHC, this leaves the touch bits alone, so a later IUP still treats these
    // points as untouched.
    shiftPoint(c, z, p, shift.dx, shift.dy, false);
  }
  return ip;
}

const uint8_t* opShpix(ExecutionContext* c, const uint8_t* ip, uint8_t) {
  int64_t count = loopPoints(c);
  // The extra value is the amount, which lies on top of the point numbers.
  if (!has(c, count + 1)) return fail(c, InterpreterError::kStackUnderflow);
  int32_t amount = pop(c);
  const HintingGlobals* g = c->globals;
  int32_t dx = c->freeX != 0 ? mul26Dot6By2Dot14(amount, c->freeX) : 0;
  int32_t dy = c->freeY != 0 ? mul26Dot6By2Dot14(amount, c->freeY) : 0;
  // The amount counts pixels of the larger stretch and is reduced on the other axis: 64 along x
  // with xAspect 0xC000 moves points by 48.
  dx = fixedMul(dx, g->xAspect);
  dy = fixedMul(dy, g->yAspect);
  if (subPixelGlyphRun(c)) {
    // Known functions that nudge stems for whole-pixel rendering.
    const uint8_t* s = c->codeStart;
    const uint8_t* e = c->codeEnd;
    if (codeMatches(s, e, fontdata::truetype::kShiftFunction, true) ||
        codeMatches(s, e, fontdata::truetype::kShiftPixelFunction, true) ||
        codeMatches(s, e, fontdata::truetype::kShiftFlagFunction, true)) {
      dx = dy = 0;
    } else if (codeMatches(s, e, fontdata::truetype::kVerticalShiftFunction, true)) {
      dx = 0;
      // Shifts of more than one pixel (64) are dropped altogether, not clamped.
      if (dy < -64 || dy > 64) dy = 0;
    }
  }
  for (int64_t i = 0; i < count; ++i) {
    int32_t p = pop(c);
    if (!validPoint(c->zp2, p)) return fail(c, InterpreterError::kPointRange);
    shiftPoint(c, c->zp2, p, dx, dy, true);
  }
  c->loop = 0;
  return ip;
}

const uint8_t* opUtp(ExecutionContext* c, const uint8_t* ip, uint8_t) {
  if (!has(c, 1)) return fail(c, InterpreterError::kStackUnderflow);
  int32_t p = pop(c);
  if (!validPoint(c->zp0, p)) return fail(c, InterpreterError::kPointRange);
  // Just the axes in which the freedom vector has a part are released; the coordinates keep their
  // values until IUP moves them.
  if (c->freeX != 0) c->zp0->touch[p] &= uint8_t(~1u);
  if (c->freeY != 0) c->zp0->touch[p] &= uint8_t(~2u);
  return ip;
}

const uint8_t* opFlipPoint(ExecutionContext* c, const uint8_t* ip, uint8_t) {
  int64_t count = loopPoints(c);
  if (!has(c, count)) return fail(c, InterpreterError::kStackUnderflow);
  for (int64_t i = 0; i < count; ++i) {
    int32_t p = pop(c);
    if (!validPoint(c->zp0, p)) return fail(c, InterpreterError::kPointRange);
    // Relies on the flag being 0 or 1. A point listed twice ends up as it began.
    c->zp0->onCurve[p] = uint8_t(1 - c->zp0->onCurve[p]);
  }
  c->loop = 0;
  return ip;
}

const uint8_t* opFlipRangeOn(ExecutionContext* c, const uint8_t* ip, uint8_t) {
  if (!has(c, 2)) return fail(c, InterpreterError::kStackUnderflow);
  int32_t hi = pop(c);
  int32_t lo = pop(c);
  if (!validPoint(c->zp0, hi) || !validPoint(c->zp0, lo)) return fail(c, InterpreterError::kPointRange);
  // If lo is above hi nothing changes, though both must still be valid points.
  for (int32_t p = lo; p <= hi; ++p) c->zp0->onCurve[p] = 1;
  return ip;
}

const uint8_t* opIp(ExecutionContext* c, const uint8_t* ip, uint8_t) {
  int64_t count = loopPoints(c);
  if (!has(c, count)) return fail(c, InterpreterError::kStackUnderflow);
  GlyphElement* z0 = c->zp0;
  GlyphElement* z1 = c->zp1;
  GlyphElement* z2 = c->zp2;
  int32_t r1 = c->rp1, r2 = c->rp2;
  if (!validPoint(z0, r1) || !validPoint(z1, r2)) return fail(c, InterpreterError::kPointRange);
  // One twilight zone is enough to switch all three to scaled originals, since distances between
  // zones make sense only in common units.
  bool scaled = isTwilight(c, z0) || isTwilight(c, z1) || isTwilight(c, z2) || c->globals->useScaledOriginals;
  const int32_t* o0x = scaled ? z0->ox : z0->oox;
  const int32_t* o0y = scaled ? z0->oy : z0->ooy;
  const int32_t* o1x = scaled ? z1->ox : z1->oox;
  const int32_t* o1y = scaled ? z1->oy : z1->ooy;
  const int32_t* o2x = scaled ? z2->ox : z2->oox;
  const int32_t* o2y = scaled ? z2->oy : z2->ooy;
  // The original distance uses the dual projection and the present one the plain projection. With
  // range 1000, a present distance of 640 and a point originally 250 from rp1, the target is 640 *
  // 250 / 1000 = 160.
  int32_t range = c->dualProject(c, wrapSub(o1x[r2], o0x[r1]), wrapSub(o1y[r2], o0y[r1]));
  int32_t current = c->project(c, wrapSub(z1->x[r2], z0->x[r1]), wrapSub(z1->y[r2], z0->y[r1]));
  for (int64_t i = 0; i < count; ++i) {
    int32_t p = pop(c);
    if (!validPoint(z2, p)) return fail(c, InterpreterError::kPointRange);
    // moveX is installed only when both vectors lie on x, so the coordinates can be used directly
    // without projecting.
    if (range != 0 && c->move == moveX) {
      z2->x[p] = wrapAdd(z0->x[r1], fixedMulDiv(wrapSub(z1->x[r2], z0->x[r1]), wrapSub(o2x[p], o0x[r1]), range));
      z2->touch[p] |= 1;
    } else if (range != 0 && c->move == moveY) {
      z2->y[p] = wrapAdd(z0->y[r1], fixedMulDiv(wrapSub(z1->y[r2], z0->y[r1]), wrapSub(o2y[p], o0y[r1]), range));
      z2->touch[p] |= 2;
    } else {
      int32_t now = c->project(c, wrapSub(z2->x[p], z0->x[r1]), wrapSub(z2->y[p], z0->y[r1]));
      int32_t target;
      if (range != 0) {
        target = fixedMulDiv(current, c->dualProject(c, wrapSub(o2x[p], o0x[r1]), wrapSub(o2y[p], o0y[r1])), range);
      } else {
        // Coincident references: keep the point's original offset from rp1,
        // measured in pixels.
        target = c->dualProject(c, wrapSub(z2->ox[p], z0->ox[r1]), wrapSub(z2->oy[p], z0->oy[r1]));
      }
      // The move routine takes a distance to add, not a position, and it also sets the touch bits.
      c->move(c, z2, p, wrapSub(target, now));
    }
  }
  c->loop = 0;
  return ip;
}

// IUP[y] (0x30) and IUP[x] (0x31): untouched points follow the touched ones
// of their contour.
const uint8_t* opIup(ExecutionContext* c, const uint8_t* ip, uint8_t op) {
  GlyphElement* z = c->zp2;
  if (!zoneAllowed(c, z)) return fail(c, InterpreterError::kNotAllowedHere);
  // The axis comes from the opcode alone; the projection and freedom vectors play no part.
  bool x = op == 0x31;
  const int32_t* ref = c->globals->useScaledOriginals ? (x ? z->ox : z->oy) : (x ? z->oox : z->ooy);
  Axis a{x ? z->x : z->y, x ? z->ox : z->oy, ref, uint8_t(x ? 1 : 2)};
  for (int32_t k = 0; k < z->contourCount; ++k) {
    int32_t start = z->startPoints[k];
    int32_t end = z->endPoints[k];
    if (start > end) continue;
    if (start < 0 || !validPoint(z, end)) return fail(c, InterpreterError::kPointRange);
    int32_t first = start;
    while (first <= end && !(z->touch[first] & a.bit)) ++first;
    // Without a touched point there is nothing to follow, so the contour stays where it is.
    if (first > end) continue;
    int32_t t1 = first;
    // Each pass handles the gap from one touched point to the next, wrapping past the end, until
    // it is back at the first. Interpolated points are not marked touched, so they never become
    // anchors for a later gap.
    do {
      int32_t t2 = t1 == end ? start : t1 + 1;
      while (!(z->touch[t2] & a.bit)) t2 = t2 == end ? start : t2 + 1;
      interpolateRun(a, start, end, t1, t2);
      t1 = t2;
    } while (t1 != first);
  }
  return ip;
}

}  // namespace mtext::cts::tt
