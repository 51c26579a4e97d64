/*
 * Executes a glyph's charstring and turns its operators into hint stems, masks and outline
 * segments. step() decodes one token from the current frame: numbers go on a shared operand stack,
 * operators go to operate() or operateEscape(), which move the pen and feed the hinted path.
 * Subroutines push further byte readers on a fixed array of frames, while operands stay on the one
 * stack and so act as arguments and results. Failures are recorded in the font's status word,
 * which step() tests to end the loop. Component placement and blend weights live in the caller's
 * Type2State, which the nested runs for accented characters share.
 */
#include "fontscaler/type2_interpreter.h"

#include <cstdlib>
#include <cstring>

namespace mtext::cts {

namespace {

// Counts subroutine levels below the charstring itself, so the frame array needs one element more
// than this.
constexpr uint32_t kMaxDepth = 16;
// Each decoded number or operator costs one unit. Nested subroutines can multiply a few bytes into
// a vast amount of work, and this bounds it.
constexpr uint32_t kBudget = 20000000;

// The bytes of one active charstring, locked in the `CFF ` window.
class CharstringReader {
 public:
  // Resets the span before locking, so a reader can be reused at the same depth after a return. An
  // empty range succeeds without a lock and is at its end at once.
  bool open(int32_t* status, TableWindow* window, CffRange range) {
    m_status = status;
    m_window = window;
    if (*status != 0) return false;
    m_span = TableSpan();
    m_span.offset = range.offset;
    m_span.length = range.length;
    if (range.length == 0) {
      m_current = m_end = nullptr;
      return true;
    }
    window->lockSpan(status, &m_span);
    // A span shorter than requested counts as failure, and whatever was locked is released here
    // because the caller does not close a reader that failed to open.
    if (m_span.length != int64_t(range.length)) {
      setError(status, kStatusCharstringSpan);
      window->unlockSpan(&m_span);
      return false;
    }
    m_current = m_span.pointer;
    m_end = m_span.pointer + m_span.length;
    return true;
  }
  // An empty charstring never locked anything, which the null base reveals.
  void close() {
    if (m_span.base != nullptr) m_window->unlockSpan(&m_span);
  }
  bool atEnd() const { return m_current >= m_end; }
  // Reading past the end sets the status and yields 0, so multi-byte decoders need no check of
  // their own; the step loop stops on the status afterwards.
  uint32_t readByte() {
    if (m_current >= m_end) {
      setError(m_status, kStatusCharstringEnd);
      return 0;
    }
    return *m_current++;
  }
  // Valid only after a byte has been read from this reader. It makes the frame execute its latest
  // one-byte operator again.
  void stepBack() { --m_current; }
  const uint8_t* current() const { return m_current; }

 private:
  int32_t* m_status = nullptr;
  TableWindow* m_window = nullptr;
  TableSpan m_span;
  const uint8_t* m_current = nullptr;
  const uint8_t* m_end = nullptr;
};

// Serves a single run: depth, budget, width flag and pen position are set at construction and
// run() does not reset them. Accented characters therefore build a fresh instance for each part.
class Interpreter {
 public:
  Interpreter(const CharstringRun& run, int32_t* advance, int32_t startX = 0, int32_t startY = 0, bool accentPart = false)
      : m_run(run), m_font(run.font), m_state(run.state), m_status(run.font->status()), m_advance(advance),
        m_x(startX), m_y(startY), m_accentPart(accentPart) {}
  void run(CffRange charstring);

 private:
  bool step();
  void operate(uint32_t op);
  void operateEscape(uint32_t op);
  void widthRule(bool carries);
  void stems(GrowableArray* list, bool vertical);
  void mask(bool counter);
  bool call(const CffIndex& index, int32_t number, int32_t tooDeep, int32_t openFailed);
  void doReturn();
  void flex(uint32_t op);
  void blend(uint32_t values);
  void componentSetup(uint32_t axes);
  void componentCall();
  void counterHints();
  void accentedCharacter(uint32_t n);
  void moveTo() { m_path.moveTo(m_x, m_y); }
  void lineTo() { m_path.lineTo(m_x, m_y); }
  void curve(int32_t dx1, int32_t dy1, int32_t dx2, int32_t dy2, int32_t dx3, int32_t dy3);
  int32_t at(uint32_t i) { return m_stack->fixedAt(i); }

