// The TrueType interpreter's dispatch loop, program runners, and the
// instructions that move no point: stack, arithmetic and logic, control
// flow, definitions, storage, control values, information and settings.
#include "fonts/truetype_interpreter.h"

#include <algorithm>
#include <cstdlib>

#include "fonts/truetype_interpreter_internal.h"

namespace quorrin::truetype {
namespace {

using fontdata::truetype::kEif;
using fontdata::truetype::kElse;
using fontdata::truetype::kEndf;
using fontdata::truetype::kIf;

// Bytes of inline data behind `opcode` whose data starts at `p`; -1 when
// the data (or its count byte) reaches beyond `end`.
int64_t inlineData(uint8_t opcode, const uint8_t* p, const uint8_t* end) {
  // Push instructions with a count byte read it at `p`, so that byte must itself lie before `end`.
  // The other opcodes get 0 as their count, and `p` is not read for them.
  const bool counted = fontdata::truetype::readsCountByte(opcode);
  if (counted && p >= end) return -1;
  const int64_t n = fontdata::truetype::inlineDataLength(opcode, counted ? *p : 0);
  return n > end - p ? -1 : n;
}

// The base and length of a program range.
const uint8_t* programBase(const GlobalState& g, uint32_t range, uint32_t* length) {
  // A range other than the two named here answers null with length 0. recordBody subtracts this
  // base from `ip` and relies on its callers having refused such ranges, while runBody tests for
  // null itself.
  if (range == kRangeControlValue) {
    *length = g.prepLength;
    return g.prep;
  }
  if (range == kRangeFont) {
    *length = g.fpgmLength;
    return g.fpgm;
  }
  *length = 0;
  return nullptr;
}

// Neither pop nor push tests bounds. The handlers call has() or room() first, or push into a slot
// they have just popped, and a new handler must do the same.
int32_t pop(LocalState& s) { return *--s.sp; }
void push(LocalState& s, int32_t v) { *s.sp++ = v; }

// ---- Stack ----------------------------------------------------------------

const uint8_t* pushBytes(LocalState& s, const uint8_t* ip, int32_t count, bool words) {
  const int64_t bytes = int64_t{count} * (words ? 2 : 1);
  // Both the data and the stack room are tested before the first push, so the stack is left as it
  // was when either is short. Cut-off data ends the range without an error.
  if (bytes > s.end - ip) return s.end;  // data cut off by the range end: nothing pushed
  if (!room(s, count)) return fail(s, InterpreterError::kStackOverflow);
  for (int32_t i = 0; i < count; ++i) {
    if (words) {
      // Words are big-endian and sign-extended, while bytes are pushed unsigned: the word FF FE
      // pushes -2, the single byte FE pushes 254.
      push(s, static_cast<int16_t>((ip[0] << 8) | ip[1]));
      ip += 2;
    } else {
      push(s, *ip++);
    }
  }
  return ip;
}

const uint8_t* opNpush(LocalState& s, const uint8_t* ip, uint8_t op) {
  // The count byte itself may be cut off by the range end, which is handled like cut-off data. A
  // count of 0 pushes nothing and goes on behind the count byte.
  if (ip >= s.end) return s.end;
  const int32_t count = *ip;
  return pushBytes(s, ip + 1, count, op == 0x41);
}
const uint8_t* opPushB(LocalState& s, const uint8_t* ip, uint8_t op) {
  // The count is part of the opcode: 0xB0 pushes 1 byte and 0xB7 pushes 8. opPushW does the same
  // with words from 0xB8 to 0xBF.
  return pushBytes(s, ip, op - 0xAF, false);
}
const uint8_t* opPushW(LocalState& s, const uint8_t* ip, uint8_t op) {
  return pushBytes(s, ip, op - 0xB7, true);
}

const uint8_t* opDup(LocalState& s, const uint8_t* ip, uint8_t) {
  if (!has(s, 1)) return fail(s, InterpreterError::kStackUnderflow);
  if (!room(s, 1)) return fail(s, InterpreterError::kStackOverflow);
  push(s, s.sp[-1]);
  return ip;
}
const uint8_t* opPop(LocalState& s, const uint8_t* ip, uint8_t) {
  if (!has(s, 1)) return fail(s, InterpreterError::kStackUnderflow);
  --s.sp;
  return ip;
}
const uint8_t* opClear(LocalState& s, const uint8_t* ip, uint8_t) {
  s.sp = s.global->stackBase;
  return ip;
}
const uint8_t* opSwap(LocalState& s, const uint8_t* ip, uint8_t) {
  if (!has(s, 2)) return fail(s, InterpreterError::kStackUnderflow);
  std::swap(s.sp[-1], s.sp[-2]);
  return ip;
}
const uint8_t* opDepth(LocalState& s, const uint8_t* ip, uint8_t) {
  if (!room(s, 1)) return fail(s, InterpreterError::kStackOverflow);
  // The depth is taken before the push, so the pushed number does not count itself.
  push(s, depth(s));
  return ip;
}
// CINDEX copies, MINDEX moves element k (1 = the top after k is popped).
const uint8_t* opIndex(LocalState& s, const uint8_t* ip, uint8_t op) {
  if (!has(s, 1)) return fail(s, InterpreterError::kStackUnderflow);
  const int32_t k = pop(s);
  // `k` is already popped, so the depth compared here counts only the elements it can select. With
  // 7 8 9 left on the stack, k = 3 selects 7 and k = 4 is an underflow.
  if (k < 0 || k > depth(s)) return fail(s, InterpreterError::kStackUnderflow);
  // An index of 0 selects no element. It is replaced by 0, so the depth stays as it was before the
  // instruction.
  if (k == 0) {
    push(s, 0);
    return ip;
  }
  int32_t* element = s.sp - k;
  if (element < s.global->stackBase) return fail(s, InterpreterError::kStackElementRange);
  const int32_t v = *element;
  if (op == 0x26) {
    // The elements above the chosen one move down a slot and the freed top slot takes it: 7 8 9
    // with k = 3 becomes 8 9 7. The ranges overlap, which std::copy allows because the destination
    // starts before the source.
    std::copy(element + 1, s.sp, element);
    s.sp[-1] = v;
  } else {
    push(s, v);
  }
  return ip;
}
const uint8_t* opRoll(LocalState& s, const uint8_t* ip, uint8_t) {
  if (!has(s, 3)) return fail(s, InterpreterError::kStackUnderflow);
  // The third element comes to the top and the two above it move down: 1 2 3, with 3 on top,
  // becomes 2 3 1.
  const int32_t a = s.sp[-3];
  s.sp[-3] = s.sp[-2];
  s.sp[-2] = s.sp[-1];
  s.sp[-1] = a;
  return ip;
}

// ---- Arithmetic and logic -------------------------------------------------

const uint8_t* opBinary(LocalState& s, const uint8_t* ip, uint8_t op) {
  if (!has(s, 2)) return fail(s, InterpreterError::kStackUnderflow);
  // The top of the stack is the right-hand operand, so `b` has to be popped first. Swapping the
  // two pops would turn a / b into b / a.
  const int32_t b = pop(s);
  const int32_t a = pop(s);
  int32_t r = 0;
  switch (op) {
    case 0x62:
      // Operands are 26.6 numbers, 64 to the unit, so the quotient needs the factor 64 to stay in
      // that format: 128 / 256 (2.0 / 4.0) gives 128 * 64 / 256 = 32, which is 0.5. A tiny divisor
      // can push the quotient past 32 bits, hence the clamp.
      if (b == 0) return fail(s, InterpreterError::kDivideByZero);
      // The product in 64 bits: a * 64 overflows 32 bits for |a| >= 2^25.
      r = clamp32(int64_t{a} * 64 / b);
      break;
    case 0x63: r = mul26Dot6(a, b); break;
    default: r = fontdata::truetype::plainBinary(op, a, b); break;
  }
  push(s, r);
  return ip;
}

const uint8_t* opUnary(LocalState& s, const uint8_t* ip, uint8_t op) {
  if (!has(s, 1)) return fail(s, InterpreterError::kStackUnderflow);
  // A reference to the top slot lets the result replace the operand in place, so no room test is
  // needed.
  int32_t& v = s.sp[-1];
  switch (op) {
    // In 26.6 format bit 64 is the lowest bit of the whole pixel count. A value that rounds to 64
    // (one pixel) is odd, one that rounds to 128 is even, and the bit test holds for negative
    // values too, as -64 also has that bit set.
    case 0x56: v = (roundToGrid(s, v) & 64) != 0; break;  // ODD
    case 0x57: v = (roundToGrid(s, v) & 64) == 0; break;  // EVEN
    default: v = fontdata::truetype::plainUnary(op, v); break;
  }
  return ip;
}

// ---- Control flow ---------------------------------------------------------

const uint8_t* opIf(LocalState& s, const uint8_t* ip, uint8_t) {
  // A true condition simply goes on behind the IF, and the ELSE or EIF met later is handled by
  // opElse or opNoop. A false one scans forward here for the matching ELSE or EIF.
  if (!has(s, 1)) return fail(s, InterpreterError::kStackUnderflow);
  int32_t condition = pop(s);
  // The compatibility test gets `ip - 1`, the address of the IF opcode itself, because `ip` has
  // already moved past it. It is asked only for a condition that is true and can only turn it
  // false.
  if (condition != 0 && s.compatibilityMode == kCompatibilityMode &&
      compatibilityForcesFalse(s, ip - 1)) {
    condition = 0;
  }
  if (condition != 0) return ip;
  // `nesting` counts the open IFs, this one included. An ELSE ends the skipping only at level 1,
  // as deeper ones belong to inner IFs that are skipped whole.
  int32_t nesting = 1;
  while (ip < s.end) {
    const uint8_t op = *ip++;
    if (op == kIf) {
      ++nesting;
    } else if (op == kElse) {
      if (nesting == 1) return ip;
    } else if (op == kEif) {
      if (--nesting == 0) return ip;
    } else {
      // Inline push data must be stepped over, not read as opcodes. In the bytes B0 59 the 59 is a
      // number to push, and taking it for an EIF would end the skipping in the wrong place.
      const int64_t data = inlineData(op, ip, s.end);
      if (data < 0) return s.end;
      ip += data;
    }
  }
  return fail(s, InterpreterError::kUnclosedIf);
}

const uint8_t* opElse(LocalState& s, const uint8_t* ip, uint8_t) {
  // Execution gets here when the true branch has run up to its ELSE, so the rest up to the
  // matching EIF is skipped. Inner ELSEs need no case of their own, since only IF and EIF change
  // the level.
  int32_t nesting = 1;
  while (ip < s.end) {
    const uint8_t op = *ip++;
    if (op == kIf) {
      ++nesting;
    } else if (op == kEif) {
      if (--nesting == 0) return ip;
    } else {
      const int64_t data = inlineData(op, ip, s.end);
      // Cut-off data means that no matching EIF can follow, so this falls through to the unclosed
      // error.
      if (data < 0) break;
      ip += data;
    }
  }
  return fail(s, InterpreterError::kUnclosedIf);
}

// EIF does nothing when executed. It only marks a place for the scans in opIf and opElse.
const uint8_t* opNoop(LocalState&, const uint8_t* ip, uint8_t) { return ip; }

const uint8_t* opJump(LocalState& s, const uint8_t* ip, uint8_t op) {
  // 0x1C jumps unconditionally and takes just an offset. The other two have a condition above the
  // offset: 0x78 jumps when it is nonzero, 0x79 when it is zero.
  const int32_t need = op == 0x1C ? 1 : 2;
  if (!has(s, need)) return fail(s, InterpreterError::kStackUnderflow);
  bool jump = true;
  if (op != 0x1C) {
    const int32_t condition = pop(s);
    jump = (op == 0x78) == (condition != 0);
  }
  // The offset is popped even when the jump is not taken, so both outcomes leave the same stack
  // depth.
  const int32_t offset = pop(s);
  if (!jump) return ip;
  // Taken jumps, forward or backward, draw on one budget for the whole run, which runBody does not
  // restore. The last unit is not spent: a budget of 3 allows two jumps and the third fails.
  if (s.jumpBudget <= 1) return fail(s, InterpreterError::kJumpBudget);
  --s.jumpBudget;
  // Offsets count from the jump opcode, one byte before `ip`. A jump at position 10 with offset 3
  // lands on 13, and offset 0 lands on the jump again. The 64-bit sum keeps a huge offset from
  // overflowing, and positions are compared before any pointer is formed.
  const int64_t target = (ip - 1 - s.start) + int64_t{offset};
  if (target < 0) return fail(s, InterpreterError::kJumpBeforeStart);
  // A target at or past the end finishes the current range without an error. Inside a called body
  // that range is the body alone, so a jump cannot leave it.
  if (target >= s.end - s.start) return s.end;
  return s.start + target;
}

// Scans a definition body from `ip` to its ENDF; answers the body length,
// or -1 when the range ends first.
int64_t scanDefinition(const LocalState& s, const uint8_t* ip) {
  const uint8_t* p = ip;
  while (p < s.end) {
    const uint8_t op = *p++;
    // `p` is already behind the ENDF, so the length leaves the ENDF out. Bodies therefore end by
    // reaching their end, not by executing an ENDF.
    if (op == kEndf) return (p - 1) - ip;
    const int64_t data = inlineData(op, p, s.end);
    if (data < 0) return -1;
    p += data;
  }
  return -1;
}

// Records a body at `ip` into start/length/range; answers where execution
// goes on.
template <typename Definition>
const uint8_t* recordBody(LocalState& s, const uint8_t* ip, Definition& d) {
  uint32_t length = 0;
  const uint8_t* base = programBase(*s.global, s.codeRange, &length);
  // The start is kept as an offset into its program, not as a pointer, and runBody checks it
  // against the program's current length. It is measured from the program in `s.codeRange`, which
  // must be the one that `ip` points into.
  d.start = static_cast<int32_t>(ip - base);
  d.range = static_cast<decltype(d.range)>(s.codeRange);
  const int64_t body = scanDefinition(s, ip);
  // A body longer than the 16-bit length field is refused as unclosed.
  if (body < 0 || body > 0xFFFF) {
    // The definition still gets a length, the rest of the range cut to 65535 bytes, before the
    // error is raised.
    d.length = static_cast<uint16_t>(std::min<int64_t>(s.end - ip, 0xFFFF));
    return fail(s, InterpreterError::kUnclosedDefinition);
  }
  d.length = static_cast<uint16_t>(body);
  // Execution resumes behind the ENDF without running the body. With `ip` at offset 20 and the
  // ENDF at 25, the start is 20, the length 5, and the next instruction is at 26.
  return ip + body + 1;
}

const uint8_t* opFdef(LocalState& s, const uint8_t* ip, uint8_t) {
  if (!has(s, 1)) return fail(s, InterpreterError::kStackUnderflow);
  const int32_t number = pop(s);
  // `global->range` is the program this run was started for, `codeRange` the one the current code
  // lies in. They differ inside a function called from another program, so both are tested. This
  // also keeps programBase from answering null in recordBody.
  if (s.global->range > kRangeFont || s.codeRange > kRangeFont) return fail(s, InterpreterError::kFdefNotAllowed);
  if (number < 0 || static_cast<uint32_t>(number) >= s.global->functionCount) {
    return fail(s, InterpreterError::kFunctionRange);
  }
  // Defining a number again overwrites the earlier definition.
  return recordBody(s, ip, s.global->functions[number]);
}

const uint8_t* opIdef(LocalState& s, const uint8_t* ip, uint8_t) {
  if (!has(s, 1)) return fail(s, InterpreterError::kStackUnderflow);
  const int32_t opcode = pop(s);
  if (opcode < 0 || opcode > 255) return fail(s, InterpreterError::kIdefOpcodeRange);
  if (s.global->range > kRangeFont || s.codeRange > kRangeFont) return fail(s, InterpreterError::kIdefNotAllowed);
  GlobalState& g = *s.global;
  // A repeated definition of an opcode reuses its slot, so an opcode has at most one entry and
  // takes no further capacity. Only a new opcode can find the table full.
  uint32_t slot = 0;
  while (slot < g.idefCount && g.idefs[slot].opcode != opcode) ++slot;
  if (slot == g.idefCount) {
    if (g.idefCount >= g.idefCapacity) return fail(s, InterpreterError::kIdefTableFull);
    ++g.idefCount;
  }
  g.idefs[slot].opcode = static_cast<uint8_t>(opcode);
  // The entry has an effect only where the handler table sends the opcode to opDefined. An opcode
  // with a built-in handler keeps that handler.
  return recordBody(s, ip, g.idefs[slot]);
}

// A body's recorded length stops before its ENDF, so only an ENDF outside a definition is ever
// executed, and that is an error.
const uint8_t* opEndf(LocalState& s, const uint8_t*, uint8_t) { return fail(s, InterpreterError::kInvalidOpcode); }
const uint8_t* opInvalid(LocalState& s, const uint8_t*, uint8_t) { return fail(s, InterpreterError::kInvalidOpcode); }

// Runs a body `count` times; the call budget is taken once.
const uint8_t* runBody(LocalState& s, const uint8_t* ip, uint32_t range, int32_t start,
                       uint32_t length, int32_t count) {
  // The range, start and length come in by value, so a body that redefines its own function does
  // not change the repetitions still to run.
  if (range > kRangeFont) return fail(s, InterpreterError::kUndefinedFunction);
  uint32_t programLength = 0;
  const uint8_t* base = programBase(*s.global, range, &programLength);
  // A definition whose body lies outside its program (the program changed
  // since) never runs.
  if (base == nullptr || start < 0 || int64_t{start} + length > programLength) {
    return fail(s, InterpreterError::kUndefinedFunction);
  }
  // The call budget is restored below, so it limits how deep calls nest, not how many are made. A
  // budget of 3 allows two nested levels and refuses a third. The instruction and jump budgets are
  // not restored and keep falling over the whole run.
  if (s.callBudget <= 1) return fail(s, InterpreterError::kCallBudget);
  const uint8_t* savedEnd = s.end;
  const uint8_t* savedStart = s.start;
  const uint8_t savedRange = s.codeRange;
  const int32_t savedBudget = s.callBudget;
  --s.callBudget;
  // The body's program becomes the current one, so that a definition made inside the body records
  // its offset against the right base.
  s.codeRange = static_cast<uint8_t>(range);
  for (int32_t i = 0; i < count && s.error == InterpreterError::kNone; ++i) {
    // Every repetition costs an instruction, so that empty bodies repeated
    // a billion times end too.
    if (--s.instructionBudget < 0) {
      s.error = InterpreterError::kInstructionBudget;
      break;
    }
    execute(s, base + start, base + start + length);
  }
  // execute() has set `start` and `end` to the body's bounds. The caller's bounds must be back
  // before the return: the calling loop compares with `s.end`, and on an error the answer has to
  // be the caller's end for that loop to stop too.
  s.end = savedEnd;
  s.start = savedStart;
  s.codeRange = savedRange;
  s.callBudget = savedBudget;
  return s.error != InterpreterError::kNone ? s.end : ip;
}

const uint8_t* opCall(LocalState& s, const uint8_t* ip, uint8_t op) {
  const bool loop = op == 0x2A;
  // Both operands of LOOPCALL are tested before either is popped. The function number lies on top,
  // the repeat count below it.
  if (!has(s, loop ? 2 : 1)) return fail(s, InterpreterError::kStackUnderflow);
  const int32_t number = pop(s);
  const int32_t count = loop ? pop(s) : 1;
  if (number < 0 || static_cast<uint32_t>(number) >= s.global->functionCount) {
    return fail(s, InterpreterError::kFunctionRange);
  }
  const FunctionDefinition& d = s.global->functions[number];
  if (d.range > kRangeFont) return fail(s, InterpreterError::kUndefinedFunction);
  // A count of 0 or less runs nothing, but the function must still exist, since its number and
  // definition are checked first.
  if (count <= 0) return ip;
  return runBody(s, ip, d.range, d.start, d.length, count);
}

// Opcodes that only an instruction definition gives a meaning.
const uint8_t* opDefined(LocalState& s, const uint8_t* ip, uint8_t op) {
  const GlobalState& g = *s.global;
  for (uint32_t i = 0; i < g.idefCount; ++i) {
    if (g.idefs[i].opcode == op) {
      return runBody(s, ip, g.idefs[i].range, g.idefs[i].start, g.idefs[i].length, 1);
    }
  }
  return fail(s, InterpreterError::kInvalidOpcode);
}

// ---- Storage and control values --------------------------------------------

const uint8_t* opWs(LocalState& s, const uint8_t* ip, uint8_t) {
  if (!has(s, 2)) return fail(s, InterpreterError::kStackUnderflow);
  // The value is on top and the index below it, the same order as in opWcvt.
  const int32_t value = pop(s);
  const int32_t index = pop(s);
  if (index < 0 || static_cast<uint32_t>(index) >= s.global->storageCount) {
    return fail(s, InterpreterError::kStorageRange);
  }
  s.global->storage[index] = value;
  return ip;
}

const uint8_t* opRs(LocalState& s, const uint8_t* ip, uint8_t) {
  if (!has(s, 1)) return fail(s, InterpreterError::kStackUnderflow);
  const int32_t index = s.sp[-1];
  if (index < 0 || static_cast<uint32_t>(index) >= s.global->storageCount) {
    return fail(s, InterpreterError::kStorageRange);
  }
  // For some storage slots compatibility mode answers 0 in place of the stored value. The stored
  // value itself is left unchanged.
  s.sp[-1] = compatibleGlyph(s) && compatibilityZeroesStorage(s, index) ? 0
                                                                         : s.global->storage[index];
  return ip;
}

const uint8_t* opRcvt(LocalState& s, const uint8_t* ip, uint8_t) {
  if (!has(s, 1)) return fail(s, InterpreterError::kStackUnderflow);
  const int32_t index = s.sp[-1];
  if (index < 0 || static_cast<uint32_t>(index) >= s.global->cvtCapacity) {
    return fail(s, InterpreterError::kControlValueRange);
  }
  s.sp[-1] = readCvt(s, static_cast<uint32_t>(index));
  return ip;
}

const uint8_t* opWcvt(LocalState& s, const uint8_t* ip, uint8_t op) {
  if (!has(s, 2)) return fail(s, InterpreterError::kStackUnderflow);
  int32_t value = pop(s);
  const int32_t index = pop(s);
  if (index < 0 || static_cast<uint32_t>(index) >= s.global->cvtCount) {
    return fail(s, InterpreterError::kControlValueRange);
  }
  if (op == 0x70) {  // WCVTF: font units
    if (s.compatibilityMode == kCompatibilityMode && compatibilitySkipsCvtWrite(s, ip, index)) {
      // A refused write does more than fail: the flag reaches the caller's request through endRun.
      s.resultFlags |= kGridFittingOff;
      return fail(s, InterpreterError::kControlValueRange);
    }
    value = s.global->uniformScaler.scale(value);
  } else if (s.directionScaled && value != 0) {
    // Values arrive measured along the current direction. When the two axes scale differently they
    // are divided by that direction's factor before being stored. Zero needs no conversion.
    value = fixedDiv(value, directionFactor(s));
  }
  s.global->cvt[index] = value;
  return ip;
}

// ---- Settings and information ------------------------------------------------

const uint8_t* opSet(LocalState& s, const uint8_t* ip, uint8_t op) {
  if (!has(s, 1)) return fail(s, InterpreterError::kStackUnderflow);
  const int32_t v = pop(s);
  // Settings go into `current`. Those made by the control value program can become the defaults
  // for glyphs, while those made by a glyph program are dropped when the next run resets
  // `current`.
  GraphicsStateBlock& gs = s.global->current;
  switch (op) {
    case 0x1A: gs.minimumDistance = v; break;   // SMD
    case 0x1D: gs.controlValueCutIn = v; break;  // SCVTCI
    case 0x1E:                                   // SSWCI
      gs.singleWidthCutIn = v;
      break;
    case 0x1F:  // SSW
      // The font-unit value is kept beside the scaled one so that beginRun can scale it again for
      // a later run.
      gs.singleWidthValue = static_cast<int16_t>(v);
      gs.scaledSingleWidth = s.global->uniformScaler.scale(v);
      break;
    case 0x5E: gs.deltaBase = static_cast<int16_t>(v); break;   // SDB
    case 0x5F: gs.deltaShift = static_cast<int16_t>(v); break;  // SDS
    case 0x7E: gs.angleWeight = static_cast<int16_t>(v); break;  // SANGW
    case 0x85: gs.scanControl = static_cast<uint16_t>(v); break;  // SCANCTRL
    case 0x8D: gs.scanType = static_cast<int16_t>(v); break;      // SCANTYPE
    default: break;                                               // DEBUG, AA
  }
  return ip;
}

const uint8_t* opFlip(LocalState& s, const uint8_t* ip, uint8_t op) {
  s.global->current.autoFlip = op == 0x4D ? 1 : 0;
  return ip;
}

const uint8_t* opInstctrl(LocalState& s, const uint8_t* ip, uint8_t) {
  if (!has(s, 2)) return fail(s, InterpreterError::kStackUnderflow);
  // The selector lies on top, the value below it. Selector 1 clears bit 1 and selector 2 clears
  // bit 2 before the value is merged in, so selector 1 with value 0 switches bit 1 off again.
  const int32_t selector = pop(s);
  const int32_t value = pop(s);
  int32_t& control = s.global->current.instructControl;
  // Outside set-up, that is in a glyph program, the operands are popped but change nothing.
  if (s.global->inSetUp) {
    if (selector == 1) control &= ~1;
    if (selector == 2) control &= ~2;
    control |= value;
  }
  if ((control & 1) != 0) s.resultFlags |= kGridFittingOff;
  return ip;
}

const uint8_t* opMppem(LocalState& s, const uint8_t* ip, uint8_t op) {
  if (!room(s, 1)) return fail(s, InterpreterError::kStackOverflow);
  const GlobalState& g = *s.global;
  // 0x4C pushes the point size as it is, while 0x4B pushes the pixels per em along the current
  // direction.
  if (op == 0x4C) {
    push(s, g.pointSize);
    return ip;
  }
  int32_t ppem = g.ppem;
  // The direction factor is a 16.16 number, so the product is shifted down by 16: 12 ppem with
  // factor 0x8000 (0.5) gives 12 * 32768 >> 16 = 6. The product is formed in 64 bits to avoid
  // overflow.
  if (!g.squareScaling) ppem = static_cast<int32_t>((int64_t{ppem} * directionFactor(s)) >> 16);
  push(s, ppem);
  return ip;
}

const uint8_t* opGetinfo(LocalState& s, const uint8_t* ip, uint8_t) {
  if (!has(s, 1)) return fail(s, InterpreterError::kStackUnderflow);
  const int32_t selector = s.sp[-1];
  const GlobalState& g = *s.global;
  int32_t r = 0;
  // Each requested item adds its own part to one sum. Selector 33 asks for bits 1 and 32 and gives
  // 37 + 0x1000 = 4133 with grayscale on, or just 37 with it off. Unknown selector bits add
  // nothing.
  if ((selector & 1) != 0) r += 37;
  if ((selector & 2) != 0 && (g.transformBits & 1) != 0) r += 0x100;
  if ((selector & 4) != 0 && (g.transformBits & 2) != 0) r += 0x200;
  if ((selector & 32) != 0 && g.grayscale) r += 0x1000;
  s.sp[-1] = r;
  return ip;
}

// Opcode 0x28: the glyph's scaled unhinted advance width.
const uint8_t* opAdvance(LocalState& s, const uint8_t* ip, uint8_t) {
  if (s.global->range != kRangeGlyph) return fail(s, InterpreterError::kAdvanceOutsideGlyph);
  if (!room(s, 1)) return fail(s, InterpreterError::kStackOverflow);
  const GlyphElement& glyph = s.zones[1];
  // The two points behind the glyph's own points mark the origin and the advance, and their
  // distance is the width. With 20 points these are 20 and 21, so the capacity must be at least
  // 22.
  const uint32_t n = zonePointCount(glyph);
  if (n + 1 >= glyph.pointCapacity) return fail(s, InterpreterError::kPointRange);
  push(s, wrapSub(glyph.originalX[n + 1], glyph.originalX[n]));
  return ip;
}

struct HandlerTable {
  Handler entries[256];
  HandlerTable() {
    // Filling the table first gives every opcode a callable handler, as execute() calls entries
    // without a null test. The geometry handlers come next, and the settings below replace
    // whatever stands in their slots.
    for (Handler& h : entries) h = opInvalid;
    installGeometryHandlers(entries);
    auto set = [&](int from, int to, Handler h) { setHandlers(entries, from, to, h); };
    set(0x1A, 0x1A, opSet);
    set(0x1B, 0x1B, opElse);
    set(0x1C, 0x1C, opJump);
    set(0x1D, 0x1F, opSet);
    set(0x20, 0x20, opDup);
    set(0x21, 0x21, opPop);
    set(0x22, 0x22, opClear);
    set(0x23, 0x23, opSwap);
    set(0x24, 0x24, opDepth);
    set(0x25, 0x26, opIndex);
    set(0x28, 0x28, opAdvance);
    set(0x2A, 0x2B, opCall);
    set(0x2C, 0x2C, opFdef);
    set(0x2D, 0x2D, opEndf);
    set(0x40, 0x41, opNpush);
    set(0x42, 0x42, opWs);
    set(0x43, 0x43, opRs);
    set(0x44, 0x44, opWcvt);
    set(0x45, 0x45, opRcvt);
    set(0x4B, 0x4C, opMppem);
    set(0x4D, 0x4E, opFlip);
    set(0x4F, 0x4F, opSet);  // DEBUG
    set(0x50, 0x55, opBinary);
    set(0x56, 0x57, opUnary);
    set(0x58, 0x58, opIf);
    set(0x59, 0x59, opNoop);
    set(0x5A, 0x5B, opBinary);
    set(0x5C, 0x5C, opUnary);
    set(0x5E, 0x5F, opSet);
    set(0x60, 0x63, opBinary);
    set(0x64, 0x67, opUnary);
    set(0x70, 0x70, opWcvt);
    set(0x78, 0x79, opJump);
    set(0x7B, 0x7B, opInvalid);
    set(0x7E, 0x7F, opSet);  // SANGW, AA
    set(0x83, 0x84, opDefined);
    set(0x85, 0x85, opSet);
    set(0x88, 0x88, opGetinfo);
    set(0x89, 0x89, opIdef);
    set(0x8A, 0x8A, opRoll);
    set(0x8B, 0x8C, opBinary);
    set(0x8D, 0x8D, opSet);
    set(0x8E, 0x8E, opInstctrl);
    set(0x8F, 0xAF, opDefined);
    set(0xB0, 0xB7, opPushB);
    set(0xB8, 0xBF, opPushW);
  }
};

const HandlerTable& handlers() {
  // The table is built on first use and shared by all runs. C++ guarantees that a function-local
  // static is initialized once even when threads race, and it is const afterwards.
  static const HandlerTable table;
  return table;
}

// A fresh run over `twilight` and `glyph` (copied into `zones`).
void beginRun(LocalState& s, GlyphElement (&zones)[2], GlyphElement& twilight,
              GlyphElement& glyph, GlobalState& g, const ScalingRequest& request) {
  // `s` keeps pointers into `zones`, so the caller's array must live as long as the run. The
  // runners hold both as locals of one block.
  zones[0] = twilight;
  zones[1] = glyph;
  s = LocalState{};
  s.zones = zones;
  s.zp0 = s.zp1 = s.zp2 = &zones[1];
  // Each run starts with an empty stack, so values left by one program are not visible to the
  // next.
  s.sp = g.stackBase;
  s.global = &g;
  s.jumpBudget = g.jumpBudget;
  s.callBudget = g.callBudget;
  s.instructionBudget = kInstructionsPerRun;
  s.compatibilityMode = request.compatibilityMode;
  s.xOversampling = request.xOversampling;
  s.yOversampling = request.yOversampling;
  s.codeRange = g.range;
  resetVectors(s);
  // Direction scaling matters only when the axes scale differently, and the font program runs
  // without it. For the same reason the single width is not rescaled below for the font program.
  s.directionScaled = g.range != kRangeFont && !g.squareScaling;
  if (g.range != kRangeFont && g.current.singleWidthValue != 0) {
    g.current.scaledSingleWidth = g.uniformScaler.scale(g.current.singleWidthValue);
  }
}

InterpreterError endRun(LocalState& s, ScalingRequest& request) {
  // Flags are added to those already in the request, so they gather over several runs until the
  // caller clears them.
  request.flags |= s.resultFlags;
  s.global->stackDepth = depth(s);
  return s.error;
}

}  // namespace

bool validPoint(const LocalState& s, const GlyphElement* zone, int32_t point) {
  if (point < 0) return false;
  const auto p = static_cast<uint32_t>(point);
  if (p >= zone->pointCapacity) return false;
  // Twilight points are limited by the font's declared maximum, glyph points by `pointBound`,
  // where a negative bound counts as 0. The zone's capacity, tested above, limits both.
  if (isTwilight(s, zone)) return p < s.global->maxTwilightPoints;
  if (p >= static_cast<uint32_t>(std::max(s.global->pointBound, 0))) return false;
  // Every point an instruction may use passes here first.
  zone->reach(p + 1);
  return true;
}

const uint8_t* execute(LocalState& s, const uint8_t* start, const uint8_t* end) {
  const Handler* table = handlers().entries;
  s.start = start;
  s.end = end;
  const uint8_t* ip = start;
  // The loop looks at the position only, not at `s.error`, so a handler stops the range by
  // answering its end. `s.end` is read anew each time because a call replaces and restores it.
  while (ip < s.end) {
    // The budget lives in `s` and is shared by nested calls, so the total work of a run is bounded
    // however it is spread over functions.
    if (--s.instructionBudget < 0) {
      s.error = InterpreterError::kInstructionBudget;
      return s.end;
    }
    const uint8_t op = *ip++;
    ip = table[op](s, ip, op);
  }
  return ip;
}

InterpreterError runFontProgram(GlyphElement& twilight, GlyphElement& glyph, GlobalState& g,
                                ScalingRequest& request) {
  g.range = kRangeFont;
  g.inSetUp = true;
  // The definition tables are emptied before the early return below, so a font without a font
  // program does not keep definitions from an earlier run.
  g.idefCount = 0;
  std::fill(g.compensation, g.compensation + 4, 0);
  for (uint32_t i = 0; i < g.functionCount; ++i) g.functions[i] = FunctionDefinition{0, 0, 2};
  g.current = g.defaults;
  if (g.fpgm == nullptr || g.fpgmLength == 0) return InterpreterError::kNone;
  GlyphElement zones[2];
  LocalState s;
  beginRun(s, zones, twilight, glyph, g, request);
  execute(s, g.fpgm, g.fpgm + g.fpgmLength);
  return endRun(s, request);
}

InterpreterError runControlValueProgram(GlyphElement& twilight, GlyphElement& glyph, GlobalState& g,
                                        ScalingRequest& request) {
  // Defaults start afresh at each size, so settings of an earlier control value program do not
  // carry over.
  g.defaults = GraphicsStateBlock{};
  const int32_t r = request.compensationReference;
  g.compensation[0] = 0;
  // Entries 1 and 2 are opposites of each other: a reference of 92000 gives 682 and -682, and a
  // reference of 92682 makes both 0.
  g.compensation[1] = wrapSub(92682, r);
  g.compensation[2] = wrapSub(r, 92682);
  g.compensation[3] = 0;
  // Control values are scaled in place, so the table must hold unscaled font units on entry. A
  // second call without reloading it would scale them twice.
  for (uint32_t i = 0; i < g.cvtCount; ++i) g.cvt[i] = g.uniformScaler.scale(g.cvt[i]);
  twilight.clear(twilight.pointCapacity);
  // The twilight zone gets a single contour over all its points, 0 to 15 for a maximum of 16. The
  // test for more than 0 points keeps the last index from wrapping to 65535.
  if (g.maxTwilightPoints > 0 && twilight.contourCapacity > 0) {
    twilight.contourCount = 1;
    twilight.contourStart[0] = 0;
    twilight.contourEnd[0] = static_cast<uint16_t>(g.maxTwilightPoints - 1);
  }
  g.inSetUp = true;
  g.current = g.defaults;
  g.range = kRangeControlValue;
  InterpreterError result = InterpreterError::kNone;
  if (g.prep != nullptr && g.prepLength > 0 && g.ppem >= 2) {
    GlyphElement zones[2];
    LocalState s;
    beginRun(s, zones, twilight, glyph, g, request);
    execute(s, g.prep, g.prep + g.prepLength);
    result = endRun(s, request);
  }
  // Bit 2 of the control keeps the fresh defaults set above. Otherwise glyph programs start from
  // whatever the control value program left in `current`, including when it ended early with an
  // error.
  if ((g.current.instructControl & 2) == 0) g.defaults = g.current;
  return result;
}

InterpreterError runGlyphProgram(const uint8_t* instructions, uint32_t length, GlyphElement& twilight,
                                 GlyphElement& glyph, GlobalState& g, ScalingRequest& request,
                                 GlyphRunResult* result) {
  g.range = kRangeGlyph;
  g.inSetUp = false;
  // Every glyph starts from the defaults, so one glyph's settings do not reach the next.
  g.current = g.defaults;
  InterpreterError error = InterpreterError::kNone;
  // Bit 1, set through opInstctrl during set-up, switches glyph programs off. A skipped program is
  // not an error.
  if ((g.current.instructControl & 1) == 0 && g.ppem >= 2 && length > 0) {
    GlyphElement zones[2];
    LocalState s;
    beginRun(s, zones, twilight, glyph, g, request);
    execute(s, instructions, instructions + length);
    error = endRun(s, request);
  }
  if (result != nullptr) {
    result->scanControl = g.current.scanControl;
    result->scanType = g.current.scanType;
    // The comparison is with the defaults copied in above, so a skipped program reports no change,
    // and so does one that sets the values they already had.
    result->scanChanged = g.current.scanControl != g.defaults.scanControl ||
                          g.current.scanType != g.defaults.scanType;
  }
  return error;
}

}  // namespace quorrin::truetype
