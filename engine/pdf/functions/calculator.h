#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "pdf/functions/function_object.h"
#include "runtime/block.h"
#include "pdf/store/object.h"

namespace quorrin::pdf {

// One operand of the calculator: a boolean (0 or 1), an integer or a real.
struct CalculatorValue {
  store::ObjectType type;
  union {
    int32_t integer;
    float real;
  };
};

// Operations of calculator programs.
enum class CalculatorOp : uint8_t {
  kPushInteger, kPushReal, kPushBoolean, kProcedure, kIf, kIfElse,
  kAbs, kAdd, kAnd, kAtan, kBitshift, kCeiling, kCopy, kCos, kCvi, kCvr, kDiv, kDup, kEq, kExch,
  kExp, kFloor, kGe, kGt, kIdiv, kIndex, kLe, kLn, kLog, kLt, kMod, kMul, kNe, kNeg, kNot, kOr,
  kPop, kRoll, kRound, kSin, kSqrt, kTruncate, kXor,
};

struct CalculatorProcedure;
class CalculatorProgram;

// One command of a program: the operation, its operand (an integer, a
// float's bits or a boolean) and the procedures of "if" / "ifelse" and of a
// procedure marker.
struct CalculatorCommand {
  CalculatorOp op;
  int32_t operand;
  const CalculatorProcedure* first;
  const CalculatorProcedure* second;
};

struct CalculatorProcedure {
  std::vector<CalculatorCommand> commands;
};

// The operand stack of a calculator evaluation and the operations run on it.
class CalculatorMachine {
 public:
  // Most operands the stack holds; a program that pushes more raises runtime
  // code 1 (without it a few "copy" commands could double the stack 30 times).
  static constexpr size_t kMaxOperands = 65536;

  CalculatorMachine() { m_stack.reserve(64); }

  void clear() { m_stack.clear(); }
  void run(const CalculatorProcedure& procedure);
  void pushReal(float value) { push(CalculatorValue{store::ObjectType::kReal, {}}).real = value; }
  // Pops an integer or a real as a float; runtime code 2 for an empty stack or
  // a boolean.
  float popNumber();
  [[nodiscard]] const std::vector<CalculatorValue>& stack() const { return m_stack; }

 private:
  CalculatorValue& push(CalculatorValue value);
  void pushInteger(int32_t value) { push(CalculatorValue{store::ObjectType::kInteger, {value}}); }
  void pushBoolean(bool value) { push(CalculatorValue{store::ObjectType::kBoolean, {value ? 1 : 0}}); }
  int32_t popInteger();
  // Pops an integer, or a real as the integer cvi makes of it; runtime code 2
  // for an empty stack or a boolean.
  int32_t popTruncatedNumber();
  bool popBoolean();
  // Raises runtime code 1 when fewer than `count` operands are on the stack.
  void requireDepth(size_t count) const;
  [[nodiscard]] CalculatorValue& top() { return m_stack.back(); }
  // Runs one command through the step of its operation.
  void execute(const CalculatorCommand& command);
  // eq ne gt ge lt le.
  void compare(CalculatorOp op);
  void copyOperand(const CalculatorValue& value);
  // Pops two numbers {a, b} (b was on top); runtime code 1 when fewer than
  // two operands, code 2 when either is no number.
  std::pair<CalculatorValue, CalculatorValue> popNumberPair();

