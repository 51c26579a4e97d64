// Vectors, reference points, zones, graphics-state variables, and the
// move, projection and value routines that the vector instructions install.

#include "fontscaler/fixed_point.h"
#include "fontscaler/fraction.h"
#include "fontscaler/status.h"
#include "fontscaler/truetype_interpreter_internal.h"

namespace mtext::cts::tt {

namespace {

// Vector instructions store 2.14 components in the context and install the function pointers
// through which other instructions project distances and move points. A change to either vector
// also has to refresh dot, the divisor of the general move, and installGeneralMove does this after
// the components are written. When the two stretches differ, control values are kept on the scale
// of the larger one and are converted by the aspect along the projection vector, which is computed
// on first use and cached. The remaining instructions set reference points, zones and graphics
// state, where several of them clear axisFastPath because the state it depends on has changed.
void touchAndAdd(int32_t* coordinate, uint8_t* touch, uint8_t bit, int32_t d) {
  *coordinate = wrapAdd(*coordinate, d);
  *touch |= bit;
}

// Unit vector from point p2 of zp2 to point p1 of zp1, by current or
// original coordinates; rotated a quarter turn for the perpendicular form.
void lineVector(const ExecutionContext* c, int32_t p1, int32_t p2, bool original, bool perpendicular, int16_t* vx,
                int16_t* vy) {
  const GlyphElement* a = c->zp1;
  const GlyphElement* b = c->zp2;
  int32_t dx = original ? wrapSub(a->ox[p1], b->ox[p2]) : wrapSub(a->x[p1], b->x[p2]);
  int32_t dy = original ? wrapSub(a->oy[p1], b->oy[p2]) : wrapSub(a->y[p1], b->y[p2]);
  // (dx, dy) becomes (-dy, dx), a counterclockwise quarter turn: (64, 0) gives (0, 64).
  if (perpendicular) {
    int32_t t = dx;
    dx = wrapNeg(dy);
    dy = t;
  }
  normalizeVector(dx, dy, vx, vy);
}

// Must run after the new components are stored, since updateDot reads both vectors.
void installGeneralMove(ExecutionContext* c) {
  updateDot(c);
  c->move = moveGeneral;
  c->axisFastPath = 0;
}

}  // namespace

// Ignores the vectors and adds d straight to x, so it holds only while both vectors lie on the x
// axis. Even d = 0 touches the point.
bool moveX(ExecutionContext* c, GlyphElement* zone, int32_t p, int32_t d) {
  if (!validPoint(zone, p)) {
    c->error = InterpreterError::kPointRange;
    return false;
  }
  touchAndAdd(&zone->x[p], &zone->touch[p], 1, d);
  return true;
}

bool moveY(ExecutionContext* c, GlyphElement* zone, int32_t p, int32_t d) {
  if (!validPoint(zone, p)) {
    c->error = InterpreterError::kPointRange;
    return false;
  }
  touchAndAdd(&zone->y[p], &zone->touch[p], 2, d);
  return true;
}

bool moveGeneral(ExecutionContext* c, GlyphElement* zone, int32_t p, int32_t d) {
  if (!validPoint(zone, p)) {
    c->error = InterpreterError::kPointRange;
    return false;
  }
  int32_t fx = c->freeX;
  int32_t fy = c->freeY;
  if (c->dot == 0x4000) {
    if (fx != 0) touchAndAdd(&zone->x[p], &zone->touch[p], 1, mul26Dot6By2Dot14(d, fx));
    if (fy != 0) touchAndAdd(&zone->y[p], &zone->touch[p], 2, mul26Dot6By2Dot14(d, fy));
    return true;
  }
  // A component equal to dot cancels out of d * fx / dot, so d is used unchanged. This is the case
  // when the projection vector lies on that axis.
  if (fx != 0) touchAndAdd(&zone->x[p], &zone->touch[p], 1, fx == c->dot ? d : fixedMulDiv(d, fx, c->dot));
  if (fy != 0) touchAndAdd(&zone->y[p], &zone->touch[p], 2, fy == c->dot ? d : fixedMulDiv(d, fy, c->dot));
  return true;
}

int32_t projectX(const ExecutionContext*, int32_t dx, int32_t) { return dx; }
int32_t projectY(const ExecutionContext*, int32_t, int32_t dy) { return dy; }

// The dot product with a 2.14 vector: at 45 degrees (0x2D41 twice), dx = dy = 64 gives 45 + 45 =
// 90.
int32_t projectGeneral(const ExecutionContext* c, int32_t dx, int32_t dy) {
  return wrapAdd(mul26Dot6By2Dot14(dx, c->projX), mul26Dot6By2Dot14(dy, c->projY));
}

int32_t projectDual(const ExecutionContext* c, int32_t dx, int32_t dy) {
  return wrapAdd(mul26Dot6By2Dot14(dx, c->dualX), mul26Dot6By2Dot14(dy, c->dualY));
}

// The result is never closer to 0 than 1/16 (0x400), so the moves and shifts that divide by dot
// cannot divide by zero.
void updateDot(ExecutionContext* c) {
  int16_t dot = int16_t(mul2Dot14(c->projX, c->freeX) + mul2Dot14(c->projY, c->freeY));
  // Nearly perpendicular vectors would make moves explode: snap to ±1.
  if (dot > -0x400 && dot < 0x400) dot = dot < 0 ? int16_t(-0x4000) : int16_t(0x4000);
  c->dot = dot;
}

int32_t computeProjectionAspect(const ExecutionContext* c) {
  const HintingGlobals* g = c->globals;
  int32_t a = mul2Dot14(c->projY, c->projY);
  int32_t b = mul2Dot14(c->projX, c->projX);
  // The squared components go from 2.14 to 16.16 by the shift of 2 and weight the squared aspects.
  // At 45 degrees with aspects 0.75 and 1.0 this is about 0.5 * 0.5625 + 0.5 = 0.78, whose root is
  // about 0.88.
  int32_t u = saturatingAdd(fixedMul(int32_t(uint32_t(b) << 2), fixedMul(g->xAspect, g->xAspect)),
                            fixedMul(int32_t(uint32_t(a) << 2), fixedMul(g->yAspect, g->yAspect)));
  // The cap also keeps the shift by 14 below within 32 bits: 0x10000 becomes 0x40000000.
  if (u > 0x10000) return 0x10000;
  return (fracSqrt(int32_t(uint32_t(u) << 14)) + 0x2000) >> 14;
}

int32_t aspectAlongProjection(ExecutionContext* c) {
  if (c->projY == 0) return c->globals->xAspect;
  if (c->projX == 0) return c->globals->yAspect;
  // 0 means not yet computed. Instructions that can set a slanted projection vector reset it;
  // opAxisVectors need not, because axis-aligned projections return above without reading the
  // cache.
  if (c->projectionAspect == 0) c->projectionAspect = computeProjectionAspect(c);
  return c->projectionAspect;
}

int32_t controlValueEqual(ExecutionContext* c, int32_t index) {
  // Just the upper bound is handled here, as 0; a negative index must be refused by the caller.
  return index >= int32_t(c->globals->controlValueCount) ? 0 : c->globals->controlValues[index];
}

int32_t controlValueAspect(ExecutionContext* c, int32_t index) {
  // An entry of 128 read along an axis with aspect 0xC000 gives 96.
  return fixedMul(controlValueEqual(c, index), aspectAlongProjection(c));
}

int32_t singleWidthEqual(ExecutionContext* c) { return c->globals->currentState.singleWidthValue; }

int32_t singleWidthAspect(ExecutionContext* c) {
  return fixedMul(c->globals->currentState.singleWidthValue, aspectAlongProjection(c));
}

int32_t addControlValueEqual(ExecutionContext* c, int32_t index, int32_t delta) {
  int32_t* entry = &c->globals->controlValues[index];
  int32_t former = *entry;
  *entry = wrapAdd(former, delta);
  return former;
}

int32_t addControlValueAspect(ExecutionContext* c, int32_t index, int32_t delta) {
  // The delta is in pixels along the projection, while the table is on the larger stretch: 48 at
  // aspect 0xC000 is added as 64, which reads back as 48.
  int32_t divided = fixedDiv(delta, aspectAlongProjection(c));
  int32_t* entry = &c->globals->controlValues[index];
  *entry = wrapAdd(*entry, divided);
  return divided;
}

// SVTCA, SPVTCA, SFVTCA: the low bit picks x (1) or y (0).
const uint8_t* opAxisVectors(ExecutionContext* c, const uint8_t* ip, uint8_t op) {
  bool x = (op & 1) != 0;
  int16_t ax = x ? 0x4000 : 0;
  int16_t ay = x ? 0 : 0x4000;
  if (op <= 0x03) {
    c->projX = ax;
    c->projY = ay;
    // The dual projection is replaced too, which ends the effect of an earlier SDPVTL.
    c->project = c->dualProject = x ? projectX : projectY;
  }
  if (op <= 0x01 || op >= 0x04) {
    c->freeX = ax;
    c->freeY = ay;
  }
  if (op <= 0x01) {
    c->move = x ? moveX : moveY;
    c->dot = 0x4000;
    // A path that is off (0) stays off; an active one just changes its axis.
    if (c->axisFastPath != 0) c->axisFastPath = x ? 1 : 2;
    return ip;
  }
  // Only one vector was set and the other may point anywhere, so the general move is needed.
  installGeneralMove(c);
  return ip;
}

// SPVTL, SFVTL (0x06-0x09) and SDPVTL (0x86, 0x87): pops p2, then p1.
const uint8_t* opVectorToLine(ExecutionContext* c, const uint8_t* ip, uint8_t op) {
  if (!has(c, 2)) return fail(c, InterpreterError::kStackUnderflow);
  int32_t p2 = pop(c);
  int32_t p1 = pop(c);
  if (!validPoint(c->zp2, p2) || !validPoint(c->zp1, p1)) return fail(c, InterpreterError::kPointRange);
  bool perpendicular = (op & 1) != 0;
  if (op == 0x08 || op == 0x09) {
    lineVector(c, p1, p2, false, perpendicular, &c->freeX, &c->freeY);
  } else {
    lineVector(c, p1, p2, false, perpendicular, &c->projX, &c->projY);
    c->project = projectGeneral;
    // SDPVTL measures present distances along the current line and original distances along the
    // original line. The other forms let the dual projection follow projX and projY.
    if (op >= 0x86) {
      lineVector(c, p1, p2, true, perpendicular, &c->dualX, &c->dualY);
      c->dualProject = projectDual;
    } else {
      c->dualProject = projectGeneral;
    }
  }
  c->projectionAspect = 0;
  installGeneralMove(c);
  return ip;
}

// SPVFS, SFVFS: pops y, then x, used as given.
const uint8_t* opVectorFromStack(ExecutionContext* c, const uint8_t* ip, uint8_t op) {
  if (!has(c, 2)) return fail(c, InterpreterError::kStackUnderflow);
  int16_t y = int16_t(pop(c));
  int16_t x = int16_t(pop(c));
  if (op == 0x0A) {
    c->projX = x;
    c->projY = y;
    c->project = c->dualProject = projectGeneral;
  } else {
    c->freeX = x;
    c->freeY = y;
  }
  c->projectionAspect = 0;
  installGeneralMove(c);
  return ip;
}

// GPV, GFV: pushes x, then y.
const uint8_t* opGetVector(ExecutionContext* c, const uint8_t* ip, uint8_t op) {
  if (!room(c, 2)) return fail(c, InterpreterError::kStackOverflow);
  push(c, op == 0x0C ? c->projX : c->freeX);
  push(c, op == 0x0C ? c->projY : c->freeY);
  return ip;
}

const uint8_t* opFreedomToProjection(ExecutionContext* c, const uint8_t* ip, uint8_t) {
  c->freeX = c->projX;
  c->freeY = c->projY;
  // A unit vector's dot product with itself is 1.0, so no computation is needed.
  c->dot = 0x4000;
  c->move = moveGeneral;
  c->axisFastPath = 0;
  return ip;
}

const uint8_t* opSetReference(ExecutionContext* c, const uint8_t* ip, uint8_t op) {
  if (!has(c, 1)) return fail(c, InterpreterError::kStackUnderflow);
  // The number is stored unchecked, because the zone it refers to may still change; instructions
  // that use it validate it then.
  int32_t p = pop(c);
  (op == 0x10 ? c->rp0 : op == 0x11 ? c->rp1 : c->rp2) = p;
  return ip;
}

// SZP0, SZP1, SZP2, SZPS.
const uint8_t* opSetZone(ExecutionContext* c, const uint8_t* ip, uint8_t op) {
  if (!has(c, 1)) return fail(c, InterpreterError::kStackUnderflow);
  int32_t zone = pop(c);
  if (zone != 0 && zone != 1) return fail(c, InterpreterError::kZoneRange);
  GlyphElement* z = &c->zones[zone];
  if (op == 0x13 || op == 0x16) c->zp0 = z;
  if (op == 0x14 || op == 0x16) c->zp1 = z;
  if (op == 0x15 || op == 0x16) c->zp2 = z;
  c->axisFastPath = 0;
  return ip;
}

// SLOOP, SMD, SCVTCI, SSWCI, SSW, FLIPON, FLIPOFF, SDB, SDS, SCANCTRL,
// SCANTYPE: one value (FLIPON and FLIPOFF none) into the graphics state.
const uint8_t* opSetState(ExecutionContext* c, const uint8_t* ip, uint8_t op) {
  GraphicsState& gs = c->globals->currentState;
  if (op == 0x4D || op == 0x4E) {
    // Handled before the stack check, since these two take no operand.
    gs.autoFlip = op == 0x4D;
    return ip;
  }
  if (!has(c, 1)) return fail(c, InterpreterError::kStackUnderflow);
  int32_t v = pop(c);
  switch (op) {
    // loop holds the count less one: SLOOP with 3 stores 2, and the 0 that instructions leave
    // behind means a single point.
    case 0x17: c->loop = wrapSub(v, 1); break;
    case 0x1A: gs.minimumDistance = v; break;
    case 0x1D: gs.controlValueCutIn = v; break;
    case 0x1E:
      gs.singleWidthCutIn = v;
      c->axisFastPath = 0;
      break;
    case 0x1F: {
      HintingGlobals* g = c->globals;
      gs.singleWidthUnits = int16_t(v);
      // Scaled by the control value routine, so the width is comparable with table entries;
      // without a routine it is 0.
      gs.singleWidthValue =
          g->controlValueRoutine != nullptr ? g->controlValueRoutine(&g->controlValue, gs.singleWidthUnits) : 0;
      c->axisFastPath = 0;
      break;
    }
    case 0x5E: gs.deltaBase = uint16_t(v); break;
    case 0x5F: gs.deltaShift = uint16_t(v); break;
    case 0x85: {
      uint32_t word = uint32_t(v) | uint32_t(gs.scanType) << 16;
      gs.scanControl = uint16_t(word);
      gs.scanType = uint16_t(word >> 16);
      break;
    }
    default:  // 0x8D
      gs.scanType = uint16_t(v);
      break;
  }
  return ip;
}

// INSTCTRL: pops the selector, then the value; only the font program and the
// pre-program may change the flags.
const uint8_t* opInstructionControl(ExecutionContext* c, const uint8_t* ip, uint8_t) {
  if (!has(c, 2)) return fail(c, InterpreterError::kStackUnderflow);
  int32_t selector = pop(c);
  int32_t value = pop(c);
  HintingGlobals* g = c->globals;
  uint32_t& flags = g->currentState.instructionControl;
  if (g->permission) {
    // The selected bit is cleared before the value is merged in, so a value of 0 switches the flag
    // off.
    if (selector == 1) flags &= ~1u;
    if (selector == 2) flags &= ~2u;
    flags |= uint32_t(value);
  }
  // Runs without permission too, so a flag set earlier is still reported.
  if (flags & 1) c->resultFlags |= kTtHintingOff;
  return ip;
}

}  // namespace mtext::cts::tt
