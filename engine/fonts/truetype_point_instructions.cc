// The geometric half of the TrueType interpreter: vectors, projections and
// moves, control value accessors, rounding, and the instructions that
// measure, move, interpolate, align and flip points.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "fonts/truetype_geometry.h"
#include "fonts/truetype_interpreter_internal.h"

namespace quorrin::truetype {
namespace {

// Changes vectors, reference points and outlines on behalf of the opcodes that
// installGeometryHandlers enters in the dispatch table. A handler tests the stack depth with has
// or loopCount before it pops, as pop itself tests nothing, and then passes the point numbers
// through validPoint before it touches a zone. Distances are read through s.project and
// s.dualProject and are mostly written back through s.move as the difference between the wanted
// and the current distance. These three pointers and the cached direction factor depend on the
// vectors, so code that writes a vector must call vectorsChanged before anything measures or
// moves. A handler returns ip to go on, or s.end with s.error set to stop the run.
int32_t pop(LocalState& s) { return *--s.sp; }

// (a * b + |c| / 2) / c on the whole 32-bit operands, rounded away from
// zero and saturated.
int32_t mulDivWide(int32_t a, int32_t b, int32_t c) {
  // A zero divisor saturates by the sign of the product; a product of 0 counts as positive and
  // gives INT32_MAX.
  if (c == 0) return (int64_t{a} * b) < 0 ? INT32_MIN : INT32_MAX;
  const int64_t product = int64_t{a} * b;
  const bool negative = (product < 0) != (c < 0);
  const uint64_t magnitude = product < 0 ? 0 - static_cast<uint64_t>(product)
                                         : static_cast<uint64_t>(product);
  // Widening c before the negation gives INT32_MIN its true magnitude of 2^31.
  const uint64_t divisor = c < 0 ? 0 - static_cast<uint64_t>(int64_t{c}) : static_cast<uint64_t>(c);
  // Adding half the divisor to the magnitude rounds halves away from zero for both signs: -3 * 5 /
  // 2 gives (15 + 1) / 2 = 8 and then -8.
  const uint64_t q = (magnitude + divisor / 2) / divisor;
  if (q > 0x7FFFFFFFu) return negative ? INT32_MIN : INT32_MAX;
  return negative ? -static_cast<int32_t>(q) : static_cast<int32_t>(q);
}

// ---- Projections and moves -------------------------------------------------

int32_t projectX(const LocalState&, int32_t dx, int32_t) { return dx; }
int32_t projectY(const LocalState&, int32_t, int32_t dy) { return dy; }
// The two products are rounded separately before they are added, so an oblique projection can
// differ by a unit from one rounded at the end. With a vector of (0x2D41, 0x2D41), dx = 64 and dy
// = 0 give 45.
int32_t projectGeneral(const LocalState& s, int32_t dx, int32_t dy) {
  return wrapAdd(mul2Dot14(dx, s.pvX), mul2Dot14(dy, s.pvY));
}
// Same sum as projectGeneral over the dual vector, which differs from the projection vector only
// after SDPVTL took it from the original outline.
int32_t dualProjectGeneral(const LocalState& s, int32_t dx, int32_t dy) {
  return wrapAdd(mul2Dot14(dx, s.dpvX), mul2Dot14(dy, s.dpvY));
}

// Bit 0 of touched stands for x and bit 1 for y. The bit is set even when d is 0, which MDAP
// without rounding relies on to mark a point as placed.
void moveX(LocalState&, GlyphElement& zone, uint32_t p, int32_t d) {
  zone.x[p] = wrapAdd(zone.x[p], d);
  zone.touched[p] |= 1;
}
void moveY(LocalState&, GlyphElement& zone, uint32_t p, int32_t d) {
  zone.y[p] = wrapAdd(zone.y[p], d);
  zone.touched[p] |= 2;
}
// Moves the point along the freedom vector until its projection has grown by d, which takes d *
// component / dot on each axis. With the projection on x and a freedom vector of (0x2D41, 0x2D41),
// dot is 0x2D41 as well, so a distance of 64 adds 64 to both x and y.
void moveGeneral(LocalState& s, GlyphElement& zone, uint32_t p, int32_t d) {
  auto along = [&](int16_t component) {
    // A dot of 1.0 needs no division. The next line saves it too when component and dot cancel
    // out.
    if (s.dot == 0x4000) return mul2Dot14(d, component);
    return component == s.dot ? d : mulDiv(d, component, s.dot);
  };
  // An axis on which the freedom vector has no component keeps both its coordinate and its touch
  // bit.
  if (s.fvX != 0) {
    zone.x[p] = wrapAdd(zone.x[p], along(s.fvX));
    zone.touched[p] |= 1;
  }
  if (s.fvY != 0) {
    zone.y[p] = wrapAdd(zone.y[p], along(s.fvY));
    zone.touched[p] |= 2;
  }
}

// The dot product pv . fv, kept away from zero.
void updateDot(LocalState& s) {
  auto term = [](int32_t a, int32_t b) { return (a * b + 8192) >> 14; };
  auto dot = static_cast<int16_t>(term(s.pvX, s.fvX) + term(s.pvY, s.fvY));
  // Nearly perpendicular vectors would make moveGeneral and referenceShift divide by almost
  // nothing, or by zero. A dot of 500 would stretch a move about 33 times; replaced by 0x4000 it
  // leaves the move at d times the freedom vector. The sign is kept.
  if (dot >= -1023 && dot <= 1023) dot = dot < 0 ? -0x4000 : 0x4000;
  s.dot = dot;
}

// Chooses the projection, dual projection and move functions for the
// vectors: axis vectors get the one-coordinate forms, which give the same
// results as the general ones.
void vectorsChanged(LocalState& s) {
  // Must come first: the choice of the move function below reads s.dot.
  updateDot(s);
  // Zero marks the cached factor as stale; directionFactor() computes it again when a control
  // value is next scaled.
  s.directionFactor = 0;
  s.project = s.pvX == 0x4000 && s.pvY == 0 ? projectX
              : s.pvX == 0 && s.pvY == 0x4000 ? projectY
                                              : projectGeneral;
  s.dualProject = s.dpvX == 0x4000 && s.dpvY == 0 ? projectX
                  : s.dpvX == 0 && s.dpvY == 0x4000 ? projectY
                                                    : dualProjectGeneral;
  // The projection vector need not lie on x here. With the projection on y and the freedom on x
  // the product is 0, updateDot turns it into 0x4000, and moveGeneral would likewise add exactly d
  // to x.
  if (s.dot == 0x4000 && s.fvX == 0x4000 && s.fvY == 0) {
    s.move = moveX;
  } else if (s.dot == 0x4000 && s.fvX == 0 && s.fvY == 0x4000) {
    s.move = moveY;
  } else {
    s.move = moveGeneral;
  }
}

// ---- Operand helpers -------------------------------------------------------

bool zoneOf(LocalState& s, int32_t number, GlyphElement** zone) {
  // Zone numbers come from the font's stack, so they are tested before they index the two zones.
  if (number != 0 && number != 1) return false;
  *zone = &s.zones[number];
  return true;
}

// The minimum distance and cut-in factor of the compatibility mode.
int32_t fineFactor(const LocalState& s) { return compatibleGlyph(s) && fineProjection(s) ? 16 : 1; }

// Distance type compensation: adds c with the sign rule (no rounding).
int32_t compensate(int32_t d, int32_t c) {
  // A local Rounding switched to kOff applies the compensation without disturbing the round state
  // that the program has set.
  Rounding off;
  off.state = RoundState::kOff;
  return off.round(d, c);
}

// Sets the result flag of whole-pixel alignment when the projection has a
// component along an axis that is not oversampled.
void noteWholePixel(LocalState& s) {
  // With the projection on x, xOversampling 4 and yOversampling 1 the flag stays clear: the y
  // component is 0 and x is oversampled. An oblique vector sets it when either axis has a factor
  // of 1.
  if ((s.pvY != 0 && s.yOversampling == 1) || (s.pvX != 0 && s.xOversampling == 1)) {
    s.resultFlags |= kWholePixelAlignment;
  }
}

// Whether `point` is the first phantom point of `zone`.
bool isOriginPhantom(const GlyphElement& zone, int32_t point) {
  // In a zone without contours the point count is 0, so point 0 answers true.
  return point >= 0 && static_cast<uint32_t>(point) == zonePointCount(zone);
}

// The result is a relative to b, so swapping the two points flips its sign.
int32_t projectCurrent(const LocalState& s, const GlyphElement& za, uint32_t a,
                       const GlyphElement& zb, uint32_t b) {
  return s.project(s, wrapSub(za.x[a], zb.x[b]), wrapSub(za.y[a], zb.y[b]));
}

// The original distance from point b (zone zb) to point a (zone za) as
// MDRP measures it: scaled originals in the twilight zone or with the
// use-original flag, else the unscaled coordinates scaled to the device.
int32_t measureOriginal(const LocalState& s, const GlyphElement& za, uint32_t a,
                        const GlyphElement& zb, uint32_t b, bool scaledOriginals,
                        ProjectFunction project) {
  // MIAP, MIRP and MSIRP place twilight points by writing their scaled originals and not their
  // unscaled coordinates, so a distance that involves the twilight zone has to come from the
  // scaled ones.
  if (scaledOriginals || s.global->useOriginal) {
    return project(s, wrapSub(za.originalX[a], zb.originalX[b]),
                   wrapSub(za.originalY[a], zb.originalY[b]));
  }
  const GlobalState& g = *s.global;
  // Subtracting in font units and scaling afterwards rounds the distance itself, instead of
  // subtracting two coordinates that were each rounded before.
  const int32_t dx = wrapSub(za.unscaledX[a], zb.unscaledX[b]);
  const int32_t dy = wrapSub(za.unscaledY[a], zb.unscaledY[b]);
  // With equal scales the order of projecting and scaling does not matter, so one scaling of the
  // projected distance is enough. Unequal scales must be applied per axis before the projection
  // mixes x and y.
  if (g.squareScaling) return g.uniformScaler.scale(project(s, dx, dy));
  return project(s, g.xScaler.scale(dx), g.yScaler.scale(dy));
}

// The loop count of a loop instruction (0x1110 when negative below -1 or
// the stack lacks the points); -1 on failure.
int64_t loopCount(LocalState& s, int32_t extra) {
  // Widened first, as s.loop can be INT32_MAX and adding one would overflow. A loop of 0 stands
  // for one point and -1 for none.
  const int64_t count = int64_t{s.loop} + 1;
  // Testing the whole count at once lets the callers pop their points in a loop without further
  // tests. The extra covers operands besides the points, such as the amount of SHPIX.
  if (count < 0 || !has(s, count + extra)) {
    // The error is stored here, so callers return s.end themselves instead of calling fail, which
    // would overwrite it.
    s.error = InterpreterError::kStackUnderflow;
    return -1;
  }
  return count;
}

// ---- Vector instructions ---------------------------------------------------

const uint8_t* opSvtca(LocalState& s, const uint8_t* ip, uint8_t op) {
  // Odd opcodes choose the x axis, even ones the y axis.
  const bool x = (op & 1) != 0;
  const int16_t vx = x ? 0x4000 : 0, vy = x ? 0 : 0x4000;
  if (op <= 0x01) {  // SVTCA
    s.pvX = s.fvX = s.dpvX = vx;
    s.pvY = s.fvY = s.dpvY = vy;
  } else if (op <= 0x03) {  // SPVTCA
    // The dual vector follows the projection vector, so original distances are measured along the
    // same axis until SDPVTL separates the two.
    s.pvX = s.dpvX = vx;
    s.pvY = s.dpvY = vy;
  } else {  // SFVTCA
    s.fvX = vx;
    s.fvY = vy;
  }
  vectorsChanged(s);
  return ip;
}

const uint8_t* opVectorToLine(LocalState& s, const uint8_t* ip, uint8_t op) {
  if (!has(s, 2)) return fail(s, InterpreterError::kStackUnderflow);
  const int32_t p1 = pop(s);  // zp2
  const int32_t p2 = pop(s);  // zp1
  // The point popped first belongs to zp2 and the second to zp1; the vector runs from the first to
  // the second.
  if (!validPoint(s, s.zp2, p1) || !validPoint(s, s.zp1, p2)) return fail(s, InterpreterError::kPointRange);
  const bool perpendicular = (op & 1) != 0;
  auto unit = [&](const int32_t* x2, const int32_t* y2, const int32_t* x1, const int32_t* y1) {
    int32_t dx = wrapSub(x2[p2], x1[p1]);
    int32_t dy = wrapSub(y2[p2], y1[p1]);
    // A quarter turn counterclockwise: (3, 4) becomes (-4, 3). The old dx is kept aside because dx
    // is overwritten before dy takes it.
    if (perpendicular) {
      const int32_t t = dx;
      dx = wrapSub(0, dy);
      dy = t;
    }
    return normaliseVector(dx, dy);
  };
  const GlyphElement& a = *s.zp2;
  const GlyphElement& b = *s.zp1;
  const Vector2Dot14 v = unit(b.x, b.y, a.x, a.y);
  if (op <= 0x07 || op >= 0x86) {  // SPVTL, SDPVTL
    s.pvX = v.x;
    s.pvY = v.y;
    if (op >= 0x86) {
      // The projection vector comes from the current outline, the dual one from the same two
      // points in the original outline, so original distances are measured along the line as it
      // was before any moves.
      const Vector2Dot14 d = unit(b.originalX, b.originalY, a.originalX, a.originalY);
      s.dpvX = d.x;
      s.dpvY = d.y;
    } else {
      s.dpvX = v.x;
      s.dpvY = v.y;
    }
  } else {  // SFVTL
    s.fvX = v.x;
    s.fvY = v.y;
  }
  vectorsChanged(s);
  return ip;
}

const uint8_t* opVectorFromStack(LocalState& s, const uint8_t* ip, uint8_t op) {
  if (!has(s, 2)) return fail(s, InterpreterError::kStackUnderflow);
  // y lies on top because x was pushed first. Just the low 16 bits count, read as 2.14, and the
  // pair is taken as given without being normalised.
  const auto y = static_cast<int16_t>(pop(s));
  const auto x = static_cast<int16_t>(pop(s));
  if (op == 0x0A) {
    s.pvX = s.dpvX = x;
    s.pvY = s.dpvY = y;
  } else {
    s.fvX = x;
    s.fvY = y;
  }
  vectorsChanged(s);
  return ip;
}

const uint8_t* opGetVector(LocalState& s, const uint8_t* ip, uint8_t op) {
  // This instruction pops nothing, so it needs two free cells rather than operands.
  if (!room(s, 2)) return fail(s, InterpreterError::kStackOverflow);
  *s.sp++ = op == 0x0C ? s.pvX : s.fvX;
  *s.sp++ = op == 0x0C ? s.pvY : s.fvY;
  return ip;
}

const uint8_t* opSfvtpv(LocalState& s, const uint8_t* ip, uint8_t) {
  s.fvX = s.pvX;
  s.fvY = s.pvY;
  vectorsChanged(s);
  return ip;
}

const uint8_t* opIsect(LocalState& s, const uint8_t* ip, uint8_t) {
  if (!has(s, 5)) return fail(s, InterpreterError::kStackUnderflow);
  // The order of the pops matters: both points of line a lie in zp0, both of line b in zp1, and
  // the point to place, pushed first, in zp2.
  const int32_t a0 = pop(s), a1 = pop(s), b0 = pop(s), b1 = pop(s), p = pop(s);
  if (!validPoint(s, s.zp0, a0) || !validPoint(s, s.zp0, a1) || !validPoint(s, s.zp1, b0) ||
      !validPoint(s, s.zp1, b1) || !validPoint(s, s.zp2, p)) {
    return fail(s, InterpreterError::kPointRange);
  }
  auto at = [](const GlyphElement* z, int32_t i) { return Point26Dot6{z->x[i], z->y[i]}; };
  const Point26Dot6 r = intersectLines(at(s.zp0, a0), at(s.zp0, a1), at(s.zp1, b0), at(s.zp1, b1));
  s.zp2->x[p] = r.x;
  s.zp2->y[p] = r.y;
  // Both axes are marked whatever the freedom vector is, since the point was set in x and y
  // directly and not through s.move.
  s.zp2->touched[p] |= 3;
  return ip;
}

// ---- Zones, references, loop ---------------------------------------------------

const uint8_t* opSrp(LocalState& s, const uint8_t* ip, uint8_t op) {
  // The number is stored untested. Whether it is valid depends on the zone pointer in force when
  // it is used, so the instructions that use a reference point validate it then.
  if (!has(s, 1)) return fail(s, InterpreterError::kStackUnderflow);
  const int32_t v = pop(s);
  (op == 0x10 ? s.rp0 : op == 0x11 ? s.rp1 : s.rp2) = v;
  return ip;
}

const uint8_t* opSzp(LocalState& s, const uint8_t* ip, uint8_t op) {
  if (!has(s, 1)) return fail(s, InterpreterError::kStackUnderflow);
  GlyphElement* zone;
  if (!zoneOf(s, pop(s), &zone)) return fail(s, InterpreterError::kZoneRange);
  // Opcode 0x16 passes all three tests and sets the three zone pointers together.
  if (op == 0x13 || op == 0x16) s.zp0 = zone;
  if (op == 0x14 || op == 0x16) s.zp1 = zone;
  if (op == 0x15 || op == 0x16) s.zp2 = zone;
  return ip;
}

const uint8_t* opSloop(LocalState& s, const uint8_t* ip, uint8_t) {
  if (!has(s, 1)) return fail(s, InterpreterError::kStackUnderflow);
  // SLOOP 1 stores 0, the state to which the loop instructions return after use. SLOOP 0 stores
  // -1, which makes the next one process no points, and lower values fail in loopCount.
  s.loop = wrapSub(pop(s), 1);
  return ip;
}

// ---- Rounding ----------------------------------------------------------------

const uint8_t* opRoundState(LocalState& s, const uint8_t* ip, uint8_t op) {
  // Opcode 0x18 has no case of its own and keeps this initial grid state.
  RoundState state = RoundState::kGrid;
  switch (op) {
    case 0x19: state = RoundState::kHalfGrid; break;
    case 0x3D: state = RoundState::kDoubleGrid; break;
    case 0x7A: state = RoundState::kOff; break;
    case 0x7C: state = RoundState::kUpToGrid; break;
    case 0x7D: state = RoundState::kDownToGrid; break;
    default: break;
  }
  s.global->current.rounding.state = state;
  return ip;
}

const uint8_t* opSuperRound(LocalState& s, const uint8_t* ip, uint8_t op) {
  if (!has(s, 1)) return fail(s, InterpreterError::kStackUnderflow);
  const int32_t n = pop(s);
  if (op == 0x76) {
    s.global->current.rounding.setSuper(n);
  } else {
    s.global->current.rounding.setSuper45(n);
  }
  return ip;
}

const uint8_t* opRound(LocalState& s, const uint8_t* ip, uint8_t op) {
  if (!has(s, 1)) return fail(s, InterpreterError::kStackUnderflow);
  // The low two opcode bits choose the compensation. Opcodes 0x68 to 0x6B round with it, while
  // 0x6C to 0x6F apply it without rounding.
  const int32_t c = s.global->compensation[op & 3];
  s.sp[-1] = op < 0x6C ? roundDistance(s, s.sp[-1], c) : compensate(s.sp[-1], c);
  return ip;
}

// ---- Point instructions --------------------------------------------------------

const uint8_t* opMdap(LocalState& s, const uint8_t* ip, uint8_t op) {
  if (!has(s, 1)) return fail(s, InterpreterError::kStackUnderflow);
  const int32_t p = pop(s);
  if (!validPoint(s, s.zp0, p)) return fail(s, InterpreterError::kPointRange);
  int32_t d = 0;
  if ((op & 1) != 0) {
    // A point's position is its projection measured from the origin. If 70 rounds to 64, the point
    // moves by -6; without rounding d stays 0 and the move just touches the point.
    const int32_t now = s.project(s, s.zp0->x[p], s.zp0->y[p]);
    d = wrapSub(roundDistance(s, now, 0), now);
  }
  s.move(s, *s.zp0, static_cast<uint32_t>(p), d);
  s.rp0 = s.rp1 = p;
  noteWholePixel(s);
  return ip;
}

const uint8_t* opMiap(LocalState& s, const uint8_t* ip, uint8_t op) {
  if (!has(s, 2)) return fail(s, InterpreterError::kStackUnderflow);
  const int32_t index = pop(s);
  const int32_t p = pop(s);
  // The negative test comes before the cast, which would otherwise turn -1 into a huge index.
  // readCvt has no test of its own.
  if (index < 0 || static_cast<uint32_t>(index) >= s.global->cvtCapacity) {
    return fail(s, InterpreterError::kControlValueRange);
  }
  if (!validPoint(s, s.zp0, p)) return fail(s, InterpreterError::kPointRange);
  GlyphElement& z = *s.zp0;
  int32_t v = readCvt(s, static_cast<uint32_t>(index));
  // A twilight point has no outline position to start from, so it is first put at distance v along
  // the projection vector, in both the original and the current coordinates. The move below then
  // adds just what rounding changes.
  if (isTwilight(s, &z)) {
    z.x[p] = z.originalX[p] = mul2Dot14(v, s.pvX);
    z.y[p] = z.originalY[p] = mul2Dot14(v, s.pvY);
  }
  const int32_t now = s.project(s, z.x[p], z.y[p]);
  if ((op & 1) != 0) {
    // Multiplying the gap by 16 on a fine axis has the effect of a cut-in 16 times smaller. With
    // the default cut-in of 68, a control value of 100 against a position of 160 has a gap of 60
    // and is kept; on a fine axis 960 exceeds 68 and the point's own position wins.
    const int64_t gap = std::llabs(int64_t{v} - now) * fineFactor(s);
    if (gap > s.global->current.controlValueCutIn) v = now;
    v = roundDistance(s, v, 0);
  }
  s.move(s, z, static_cast<uint32_t>(p), wrapSub(v, now));
  s.rp0 = s.rp1 = p;
  noteWholePixel(s);
  return ip;
}

// The single width test of MDRP and MIRP.
int32_t applySingleWidth(LocalState& s, int32_t d) {
  const GraphicsStateBlock& gs = s.global->current;
  // A cut-in of 0 switches the test off; the strict comparison below could not succeed then
  // either.
  if (gs.singleWidthCutIn == 0) return d;
  const int32_t sw = singleWidth(s);
  // Magnitudes are compared and the sign is put back afterwards. With a width of 100 and a cut-in
  // of 20, a distance of -110 has a gap of 10 and becomes -100, while -120 has a gap of 20 and
  // stays.
  const int64_t gap = std::llabs(std::llabs(int64_t{d}) - sw);
  if (gap < gs.singleWidthCutIn) return d >= 0 ? sw : wrapSub(0, sw);
  return d;
}

// Keeps `d` at least the minimum distance in the direction of `sign`.
int32_t keepMinimum(const LocalState& s, int32_t d, int32_t sign) {
  // The caller passes the unrounded distance as the sign, because rounding may have reduced d to
  // 0. An original of -20 rounded to 0 becomes -64 with the default minimum, or -4 on a fine axis.
  // A sign of 0 counts as positive.
  const int32_t minimum = s.global->current.minimumDistance / fineFactor(s);
  if (sign >= 0) return d < minimum ? minimum : d;
  return d > -minimum ? -minimum : d;
}

const uint8_t* opMdrp(LocalState& s, const uint8_t* ip, uint8_t op) {
  if (!has(s, 1)) return fail(s, InterpreterError::kStackUnderflow);
  const int32_t p = pop(s);
  if (!validPoint(s, s.zp1, p) || !validPoint(s, s.zp0, s.rp0)) return fail(s, InterpreterError::kPointRange);
  const auto up = static_cast<uint32_t>(p), r0 = static_cast<uint32_t>(s.rp0);
  const bool twilight = isTwilight(s, s.zp0) || isTwilight(s, s.zp1);
  // The wanted distance comes from the original outline along the dual vector, while the move
  // below compares it with the current distance along the projection vector.
  int32_t original = measureOriginal(s, *s.zp1, up, *s.zp0, r0, twilight, s.dualProject);
  original = applySingleWidth(s, original);
  const int32_t c = s.global->compensation[op & 3];
  // The opcode bits are independent switches: 16 makes the point the new rp0, 8 keeps the minimum
  // distance, 4 rounds, and the low two choose the compensation.
  int32_t d = (op & 4) != 0 ? roundDistance(s, original, c) : compensate(original, c);
  if ((op & 8) != 0) d = keepMinimum(s, d, original);
  if (isOriginPhantom(*s.zp0, s.rp0)) noteWholePixel(s);
  // The point moves by what is missing: a wanted distance of 128 against a current one of 100
  // moves it by 28.
  s.move(s, *s.zp1, up, wrapSub(d, projectCurrent(s, *s.zp1, up, *s.zp0, r0)));
  // rp1 must take the old rp0 before the opcode's bit 16 replaces it.
  s.rp1 = s.rp0;
  s.rp2 = p;
  if ((op & 16) != 0) s.rp0 = p;
  return ip;
}

const uint8_t* opMirp(LocalState& s, const uint8_t* ip, uint8_t op) {
  if (!has(s, 2)) return fail(s, InterpreterError::kStackUnderflow);
  const int32_t index = pop(s);
  const int32_t p = pop(s);
  if (index < 0 || static_cast<uint32_t>(index) >= s.global->cvtCapacity) {
    return fail(s, InterpreterError::kControlValueRange);
  }
  if (!validPoint(s, s.zp1, p) || !validPoint(s, s.zp0, s.rp0)) return fail(s, InterpreterError::kPointRange);
  const auto up = static_cast<uint32_t>(p), r0 = static_cast<uint32_t>(s.rp0);
  const bool wholePixel = isOriginPhantom(*s.zp0, s.rp0);
  s.rp1 = s.rp0;
  s.rp2 = p;
  GlyphElement& z = *s.zp1;
  const GlyphElement& zr = *s.zp0;
  int32_t v = applySingleWidth(s, readCvt(s, static_cast<uint32_t>(index)));
  // The twilight point is created at the reference point's original position plus v along the
  // projection vector. This must precede the measurement of g, which reads these originals.
  if (isTwilight(s, &z)) {
    z.originalX[up] = wrapAdd(zr.originalX[r0], mul2Dot14(v, s.pvX));
    z.originalY[up] = wrapAdd(zr.originalY[r0], mul2Dot14(v, s.pvY));
    z.x[up] = z.originalX[up];
    z.y[up] = z.originalY[up];
  }
  const int32_t g = s.dualProject(s, wrapSub(z.originalX[up], zr.originalX[r0]),
                                  wrapSub(z.originalY[up], zr.originalY[r0]));
  // The exclusive or is negative when the signs differ. With an original distance of -90, a
  // control value of 100 becomes -100, so one table entry serves both directions. It has to happen
  // before the cut-in test, which would otherwise see a gap of 190.
  if (s.global->current.autoFlip != 0 && ((v ^ g) < 0)) v = wrapSub(0, v);
  const int32_t c = s.global->compensation[op & 3];
  const int32_t cutIn = s.global->current.controlValueCutIn;
  const int32_t k = fineFactor(s);
  if ((op & 4) != 0) {
    // A control value too far from the outline gives way to the original distance: 100 against 190
    // differs by 90, more than the default cut-in of 68, so 190 is rounded instead.
    if (std::llabs(int64_t{v} - g) * k > cutIn) v = g;
    v = roundDistance(s, v, c);
  } else {
    v = compensate(v, c);
    // On a fine axis of the compatibility mode the cut-in still applies.
    if (k == 16 && !(op == 0xE0 && compatibilityIsRange(s, fontdata::truetype::kMirpFunction)) &&
        std::llabs(int64_t{v} - g) * k > cutIn) {
      // The original distance is taken as measured, without the compensation applied above.
      v = g;
    }
  }
  // The side is decided by the original distance g, not by v, whose sign may differ when auto flip
  // is off.
  if ((op & 8) != 0) v = keepMinimum(s, v, g);
  if (wholePixel) noteWholePixel(s);
  s.move(s, z, up, wrapSub(v, projectCurrent(s, z, up, zr, r0)));
  if ((op & 16) != 0) s.rp0 = p;
  return ip;
}

const uint8_t* opMsirp(LocalState& s, const uint8_t* ip, uint8_t op) {
  if (!has(s, 2)) return fail(s, InterpreterError::kStackUnderflow);
  const int32_t distance = pop(s);
  const int32_t p = pop(s);
  if (!validPoint(s, s.zp1, p) || !validPoint(s, s.zp0, s.rp0)) return fail(s, InterpreterError::kPointRange);
  const auto up = static_cast<uint32_t>(p), r0 = static_cast<uint32_t>(s.rp0);
  GlyphElement& z = *s.zp1;
  const GlyphElement& zr = *s.zp0;
  // As in MIRP, a twilight point gets its original position from the reference point, here with
  // the distance from the stack. The current position starts there too, so the move below has a
  // defined start.
  if (isTwilight(s, &z)) {
    z.originalX[up] = wrapAdd(zr.originalX[r0], mul2Dot14(distance, s.pvX));
    z.originalY[up] = wrapAdd(zr.originalY[r0], mul2Dot14(distance, s.pvY));
    z.x[up] = z.originalX[up];
    z.y[up] = z.originalY[up];
  }
  // The distance is used as popped, with no rounding, cut-in or minimum distance.
  s.move(s, z, up, wrapSub(distance, projectCurrent(s, z, up, zr, r0)));
  s.rp1 = s.rp0;
  s.rp2 = p;
  if ((op & 1) != 0) s.rp0 = p;
  return ip;
}

const uint8_t* opAlignrp(LocalState& s, const uint8_t* ip, uint8_t) {
  const int64_t count = loopCount(s, 0);
  if (count < 0) return s.end;
  // The loop count serves one instruction. Resetting it before the remaining tests keeps it from
  // leaking into the next one.
  s.loop = 0;
  // The reference point matters only when there are points to align, so a count of 0 passes with
  // an invalid rp0.
  if (count > 0 && !validPoint(s, s.zp0, s.rp0)) return fail(s, InterpreterError::kPointRange);
  if (isOriginPhantom(*s.zp0, s.rp0)) noteWholePixel(s);
  for (int64_t i = 0; i < count; ++i) {
    const int32_t p = pop(s);
    if (!validPoint(s, s.zp1, p)) return fail(s, InterpreterError::kPointRange);
    const auto up = static_cast<uint32_t>(p);
    // Moving by the negated distance brings the projected distance to the reference point to zero.
    s.move(s, *s.zp1, up,
           wrapSub(0, projectCurrent(s, *s.zp1, up, *s.zp0, static_cast<uint32_t>(s.rp0))));
  }
  return ip;
}

const uint8_t* opAlignpts(LocalState& s, const uint8_t* ip, uint8_t) {
  if (!has(s, 2)) return fail(s, InterpreterError::kStackUnderflow);
  const int32_t a = pop(s);  // zp1
  const int32_t b = pop(s);  // zp0
  if (!validPoint(s, s.zp1, a) || !validPoint(s, s.zp0, b)) return fail(s, InterpreterError::kPointRange);
  const auto ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
  const int32_t d = projectCurrent(s, *s.zp1, ua, *s.zp0, ub);
  // The two shifts differ by exactly d, so an odd distance leaves no remainder: for d = 5 the zp0
  // point moves by 2 and the zp1 point by -3, for d = -5 by -3 and 2.
  s.move(s, *s.zp0, ub, d >> 1);
  s.move(s, *s.zp1, ua, wrapSub(d >> 1, d));
  return ip;
}

const uint8_t* opIp(LocalState& s, const uint8_t* ip, uint8_t) {
  const int64_t count = loopCount(s, 0);
  if (count < 0) return s.end;
  s.loop = 0;
  if (count == 0) return ip;
  if (!validPoint(s, s.zp0, s.rp1) || !validPoint(s, s.zp1, s.rp2)) return fail(s, InterpreterError::kPointRange);
  const auto r1 = static_cast<uint32_t>(s.rp1), r2 = static_cast<uint32_t>(s.rp2);
  // One twilight point in any of the three zones switches both the range and the single distances
  // to scaled originals; mixing the two sources would spoil the ratio.
  const bool twilight = isTwilight(s, s.zp0) || isTwilight(s, s.zp1) || isTwilight(s, s.zp2);
  const int32_t range = measureOriginal(s, *s.zp1, r2, *s.zp0, r1, twilight, s.dualProject);
  // Taken once before the loop, so the ratio stays the same even if rp2 is itself among the points
  // moved.
  const int32_t currentRange = projectCurrent(s, *s.zp1, r2, *s.zp0, r1);
  for (int64_t i = 0; i < count; ++i) {
    const int32_t p = pop(s);
    if (!validPoint(s, s.zp2, p)) return fail(s, InterpreterError::kPointRange);
    const auto up = static_cast<uint32_t>(p);
    const int32_t o = measureOriginal(s, *s.zp2, up, *s.zp0, r1, twilight, s.project);
    const int32_t now = projectCurrent(s, *s.zp2, up, *s.zp0, r1);
    // Keeps the point's share of the original range: 50 of 200 becomes 64 of a current range of
    // 256. A range of 0 has no ratio, so the original distance is kept. mulDiv would not do here,
    // as it cuts its second operand to 16 bits.
    const int32_t target = range == 0 ? o : mulDivWide(currentRange, o, range);
    s.move(s, *s.zp2, up, wrapSub(target, now));
  }
  return ip;
}

// Whether the contour instructions may work on `zone` in this program.
bool contoursAllowed(const LocalState& s, const GlyphElement* zone) {
  const uint8_t range = s.global->range;
  // A glyph program may work on either zone, the control value program on the twilight zone alone,
  // and the font program on neither.
  return range == kRangeGlyph || (range == kRangeControlValue && isTwilight(s, zone));
}

// Whether every contour of `zone` lies within its bound.
bool contoursValid(const LocalState& s, const GlyphElement& zone) {
  // Run over the whole zone before IUP starts, so a bad contour fails without leaving the outline
  // half interpolated.
  for (int16_t c = 0; c < zone.contourCount; ++c) {
    if (zone.contourStart[c] > zone.contourEnd[c] ||
        !validPoint(s, &zone, zone.contourEnd[c])) {
      return false;
    }
  }
  return true;
}

const uint8_t* opIup(LocalState& s, const uint8_t* ip, uint8_t op) {
  if (!contoursAllowed(s, s.zp2)) return fail(s, InterpreterError::kNotAllowedHere);
  if (!contoursValid(s, *s.zp2)) return fail(s, InterpreterError::kPointRange);
  // Odd opcodes work on x, even ones on y. Twilight points are interpolated from scaled originals
  // for the reason given in measureOriginal.
  interpolateUntouched(*s.zp2, (op & 1) != 0, s.global->useOriginal || isTwilight(s, s.zp2));
  return ip;
}

// The displacement of the reference point of SHP, SHC and SHZ along the
// freedom vector; false when the reference point is out of range.
bool referenceShift(LocalState& s, uint8_t op, GlyphElement** zone, int32_t* point, int32_t* dx,
                    int32_t* dy) {
  *zone = (op & 1) != 0 ? s.zp0 : s.zp1;
  *point = (op & 1) != 0 ? s.rp1 : s.rp2;
  if (!validPoint(s, *zone, *point)) return false;
  const GlyphElement& z = **zone;
  // How far the reference point has moved from its original position, measured along the
  // projection vector.
  const int32_t d = s.project(s, wrapSub(z.x[*point], z.originalX[*point]),
                              wrapSub(z.y[*point], z.originalY[*point]));
  // Turns the projected distance into x and y steps along the freedom vector by the same division
  // as moveGeneral; updateDot has kept the divisor away from zero.
  if (s.dot == 0x4000) {
    *dx = mul2Dot14(d, s.fvX);
    *dy = mul2Dot14(d, s.fvY);
  } else {
    *dx = mulDiv(d, s.fvX, s.dot);
    *dy = mulDiv(d, s.fvY, s.dot);
  }
  return true;
}

// Takes the step computed by the caller instead of a projected distance. A step of 0 still sets
// the touch bit if touch is asked for, and axes outside the freedom vector are left alone.
void shiftPoint(const LocalState& s, GlyphElement& z, uint32_t p, int32_t dx, int32_t dy,
                bool touch) {
  if (s.fvX != 0) {
    z.x[p] = wrapAdd(z.x[p], dx);
    if (touch) z.touched[p] |= 1;
  }
  if (s.fvY != 0) {
    z.y[p] = wrapAdd(z.y[p], dy);
    if (touch) z.touched[p] |= 2;
  }
}

const uint8_t* opShp(LocalState& s, const uint8_t* ip, uint8_t op) {
  const int64_t count = loopCount(s, 0);
  if (count < 0) return s.end;
  s.loop = 0;
  if (count == 0) return ip;
  GlyphElement* refZone;
  int32_t ref, dx, dy;
  // Computed once before the loop, so the shift stays the same for the later points even if the
  // reference point is in the list and moves.
  if (!referenceShift(s, op, &refZone, &ref, &dx, &dy)) return fail(s, InterpreterError::kPointRange);
  for (int64_t i = 0; i < count; ++i) {
    const int32_t p = pop(s);
    if (!validPoint(s, s.zp2, p)) return fail(s, InterpreterError::kPointRange);
    shiftPoint(s, *s.zp2, static_cast<uint32_t>(p), dx, dy, true);
  }
  return ip;
}

const uint8_t* opShc(LocalState& s, const uint8_t* ip, uint8_t op) {
  if (!has(s, 1)) return fail(s, InterpreterError::kStackUnderflow);
  const int32_t contour = pop(s);
  GlyphElement& z = *s.zp2;
  if (!contoursAllowed(s, &z)) return fail(s, InterpreterError::kNotAllowedHere);
  if (contour < 0 || contour >= z.contourCount) return fail(s, InterpreterError::kContourRange);
  GlyphElement* refZone;
  int32_t ref, dx, dy;
  if (!referenceShift(s, op, &refZone, &ref, &dx, &dy)) return fail(s, InterpreterError::kPointRange);
  const int32_t first = z.contourStart[contour], last = z.contourEnd[contour];
  if (first > last || !validPoint(s, &z, last)) return fail(s, InterpreterError::kPointRange);
  for (int32_t p = first; p <= last; ++p) {
    // The reference point already carries the displacement; shifting it again would double it. The
    // same number in another zone is a different point, hence the test of the zone.
    if (refZone == &z && p == ref) continue;
    shiftPoint(s, z, static_cast<uint32_t>(p), dx, dy, true);
  }
  return ip;
}

const uint8_t* opShz(LocalState& s, const uint8_t* ip, uint8_t op) {
  if (!has(s, 1)) return fail(s, InterpreterError::kStackUnderflow);
  const int32_t number = pop(s);
  GlyphElement* zone;
  // The zone comes from the stack, not from zp2.
  if (!zoneOf(s, number, &zone)) return fail(s, InterpreterError::kZoneRange);
  const uint8_t range = s.global->range;
  if (!(range == kRangeGlyph || (range == kRangeControlValue && number == 0))) {
    return fail(s, InterpreterError::kNotAllowedHere);
  }
  GlyphElement* refZone;
  int32_t ref, dx, dy;
  if (!referenceShift(s, op, &refZone, &ref, &dx, &dy)) return fail(s, InterpreterError::kPointRange);
  GlyphElement& z = *zone;
  // A zone without contours has no last contour end to read, so the instruction ends here without
  // effect.
  if (z.contourCount <= 0) return ip;
  // The span ends with the last contour, so the phantom points behind it are not shifted.
  const int32_t first = z.contourStart[0], last = z.contourEnd[z.contourCount - 1];
  if (!validPoint(s, &z, last)) return fail(s, InterpreterError::kPointRange);
  for (int32_t p = first; p <= last; ++p) {
    if (refZone == &z && p == ref) continue;
    // SHZ leaves the points untouched, so a later IUP may still interpolate them; SHP and SHC mark
    // theirs.
    shiftPoint(s, z, static_cast<uint32_t>(p), dx, dy, false);
  }
  return ip;
}

const uint8_t* opShpix(LocalState& s, const uint8_t* ip, uint8_t) {
  // The extra operand is the amount, which lies above the points.
  const int64_t count = loopCount(s, 1);
  if (count < 0) return s.end;
  s.loop = 0;
  const int32_t amount = pop(s);
  // The amount is a length along the freedom vector, so it is not divided by dot as in s.move. The
  // axis factor then scales it: 64 along x with an xFactor of 0x8000 shifts by 32.
  int32_t dx = fixedMul(mul2Dot14(amount, s.fvX), s.global->xFactor);
  int32_t dy = fixedMul(mul2Dot14(amount, s.fvY), s.global->yFactor);
  // In these cases the shift is cancelled but the instruction is not skipped: the points are still
  // popped, validated and touched along the freedom vector.
  if (compatibleGlyph(s)) {
    if (compatibilityIsRange(s, fontdata::truetype::kShiftFunction) ||
        compatibilityIsRange(s, fontdata::truetype::kShiftPixelFunction)) {
      dx = dy = 0;
    } else if (compatibilityIsRange(s, fontdata::truetype::kVerticalShiftFunction)) {
      dx = 0;
      // A vertical shift of up to one whole pixel survives: 64 is kept, 65 becomes 0.
      if (std::abs(dy) > 64) dy = 0;
    }
  }
  for (int64_t i = 0; i < count; ++i) {
    const int32_t p = pop(s);
    if (!validPoint(s, s.zp2, p)) return fail(s, InterpreterError::kPointRange);
    shiftPoint(s, *s.zp2, static_cast<uint32_t>(p), dx, dy, true);
  }
  return ip;
}

const uint8_t* opUtp(LocalState& s, const uint8_t* ip, uint8_t) {
  if (!has(s, 1)) return fail(s, InterpreterError::kStackUnderflow);
  const int32_t p = pop(s);
  if (!validPoint(s, s.zp0, p)) return fail(s, InterpreterError::kPointRange);
  // Clears the bits just for the axes on which the freedom vector has a component, mirroring how
  // the moves set them.
  if (s.fvX != 0) s.zp0->touched[p] &= ~1;
  if (s.fvY != 0) s.zp0->touched[p] &= ~2;
  return ip;
}

const uint8_t* opFlippt(LocalState& s, const uint8_t* ip, uint8_t) {
  const int64_t count = loopCount(s, 0);
  if (count < 0) return s.end;
  s.loop = 0;
  for (int64_t i = 0; i < count; ++i) {
    const int32_t p = pop(s);
    if (!validPoint(s, s.zp0, p)) return fail(s, InterpreterError::kPointRange);
    // A toggle, so a point listed twice ends as it began.
    s.zp0->onCurve[p] ^= 1;
  }
  return ip;
}

const uint8_t* opFlipRange(LocalState& s, const uint8_t* ip, uint8_t op) {
  if (!has(s, 2)) return fail(s, InterpreterError::kStackUnderflow);
  const int32_t high = pop(s);
  const int32_t low = pop(s);
  if (!validPoint(s, s.zp0, high) || !validPoint(s, s.zp0, low)) return fail(s, InterpreterError::kPointRange);
  // Both ends are included. If low lies above high, nothing changes, though both must still be
  // valid points.
  for (int32_t p = low; p <= high; ++p) {
    if (op == 0x81) {
      s.zp0->onCurve[p] |= 1;
    } else {
      s.zp0->onCurve[p] &= ~1;
    }
  }
  return ip;
}

const uint8_t* opGc(LocalState& s, const uint8_t* ip, uint8_t op) {
  if (!has(s, 1)) return fail(s, InterpreterError::kStackUnderflow);
  // The point number is read in place and overwritten by the coordinate, so the depth stays the
  // same and no room test is needed.
  const int32_t p = s.sp[-1];
  if (!validPoint(s, s.zp2, p)) return fail(s, InterpreterError::kPointRange);
  const GlyphElement& z = *s.zp2;
  s.sp[-1] = op == 0x46 ? s.project(s, z.x[p], z.y[p])
                        : s.dualProject(s, z.originalX[p], z.originalY[p]);
  return ip;
}

const uint8_t* opScfs(LocalState& s, const uint8_t* ip, uint8_t) {
  if (!has(s, 2)) return fail(s, InterpreterError::kStackUnderflow);
  const int32_t value = pop(s);
  const int32_t p = pop(s);
  if (!validPoint(s, s.zp2, p)) return fail(s, InterpreterError::kPointRange);
  GlyphElement& z = *s.zp2;
  s.move(s, z, static_cast<uint32_t>(p), wrapSub(value, s.project(s, z.x[p], z.y[p])));
  // The original position follows the new one in the twilight zone, so later original distances
  // start from where the point was set.
  if (isTwilight(s, &z)) {
    z.originalX[p] = z.x[p];
    z.originalY[p] = z.y[p];
  }
  return ip;
}

// MD: 0x49 measures the current (grid-fitted) outline, 0x4A the original.
const uint8_t* opMd(LocalState& s, const uint8_t* ip, uint8_t op) {
  if (!has(s, 2)) return fail(s, InterpreterError::kStackUnderflow);
  // Two cells are popped and one is pushed, so the result fits without a room test. It is the
  // position of p relative to q.
  const int32_t q = pop(s);  // zp1
  const int32_t p = pop(s);  // zp0
  if (!validPoint(s, s.zp1, q) || !validPoint(s, s.zp0, p)) return fail(s, InterpreterError::kPointRange);
  const auto uq = static_cast<uint32_t>(q), up = static_cast<uint32_t>(p);
  int32_t d;
  if (op == 0x49) {
    d = projectCurrent(s, *s.zp0, up, *s.zp1, uq);
  } else {
    const bool twilight = isTwilight(s, s.zp0) || isTwilight(s, s.zp1);
    d = measureOriginal(s, *s.zp0, up, *s.zp1, uq, twilight, s.dualProject);
  }
  *s.sp++ = d;
  return ip;
}

// DELTAP1..3 and DELTAC1..3.
const uint8_t* opDelta(LocalState& s, const uint8_t* ip, uint8_t op) {
  if (!has(s, 1)) return fail(s, InterpreterError::kStackUnderflow);
  const int32_t n = pop(s);
  // Doubled as unsigned to avoid signed overflow: a count of 0x40000000 turns negative and fails
  // in the next test.
  const int32_t values = static_cast<int32_t>(static_cast<uint32_t>(n) * 2u);
  if (values < 0 || !has(s, values)) return fail(s, InterpreterError::kStackUnderflow);
  // The pairs are released before they are read. They stay intact because nothing is pushed during
  // the loop, and the early return below leaves the stack correctly popped.
  s.sp -= values;
  const int32_t* pairs = s.sp;  // (argument, index) from the deepest
  const bool points = op == 0x5D || op == 0x71 || op == 0x72;
  const int32_t which = op == 0x5D || op == 0x73 ? 0 : op == 0x71 || op == 0x74 ? 1 : 2;
  const GlobalState& g = *s.global;
  int64_t ppem = g.ppem;
  // With unequal scales the size that counts is the one along the projection vector.
  if (!g.squareScaling) ppem = (ppem * directionFactor(s)) >> 16;
  // The three opcodes of a kind cover 16 sizes each. At 27 pixels with a delta base of 9, DELTAP2
  // gets t = 27 - 9 - 16 = 2, so arguments from 0x20 to 0x2F apply.
  const int64_t t = ppem - g.current.deltaBase - 16 * which;
  if (t < 0 || t > 15 || values == 0) return ip;
  const int32_t wanted = static_cast<int32_t>(t) * 16;
  // Every pair is visited: fonts do not keep their pairs sorted by size
  // (DejaVu Sans 'X' lists 17 pixels before 16), so a search that assumes
  // order would drop exceptions.
  const bool compatible = s.compatibilityMode == kCompatibilityMode;
  const bool skipAll = points && compatibleGlyph(s) && fineProjection(s);
  for (int32_t position = 0; position < values; position += 2) {
    const int32_t argument = pairs[position];
    // The high part of the argument selects the size; the low four bits are the step, which
    // deltaStep decodes with the delta shift.
    if ((argument & ~15) != wanted) continue;
    const int32_t step = deltaStep(argument, g.current.deltaShift);
    const int32_t index = pairs[position + 1];
    if (points) {
      if (!validPoint(s, s.zp0, index)) return fail(s, InterpreterError::kPointRange);
      // In the compatibility mode point exceptions of less than a pixel are dropped. The test
      // follows validPoint, so a bad index still ends the run. Control value exceptions are not
      // filtered.
      if (skipAll || (compatible && std::abs(step) < 64)) continue;
      s.move(s, *s.zp0, static_cast<uint32_t>(index), step);
    } else {
      if (index < 0 || static_cast<uint32_t>(index) >= g.cvtCount) {
        return fail(s, InterpreterError::kControlValueRange);
      }
      addToCvt(s, static_cast<uint32_t>(index), step);
    }
  }
  return ip;
}

}  // namespace

void resetVectors(LocalState& s) {
  s.pvX = s.fvX = s.dpvX = 0x4000;
  s.pvY = s.fvY = s.dpvY = 0;
  vectorsChanged(s);
}

bool fineProjection(const LocalState& s) {
  // An oblique projection counts as fine even when neither axis is oversampled; along an axis, the
  // oversampling of that axis decides.
  if (s.pvX != 0 && s.pvY != 0) return true;
  if (s.pvY == 0 && s.xOversampling != 1) return true;
  return s.pvX == 0 && s.yOversampling != 1;
}

int32_t roundDistance(const LocalState& s, int32_t d, int32_t c) {
  const Rounding& rounding = s.global->current.rounding;
  return compatibleGlyph(s) && fineProjection(s) ? rounding.roundFine(d, c) : rounding.round(d, c);
}

int32_t roundToGrid(const LocalState& s, int32_t d) {
  // A Rounding of its own, so the result does not depend on the round state the program has set.
  Rounding grid;
  return compatibleGlyph(s) && fineProjection(s) ? grid.roundFine(d, 0) : grid.round(d, 0);
}

int32_t directionFactor(LocalState& s) {
  // The factor is needed only for scaled control values, so it is computed on first use and kept
  // until vectorsChanged clears it.
  if (s.directionFactor != 0) return s.directionFactor;
  const GlobalState& g = *s.global;
  int32_t f;
  if (s.pvY == 0) {
    f = g.xFactor;
  } else if (s.pvX == 0) {
    f = g.yFactor;
  } else {
    // The length of the projection vector after scaling by the axis factors: at 45 degrees with
    // factors 1.0 and 0.5 it is about 0.79. The cap of 65536 keeps rounding in the vector from
    // lifting it above 1.0.
    const double x = s.pvX / 16384.0 * g.xFactor, y = s.pvY / 16384.0 * g.yFactor;
    f = static_cast<int32_t>(std::min(std::sqrt(x * x + y * y), 65536.0));
  }
  // A factor of 0 would read as not computed and make addToCvt divide by zero, so 1.0 takes its
  // place.
  s.directionFactor = f > 0 ? f : 0x10000;
  return s.directionFactor;
}

int32_t readCvt(LocalState& s, uint32_t index) {
  const int32_t v = s.global->cvt[index];
  return s.directionScaled ? fixedMul(v, directionFactor(s)) : v;
}

int32_t singleWidth(LocalState& s) {
  const int32_t v = s.global->current.scaledSingleWidth;
  return s.directionScaled ? fixedMul(v, directionFactor(s)) : v;
}

void addToCvt(LocalState& s, uint32_t index, int32_t value) {
  // Undoes the multiplication of readCvt: with a factor of 0x8000, a step of 32 is stored as 64
  // and reads back as 32 along the same direction.
  if (s.directionScaled) value = fixedDiv(value, directionFactor(s));
  s.global->cvt[index] = wrapAdd(s.global->cvt[index], value);
}

void installGeometryHandlers(Handler* t) {
  // Handlers tell their variants apart by the opcode, often by its low bits, so a range here and
  // the tests in its handler must change together.
  auto set = [&](int from, int to, Handler h) { setHandlers(t, from, to, h); };
  set(0x00, 0x05, opSvtca);
  set(0x06, 0x09, opVectorToLine);
  set(0x0A, 0x0B, opVectorFromStack);
  set(0x0C, 0x0D, opGetVector);
  set(0x0E, 0x0E, opSfvtpv);
  set(0x0F, 0x0F, opIsect);
  set(0x10, 0x12, opSrp);
  set(0x13, 0x16, opSzp);
  set(0x17, 0x17, opSloop);
  set(0x18, 0x19, opRoundState);
  set(0x27, 0x27, opAlignpts);
  set(0x29, 0x29, opUtp);
  set(0x2E, 0x2F, opMdap);
  set(0x30, 0x31, opIup);
  set(0x32, 0x33, opShp);
  set(0x34, 0x35, opShc);
  set(0x36, 0x37, opShz);
  set(0x38, 0x38, opShpix);
  set(0x39, 0x39, opIp);
  set(0x3A, 0x3B, opMsirp);
  set(0x3C, 0x3C, opAlignrp);
  set(0x3D, 0x3D, opRoundState);
  set(0x3E, 0x3F, opMiap);
  set(0x46, 0x47, opGc);
  set(0x48, 0x48, opScfs);
  set(0x49, 0x4A, opMd);
  set(0x5D, 0x5D, opDelta);
  set(0x68, 0x6F, opRound);
  set(0x71, 0x75, opDelta);
  set(0x76, 0x77, opSuperRound);
  set(0x7A, 0x7A, opRoundState);
  set(0x7C, 0x7D, opRoundState);
  set(0x80, 0x80, opFlippt);
  set(0x81, 0x82, opFlipRange);
  set(0x86, 0x87, opVectorToLine);
  set(0xC0, 0xDF, opMdrp);
  set(0xE0, 0xFF, opMirp);
}

}  // namespace quorrin::truetype
