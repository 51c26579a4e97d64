// Delta exceptions: DELTAP1-3 move points and DELTAC1-3 change control
// values at given sizes.

#include "fontscaler/status.h"
#include "fontscaler/truetype_interpreter_internal.h"

namespace mtext::cts::tt {

namespace {

bool isPointDelta(uint8_t op) { return op == 0x5D || op == 0x71 || op == 0x72; }

int32_t sizeOffset(uint8_t op) {
  switch (op) {
    case 0x71: case 0x74: return 16;
    case 0x72: case 0x75: return 32;
    default: return 0;
  }
}

// The pair to start examining: the exceptions are taken to be sorted by
// size, so the search halves its way towards the first key not below t.
int64_t searchStart(const int32_t* pairs, int64_t n, int32_t t) {
  auto key = [&](int64_t i) { return int32_t(uint32_t(pairs[2 * i]) & ~15u); };
  int64_t start = 0;
  int64_t m = n / 2;
  if (m < 2) return 0;
  if (key(m) < t) start = m;
  while (m >= 4) {
    m /= 2;
    if (start + m < n && key(start + m) < t) start += m;
  }
  return start;
}

// Applies one exception; false when the run must end.
bool applyDelta(ExecutionContext* c, uint8_t op, int32_t argument, int32_t number) {
  const GraphicsState& gs = c->globals->currentState;
  int32_t s = argument & 15;
  int32_t step = s <= 7 ? s - 8 : s - 7;
  int32_t delta = gs.deltaShift >= 32 ? (step < 0 ? -1 : 0) : (step * 64) >> gs.deltaShift;
  if (!isPointDelta(op)) {
    if (number < 0 || number >= int32_t(c->globals->controlValueCount)) {
      c->error = InterpreterError::kControlValueRange;
      return false;
    }
    c->addToControlValue(c, number, delta);
    return true;
  }
  if (!validPoint(c->zp0, number)) {
    c->error = InterpreterError::kPointRange;
    return false;
  }
  if (c->renderingMode == kSubPixelRenderingMode) {
    // Sub-pixel rendering keeps only whole-pixel corrections along axes
    // that are rendered in whole pixels.
    bool wholePixelAxis = (c->projY == 0 && c->horizontalFactor == 1) || (c->projX == 0 && c->verticalFactor == 1);
    if (c->globals->programKind == kGlyphProgram && !wholePixelAxis) return true;
    if (delta >= -63 && delta <= 63) return true;
  }
  return c->move(c, c->zp0, number, delta);
}

}  // namespace

const uint8_t* opDelta(ExecutionContext* c, const uint8_t* ip, uint8_t op) {
  if (!has(c, 1)) return fail(c, InterpreterError::kStackUnderflow);
  int32_t n = pop(c);
  if (n <= 0) return ip;
  if (!has(c, 2 * int64_t(n))) return fail(c, InterpreterError::kStackUnderflow);
  c->stackTop -= 2 * int64_t(n);
  const int32_t* pairs = c->stackTop;  // (argument, number) from the deepest

  const HintingGlobals* g = c->globals;
  int32_t size = g->ppem;
  if (!g->equalStretch) size = fixedMul(size, aspectAlongProjection(c));
  int32_t rel = int16_t(uint16_t(uint32_t(g->currentState.deltaBase) + uint32_t(sizeOffset(op))));
  rel = size - rel;
  if (rel < 0 || rel > 15) return ip;
  int32_t t = rel << 4;
  for (int64_t i = searchStart(pairs, n, t); i < n; ++i) {
    int32_t key = int32_t(uint32_t(pairs[2 * i]) & ~15u);
    if (key > t) break;
    if (key == t && !applyDelta(c, op, pairs[2 * i], pairs[2 * i + 1])) return c->codeEnd;
  }
  return ip;
}

}  // namespace mtext::cts::tt
