#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fontdata/truetype_arithmetic.h"
#include "fontdata/truetype_opcodes.h"
#include "fontscaler/truetype_interpreter.h"

// Helpers and instruction routines shared by the interpreter's files. Every
// routine takes the context, the address of the byte after its opcode and the
// opcode, and returns the address of the next instruction; a failing routine
// stores its code and returns the code end.
namespace mtext::cts::tt {

using Routine = const uint8_t* (*)(ExecutionContext* c, const uint8_t* ip, uint8_t op);

inline const uint8_t* fail(ExecutionContext* c, InterpreterError code) {
  c->error = code;
  return c->codeEnd;
}

inline int64_t depth(const ExecutionContext* c) { return c->stackTop - c->globals->stackBase; }
inline bool has(const ExecutionContext* c, int64_t n) { return depth(c) >= n; }
inline bool room(const ExecutionContext* c, int64_t n) { return c->globals->stackEnd - c->stackTop >= n; }
inline int32_t pop(ExecutionContext* c) { return *--c->stackTop; }
inline void push(ExecutionContext* c, int32_t v) { *c->stackTop++ = v; }

// Two's complement wrapping, never undefined.
inline int32_t wrap(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }
using fontdata::truetype::wrapAdd;
using fontdata::truetype::wrapNeg;
using fontdata::truetype::wrapSub;

inline bool validPoint(const GlyphElement* zone, int32_t p) { return p >= 0 && p < int32_t(zone->pointCapacity); }
inline bool isTwilight(const ExecutionContext* c, const GlyphElement* zone) { return zone == &c->zones[0]; }

inline bool subPixelGlyphRun(const ExecutionContext* c) {
  return c->renderingMode == kSubPixelRenderingMode && c->globals->programKind == kGlyphProgram;
}

// 16 along a fine projection direction of a sub-pixel glyph run, else 1.
int32_t granularity(const ExecutionContext* c);

// The x aspect, the y aspect or the (cached) projection aspect, by the
// projection vector's components.
int32_t aspectAlongProjection(ExecutionContext* c);
int32_t computeProjectionAspect(const ExecutionContext* c);

// The loop variable as a count of points: 0 when below 1.
inline int64_t loopPoints(const ExecutionContext* c) {
  int64_t n = int64_t(c->loop) + 1;
  return n < 1 ? 0 : n;
}

// The number of the first phantom point of `zone` (the point after the end
// point of the last contour; 0 without contours).
int32_t firstPhantomPoint(const GlyphElement* zone);

// True when [code, end) begins with `sequence` (or, with `exact`, is it).
bool codeMatches(const uint8_t* code, const uint8_t* end, const fontdata::truetype::ByteSequence& sequence, bool exact);

// Offset of the instruction after the one at `offset` (opcode plus inline
// data); may exceed `length` for a push cut off by the end.
size_t skipInstruction(const uint8_t* code, size_t length, size_t offset);

// Installs the routines and dot product after a vector change.
void updateDot(ExecutionContext* c);

// Value routines installed by setUp().
int32_t controlValueEqual(ExecutionContext* c, int32_t index);
int32_t controlValueAspect(ExecutionContext* c, int32_t index);
int32_t singleWidthEqual(ExecutionContext* c);
int32_t singleWidthAspect(ExecutionContext* c);
int32_t addControlValueEqual(ExecutionContext* c, int32_t index, int32_t delta);
int32_t addControlValueAspect(ExecutionContext* c, int32_t index, int32_t delta);

bool moveX(ExecutionContext* c, GlyphElement* zone, int32_t p, int32_t d);
bool moveY(ExecutionContext* c, GlyphElement* zone, int32_t p, int32_t d);
bool moveGeneral(ExecutionContext* c, GlyphElement* zone, int32_t p, int32_t d);
int32_t projectX(const ExecutionContext* c, int32_t dx, int32_t dy);
int32_t projectY(const ExecutionContext* c, int32_t dx, int32_t dy);
int32_t projectGeneral(const ExecutionContext* c, int32_t dx, int32_t dy);
int32_t projectDual(const ExecutionContext* c, int32_t dx, int32_t dy);

// Instruction routines by family.
const uint8_t* opUnsupported(ExecutionContext* c, const uint8_t* ip, uint8_t op);

const uint8_t* opPushBytes(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opPushWords(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opStack(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opIndexStack(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opRoll(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opBinary(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opUnary(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opWriteStorage(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opReadStorage(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opWriteControlValue(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opReadControlValue(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opSizeQuery(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opGetInfo(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opAdvanceWidth(ExecutionContext* c, const uint8_t* ip, uint8_t op);

const uint8_t* opAxisVectors(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opVectorToLine(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opVectorFromStack(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opGetVector(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opFreedomToProjection(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opSetReference(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opSetZone(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opSetState(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opInstructionControl(ExecutionContext* c, const uint8_t* ip, uint8_t op);

const uint8_t* opRoundState(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opSuperRound(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opRound(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opOddEven(ExecutionContext* c, const uint8_t* ip, uint8_t op);

const uint8_t* opMdap(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opMiap(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opMdrp(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opMirp(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opMsirp(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opAlignrp(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opAlignpts(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opIsect(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opGetCoordinate(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opSetCoordinate(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opMeasureDistance(ExecutionContext* c, const uint8_t* ip, uint8_t op);

const uint8_t* opShp(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opShc(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opShz(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opShpix(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opUtp(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opFlipPoint(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opFlipRangeOn(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opIp(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opIup(ExecutionContext* c, const uint8_t* ip, uint8_t op);

const uint8_t* opIf(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opElse(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opEif(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opJump(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opFdef(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opIdef(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opCall(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opLoopCall(ExecutionContext* c, const uint8_t* ip, uint8_t op);
const uint8_t* opUserInstruction(ExecutionContext* c, const uint8_t* ip, uint8_t op);

const uint8_t* opDelta(ExecutionContext* c, const uint8_t* ip, uint8_t op);

}  // namespace mtext::cts::tt
