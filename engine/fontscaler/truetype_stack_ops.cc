// Instructions that only move values: pushes, stack manipulation,
// arithmetic and logic, storage, control values, size queries, GETINFO and
// the unhinted advance width.

#include <utility>

#include "fontscaler/fixed_point.h"
#include "fontscaler/status.h"
#include "fontscaler/truetype_interpreter_internal.h"

namespace mtext::cts::tt {

namespace {

// Pushes `count` values of `size` bytes (1 unsigned, 2 signed big-endian)
// from `data`; only values wholly before the code end are pushed, and a cut
// off push ends the run without an error.
const uint8_t* pushInline(ExecutionContext* c, const uint8_t* data, int32_t count, int32_t size) {
  if (!room(c, count)) return fail(c, InterpreterError::kStackOverflow);
  int64_t available = (c->codeEnd - data) / size;
  int32_t present = available < count ? int32_t(available) : count;
  for (int32_t i = 0; i < present; ++i, data += size)
    push(c, size == 1 ? int32_t(data[0]) : int32_t(int16_t(uint16_t(data[0] << 8 | data[1]))));
  return present < count ? c->codeEnd : data;
}

// The slot `k` places below the slot at `index` (k may be negative: above
// it), when it lies inside the stack area.
int32_t* stackSlot(ExecutionContext* c, int64_t index, int32_t k) {
  int64_t slot = index - int64_t(k);
  int64_t capacity = c->globals->stackEnd - c->globals->stackBase;
  return slot >= 0 && slot < capacity ? c->globals->stackBase + slot : nullptr;
}

bool equalStretchRoutines(const ExecutionContext* c) { return c->readControlValue == controlValueEqual; }

}  // namespace

const uint8_t* opPushBytes(ExecutionContext* c, const uint8_t* ip, uint8_t op) {
  if (op == 0x40) {
    if (ip >= c->codeEnd) return c->codeEnd;
    int32_t n = *ip;
    return pushInline(c, ip + 1, n, 1);
  }
  return pushInline(c, ip, op - 0xB0 + 1, 1);
}

const uint8_t* opPushWords(ExecutionContext* c, const uint8_t* ip, uint8_t op) {
  if (op == 0x41) {
    if (ip >= c->codeEnd) return c->codeEnd;
    int32_t n = *ip;
    return pushInline(c, ip + 1, n, 2);
  }
  return pushInline(c, ip, op - 0xB8 + 1, 2);
}

// DUP, POP, CLEAR, SWAP, DEPTH.
const uint8_t* opStack(ExecutionContext* c, const uint8_t* ip, uint8_t op) {
  switch (op) {
    case 0x20:
      if (!has(c, 1)) return fail(c, InterpreterError::kStackUnderflow);
      if (!room(c, 1)) return fail(c, InterpreterError::kStackOverflow);
      push(c, c->stackTop[-1]);
      break;
    case 0x21:
      if (!has(c, 1)) return fail(c, InterpreterError::kStackUnderflow);
      --c->stackTop;
      break;
    case 0x22:
      c->stackTop = c->globals->stackBase;
      break;
    case 0x23:
      if (!has(c, 2)) return fail(c, InterpreterError::kStackUnderflow);
      std::swap(c->stackTop[-1], c->stackTop[-2]);
      break;
    default: {
      if (!room(c, 1)) return fail(c, InterpreterError::kStackOverflow);
      int32_t n = int32_t(depth(c));
      push(c, n);
    }
  }
  return ip;
}

// CINDEX copies, MINDEX moves, the value k slots below k's own slot.
const uint8_t* opIndexStack(ExecutionContext* c, const uint8_t* ip, uint8_t op) {
  if (!has(c, 1)) return fail(c, InterpreterError::kStackUnderflow);
  int64_t kIndex = depth(c) - 1;
  int32_t k = c->stackTop[-1];
  int32_t* source = stackSlot(c, kIndex, k);
  if (source == nullptr) return fail(c, InterpreterError::kStackUnderflow);
  int32_t* kSlot = c->stackTop - 1;
  if (op == 0x25 || k <= 0) {
    *kSlot = *source;
    return ip;
  }
  int32_t value = *source;
  for (int32_t* slot = source; slot + 1 < kSlot; ++slot) slot[0] = slot[1];
  kSlot[-1] = value;
  c->stackTop = kSlot;
  return ip;
}

const uint8_t* opRoll(ExecutionContext* c, const uint8_t* ip, uint8_t) {
  if (!has(c, 3)) return fail(c, InterpreterError::kStackUnderflow);
  int32_t* s = c->stackTop;
  int32_t third = s[-3];
  s[-3] = s[-2];
  s[-2] = s[-1];
  s[-1] = third;
  return ip;
}

// Two operands: b on top, a below; the result replaces both.
const uint8_t* opBinary(ExecutionContext* c, const uint8_t* ip, uint8_t op) {
  if (!has(c, 2)) return fail(c, InterpreterError::kStackUnderflow);
  int32_t b = pop(c);
  int32_t a = pop(c);
  int32_t r = 0;
  switch (op) {
    case 0x62:
      if (b == 0) return fail(c, InterpreterError::kDivideByZero);
      r = wrap(int64_t(a) * 64 / b);  // 64-bit product: no overflow
      break;
    case 0x63: r = mul26Dot6(a, b); break;
    default: r = fontdata::truetype::plainBinary(op, a, b); break;
  }
  push(c, r);
  return ip;
}

// NOT, ABS, NEG, FLOOR, CEILING on the top value.
const uint8_t* opUnary(ExecutionContext* c, const uint8_t* ip, uint8_t op) {
  if (!has(c, 1)) return fail(c, InterpreterError::kStackUnderflow);
  c->stackTop[-1] = fontdata::truetype::plainUnary(op, c->stackTop[-1]);
  return ip;
}

const uint8_t* opWriteStorage(ExecutionContext* c, const uint8_t* ip, uint8_t) {
  if (!has(c, 2)) return fail(c, InterpreterError::kStackUnderflow);
  int32_t value = pop(c);
  int32_t index = pop(c);
  if (index < 0 || index >= int32_t(c->globals->maxProfile->maxStorage))
    return fail(c, InterpreterError::kStorageRange);
  c->globals->storage[index] = value;
  return ip;
}

const uint8_t* opReadStorage(ExecutionContext* c, const uint8_t* ip, uint8_t) {
  if (!has(c, 1)) return fail(c, InterpreterError::kStackUnderflow);
  int32_t index = c->stackTop[-1];
  if (index < 0 || index >= int32_t(c->globals->maxProfile->maxStorage))
    return fail(c, InterpreterError::kStorageRange);
  int32_t value = c->globals->storage[index];
  if (c->renderingMode == kSubPixelRenderingMode && c->globals->programKind == kGlyphProgram) {
    // Two known functions test these slots to pick a rendering path that
    // does not suit sub-pixel positioning.
    const uint8_t* s = c->codeStart;
    const uint8_t* e = c->codeEnd;
    if (index == 24 &&
        (codeMatches(s, e, fontdata::truetype::kStorage24Function, false) ||
         codeMatches(s, e, fontdata::truetype::kStorage24ShortFunction, false)) &&
        e - s >= 7)
      value = 0;
    if (index == 22 && codeMatches(s, e, fontdata::truetype::kStorage22Function, false) && e - s >= 5) value = 0;
  }
  c->stackTop[-1] = value;
  return ip;
}

// WCVTP (pixels) and WCVTF (font units).
const uint8_t* opWriteControlValue(ExecutionContext* c, const uint8_t* ip, uint8_t op) {
  if (!has(c, 2)) return fail(c, InterpreterError::kStackUnderflow);
  HintingGlobals* g = c->globals;
  int32_t value = pop(c);
  int32_t index = pop(c);
  if (index < 0 || index >= int32_t(g->controlValueCount)) return fail(c, InterpreterError::kControlValueRange);
  if (op == 0x70) {
    if (c->renderingMode == kSubPixelRenderingMode && g->programKind == kPreProgram && index == 0 &&
        codeMatches(ip, c->codeEnd, fontdata::truetype::kCvtWriteTail, true)) {
      c->resultFlags |= kTtHintingOff;
      return fail(c, InterpreterError::kControlValueRange);
    }
    g->controlValues[index] = g->controlValueRoutine != nullptr ? g->controlValueRoutine(&g->controlValue, value) : value;
    return ip;
  }
  if (value != 0 && !equalStretchRoutines(c)) {
    int32_t aspect = 0;
    if (c->projY == 0) {
      aspect = g->xAspect;
    } else if (c->projX == 0) {
      aspect = g->yAspect;
    } else if (c->projectionAspect != 0 || c->freeX == 0 || c->freeY == 0) {
      aspect = aspectAlongProjection(c);
    }
    if (aspect != 0) value = fixedDiv(value, aspect);
  }
  g->controlValues[index] = value;
  return ip;
}

const uint8_t* opReadControlValue(ExecutionContext* c, const uint8_t* ip, uint8_t) {
  if (!has(c, 1)) return fail(c, InterpreterError::kStackUnderflow);
  int32_t index = c->stackTop[-1];
  // Indexes past the table up to 255 read 0: fonts rely on it.
  if (index < 0 || (index >= int32_t(c->globals->controlValueCount) && index > 255))
    return fail(c, InterpreterError::kControlValueRange);
  c->stackTop[-1] = c->readControlValue(c, index);
  return ip;
}

// MPPEM and MPS.
const uint8_t* opSizeQuery(ExecutionContext* c, const uint8_t* ip, uint8_t op) {
  if (!room(c, 1)) return fail(c, InterpreterError::kStackOverflow);
  HintingGlobals* g = c->globals;
  if (op == 0x4C) {
    push(c, g->pointSize);
    return ip;
  }
  int32_t ppem = g->ppem;
  if (!g->equalStretch) ppem = fixedMul(ppem, aspectAlongProjection(c));
  push(c, ppem);
  return ip;
}

const uint8_t* opGetInfo(ExecutionContext* c, const uint8_t* ip, uint8_t) {
  if (!has(c, 1)) return fail(c, InterpreterError::kStackUnderflow);
  const HintingGlobals* g = c->globals;
  int32_t selector = c->stackTop[-1];
  int32_t result = 0;
  if (selector & 1) result |= 37;
  if ((selector & 2) && (g->getInfoFlags & 1)) result |= 0x100;
  if ((selector & 4) && (g->getInfoFlags & 2)) result |= 0x200;
  if ((selector & 32) && g->grayscale) result |= 0x1000;
  c->stackTop[-1] = result;
  return ip;
}

// The glyph's unhinted advance width: the distance between the first two
// phantom points in original scaled coordinates.
const uint8_t* opAdvanceWidth(ExecutionContext* c, const uint8_t* ip, uint8_t) {
  if (c->globals->programKind != kGlyphProgram) return fail(c, InterpreterError::kAdvanceOutsideGlyph);
  if (!room(c, 1)) return fail(c, InterpreterError::kStackOverflow);
  const GlyphElement* glyph = &c->zones[1];
  int32_t origin = firstPhantomPoint(glyph);
  if (!validPoint(glyph, origin) || !validPoint(glyph, origin + 1)) return fail(c, InterpreterError::kPointRange);
  push(c, wrapSub(glyph->ox[origin + 1], glyph->ox[origin]));
  return ip;
}

}  // namespace mtext::cts::tt