  // The steps of the operations (calculator.cc lists which serves which).
  struct StepTable;
  void stepPushInteger(const CalculatorCommand& command);
  void stepPushReal(const CalculatorCommand& command);
  void stepPushBoolean(const CalculatorCommand& command);
  void stepProcedure(const CalculatorCommand& command);
  void stepIf(const CalculatorCommand& command);
  void stepIfElse(const CalculatorCommand& command);
  void stepPop(const CalculatorCommand& command);
  void stepDup(const CalculatorCommand& command);
  void stepExch(const CalculatorCommand& command);
  void stepCopy(const CalculatorCommand& command);
  void stepIndex(const CalculatorCommand& command);
  void stepRoll(const CalculatorCommand& command);
  void stepLogical(const CalculatorCommand& command);
  void stepNot(const CalculatorCommand& command);
  void stepIntegerDivision(const CalculatorCommand& command);
  void stepBitshift(const CalculatorCommand& command);
  void stepCvr(const CalculatorCommand& command);
  void stepSign(const CalculatorCommand& command);
  void stepAdd(const CalculatorCommand& command);
  void stepMul(const CalculatorCommand& command);
  void stepDiv(const CalculatorCommand& command);
  void stepExp(const CalculatorCommand& command);
  void stepSqrt(const CalculatorCommand& command);
  void stepSine(const CalculatorCommand& command);
  void stepAtan(const CalculatorCommand& command);
  void stepLogarithm(const CalculatorCommand& command);
  void stepRounding(const CalculatorCommand& command);
  void stepCompare(const CalculatorCommand& command);

  std::vector<CalculatorValue> m_stack;
};

// Type 4: a program of the PostScript calculator language.
class CalculatorFunction final : public Function {
 public:
  // Deepest nesting of braces in a program.
  static constexpr int kMaxProcedureNesting = 64;

  // A function of `domain` (m pairs) and `range` (n pairs) without a program
  // yet. Raises runtime code 2 for odd lengths or non-numeric entries, code 6
  // for 2^30 entries or more.
  CalculatorFunction(AppContext& context, const store::Array& domain, const store::Array& range);
  CalculatorFunction(AppContext& context, const std::vector<float>& domain,
                     const std::vector<float>& range);
  ~CalculatorFunction() override;
  [[nodiscard]] size_t footprint() const override;

  // Compiles the program text of `data`: the first complete outermost
  // procedure becomes the program. Raises runtime code 2 for a token that is
  // no number, boolean, brace or operator, or for "if"/"ifelse" without their
  // procedures; code 1 for a command outside any procedure.
  void compile(BlockStream& data);

  // Runs the program over the m inputs (pushed as reals) on an emptied stack.
  // Raises runtime code 2 when there is no program.
  void run(const float* input, size_t inputStride);
  void run(const uint8_t* input, size_t inputStride);
  [[nodiscard]] const std::vector<CalculatorValue>& operandStack() const { return m_machine.stack(); }

  // The entry points: outputs are popped last first; the byte form scales by
  // the Range when it leaves [0, 1]. They run the compiled register program
  // when the program has one and its values allow, else the operand-stack
  // machine (whose stack is left empty after a compiled run).
  void evaluate(float* output, size_t outputStride, const float* input, size_t inputStride);
  void evaluate(uint8_t* output, size_t outputStride, const uint8_t* input, size_t inputStride);
  // The float entry point for `count` points, as evaluateFunctionRow, for a
  // function that runsRows(): its program runs once for many points.
  void evaluateRow(float* output, size_t outputStep, const float* input, size_t inputStep, size_t count);
  // Whether the program was compiled into registers as well.
  [[nodiscard]] bool compiled() const { return m_compiled != nullptr; }
  // Whether it was compiled into registers that run rows (no jumps, not too
  // many registers), so that evaluateRow serves it; else each point goes to
  // evaluate.
  [[nodiscard]] bool runsRows() const;

 private:
  friend class CalculatorCompiler;
  void setRange(const float* pairs);
  // Runs the compiled program over the inputs; false when there is none or
  // the machine must evaluate these inputs.
  template <typename T>
  bool runCompiled(const T* input, size_t inputStride);
  // The float entry point on the operand-stack machine alone.
  void evaluateOnMachine(float* output, size_t outputStride, const float* input, size_t inputStride);

  std::vector<std::unique_ptr<CalculatorProcedure>> m_procedures;
  const CalculatorProcedure* m_program = nullptr;
  std::unique_ptr<CalculatorProgram> m_compiled;
  float* m_scaling = nullptr;  // n pairs {min, 1 / (max - min)}, or null
  CalculatorMachine m_machine;
};

// Builds a type 4 function from its stream dictionary.
[[nodiscard]] RCPtr<Function> createCalculatorFunction(AppContext& context,
                                                       const store::Dictionary& stream);

}  // namespace quorrin::pdf
