// Instructions that change the order of execution: IF, ELSE, EIF, the
// jumps, function and instruction definitions and their calls.

#include "fontscaler/truetype_interpreter_internal.h"

namespace mtext::cts::tt {

namespace {

using fontdata::truetype::kEif;
using fontdata::truetype::kElse;
using fontdata::truetype::kEndf;
using fontdata::truetype::kIf;

enum class ScanEnd { kFound, kCodeEnd, kPastEnd };

// Scans forward from `offset` for the end of a skipped IF or ELSE branch:
// the offset after the EIF that closes it (or, with `stopAtElse`, after an
// ELSE at the outer level). kCodeEnd when the end comes first, kPastEnd when
// a cut-off push runs past it.
ScanEnd scanBranch(const uint8_t* code, size_t length, size_t offset, bool stopAtElse, size_t* next,
                   bool* atElse) {
  int32_t nesting = 1;
  while (offset < length) {
    uint8_t op = code[offset];
    if (op == kIf) {
      ++nesting;
    } else if (op == kEif) {
      if (--nesting == 0) {
        *next = offset + 1;
        return ScanEnd::kFound;
      }
    } else if (op == kElse && stopAtElse && nesting == 1) {
      *next = offset + 1;
      *atElse = true;
      return ScanEnd::kFound;
    }
    offset = skipInstruction(code, length, offset);
  }
  return offset == length ? ScanEnd::kCodeEnd : ScanEnd::kPastEnd;
}

// Offset of the ENDF that closes a definition body starting at `offset`;
// `length` or more when there is none.
size_t findEndf(const uint8_t* code, size_t length, size_t offset) {
  while (offset < length && code[offset] != kEndf) offset = skipInstruction(code, length, offset);
  return offset;
}

// Records a definition whose body starts at `ip`; false (0x1104 stored)
// without an ENDF. The offset counts from the start of the program that
// holds the body.
bool recordDefinition(ExecutionContext* c, const uint8_t* ip, CodeDefinition* entry, const uint8_t** next) {
  size_t length = size_t(c->codeEnd - c->codeStart);
  size_t start = size_t(ip - c->codeStart);
  size_t endf = findEndf(c->codeStart, length, start);
  if (endf >= length || endf - start > 0xFFFF) {
    c->error = InterpreterError::kUnclosedDefinition;
    return false;
  }
  const HintingGlobals* g = c->globals;
  uint8_t kind = g->programKind;
  const uint8_t* program = kind == kFontProgram ? g->fontProgram : g->preProgram;
  uint32_t programLength = kind == kFontProgram ? g->fontProgramLength : g->preProgramLength;
  if (program == nullptr || ip < program || ip + (endf - start) > program + programLength) {
    // The body lies in the other program (a function of the font program
    // defining one while the pre-program runs).
    bool inFont = g->fontProgram != nullptr && ip >= g->fontProgram && ip <= g->fontProgram + g->fontProgramLength;
    kind = inFont ? kFontProgram : kPreProgram;
    program = inFont ? g->fontProgram : g->preProgram;
    if (program == nullptr || ip < program) {
      c->error = InterpreterError::kUnclosedDefinition;
      return false;
    }
  }
  entry->kind = kind;
  entry->offset = int32_t(ip - program);
  entry->length = uint16_t(endf - start);
  *next = c->codeStart + endf + 1;
  return true;
}

// Runs the body of a definition `times` times within the call budget;
// returns the caller's code end after a failure.
const uint8_t* callDefinition(ExecutionContext* c, const uint8_t* ip, const CodeDefinition& entry, int64_t times) {
  const HintingGlobals* g = c->globals;
  if (entry.kind != kPreProgram && entry.kind != kFontProgram) return fail(c, InterpreterError::kUndefinedFunction);
  const uint8_t* program = entry.kind == kFontProgram ? g->fontProgram : g->preProgram;
  uint32_t programLength = entry.kind == kFontProgram ? g->fontProgramLength : g->preProgramLength;
  if (program == nullptr || entry.offset < 0 || uint64_t(entry.offset) + entry.length > programLength)
    return fail(c, InterpreterError::kUndefinedFunction);
  if (--c->callBudget <= 0) return fail(c, InterpreterError::kCallBudget);
  const uint8_t* savedStart = c->codeStart;
  const uint8_t* savedEnd = c->codeEnd;
  const uint8_t* body = program + entry.offset;
  for (int64_t i = 0; i < times && c->error == InterpreterError::kNone; ++i) {
    // Each repetition counts as an instruction, so that a loop of an empty
    // body is bounded too.
    if (i > 0 && --c->instructionBudget <= 0) {
      c->error = InterpreterError::kInstructionBudget;
      break;
    }
    c->execute(c, body, body + entry.length);
  }
  c->codeStart = savedStart;
  c->codeEnd = savedEnd;
  ++c->callBudget;
  return c->error != InterpreterError::kNone ? c->codeEnd : ip;
}

// Jumps to the JMPR/JROT/JROF opcode's address plus `offset`.
const uint8_t* jump(ExecutionContext* c, const uint8_t* ip, int32_t offset) {
  if (--c->jumpBudget <= 0) return fail(c, InterpreterError::kJumpBudget);
  int64_t target = int64_t(ip - 1 - c->codeStart) + offset;
  if (target < 0) return fail(c, InterpreterError::kJumpBeforeStart);
  if (target >= c->codeEnd - c->codeStart) return c->codeEnd;
  return c->codeStart + target;
}

}  // namespace

const uint8_t* opIf(ExecutionContext* c, const uint8_t* ip, uint8_t) {
  if (!has(c, 1)) return fail(c, InterpreterError::kStackUnderflow);
  int32_t condition = pop(c);
  if (c->renderingMode == kSubPixelRenderingMode && c->globals->programKind == kGlyphProgram) {
    // Known functions whose test picks a whole-pixel path.
    if (c->codeEnd - c->codeStart > 18 && codeMatches(c->codeStart, c->codeEnd, fontdata::truetype::kIfFunction, false))
      condition = 0;
    if (c->codeEnd - ip > 17 && codeMatches(ip, c->codeEnd, fontdata::truetype::kIfBody, false)) condition = 0;
  }
  if (condition != 0) return ip;
  size_t length = size_t(c->codeEnd - c->codeStart);
  size_t next = 0;
  bool atElse = false;
  ScanEnd end = scanBranch(c->codeStart, length, size_t(ip - c->codeStart), true, &next, &atElse);
  if (end == ScanEnd::kPastEnd) return c->codeEnd;
  // An ELSE that is the last byte has no branch to run.
  if (end == ScanEnd::kCodeEnd || (atElse && next >= length)) return fail(c, InterpreterError::kUnclosedIf);
  return c->codeStart + next;
}

const uint8_t* opElse(ExecutionContext* c, const uint8_t* ip, uint8_t) {
  size_t length = size_t(c->codeEnd - c->codeStart);
  size_t next = 0;
  bool atElse = false;
  if (scanBranch(c->codeStart, length, size_t(ip - c->codeStart), false, &next, &atElse) != ScanEnd::kFound)
    return fail(c, InterpreterError::kUnclosedIf);
  return c->codeStart + next;
}

const uint8_t* opEif(ExecutionContext*, const uint8_t* ip, uint8_t) { return ip; }

// JMPR (0x1C) pops the offset; JROT (0x78) and JROF (0x79) pop the
// condition, then the offset.
const uint8_t* opJump(ExecutionContext* c, const uint8_t* ip, uint8_t op) {
  if (op == 0x1C) {
    if (!has(c, 1)) return fail(c, InterpreterError::kStackUnderflow);
    return jump(c, ip, pop(c));
  }
  if (!has(c, 2)) return fail(c, InterpreterError::kStackUnderflow);
  int32_t condition = pop(c);
  int32_t offset = pop(c);
  bool taken = op == 0x78 ? condition != 0 : condition == 0;
  return taken ? jump(c, ip, offset) : ip;
}

const uint8_t* opFdef(ExecutionContext* c, const uint8_t* ip, uint8_t) {
  if (!has(c, 1)) return fail(c, InterpreterError::kStackUnderflow);
  HintingGlobals* g = c->globals;
  int32_t f = pop(c);
  if (f < 0 || f >= int32_t(g->maxProfile->maxFunctionDefs)) return fail(c, InterpreterError::kFunctionRange);
  if (g->programKind == kGlyphProgram) return fail(c, InterpreterError::kFdefNotAllowed);
  CodeDefinition entry{};
  const uint8_t* next = nullptr;
  if (!recordDefinition(c, ip, &entry, &next)) return c->codeEnd;
  g->functionDefs[f] = entry;
  return next;
}

const uint8_t* opIdef(ExecutionContext* c, const uint8_t* ip, uint8_t) {
  HintingGlobals* g = c->globals;
  if (g->programKind == kGlyphProgram) return fail(c, InterpreterError::kIdefNotAllowed);
  if (!has(c, 1)) return fail(c, InterpreterError::kStackUnderflow);
  uint32_t opcode = uint32_t(pop(c));
  if (opcode > 255) return fail(c, InterpreterError::kIdefOpcodeRange);
  uint32_t index = 0;
  while (index < g->instructionDefCount && g->instructionDefs[index].opcode != opcode) ++index;
  if (index == g->instructionDefCount && index >= g->maxProfile->maxInstructionDefs)
    return fail(c, InterpreterError::kIdefTableFull);
  CodeDefinition entry{};
  const uint8_t* next = nullptr;
  if (!recordDefinition(c, ip, &entry, &next)) return c->codeEnd;
  entry.opcode = uint8_t(opcode);
  g->instructionDefs[index] = entry;
  if (index == g->instructionDefCount) ++g->instructionDefCount;
  return next;
}

const uint8_t* opCall(ExecutionContext* c, const uint8_t* ip, uint8_t) {
  if (!has(c, 1)) return fail(c, InterpreterError::kStackUnderflow);
  const HintingGlobals* g = c->globals;
  int32_t f = pop(c);
  if (f < 0 || f >= int32_t(g->maxProfile->maxFunctionDefs)) return fail(c, InterpreterError::kFunctionRange);
  return callDefinition(c, ip, g->functionDefs[f], 1);
}

// LOOPCALL pops the function, then the count; the function must exist even
// when the count is 0.
const uint8_t* opLoopCall(ExecutionContext* c, const uint8_t* ip, uint8_t) {
  if (!has(c, 2)) return fail(c, InterpreterError::kStackUnderflow);
  const HintingGlobals* g = c->globals;
  int32_t f = pop(c);
  int32_t n = pop(c);
  if (f < 0 || f >= int32_t(g->maxProfile->maxFunctionDefs)) return fail(c, InterpreterError::kFunctionRange);
  return callDefinition(c, ip, g->functionDefs[f], n);
}

// Opcodes without an instruction of their own run the font's definition.
const uint8_t* opUserInstruction(ExecutionContext* c, const uint8_t* ip, uint8_t op) {
  const HintingGlobals* g = c->globals;
  for (uint32_t i = 0; i < g->instructionDefCount; ++i)
    if (g->instructionDefs[i].opcode == op) return callDefinition(c, ip, g->instructionDefs[i], 1);
  return fail(c, InterpreterError::kInvalidOpcode);
}

}  // namespace mtext::cts::tt
