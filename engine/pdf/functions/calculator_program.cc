#include "pdf/functions/calculator_program.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <utility>

#include "pdf/functions/calculator_internal.h"

namespace quorrin::pdf {

using store::ObjectType;

// What each instruction does with its registers dst, a, b and c. Those
// marked "gives up" end the run (false) on the values the machine raises on
// or turns into another kind. Every operation has a code of its own so that
// one dispatch reaches its arithmetic.
enum class CalculatorProgram::Code : uint8_t {
  kMove,        // dst = a
  kSelect,      // dst = the boolean c ? a : b
  kJump,        // continue b instructions further on
  kJumpUnless,  // the same when the boolean a is false
  kReturn,      // the end of a way through the program
  kToReal,      // integer a as a real (cvr)
  kToInteger,   // real a toward zero (cvi, and the operands of idiv/mod)
  kTruncate,
  kFloor,
  kCeiling,
  kRound,
  kNegReal,
  kAbsReal,
  kNegInteger,  // gives up for 0 and the least integer
  kAbsInteger,  // gives up for the least integer
  kAdd,
  kAddIntegers,  // gives up when the sum does not fit
  kMul,
  kMulIntegers,  // real product of two integers
  kDiv,          // gives up when the quotient overflows
  kExp,          // gives up for a negative base and a fractional exponent
  kSqrt,         // gives up below 0
  kSin,
  kCos,
  kAtan,  // gives up for 0 0
  kLn,
  kLog,
  kIdiv,  // gives up for a divisor of 0
  kMod,   // gives up for a divisor of 0
  kBitshift,
  kAnd,  // of two booleans or two integers, bitwise
  kOr,
  kXor,
  kNotBoolean,
  kNotInteger,
  kEqReals,
  kNeReals,
  kGtReals,
  kGeReals,
  kLtReals,
  kLeReals,
  kCompare,  // eq ... le (op) of operands of the kinds typeA, typeB
};

struct CalculatorProgram::Instruction {
  Code code;
  CalculatorOp op;  // kCompare's comparison
  uint8_t typeA;    // kCompare's operand kinds (ObjectType)
  uint8_t typeB;
  uint32_t dst;
  uint32_t a;
  uint32_t b;
  uint32_t c;
};

namespace {

using Code = CalculatorProgram::Code;
using Word = CalculatorProgram::Word;
using Instruction = CalculatorProgram::Instruction;

// Compile-time limits: a program past them is left to the machine.
constexpr size_t kMaxDepth = 1024;
constexpr size_t kMaxRegisters = size_t{1} << 16;
// Commands compiled in all (a conditional whose ways differ compiles the
// rest of the program once for each way), and such conditionals on one way.
constexpr size_t kMaxWork = size_t{1} << 16;
constexpr int kMaxSplits = 8;
// Most instructions of the two ways of a conditional that are both run, the
// result picked by kSelect, rather than jumped over: a mispredicted jump
// costs more than a few instructions whose result is dropped.
constexpr size_t kMaxSelectedWork = 8;

// What stepInstruction() answers besides the distance to the next
// instruction.
constexpr int32_t kGiveUp = 0;
constexpr int32_t kFinished = -1;

// Runs `in` on the registers `r`: the distance to the next instruction,
// kGiveUp or kFinished. Defined with the runs, below the compiler, which
// works out the operations on constants with it.
inline int32_t stepInstruction(const Instruction& in, Word* r);

bool isNumber(ObjectType type) { return type == ObjectType::kInteger || type == ObjectType::kReal; }

// A register of kind `type` as a machine operand.
CalculatorValue operand(uint8_t type, CalculatorProgram::Word word) {
  CalculatorValue value{static_cast<ObjectType>(type), {}};
  if (value.type == ObjectType::kReal)
    value.real = word.real;
  else
    value.integer = word.integer;
  return value;
}

// The code of an operation that has one of its own: the roundings, the real
// functions, idiv, mod, and, or, xor, and the comparisons of two reals.
Code codeOf(CalculatorOp op) {
  switch (op) {
    case CalculatorOp::kTruncate:
      return Code::kTruncate;
    case CalculatorOp::kFloor:
      return Code::kFloor;
    case CalculatorOp::kCeiling:
      return Code::kCeiling;
    case CalculatorOp::kRound:
      return Code::kRound;
    case CalculatorOp::kSqrt:
      return Code::kSqrt;
    case CalculatorOp::kSin:
      return Code::kSin;
    case CalculatorOp::kCos:
      return Code::kCos;
    case CalculatorOp::kLn:
      return Code::kLn;
    case CalculatorOp::kLog:
      return Code::kLog;
    case CalculatorOp::kDiv:
      return Code::kDiv;
    case CalculatorOp::kExp:
      return Code::kExp;
    case CalculatorOp::kAtan:
      return Code::kAtan;
    case CalculatorOp::kIdiv:
      return Code::kIdiv;
    case CalculatorOp::kMod:
      return Code::kMod;
    case CalculatorOp::kAnd:
      return Code::kAnd;
    case CalculatorOp::kOr:
      return Code::kOr;
    case CalculatorOp::kXor:
      return Code::kXor;
    case CalculatorOp::kEq:
      return Code::kEqReals;
    case CalculatorOp::kNe:
      return Code::kNeReals;
    case CalculatorOp::kGt:
      return Code::kGtReals;
    case CalculatorOp::kGe:
      return Code::kGeReals;
    case CalculatorOp::kLt:
      return Code::kLtReals;
    default:
      return Code::kLeReals;
  }
}

// Whether the code can end a run early (kReturn, or a gives-up code): such
// code is not run where its way was not taken.
bool mayEndRun(Code code) {
  switch (code) {
    case Code::kReturn:
    case Code::kNegInteger:
    case Code::kAbsInteger:
    case Code::kAddIntegers:
    case Code::kDiv:
    case Code::kExp:
    case Code::kSqrt:
    case Code::kAtan:
    case Code::kIdiv:
    case Code::kMod:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Runs the program over abstract operands: each slot of the operand stack
// is a register of a known kind, and integer literals keep their values for
// the counts of copy, index and roll. An operation whose operands are all
// constants is worked out here, its result a constant too (a condition so
// known compiles only the way it takes). Where the two ways of a conditional
// leave operands of the same kinds, they meet again after it; where not, the
// rest of the program is compiled once for each way, every way ending by
// moving its outputs into the output registers.
class CalculatorProgram::Compiler {
 public:
  explicit Compiler(CalculatorProgram& program) : m_program(program), m_constant(program.m_registers.size(), false) {}

  struct Slot {
    uint32_t reg;
    ObjectType type;
    bool known;  // an integer or boolean whose value is `constant`
    int32_t constant;
  };
  using Stack = std::vector<Slot>;
  using Listing = std::vector<Instruction>;
  // What is left to run: the procedures entered and the next command of
  // each, innermost last.
  struct Frame {
    const CalculatorProcedure* procedure;
    size_t next;
  };
  using Continuation = std::vector<Frame>;

  // Appends the instructions of `procedure` to `code`, its conditionals'
  // ways meeting again after each; false when the program cannot be
  // compiled so.
  bool procedure(const CalculatorProcedure& procedure, Stack& stack, Listing& code) {
    for (const CalculatorCommand& command : procedure.commands) {
      if (!this->command(command, stack, code) || !withinLimits(stack)) return false;
    }
    return true;
  }
  // Appends the instructions of everything left in `rest` up to the end
  // of the program, then those that put the outputs into the registers
  // `outputs` names (without a conditional of differing ways, `outputs` is
  // pointed at the results instead). `splits` counts such conditionals on
  // the way here.
  bool path(Continuation rest, Stack stack, Listing& code, std::vector<uint32_t>& outputs, int splits);

 private:
  bool withinLimits(const Stack& stack) {
    return ++m_work <= kMaxWork && stack.size() <= kMaxDepth && m_program.m_registers.size() <= kMaxRegisters;
  }
  // The end of a way: outputs as reals into their registers; the only way
  // through the program leaves its real outputs where they are.
  bool finish(const Stack& stack, Listing& code, std::vector<uint32_t>& outputs, bool onlyWay);
  uint32_t newRegister(bool constant) {
    m_program.m_registers.push_back(Word{0.0f});
    m_constant.push_back(constant);
    return static_cast<uint32_t>(m_program.m_registers.size() - 1);
  }
  Slot integerConstant(int32_t value) {
    const uint32_t reg = newRegister(true);
    m_program.m_registers[reg].integer = value;
    return Slot{reg, ObjectType::kInteger, true, value};
  }
  Slot realConstant(float value) {
    const uint32_t reg = newRegister(true);
    m_program.m_registers[reg].real = value;
    return Slot{reg, ObjectType::kReal, false, 0};
  }
  // A new register of `type` computed by `code` from a and b (a unary code
  // reads a only: b is then a as well, so that "every operand is constant"
  // means the same for both). Worked out now when every operand is a
  // constant and the run would not give up on them.
  Slot emit(Listing& out, Code code, ObjectType type, uint32_t a, uint32_t b, CalculatorOp op = CalculatorOp::kPop,
            ObjectType typeA = ObjectType::kReal, ObjectType typeB = ObjectType::kReal);
  Slot emit(Listing& out, Code code, ObjectType type, uint32_t a) { return emit(out, code, type, a, a); }
  static Instruction control(Code code, uint32_t dst, uint32_t a, uint32_t b, uint32_t c = 0) {
    return Instruction{code, CalculatorOp::kPop, 0, 0, dst, a, b, c};
  }
  static bool pop(Stack& stack, Slot& slot) {
    if (stack.empty()) return false;
    slot = stack.back();
    stack.pop_back();
    return true;
  }
  static bool popNumber(Stack& stack, Slot& slot) { return pop(stack, slot) && isNumber(slot.type); }
  // Pops a literal integer (the counts of copy, index and roll).
  static bool popKnownInteger(Stack& stack, int32_t& value) {
    Slot slot{};
    if (!pop(stack, slot) || slot.type != ObjectType::kInteger || !slot.known) return false;
    value = slot.constant;
    return true;
  }
  // The register holding number `slot` as a real.
  uint32_t asReal(const Slot& slot, Listing& code) {
    if (slot.type == ObjectType::kReal) return slot.reg;
    return emit(code, Code::kToReal, ObjectType::kReal, slot.reg).reg;
  }
  // The register holding number `slot` as the integer idiv and mod take.
  uint32_t asInteger(const Slot& slot, Listing& code) {
    if (slot.type == ObjectType::kInteger) return slot.reg;
    return emit(code, Code::kToInteger, ObjectType::kInteger, slot.reg).reg;
  }

  bool command(const CalculatorCommand& command, Stack& stack, Listing& code);
  bool branch(const CalculatorCommand& command, Stack& stack, Listing& code);
  // Joins the ways of a conditional on `condition` that leave `taken` and
  // `other` (operands of the same kinds) after the code of each.
  void join(uint32_t condition, Stack& taken, Listing& takenCode, const Stack& other, Listing& otherCode,
            Listing& code);
  bool stackOperation(CalculatorOp op, Stack& stack);
  bool sign(bool negate, Stack& stack, Listing& code);
  bool addOrMultiply(bool add, Stack& stack, Listing& code);
  bool realOperation(const CalculatorCommand& command, Stack& stack, Listing& code);
  bool rounding(CalculatorOp op, Stack& stack, Listing& code);
  bool integerOperation(CalculatorOp op, Stack& stack, Listing& code);
  bool logical(CalculatorOp op, Stack& stack, Listing& code);
  bool comparison(CalculatorOp op, Stack& stack, Listing& code);

  CalculatorProgram& m_program;
  std::vector<bool> m_constant;  // by register: set once here, never by a run
  size_t m_work = 0;
};

CalculatorProgram::Compiler::Slot CalculatorProgram::Compiler::emit(Listing& out, Code code, ObjectType type,
                                                                    uint32_t a, uint32_t b, CalculatorOp op,
                                                                    ObjectType typeA, ObjectType typeB) {
  const bool constant = m_constant[a] && m_constant[b];
  const uint32_t dst = newRegister(constant);
  const Instruction instruction{code, op, static_cast<uint8_t>(typeA), static_cast<uint8_t>(typeB), dst, a, b, 0};
  if (constant && stepInstruction(instruction, m_program.m_registers.data()) == 1) {
    const int32_t value = m_program.m_registers[dst].integer;
    return Slot{dst, type, type != ObjectType::kReal, value};
  }
  m_constant[dst] = false;
  out.push_back(instruction);
  return Slot{dst, type, false, 0};
}

bool CalculatorProgram::Compiler::path(Continuation rest, Stack stack, Listing& code, std::vector<uint32_t>& outputs,
                                       int splits) {
  while (!rest.empty()) {
    Frame& frame = rest.back();
    if (frame.next == frame.procedure->commands.size()) {
      rest.pop_back();
      continue;
    }
    const CalculatorCommand& command = frame.procedure->commands[frame.next++];
    if (command.op != CalculatorOp::kIf && command.op != CalculatorOp::kIfElse) {
      if (!this->command(command, stack, code) || !withinLimits(stack)) return false;
      continue;
    }
    Stack met = stack;
    Listing metCode;
    if (branch(command, met, metCode)) {
      stack = std::move(met);
      code.insert(code.end(), metCode.begin(), metCode.end());
      continue;
    }
    // The ways differ: each runs on to the end of the program.
    Slot condition{};
    if (splits == kMaxSplits || !pop(stack, condition) || condition.type != ObjectType::kBoolean) return false;
    Continuation taken = rest;
    taken.push_back(Frame{command.first, 0});
    Listing takenCode;
    if (!path(std::move(taken), stack, takenCode, outputs, splits + 1)) return false;
    if (command.op == CalculatorOp::kIfElse) rest.push_back(Frame{command.second, 0});
    Listing otherCode;
    if (!path(std::move(rest), std::move(stack), otherCode, outputs, splits + 1)) return false;
    const auto skipTaken = static_cast<uint32_t>(takenCode.size() + 1);
    code.push_back(control(Code::kJumpUnless, 0, condition.reg, skipTaken));
    code.insert(code.end(), takenCode.begin(), takenCode.end());
    code.insert(code.end(), otherCode.begin(), otherCode.end());
    return true;
  }
  return finish(stack, code, outputs, splits == 0);
}

bool CalculatorProgram::Compiler::finish(const Stack& stack, Listing& code, std::vector<uint32_t>& outputs,
                                         bool onlyWay) {
  if (stack.size() < outputs.size()) return false;
  const size_t first = stack.size() - outputs.size();
  for (size_t i = 0; i < outputs.size(); ++i) {
    const Slot& slot = stack[first + i];
    if (!isNumber(slot.type)) return false;
    if (slot.type == ObjectType::kInteger) {
      code.push_back(control(Code::kToReal, outputs[i], slot.reg, slot.reg));
    } else if (onlyWay) {
      outputs[i] = slot.reg;  // read where it is
    } else {
      code.push_back(control(Code::kMove, outputs[i], slot.reg, 0));
    }
  }
  code.push_back(control(Code::kReturn, 0, 0, 0));
  return true;
}

bool CalculatorProgram::Compiler::command(const CalculatorCommand& command, Stack& stack, Listing& code) {
  switch (command.op) {
    case CalculatorOp::kPushInteger:
      stack.push_back(integerConstant(command.operand));
      return true;
    case CalculatorOp::kPushReal: {
      float value;
      std::memcpy(&value, &command.operand, sizeof value);
      stack.push_back(realConstant(value));
      return true;
    }
    case CalculatorOp::kPushBoolean: {
      Slot slot = integerConstant((command.operand & 0xff) != 0 ? 1 : 0);
      slot.type = ObjectType::kBoolean;
      stack.push_back(slot);
      return true;
    }
    case CalculatorOp::kProcedure:
      return false;
    case CalculatorOp::kIf:
    case CalculatorOp::kIfElse:
      return branch(command, stack, code);
    case CalculatorOp::kPop:
    case CalculatorOp::kDup:
    case CalculatorOp::kExch:
    case CalculatorOp::kCopy:
    case CalculatorOp::kIndex:
    case CalculatorOp::kRoll:
      return stackOperation(command.op, stack);
    case CalculatorOp::kAbs:
    case CalculatorOp::kNeg:
      return sign(command.op == CalculatorOp::kNeg, stack, code);
    case CalculatorOp::kAdd:
    case CalculatorOp::kMul:
      return addOrMultiply(command.op == CalculatorOp::kAdd, stack, code);
    case CalculatorOp::kDiv:
    case CalculatorOp::kExp:
    case CalculatorOp::kAtan:
    case CalculatorOp::kSqrt:
    case CalculatorOp::kSin:
    case CalculatorOp::kCos:
    case CalculatorOp::kLn:
    case CalculatorOp::kLog:
      return realOperation(command, stack, code);
    case CalculatorOp::kCvi:
    case CalculatorOp::kCvr:
    case CalculatorOp::kTruncate:
    case CalculatorOp::kFloor:
    case CalculatorOp::kCeiling:
    case CalculatorOp::kRound:
      return rounding(command.op, stack, code);
    case CalculatorOp::kIdiv:
    case CalculatorOp::kMod:
    case CalculatorOp::kBitshift:
      return integerOperation(command.op, stack, code);
    case CalculatorOp::kAnd:
    case CalculatorOp::kOr:
    case CalculatorOp::kXor:
    case CalculatorOp::kNot:
      return logical(command.op, stack, code);
    case CalculatorOp::kEq:
    case CalculatorOp::kNe:
    case CalculatorOp::kGt:
    case CalculatorOp::kGe:
    case CalculatorOp::kLt:
    case CalculatorOp::kLe:
      return comparison(command.op, stack, code);
  }
  return false;
}

// if / ifelse: both ways must leave operands of the same kinds. A known
// condition compiles the way it takes only.
bool CalculatorProgram::Compiler::branch(const CalculatorCommand& command, Stack& stack, Listing& code) {
  Slot condition{};
  if (!pop(stack, condition) || condition.type != ObjectType::kBoolean) return false;
  if (condition.known) {
    if (condition.constant != 0) return procedure(*command.first, stack, code);
    return command.op != CalculatorOp::kIfElse || procedure(*command.second, stack, code);
  }
  Stack taken = stack;
  Listing takenCode;
  if (!procedure(*command.first, taken, takenCode)) return false;
  Stack other = stack;
  Listing otherCode;
  if (command.op == CalculatorOp::kIfElse && !procedure(*command.second, other, otherCode)) return false;
  if (taken.size() != other.size()) return false;
  for (size_t i = 0; i < taken.size(); ++i) {
    if (taken[i].type != other[i].type) return false;
  }
  join(condition.reg, taken, takenCode, other, otherCode, code);
  stack = std::move(taken);
  return true;
}

// Where the ways leave different registers, each such operand gets a
// register of its own: picked by kSelect after running both ways when they
// are short and cannot end the run, else moved into at the end of each way
// with jumps around the way not taken.
void CalculatorProgram::Compiler::join(uint32_t condition, Stack& taken, Listing& takenCode, const Stack& other,
                                       Listing& otherCode, Listing& code) {
  const auto endsRun = [](const Instruction& in) { return mayEndRun(in.code); };
  const bool select = takenCode.size() + otherCode.size() <= kMaxSelectedWork &&
                      std::none_of(takenCode.begin(), takenCode.end(), endsRun) &&
                      std::none_of(otherCode.begin(), otherCode.end(), endsRun);
  Listing selects;
  for (size_t i = 0; i < taken.size(); ++i) {
    if (taken[i].reg == other[i].reg) continue;
    const uint32_t joined = newRegister(false);
    if (select) {
      selects.push_back(control(Code::kSelect, joined, taken[i].reg, other[i].reg, condition));
    } else {
      takenCode.push_back(control(Code::kMove, joined, taken[i].reg, 0));
      otherCode.push_back(control(Code::kMove, joined, other[i].reg, 0));
    }
    taken[i] = Slot{joined, taken[i].type, false, 0};
  }
  if (select) {
    code.insert(code.end(), takenCode.begin(), takenCode.end());
    code.insert(code.end(), otherCode.begin(), otherCode.end());
    code.insert(code.end(), selects.begin(), selects.end());
    return;
  }
  const auto skipTaken = static_cast<uint32_t>(takenCode.size() + 2);
  const auto skipOther = static_cast<uint32_t>(otherCode.size() + 1);
  code.push_back(control(Code::kJumpUnless, 0, condition, skipTaken));
  code.insert(code.end(), takenCode.begin(), takenCode.end());
  code.push_back(control(Code::kJump, 0, 0, skipOther));
  code.insert(code.end(), otherCode.begin(), otherCode.end());
}
// pop, dup, exch, copy, index, roll: only the compile-time stack changes.
bool CalculatorProgram::Compiler::stackOperation(CalculatorOp op, Stack& stack) {
  int32_t n = 0;
  switch (op) {
    case CalculatorOp::kPop:
      return !stack.empty() && (stack.pop_back(), true);
    case CalculatorOp::kDup:
      if (stack.empty()) return false;
      stack.push_back(stack.back());
      return true;
    case CalculatorOp::kExch:
      if (stack.size() < 2) return false;
      std::swap(stack[stack.size() - 1], stack[stack.size() - 2]);
      return true;
    case CalculatorOp::kCopy: {
      if (!popKnownInteger(stack, n)) return false;
      if (n <= 0) return true;
      if (stack.size() < static_cast<size_t>(n)) return false;
      const size_t first = stack.size() - static_cast<size_t>(n);
      for (size_t i = 0; i < static_cast<size_t>(n); ++i) stack.push_back(stack[first + i]);
      return true;
    }
    case CalculatorOp::kIndex:
      if (!popKnownInteger(stack, n) || n < 0 || static_cast<size_t>(n) >= stack.size()) return false;
      stack.push_back(stack[stack.size() - 1 - static_cast<size_t>(n)]);
      return true;
    default: {
      int32_t j = 0;
      if (!popKnownInteger(stack, j) || !popKnownInteger(stack, n) || n < 1) return false;
      if (n == 1) return true;
      if (stack.size() < static_cast<size_t>(n)) return false;
      int32_t shift = j % n;
      if (shift < 0) shift += n;
      std::rotate(stack.end() - n, stack.end() - shift, stack.end());
      return true;
    }
  }
}

bool CalculatorProgram::Compiler::sign(bool negate, Stack& stack, Listing& code) {
  Slot value{};
  if (!popNumber(stack, value)) return false;
  if (value.type == ObjectType::kReal) {
    stack.push_back(emit(code, negate ? Code::kNegReal : Code::kAbsReal, ObjectType::kReal, value.reg));
  } else if (value.known && !calculator::signKeepsInteger(value.constant, negate)) {
    stack.push_back(realConstant(value.constant == 0 ? -0.0f : 2147483648.0f));
  } else {
    stack.push_back(emit(code, negate ? Code::kNegInteger : Code::kAbsInteger, ObjectType::kInteger, value.reg));
  }
  return true;
}

bool CalculatorProgram::Compiler::addOrMultiply(bool add, Stack& stack, Listing& code) {
  if (stack.size() < 2) return false;
  Slot b{};
  Slot a{};
  if (!popNumber(stack, b) || !popNumber(stack, a)) return false;
  if (a.type == ObjectType::kInteger && b.type == ObjectType::kInteger) {
    stack.push_back(add ? emit(code, Code::kAddIntegers, ObjectType::kInteger, a.reg, b.reg)
                        : emit(code, Code::kMulIntegers, ObjectType::kReal, a.reg, b.reg));
    return true;
  }
  const uint32_t ra = asReal(a, code);
  const uint32_t rb = asReal(b, code);
  stack.push_back(emit(code, add ? Code::kAdd : Code::kMul, ObjectType::kReal, ra, rb));
  return true;
}

// div exp atan (two numbers), sqrt sin cos ln log (one): reals.
bool CalculatorProgram::Compiler::realOperation(const CalculatorCommand& command, Stack& stack, Listing& code) {
  const CalculatorOp op = command.op;
  const bool binary = op == CalculatorOp::kDiv || op == CalculatorOp::kExp || op == CalculatorOp::kAtan;
  Slot b{};
  Slot a{};
  if (!popNumber(stack, b) || (binary && !popNumber(stack, a))) return false;
  const uint32_t rb = asReal(b, code);
  if (!binary) {
    stack.push_back(emit(code, codeOf(op), ObjectType::kReal, rb));
    return true;
  }
  const uint32_t ra = asReal(a, code);
  stack.push_back(emit(code, codeOf(op), ObjectType::kReal, ra, rb));
  return true;
}

// cvi, cvr, truncate, floor, ceiling, round: integers stay as they are
// (cvr makes them reals), reals round.
bool CalculatorProgram::Compiler::rounding(CalculatorOp op, Stack& stack, Listing& code) {
  if (stack.empty() || !isNumber(stack.back().type)) return false;
  const Slot value = stack.back();
  const bool integer = value.type == ObjectType::kInteger;
  if (op == CalculatorOp::kCvr) {
    if (integer) stack.back() = Slot{asReal(value, code), ObjectType::kReal, false, 0};
  } else if (!integer) {
    stack.back() = op == CalculatorOp::kCvi ? emit(code, Code::kToInteger, ObjectType::kInteger, value.reg)
                                            : emit(code, codeOf(op), ObjectType::kReal, value.reg);
  }
  return true;
}

// idiv and mod (numbers taken toward zero), bitshift (integers).
bool CalculatorProgram::Compiler::integerOperation(CalculatorOp op, Stack& stack, Listing& code) {
  Slot b{};
  Slot a{};
  if (op == CalculatorOp::kBitshift) {
    if (!pop(stack, b) || !pop(stack, a) || a.type != ObjectType::kInteger || b.type != ObjectType::kInteger) {
      return false;
    }
    stack.push_back(emit(code, Code::kBitshift, ObjectType::kInteger, a.reg, b.reg));
    return true;
  }
  if (!popNumber(stack, b) || !popNumber(stack, a)) return false;
  const uint32_t rb = asInteger(b, code);
  const uint32_t ra = asInteger(a, code);
  stack.push_back(emit(code, codeOf(op), ObjectType::kInteger, ra, rb));
  return true;
}

// and, or, xor, not: on booleans or on integers (bitwise).
bool CalculatorProgram::Compiler::logical(CalculatorOp op, Stack& stack, Listing& code) {
  if (stack.empty() || (op == CalculatorOp::kOr && stack.size() < 2)) return false;
  const ObjectType type = stack.back().type;
  if (type != ObjectType::kBoolean && type != ObjectType::kInteger) return false;
  Slot b{};
  Slot a{};
  (void)pop(stack, b);
  if (op == CalculatorOp::kNot) {
    stack.push_back(emit(code, type == ObjectType::kBoolean ? Code::kNotBoolean : Code::kNotInteger, type, b.reg));
    return true;
  }
  if (!pop(stack, a) || a.type != type) return false;
  stack.push_back(emit(code, codeOf(op), type, a.reg, b.reg));
  return true;
}

// eq ne gt ge lt le: two reals by a code of their own, other kinds through
// the machine's comparison.
bool CalculatorProgram::Compiler::comparison(CalculatorOp op, Stack& stack, Listing& code) {
  if (stack.size() < 2) return false;
  const Slot b = stack.back();
  const Slot a = stack[stack.size() - 2];
  if (!calculator::comparable(op, a.type, b.type)) return false;
  stack.resize(stack.size() - 2);
  const bool reals = a.type == ObjectType::kReal && b.type == ObjectType::kReal;
  stack.push_back(
      emit(code, reals ? codeOf(op) : Code::kCompare, ObjectType::kBoolean, a.reg, b.reg, op, a.type, b.type));
  return true;
}

std::unique_ptr<CalculatorProgram> CalculatorProgram::compile(const CalculatorProcedure& procedure, uint32_t inputs,
                                                              uint32_t outputs) {
  if (inputs > kMaxDepth || outputs > kMaxDepth) return nullptr;
  std::unique_ptr<CalculatorProgram> program(new CalculatorProgram());
  // Registers: the inputs, then the outputs, then the rest.
  program->m_registers.resize(size_t{inputs} + outputs, Word{0.0f});
  Compiler compiler(*program);
  Compiler::Stack stack;
  for (uint32_t i = 0; i < inputs; ++i) stack.push_back(Compiler::Slot{i, ObjectType::kReal, false, 0});
  for (uint32_t i = 0; i < outputs; ++i) program->m_outputs.push_back(inputs + i);
  program->m_inputs = inputs;
  if (!compiler.path({Compiler::Frame{&procedure, 0}}, std::move(stack), program->m_code, program->m_outputs, 0)) {
    return nullptr;
  }
  const auto jumps = [](const Instruction& in) { return in.code == Code::kJump || in.code == Code::kJumpUnless; };
  program->m_runsRows = program->m_registers.size() <= kMaxRowRegisters &&
                        std::none_of(program->m_code.begin(), program->m_code.end(), jumps);
  // The one way through a program without jumps ends with its last
  // instruction, which runRow leaves out.
  assert(!program->m_runsRows || program->m_code.back().code == Code::kReturn);
  return program;
}

CalculatorProgram::~CalculatorProgram() = default;

size_t CalculatorProgram::footprint() const {
  const size_t rowWords = m_runsRows ? m_registers.size() * kLanes : 0;
  return sizeof(*this) + m_code.size() * sizeof(Instruction) + (m_registers.size() + rowWords) * sizeof(Word) +
         m_outputs.size() * sizeof(uint32_t);
}

namespace {

// The arithmetic of code `C` on the operands a, b, c into d; false where
// the run gives up (d is then of no use). One place for the runs of single
// points and of rows and for the compiler's constants. The jumps and the
// return have no arithmetic.
template <Code C>
inline bool compute(const Instruction& in, Word a, Word b, Word c, Word& d) {
  switch (C) {
    case Code::kMove:
      d = a;
      return true;
    case Code::kSelect:
      d = c.integer != 0 ? a : b;
      return true;
    case Code::kJump:
    case Code::kJumpUnless:
    case Code::kReturn:
      return false;
    case Code::kToReal:
      d.real = static_cast<float>(a.integer);
      return true;
    case Code::kToInteger:
      d.integer = calculator::saturatingInteger(a.real);
      return true;
    case Code::kTruncate:
      d.real = calculator::roundReal(CalculatorOp::kTruncate, a.real);
      return true;
    case Code::kFloor:
      d.real = calculator::roundReal(CalculatorOp::kFloor, a.real);
      return true;
    case Code::kCeiling:
      d.real = calculator::roundReal(CalculatorOp::kCeiling, a.real);
      return true;
    case Code::kRound:
      d.real = calculator::roundReal(CalculatorOp::kRound, a.real);
      return true;
    case Code::kNegReal:
      d.real = -a.real;
      return true;
    case Code::kAbsReal:
      d.real = std::fabs(a.real);
      return true;
    case Code::kNegInteger:
      if (!calculator::signKeepsInteger(a.integer, true)) return false;
      d.integer = -a.integer;
      return true;
    case Code::kAbsInteger:
      if (!calculator::signKeepsInteger(a.integer, false)) return false;
      d.integer = a.integer < 0 ? -a.integer : a.integer;
      return true;
    case Code::kAdd:
      d.real = a.real + b.real;
      return true;
    case Code::kAddIntegers:
      return calculator::addIntegers(a.integer, b.integer, d.integer);
    case Code::kMul:
      d.real = a.real * b.real;
      return true;
    case Code::kMulIntegers:
      d.real = calculator::multiplyIntegers(a.integer, b.integer);
      return true;
    case Code::kDiv:
      d.real = a.real / b.real;
      return !calculator::quotientOverflows(a.real, b.real);
    case Code::kExp:
      if (calculator::powerUndefined(a.real, b.real)) return false;
      d.real = calculator::power(a.real, b.real);
      return true;
    case Code::kSqrt:
      if (a.real < 0) return false;
      d.real = calculator::squareRoot(a.real);
      return true;
    case Code::kSin:
      d.real = calculator::sine(a.real, false);
      return true;
    case Code::kCos:
      d.real = calculator::sine(a.real, true);
      return true;
    case Code::kAtan:
      if (a.real == 0 && b.real == 0) return false;
      d.real = calculator::arcTangent(a.real, b.real);
      return true;
    case Code::kLn:
      d.real = calculator::logarithm(a.real, true);
      return true;
    case Code::kLog:
      d.real = calculator::logarithm(a.real, false);
      return true;
    case Code::kIdiv:
    case Code::kMod:
      if (b.integer == 0) return false;
      d.integer = calculator::divideIntegers(a.integer, b.integer, C == Code::kMod);
      return true;
    case Code::kBitshift:
      d.integer = calculator::shiftBits(a.integer, b.integer);
      return true;
    case Code::kAnd:
      d.integer = calculator::logical(CalculatorOp::kAnd, a.integer, b.integer);
      return true;
    case Code::kOr:
      d.integer = calculator::logical(CalculatorOp::kOr, a.integer, b.integer);
      return true;
    case Code::kXor:
      d.integer = calculator::logical(CalculatorOp::kXor, a.integer, b.integer);
      return true;
    case Code::kNotBoolean:
      d.integer = a.integer != 0 ? 0 : 1;
      return true;
    case Code::kNotInteger:
      d.integer = ~a.integer;
      return true;
    case Code::kEqReals:
      d.integer = a.real == b.real ? 1 : 0;
      return true;
    case Code::kNeReals:
      d.integer = a.real == b.real ? 0 : 1;
      return true;
    case Code::kGtReals:
      d.integer = a.real > b.real ? 1 : 0;
      return true;
    case Code::kGeReals:
      d.integer = a.real >= b.real ? 1 : 0;
      return true;
    case Code::kLtReals:
      d.integer = a.real < b.real ? 1 : 0;
      return true;
    case Code::kLeReals:
      d.integer = a.real <= b.real ? 1 : 0;
      return true;
    case Code::kCompare:
      d.integer = calculator::compareValues(in.op, operand(in.typeA, a), operand(in.typeB, b)) ? 1 : 0;
      return true;
  }
  return false;
}

constexpr size_t kCodes = static_cast<size_t>(Code::kCompare) + 1;

// One instruction of a single point's run: the distance to the next one,
// kGiveUp or kFinished.
template <Code C>
int32_t stepCode(const Instruction& in, Word* r) {
  if constexpr (C == Code::kJump) {
    return static_cast<int32_t>(in.b);
  } else if constexpr (C == Code::kJumpUnless) {
    return r[in.a].integer == 0 ? static_cast<int32_t>(in.b) : 1;
  } else if constexpr (C == Code::kReturn) {
    return kFinished;
  } else {
    return compute<C>(in, r[in.a], r[in.b], r[in.c], r[in.dst]) ? 1 : kGiveUp;
  }
}

// One instruction over `count` points, the registers of a row laid out
// register by register (kLanes words each); marks the points where the run
// gives up. Rows have no jumps.
template <Code C>
void laneCode(const Instruction& in, Word* lanes, size_t count, uint8_t* gaveUp) {
  constexpr size_t kLanes = CalculatorProgram::kLanes;
  const Word* a = lanes + size_t{in.a} * kLanes;
  const Word* b = lanes + size_t{in.b} * kLanes;
  const Word* c = lanes + size_t{in.c} * kLanes;
  Word* d = lanes + size_t{in.dst} * kLanes;
  for (size_t i = 0; i < count; ++i) gaveUp[i] |= compute<C>(in, a[i], b[i], c[i], d[i]) ? 0 : 1;
}

using LaneFunction = void (*)(const Instruction&, Word*, size_t, uint8_t*);

template <size_t... I>
constexpr std::array<LaneFunction, kCodes> laneTable(std::index_sequence<I...>) {
  return {&laneCode<static_cast<Code>(I)>...};
}
constexpr std::array<LaneFunction, kCodes> kLaneFunctions = laneTable(std::make_index_sequence<kCodes>());

// One instruction of a single point's run, through a switch rather than a
// table of functions: one jump per instruction, not a call.
inline int32_t stepInstruction(const Instruction& in, Word* r) {
  switch (in.code) {
    case Code::kMove:
      return stepCode<Code::kMove>(in, r);
    case Code::kSelect:
      return stepCode<Code::kSelect>(in, r);
    case Code::kJump:
      return stepCode<Code::kJump>(in, r);
    case Code::kJumpUnless:
      return stepCode<Code::kJumpUnless>(in, r);
    case Code::kReturn:
      return stepCode<Code::kReturn>(in, r);
    case Code::kToReal:
      return stepCode<Code::kToReal>(in, r);
    case Code::kToInteger:
      return stepCode<Code::kToInteger>(in, r);
    case Code::kTruncate:
      return stepCode<Code::kTruncate>(in, r);
    case Code::kFloor:
      return stepCode<Code::kFloor>(in, r);
    case Code::kCeiling:
      return stepCode<Code::kCeiling>(in, r);
    case Code::kRound:
      return stepCode<Code::kRound>(in, r);
    case Code::kNegReal:
      return stepCode<Code::kNegReal>(in, r);
    case Code::kAbsReal:
      return stepCode<Code::kAbsReal>(in, r);
    case Code::kNegInteger:
      return stepCode<Code::kNegInteger>(in, r);
    case Code::kAbsInteger:
      return stepCode<Code::kAbsInteger>(in, r);
    case Code::kAdd:
      return stepCode<Code::kAdd>(in, r);
    case Code::kAddIntegers:
      return stepCode<Code::kAddIntegers>(in, r);
    case Code::kMul:
      return stepCode<Code::kMul>(in, r);
    case Code::kMulIntegers:
      return stepCode<Code::kMulIntegers>(in, r);
    case Code::kDiv:
      return stepCode<Code::kDiv>(in, r);
    case Code::kExp:
      return stepCode<Code::kExp>(in, r);
    case Code::kSqrt:
      return stepCode<Code::kSqrt>(in, r);
    case Code::kSin:
      return stepCode<Code::kSin>(in, r);
    case Code::kCos:
      return stepCode<Code::kCos>(in, r);
    case Code::kAtan:
      return stepCode<Code::kAtan>(in, r);
    case Code::kLn:
      return stepCode<Code::kLn>(in, r);
    case Code::kLog:
      return stepCode<Code::kLog>(in, r);
    case Code::kIdiv:
      return stepCode<Code::kIdiv>(in, r);
    case Code::kMod:
      return stepCode<Code::kMod>(in, r);
    case Code::kBitshift:
      return stepCode<Code::kBitshift>(in, r);
    case Code::kAnd:
      return stepCode<Code::kAnd>(in, r);
    case Code::kOr:
      return stepCode<Code::kOr>(in, r);
    case Code::kXor:
      return stepCode<Code::kXor>(in, r);
    case Code::kNotBoolean:
      return stepCode<Code::kNotBoolean>(in, r);
    case Code::kNotInteger:
      return stepCode<Code::kNotInteger>(in, r);
    case Code::kEqReals:
      return stepCode<Code::kEqReals>(in, r);
    case Code::kNeReals:
      return stepCode<Code::kNeReals>(in, r);
    case Code::kGtReals:
      return stepCode<Code::kGtReals>(in, r);
    case Code::kGeReals:
      return stepCode<Code::kGeReals>(in, r);
    case Code::kLtReals:
      return stepCode<Code::kLtReals>(in, r);
    case Code::kLeReals:
      return stepCode<Code::kLeReals>(in, r);
    case Code::kCompare:
      return stepCode<Code::kCompare>(in, r);
  }
  return kGiveUp;
}

}  // namespace

bool CalculatorProgram::run() {
  Word* r = m_registers.data();
  // Every way through the code ends with kReturn.
  for (const Instruction* in = m_code.data();;) {
    const int32_t advance = stepInstruction(*in, r);
    if (advance <= 0) return advance == kFinished;
    in += advance;
  }
}

void CalculatorProgram::runRow(const float* input, size_t inputStep, float* output, size_t outputStep, size_t count,
                               uint8_t* gaveUp) {
  if (m_lanes.empty()) {
    // Every register as it stands: the constants' lanes are set for good,
    // the others are written before they are read. A program without
    // registers still gets one, so that rowInput() points somewhere.
    m_lanes.resize(std::max<size_t>(m_registers.size(), 1) * kLanes);
    for (size_t reg = 0; reg < m_registers.size(); ++reg) {
      std::fill_n(m_lanes.begin() + static_cast<ptrdiff_t>(reg * kLanes), kLanes, m_registers[reg]);
    }
  }
  Word* lanes = m_lanes.data();
  for (uint32_t i = 0; i < m_inputs; ++i) {
    for (size_t p = 0; p < count; ++p) lanes[i * kLanes + p].real = input[p * inputStep + i];
  }
  std::fill_n(gaveUp, count, uint8_t{0});
  // All but the last instruction, the kReturn that ends the one way through.
  for (auto in = m_code.begin(); in != m_code.end() - 1; ++in) {
    kLaneFunctions[static_cast<size_t>(in->code)](*in, lanes, count, gaveUp);
  }
  for (size_t o = 0; o < m_outputs.size(); ++o) {
    const Word* values = lanes + size_t{m_outputs[o]} * kLanes;
    for (size_t p = 0; p < count; ++p) output[p * outputStep + o] = values[p].real;
  }
}

}  // namespace quorrin::pdf