  // Held by reference, so the run description must outlive the interpreter.
  const CharstringRun& m_run;
  CffFont* m_font;
  Type2State* m_state;
  int32_t* m_status;
  // Starts as the font's default width and is replaced if the charstring carries a width operand.
  int32_t* m_advance;
  OperandStack* m_stack = nullptr;
  GrowableArray m_hStems, m_vStems;
  HintMask m_mask, m_counterMask;
  HintedGlyphPath m_path;
  CharstringReader m_frames[kMaxDepth + 1];
  uint32_t m_depth = 0;
  int32_t m_x = 0, m_y = 0;
  bool m_accentPart = false;  // running the base or accent of an accented character
  // Set by the first stem, mask or move operator; after that a surplus operand is no longer taken
  // as a width.
  bool m_widthSeen = false;
  bool m_ended = false;
  int32_t m_localBias = 0, m_globalBias = 0;
  uint32_t m_budget = kBudget;
};

}  // namespace

// The bias lets short signed operands reach the whole index. With 1239 entries operand -107
// selects entry 0; with 1240 entries that takes -1131.
int32_t subroutineBias(uint32_t count) {
  if (count < 1240) return 107;
  if (count < 33900) return 1131;
  return 32768;
}

void Interpreter::run(CffRange charstring) {
  ClientMemory* memory = m_font->memory();
  m_hStems.init(memory, m_status, sizeof(StemHint));
  m_vStems.init(memory, m_status, sizeof(StemHint));
  m_mask.init(m_status);
  m_counterMask.init(m_status);
  // The path receives the addresses of the stem arrays and the mask, so these are initialised
  // first and must stay alive until finish() has run.
  m_path.init(m_run.geometry, m_run.hintContext, memory, m_status, m_run.sink, &m_hStems, &m_vStems, &m_mask, m_y,
              m_run.tx, m_run.ty);
  *m_advance = m_font->privateValues().defaultWidthX;
  // Component state is cleared for each glyph, but masterCount and weights are left alone, so a
  // blend can use weights set up by an earlier glyph.
  m_state->componentX = m_state->componentY = 0;
  m_state->componentMode = false;
  m_state->componentDepth = 0;
  m_state->savedCount = 0;
  std::memset(m_state->transient, 0, sizeof m_state->transient);
  m_stack = OperandStack::create(memory, m_status);
  if (m_stack == nullptr) setError(m_status, kStatusType2NoMemory);
  m_localBias = subroutineBias(m_font->privateValues().localSubrs.count);
  m_globalBias = subroutineBias(m_font->globalSubrs().count);
  bool opened = m_stack != nullptr && m_frames[0].open(m_status, m_font->reader().window(), charstring);
  if (m_stack != nullptr && !opened) setError(m_status, kStatusType2CharstringOpen);
  if (opened) {
    while (step()) {
    }
  }
  m_path.finish();
  // A glyph can end inside a subroutine or stop on an error at any depth, so every frame still
  // open is unlocked, from the outermost to the current one.
  for (uint32_t d = 0; d <= m_depth && opened; ++d) m_frames[d].close();
  m_hStems.release();
  m_vStems.release();
  if (m_stack != nullptr) m_stack->destroy();
}

bool Interpreter::step() {
  CharstringReader& frame = m_frames[m_depth];
  uint32_t b0;
  if (frame.atEnd()) {
    // Running off the end acts as a return inside a subroutine and as endchar at the outermost
    // level.
    b0 = m_depth > 0 ? 11 : 14;
  } else {
    if (*m_status != 0) return false;
    b0 = frame.readByte();
  }
  // Also covers the implied operators above, which skip the earlier status test.
  if (*m_status != 0 || m_ended) return false;
  if (--m_budget == 0) {
    setError(m_status, kStatusType2Budget);
    return false;
  }
  // One-byte integers run from -107 (byte 32) through 0 (byte 139) to 107 (byte 246).
  if (b0 >= 32 && b0 <= 246) {
    m_stack->pushInteger(int32_t(b0) - 139);
  } else if (b0 >= 247 && b0 <= 250) {
    // Two-byte positives continue where the one-byte form stops: 247 0 gives 108, and 250 255
    // gives 3 * 256 + 255 + 108 = 1131.
    m_stack->pushInteger(int32_t(b0 - 247) * 256 + int32_t(frame.readByte()) + 108);
  } else if (b0 >= 251 && b0 <= 254) {
    // The mirror image for negatives: 251 0 gives -108 and 254 255 gives -1131.
    m_stack->pushInteger(-int32_t(b0 - 251) * 256 - int32_t(frame.readByte()) - 108);
  } else if (b0 == 255) {
    // Four big-endian bytes form a 16.16 number, so 00 01 80 00 is 1.5. It is pushed as it is, not
    // scaled like an integer.
    uint32_t v = frame.readByte() << 24;
    v |= frame.readByte() << 16;
    v |= frame.readByte() << 8;
    v |= frame.readByte();
    m_stack->pushFixed(int32_t(v));
  } else if (b0 == 28) {
    uint32_t v = frame.readByte() << 8;
    v |= frame.readByte();
    // The cast to 16 bits restores the sign: FF FE becomes -2.
    m_stack->pushInteger(int16_t(v));
  } else {
    operate(b0);
  }
  return *m_status == 0 && !m_ended;
}

void Interpreter::widthRule(bool carries) {
  // The width operand is a difference from nominalWidthX and lies at the bottom of the stack.
  // Callers set m_widthSeen themselves, after this call.
  if (carries && !m_widthSeen) *m_advance = wrappingAdd(m_font->privateValues().nominalWidthX, at(0));
}

// Operands are pairs of gap and thickness, each gap measured from the previous stem's far edge. An
// odd count means a leading width: 50 10 20 30 5 gives width nominal + 50 and stems 10 to 30 and
// 60 to 65.
void Interpreter::stems(GrowableArray* list, bool vertical) {
  uint32_t n = m_stack->count();
  uint32_t first = n % 2;
  widthRule(first == 1);
  m_widthSeen = true;
  // Within a component the first gap is measured from the component's origin, so its stems move
  // with its outline.
  int32_t previous = m_state->componentMode ? (vertical ? m_state->componentX : m_state->componentY) : 0;
  for (uint32_t i = first; i + 1 < n; i += 2) {
    StemHint stem{0, wrappingAdd(previous, at(i)), 0, 0, 0};
    stem.max = wrappingAdd(stem.min, at(i + 1));
    previous = stem.max;
    list->push(&stem);
  }
}

void Interpreter::mask(bool counter) {
  // Operands left before a mask are vertical stems without an operator of their own. They must be
  // added first, because the mask has one bit per stem and its length in bytes follows from that
  // count.
  stems(&m_vStems, true);
  uint32_t bits = m_hStems.count() + m_vStems.count();
  HintMask& target = counter ? m_counterMask : m_mask;
  if (!target.setBitCount(bits)) return;
  // Room for 96 stem bits. The mask bytes follow the operator inside the charstring, so they are
  // read from the current frame to keep the next token aligned.
  uint8_t bytes[12] = {};
  for (uint32_t i = 0; i < target.byteCount(); ++i) bytes[i] = uint8_t(m_frames[m_depth].readByte());
  target.setBytes(bytes);
  if (counter) counterHints();
}

void Interpreter::counterHints() {
  HintMap map;
  map.init(m_run.hintContext, m_path.initialMap(), m_path.moves(), m_run.geometry->sy);
  map.build(&m_hStems, &m_vStems, &m_counterMask, 0, false);
}

// Expects an index with the bias already applied. The depth changes only once the new frame is
// open, so after a failure the caller's frame is still current and cleanup closes just the opened
// ones.
bool Interpreter::call(const CffIndex& index, int32_t number, int32_t tooDeep, int32_t openFailed) {
  if (m_depth >= kMaxDepth) {
    setError(m_status, tooDeep);
    return false;
  }
  if (number < 0 || uint32_t(number) >= index.count) {
    setError(m_status, kStatusCffIndexEntry);
    return false;
  }
  CffRange range = m_font->indexEntry(index, uint32_t(number));
  if (*m_status != 0) return false;
  if (!m_frames[m_depth + 1].open(m_status, m_font->reader().window(), range)) {
    setError(m_status, openFailed);
    return false;
  }
  ++m_depth;
  return true;
}

void Interpreter::doReturn() {
  if (m_depth == 0) {
    setError(m_status, kStatusType2ReturnOutside);
    return;
  }
  // Leaving the component's own subroutine puts the pen back at the component origin. Returns from
  // deeper subroutines do not match componentDepth and leave the mode on.
  if (m_state->componentMode && m_depth == m_state->componentDepth) {
    m_x = m_state->componentX;
    m_y = m_state->componentY;
    m_state->componentMode = false;
  }
  m_frames[m_depth].close();
  --m_depth;
}

// Each pair is relative to the point before it, and the pen ends on the last point. Sums wrap on
// overflow, which plain signed addition would leave undefined.
void Interpreter::curve(int32_t dx1, int32_t dy1, int32_t dx2, int32_t dy2, int32_t dx3, int32_t dy3) {
  int32_t x1 = wrappingAdd(m_x, dx1), y1 = wrappingAdd(m_y, dy1);
  int32_t x2 = wrappingAdd(x1, dx2), y2 = wrappingAdd(y1, dy2);
  m_x = wrappingAdd(x2, dx3);
  m_y = wrappingAdd(y2, dy3);
  m_path.curveTo(x1, y1, x2, y2, m_x, m_y);
}

void Interpreter::operate(uint32_t op) {
  const uint32_t n = m_stack->count();
  // Path and hint operators consume the whole stack. Calls, returns and escapes turn this off,
  // since their operands must survive into or out of a subroutine.
  bool clear = true;
  switch (op) {
    case 1: case 18: stems(&m_hStems, false); break;
    case 3: case 23: stems(&m_vStems, true); break;
    case 19: mask(false); break;
    case 20: mask(true); break;
    case 21:
      widthRule(n > 2);
      m_widthSeen = true;
      // Deltas are taken from the top of the stack, so a leading width is left out: with three
      // operands, 0 is the width and 1 and 2 are dx and dy.
      m_x = wrappingAdd(m_x, at(n - 2));
      m_y = wrappingAdd(m_y, at(n - 1));
      moveTo();
      break;
    case 22:
      widthRule(n > 1);
      m_widthSeen = true;
      m_x = wrappingAdd(m_x, at(n - 1));
      moveTo();
      break;
    case 4:
      widthRule(n > 1);
      m_widthSeen = true;
      m_y = wrappingAdd(m_y, at(n - 1));
      moveTo();
      break;
    case 5:
      for (uint32_t i = 0; i + 1 < n; i += 2) {
        m_x = wrappingAdd(m_x, at(i));
        m_y = wrappingAdd(m_y, at(i + 1));
        lineTo();
      }
      break;
    case 6: case 7: {
      bool horizontal = op == 6;
      for (uint32_t i = 0; i < n; ++i, horizontal = !horizontal) {
        if (horizontal) m_x = wrappingAdd(m_x, at(i));
        else m_y = wrappingAdd(m_y, at(i));
        lineTo();
      }
      break;
    }
    case 8:
      for (uint32_t i = 0; i + 5 < n; i += 6) curve(at(i), at(i + 1), at(i + 2), at(i + 3), at(i + 4), at(i + 5));
      break;
    case 24: {
      uint32_t i = 0;
      // Curves, with the last two operands kept for a line: 14 operands give two curves and a line
      // from 12 and 13.
      for (; i + 5 < n && n - i > 2 + 5; i += 6) curve(at(i), at(i + 1), at(i + 2), at(i + 3), at(i + 4), at(i + 5));
      if (i + 1 < n) {
        m_x = wrappingAdd(m_x, at(i));
        m_y = wrappingAdd(m_y, at(i + 1));
        lineTo();
      }
      break;
    }
    case 25: {
      uint32_t i = 0;
      if (n >= 7) {
        // Lines until six operands remain for the closing curve: 10 operands give two lines and a
        // curve from operands 4 to 9.
        for (; n - i > 6; i += 2) {
          m_x = wrappingAdd(m_x, at(i));
          m_y = wrappingAdd(m_y, at(i + 1));
          lineTo();
        }
      }
      for (; i + 5 < n; i += 6) curve(at(i), at(i + 1), at(i + 2), at(i + 3), at(i + 4), at(i + 5));
      break;
    }
    case 26: case 27: {
      uint32_t i = 0;
      int32_t first = 0;
      // An odd count supplies the sideways start delta of the first curve; later curves start
      // exactly along the axis.
      if (n % 2 == 1) first = at(i++);
      for (; i + 3 < n; i += 4) {
        if (op == 26) curve(first, at(i), at(i + 1), at(i + 2), 0, at(i + 3));
        else curve(at(i), first, at(i + 1), at(i + 2), at(i + 3), 0);
        first = 0;
      }
      break;
    }
    case 30: case 31: {
      bool vertical = op == 30;
      for (uint32_t i = 0; i + 3 < n; i += 4, vertical = !vertical) {
        // Curves alternate between vertical and horizontal starts and end at right angles to their
        // start. A spare operand after the last group bends that final tangent: of 9 operands, the
        // curve starting at 4 also uses operand 8; of 8, the extra is 0.
        bool last = i + 4 >= n - 1;
        int32_t extra = last && i + 4 < n ? at(i + 4) : 0;
        if (vertical) curve(0, at(i), at(i + 1), at(i + 2), at(i + 3), extra);
        else curve(at(i), 0, at(i + 1), at(i + 2), extra, at(i + 3));
      }
      break;
    }
    case 10: {
      int32_t number = m_stack->popInteger();
      if (*m_status == 0) call(m_font->privateValues().localSubrs, number + m_localBias, kStatusType2SubrTooDeep, kStatusType2SubrOpen);
      clear = false;
      break;
    }
    case 29: {
      int32_t number = m_stack->popInteger();
      if (*m_status == 0) call(m_font->globalSubrs(), number + m_globalBias, kStatusType2SubrTooDeep, kStatusType2SubrOpen);
      clear = false;
      break;
    }
    case 17: {
      int32_t number = m_stack->popInteger();
      if (*m_status == 0) {
        // Counts back from the end of the global index: with 300 entries, -107 selects entry 299
        // and 0 selects entry 192.
        call(m_font->globalSubrs(), int32_t(m_font->globalSubrs().count) - number - 108, kStatusType2SubrTooDeep, kStatusType2SubrOpen);
      }
      clear = false;
      break;
    }
    case 2: componentCall(); clear = false; break;
    case 11: doReturn(); clear = false; break;
    case 14:
      // One operand is a lone width; five are a width followed by the four accented-character
      // operands.
      widthRule(n == 1 || n == 5);
      m_path.closePath();
      // A component's endchar ends just that subroutine, and the glyph goes on in the caller.
      if (m_state->componentMode) {
        doReturn();
        clear = false;
        break;
      }
      // An accent part that asks for accents itself falls through to the error, which limits the
      // nesting to one level.
      if ((n == 4 || n == 5) && !m_accentPart) accentedCharacter(n);
      else if (n >= 2) setError(m_status, kStatusType2EndcharOperands);
      m_ended = true;
      break;
    case 12: {
      uint32_t second = m_frames[m_depth].readByte();
      operateEscape(second);
      clear = false;
      break;
    }
    default: break;
  }
  if (clear) m_stack->clear();
}

// Cases that return keep the stack for following operators; those that break have it cleared.
void Interpreter::operateEscape(uint32_t op) {
  switch (op) {
    case 10: {
      int32_t b = m_stack->popFixed(), a = m_stack->popFixed();
      m_stack->pushFixed(wrappingAdd(a, b));
      return;
    }
    // Complement plus one negates with wrapping, so the most negative value maps to itself without
    // signed overflow.
    case 14: m_stack->pushFixed(wrappingAdd(~m_stack->popFixed(), 1)); return;
    case 20: {
      int32_t i = m_stack->popInteger();
      int32_t value = m_stack->popFixed();
      // Negative indexes are refused like those above 31.
      if (i < 0 || i > 31) {
        setError(m_status, kStatusType2TransientIndex);
        return;
      }
      m_state->transient[i] = value;
      return;
    }
    case 21: {
      int32_t i = m_stack->popInteger();
      if (i < 0 || i > 31) {
        setError(m_status, kStatusType2TransientIndex);
        return;
      }
      m_stack->pushFixed(m_state->transient[i]);
      return;
    }
    case 34: case 35: case 36: case 37: flex(op); break;
    case 39: blend(1); return;
    case 40: blend(2); return;
    case 41: blend(3); return;
    case 42: blend(4); return;
    case 43: blend(6); return;
    case 44: case 45: case 46: case 47: case 48: componentSetup(op - 43); return;
    default: break;
  }
  m_stack->clear();
}

void Interpreter::flex(uint32_t op) {
  const int32_t x0 = m_x, y0 = m_y;
  if (op == 34) {  // hflex
    curve(at(0), 0, at(1), at(2), at(3), 0);
    // Operand 2 is the first curve's rise; its negation brings the second curve back to the
    // starting height. Unsigned subtraction avoids overflow on the most negative value.
    curve(at(4), 0, at(5), int32_t(0u - uint32_t(at(2))), at(6), 0);
  } else if (op == 35) {  // flex
    curve(at(0), at(1), at(2), at(3), at(4), at(5));
    curve(at(6), at(7), at(8), at(9), at(10), at(11));
  } else if (op == 36) {  // hflex1
    curve(at(0), at(1), at(2), at(3), at(4), 0);
    int32_t dx5 = at(6), dy5 = at(7), dx6 = at(8);
    int32_t x1 = wrappingAdd(m_x, at(5)), y1 = m_y;
    int32_t x2 = wrappingAdd(x1, dx5), y2 = wrappingAdd(y1, dy5);
    m_x = wrappingAdd(x2, dx6);
    // The end height is set to the start height outright, whatever the deltas add up to.
    m_y = y0;
    m_path.curveTo(x1, y1, x2, y2, m_x, m_y);
  } else {  // flex1
    int32_t dx = 0, dy = 0;
    for (uint32_t i = 0; i < 10; i += 2) {
      dx = wrappingAdd(dx, at(i));
      dy = wrappingAdd(dy, at(i + 1));
    }
    int32_t d6 = at(10);
    curve(at(0), at(1), at(2), at(3), at(4), at(5));
    int32_t x1 = wrappingAdd(m_x, at(6)), y1 = wrappingAdd(m_y, at(7));
    int32_t x2 = wrappingAdd(x1, at(8)), y2 = wrappingAdd(y1, at(9));
    // The last operand runs along the dominant direction and the other coordinate returns to the
    // start: with sums dx = 100 and dy = 5, it extends x and y goes back to y0. Widening first
    // keeps the absolute value of the most negative number representable.
    if (std::llabs(int64_t(dx)) > std::llabs(int64_t(dy))) {
      m_x = wrappingAdd(x2, d6);
      m_y = y0;
    } else {
      m_x = x0;
      m_y = wrappingAdd(y2, d6);
    }
    m_path.curveTo(x1, y1, x2, y2, m_x, m_y);
  }
}

// Operands are the default values, then masterCount - 1 deltas for each value. With 2 values and 4
// masters, defaults are at 0 and 1, deltas at 2 to 4 and 5 to 7; the results replace the defaults
// and 6 operands are dropped.
void Interpreter::blend(uint32_t values) {
  const uint32_t k = m_state->masterCount;
  const uint32_t n = m_stack->count();
  const uint64_t needed = uint64_t(values) * k;
  if (k == 0) {
    // Without a master count the operands are read as missing.
    m_stack->fixedAt(n);
    return;
  }
  if (n < needed) {
    setError(m_status, kStatusType2BlendOperands);
    return;
  }
  uint32_t base = n - uint32_t(needed);
  for (uint32_t v = 0; v < values; ++v) {
    int32_t sum = m_stack->fixedAt(base + v);
    for (uint32_t j = 1; j < k; ++j) {
      sum = wrappingAdd(sum, fixedMul(m_state->weights[j], m_stack->fixedAt(base + values + v * (k - 1) + (j - 1))));
    }
    m_stack->setFixedAt(base + v, sum);
  }
  m_stack->drop(uint32_t(needed) - values);
}

// Runs inside a component subroutine with the caller's operands still on the stack: 0 is the
// subroutine number, 1 and 2 the offset, and the axis positions start at 3.
void Interpreter::componentSetup(uint32_t axes) {
  static constexpr int32_t kTooFew[6] = {0, kStatusType2ComponentOperands1, kStatusType2ComponentOperands2, kStatusType2ComponentOperands3, kStatusType2ComponentOperands4, kStatusType2ComponentOperands5};
  const uint32_t n = m_stack->count();
  if (n < 3 + axes) {
    setError(m_status, kTooFew[axes]);
    return;
  }
  int32_t t[5];
  // Maps an axis position from -100..100 to 0..1: -100 gives 0, 0 gives 0.5 and 100 gives 1.
  for (uint32_t i = 0; i < axes; ++i) t[i] = fixedDiv(saturatingAdd(at(3 + i), 100 << 16), 200 << 16);
  m_state->masterCount = 1u << axes;
  for (uint32_t m = 1; m < m_state->masterCount; ++m) {
    int32_t w = 0x10000;
    // Each bit of the master number picks the high or low end of one axis. With two axes, master 1
    // weighs t0 * (1 - t1) and master 3 weighs t0 * t1. Master 0 gets no weight, as blend() starts
    // from its values.
    for (uint32_t i = 0; i < axes; ++i) w = fixedMul(w, (m >> i) & 1 ? t[i] : 0x10000 - t[i]);
    m_state->weights[m] = w;
  }
  m_state->componentX = wrappingAdd(m_state->componentX, int32_t(uint32_t(at(1)) * 4));
  m_state->componentY = wrappingAdd(m_state->componentY, int32_t(uint32_t(at(2)) * 4));
  m_x = m_state->componentX;
  m_y = m_state->componentY;
  if (n > 3 + axes) {
    m_state->savedCount = n - 3 - axes;
    for (uint32_t i = 0; i < m_state->savedCount; ++i) m_state->saved[i] = at(3 + axes + i);
    // Surplus operands belong to a further component. They are saved, and the caller's frame is
    // moved back one byte so that its call operator runs again after the return and finds them.
    if (m_depth > 0) m_frames[m_depth - 1].stepBack();
  } else {
    m_state->savedCount = 0;
  }
  m_stack->clear();
}

// endchar with adx ady bchar achar: the base glyph at the origin and the
// accent displaced by (adx, ady), both named by Standard Encoding codes.
void Interpreter::accentedCharacter(uint32_t n) {
  // Counting from the top skips the optional width. The codes drop their fraction bits.
  const int32_t adx = at(n - 4), ady = at(n - 3);
  const int32_t baseCode = at(n - 2) >> 16, accentCode = at(n - 1) >> 16;
  uint32_t base = m_font->glyphForStandardCode(uint32_t(baseCode));
  uint32_t accent = m_font->glyphForStandardCode(uint32_t(accentCode));
  if (base == 0 || accent == 0 || baseCode < 0 || accentCode < 0) {
    setError(m_status, kStatusType2EndcharOperands);
    return;
  }
  int32_t ignoredWidth = 0;
  // Both parts draw into the same sink, and their widths are discarded so the composite keeps its
  // own advance. The accent starts with its pen at the displacement.
  Interpreter(m_run, &ignoredWidth, 0, 0, true).run(m_font->charString(base));
  if (*m_status == 0) Interpreter(m_run, &ignoredWidth, adx, ady, true).run(m_font->charString(accent));
}

void Interpreter::componentCall() {
  // Operands saved by the previous component's setup go back on the stack, and the count is zeroed
  // so they are used once.
  for (uint32_t i = 0; i < m_state->savedCount; ++i) m_stack->pushFixed(m_state->saved[i]);
  m_state->savedCount = 0;
  if (m_stack->count() < 4) {
    setError(m_status, kStatusType2ComponentCall);
    return;
  }
  // Rounds to the nearest integer, so 2.5 becomes 3; the 64-bit sum cannot overflow.
  int32_t n = int32_t((int64_t(at(0)) + 0x8000) >> 16);
  if (!call(m_font->globalSubrs(), int32_t(m_font->globalSubrs().count) - n - 108, kStatusType2ComponentTooDeep, kStatusType2ComponentOpen)) return;
  m_state->componentX = m_x;
  m_state->componentY = m_y;
  m_state->componentMode = true;
  // Recorded after call() has raised the depth, so it names the component's own frame, the one
  // doReturn() compares with.
  m_state->componentDepth = m_depth;
  // The component declares its own stems, so the previous ones and the mask that indexes them are
  // dropped.
  m_hStems.clear();
  m_vStems.clear();
  m_mask.invalidate();
  m_mask.setNew(true);
}

void runCharstring(const CharstringRun& run, CffRange charstring, int32_t* advanceWidth) {
  Interpreter interpreter(run, advanceWidth);
  interpreter.run(charstring);
}

}  // namespace mtext::cts
