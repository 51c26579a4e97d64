/*
 * Compiles the text of a calculator function into procedures of commands and evaluates it on an
 * operand stack. The compiler turns numbers, words and braces into commands owned by the function;
 * the machine runs them through a table with one step per operation. From the same commands a
 * CalculatorProgram may also be built, which evaluation tries first, going back to the machine
 * when there is none or it gives up. The function has to be compiled before it is evaluated.
 * Inputs are pushed first to last, so outputs are popped last to first.
 */
#include "pdf/functions/calculator.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

#include "pdf/functions/calculator_internal.h"
#include "pdf/functions/calculator_program.h"
#include "pdf/functions/function_object_internal.h"
#include "pdf/store/store.h"
#include "pdf/store/tokenizer.h"
#include "runtime/error_record.h"
#include "runtime/input_stream.h"
#include "runtime/transient_heap.h"

namespace quorrin::pdf {

using store::ObjectType;

namespace {

// A flat amount that footprint adds to the heap's own bytes.
constexpr size_t kCalculatorCharge = 428;
// A Range with this many numbers or more is refused: at 4 bytes each they would need 2^32 bytes.
constexpr uint32_t kMaxTableEntries = 1u << 30;

// Raised for a stack too shallow or too full, and also for operands outside an operation's domain,
// such as a zero divisor. Operands of the wrong type raise malformed data instead.
[[noreturn]] void raiseStackError() { raiseRuntimeError(kLimitExceeded); }

// Booleans are not numbers here, although their value is kept in the integer field.
bool isNumberType(ObjectType type) {
  return type == ObjectType::kInteger || type == ObjectType::kReal;
}

// An integer or a real operand as a float.
float asFloat(const CalculatorValue& value) {
  return value.type == ObjectType::kInteger ? static_cast<float>(value.integer) : value.real;
}


// A command has a single integer operand, so a real constant travels as its bit pattern:
// floatToBits packs it in the compiler and this unpacks it in stepPushReal. Copying the bytes
// keeps every bit and avoids aliasing trouble.
float bitsToFloat(int32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
int32_t floatToBits(float value) {
  int32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Position of the highest set bit of |v| (the least integer counts as bit 31),
// -1 for 0.
int highestBit(int32_t v) {
  // Negating the least integer would overflow, so it is answered before the magnitude is taken.
  // For 5, binary 101, the loop ends at 2.
  if (v == INT32_MIN) return 31;
  uint32_t magnitude = static_cast<uint32_t>(v < 0 ? -v : v);
  int bit = -1;
  while (magnitude != 0) {
    ++bit;
    magnitude >>= 1;
  }
  return bit;
}

// Comparison of mixed integer and real operands by the rules that keep the
// answer exact: the real becomes the integer that preserves the comparison.
constexpr double kTwo31 = 2147483648.0;

// Rounds toward the side the comparison needs, then saturates, so the conversion to an integer is
// defined for large reals too.
int32_t roundedInteger(double value, bool up) {
  return calculator::saturatingInteger(up ? std::ceil(value) : std::floor(value));
}
// integer a < real x
bool integerLessReal(int32_t a, float x) {
  if (x > kTwo31) return a != INT32_MAX;
  if (x < -kTwo31) return false;
  // Rounding up keeps the answer: 2 < 2.5 becomes 2 < 3, true, and 3 < 2.5 becomes 3 < 3, false.
  // Turning a into a float instead could round it once it passes 2^24.
  return a < roundedInteger(x, true);
}
// real x < integer a
bool realLessInteger(float x, int32_t a) {
  if (x > kTwo31) return false;
  if (x < -kTwo31) return a != INT32_MIN;
  // Here the real is rounded down: 2.5 < 3 becomes 2 < 3, true, and 2.5 < 2 becomes 2 < 2, false.
  return roundedInteger(x, false) < a;
}
// integer a <= real x
bool integerLessEqualReal(int32_t a, float x) {
  if (x > kTwo31) return true;
  if (x < -kTwo31) return a == INT32_MIN;
  // Rounded down as well: 2 <= 2.5 becomes 2 <= 2, true, and 3 <= 2.5 becomes 3 <= 2, false.
  return a <= roundedInteger(x, false);
}
// real x <= integer a
bool realLessEqualInteger(float x, int32_t a) {
  if (x > kTwo31) return a == INT32_MAX;
  if (x < -kTwo31) return true;
  // Rounded up: 2.5 <= 3 becomes 3 <= 3, true, and 2.5 <= 2 becomes 3 <= 2, false.
  return roundedInteger(x, true) <= a;
}

// The four routines of one comparison operator, by operand types (a, b).
struct ComparisonTable {
  bool (*integers)(int32_t, int32_t);
  bool (*integerReal)(int32_t, float);
  bool (*realInteger)(float, int32_t);
  bool (*reals)(float, float);
};

// Compares in float precision, so an integer beyond 2^24 may be rounded to a neighbouring float
// first.
bool realEqualInteger(float x, int32_t a) { return x == static_cast<float>(a); }

constexpr ComparisonTable kEqTable{
    [](int32_t a, int32_t b) { return a == b; },
    [](int32_t a, float x) { return realEqualInteger(x, a); },
    [](float x, int32_t a) { return realEqualInteger(x, a); },
    [](float a, float b) { return a == b; }};
// Each routine is the negation of its kEqTable counterpart, so for the same operands exactly one
// of eq and ne holds.
constexpr ComparisonTable kNeTable{
    [](int32_t a, int32_t b) { return a != b; },
    [](int32_t a, float x) { return !realEqualInteger(x, a); },
    [](float x, int32_t a) { return !realEqualInteger(x, a); },
    [](float a, float b) { return !(a == b); }};
constexpr ComparisonTable kLtTable{
    [](int32_t a, int32_t b) { return a < b; }, integerLessReal, realLessInteger,
    [](float a, float b) { return a < b; }};
constexpr ComparisonTable kLeTable{
    [](int32_t a, int32_t b) { return a <= b; }, integerLessEqualReal, realLessEqualInteger,
    [](float a, float b) { return a <= b; }};
// The mixed routines swap the operands and reuse those of lt: a > x is x < a. The order of
// arguments matters, since a and b keep their places in the table's signature.
constexpr ComparisonTable kGtTable{
    [](int32_t a, int32_t b) { return a > b; },
    [](int32_t a, float x) { return realLessInteger(x, a); },
    [](float x, int32_t a) { return integerLessReal(a, x); },
    [](float a, float b) { return a > b; }};
// Mirrored in the same way onto the routines of le: a >= x is x <= a.
constexpr ComparisonTable kGeTable{
    [](int32_t a, int32_t b) { return a >= b; },
    [](int32_t a, float x) { return realLessEqualInteger(x, a); },
    [](float x, int32_t a) { return integerLessEqualReal(a, x); },
    [](float a, float b) { return a >= b; }};

struct OperatorName {
  std::string_view word;
  CalculatorOp op;
};

// The words that keyword looks up one by one. true, false, sub, if and ifelse are missing because
// keyword handles them before it searches here.
constexpr std::array<OperatorName, 37> kOperators{{
    {"abs", CalculatorOp::kAbs}, {"add", CalculatorOp::kAdd}, {"and", CalculatorOp::kAnd},
    {"atan", CalculatorOp::kAtan}, {"bitshift", CalculatorOp::kBitshift},
    {"ceiling", CalculatorOp::kCeiling}, {"copy", CalculatorOp::kCopy}, {"cos", CalculatorOp::kCos},
    {"cvi", CalculatorOp::kCvi}, {"cvr", CalculatorOp::kCvr}, {"div", CalculatorOp::kDiv},
    {"dup", CalculatorOp::kDup}, {"eq", CalculatorOp::kEq}, {"exch", CalculatorOp::kExch},
    {"exp", CalculatorOp::kExp}, {"floor", CalculatorOp::kFloor}, {"ge", CalculatorOp::kGe},
    {"gt", CalculatorOp::kGt}, {"idiv", CalculatorOp::kIdiv}, {"index", CalculatorOp::kIndex},
    {"le", CalculatorOp::kLe}, {"ln", CalculatorOp::kLn}, {"log", CalculatorOp::kLog},
    {"lt", CalculatorOp::kLt}, {"mod", CalculatorOp::kMod}, {"mul", CalculatorOp::kMul},
    {"ne", CalculatorOp::kNe}, {"neg", CalculatorOp::kNeg}, {"not", CalculatorOp::kNot},
    {"or", CalculatorOp::kOr}, {"pop", CalculatorOp::kPop}, {"roll", CalculatorOp::kRoll},
    {"round", CalculatorOp::kRound}, {"sin", CalculatorOp::kSin}, {"sqrt", CalculatorOp::kSqrt},
    {"truncate", CalculatorOp::kTruncate}, {"xor", CalculatorOp::kXor},
}};

}  // namespace

// ---- The value arithmetic ----

namespace calculator {

// Casting a NaN or an out-of-range double to an integer is undefined in C++, so those cases are
// answered first: NaN gives 0 and large values the nearest limit. The rest is cut toward zero,
// -2.9 to -2.
int32_t saturatingInteger(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

float multiplyIntegers(int32_t a, int32_t b) {
  // Without this, 0 times the least integer would reach the float product below and give negative
  // zero.
  if (a == 0 || b == 0) return 0.0f;
  // Factors with highest bits m and n have a product below 2^(m + n + 2), so a sum of at most 31
  // cannot overflow. 1000 * 1000 gives 9 + 9 + 2 = 20 and is multiplied as integers; 65536 * 65536
  // gives 34 and goes through floats.
  if (highestBit(a) + highestBit(b) + 2 <= 31) return static_cast<float>(a * b);
  return static_cast<float>(a) * static_cast<float>(b);
}

float arcTangent(float a, float b) {
  // atan2 answers from -180 to 180 degrees, and negative angles move up by a full turn: a = -1 and
  // b = 1 give -45, then 315.
  float degrees = static_cast<float>(std::atan2(static_cast<double>(a), static_cast<double>(b)) * 57.29578);
  if (degrees < 0) degrees += 360.0f;
  return degrees;
}

float roundReal(CalculatorOp op, float real) {
  // The work is done in double so that adding 0.5 is not itself rounded up: the largest float
  // below 0.5 would otherwise reach 1.
  double x = real;
  switch (op) {
    case CalculatorOp::kTruncate:
      return static_cast<float>(std::trunc(x));
    case CalculatorOp::kFloor:
      return static_cast<float>(std::floor(x));
    case CalculatorOp::kCeiling:
      // x comes from a float, so it exceeds FLT_MAX only when it is positive infinity, which
      // becomes the largest finite float.
      return x > FLT_MAX ? FLT_MAX : static_cast<float>(std::ceil(x));
    default:
      // This is round: halves go up, so 2.5 gives 3 and -2.5 gives -2.
      return x > FLT_MAX ? FLT_MAX : static_cast<float>(std::floor(x + 0.5));
  }
}

// The divisor must not be zero; stepIntegerDivision checks that before it calls.
int32_t divideIntegers(int32_t dividend, int32_t divisor, bool remainder) {
  if (divisor == -1) {
    // The least integer divided by -1 does not fit: the quotient wraps to
    // itself and the remainder is 0, as for every division by -1.
    return remainder ? 0 : static_cast<int32_t>(0u - static_cast<uint32_t>(dividend));
  }
  // Quotients are cut toward zero and the remainder takes the dividend's sign: -7 by 2 gives -3
  // and -1.
  return remainder ? dividend % divisor : dividend / divisor;
}

// Two numbers suit every comparison. A boolean, against another boolean or a number, suits just eq
// and ne, since booleans have no order.
bool comparable(CalculatorOp op, ObjectType a, ObjectType b) {
  if (isNumberType(a) && isNumberType(b)) return true;
  const bool known = (a == ObjectType::kBoolean || isNumberType(a)) && (b == ObjectType::kBoolean || isNumberType(b));
  return known && (op == CalculatorOp::kEq || op == CalculatorOp::kNe);
}

// Expects a pair that comparable accepted for this op. The table follows from the operator, the
// routine in it from the two operand types.
bool compareValues(CalculatorOp op, const CalculatorValue& a, const CalculatorValue& b) {
  const ComparisonTable* table = nullptr;
  switch (op) {
    case CalculatorOp::kEq:
      table = &kEqTable;
      break;
    case CalculatorOp::kNe:
      table = &kNeTable;
      break;
    case CalculatorOp::kGt:
      table = &kGtTable;
      break;
    case CalculatorOp::kGe:
      table = &kGeTable;
      break;
    case CalculatorOp::kLt:
      table = &kLtTable;
      break;
    default:
      // le has no case of its own, so any operator not listed above is compared as le.
      table = &kLeTable;
      break;
  }
  if (isNumberType(a.type) && isNumberType(b.type)) {
    bool ai = a.type == ObjectType::kInteger;
    bool bi = b.type == ObjectType::kInteger;
    if (ai && bi) return table->integers(a.integer, b.integer);
    if (ai) return table->integerReal(a.integer, b.real);
    if (bi) return table->realInteger(a.real, b.integer);
    return table->reals(a.real, b.real);
  }
  // Past the numbers, comparable lets just eq and ne through, so whatever is not eq is ne.
  const bool equality = op == CalculatorOp::kEq;
  if (a.type == ObjectType::kBoolean && b.type == ObjectType::kBoolean) {
    // Any nonzero value counts as true, so the two are compared as truth values and not as
    // integers.
    bool same = (a.integer != 0) == (b.integer != 0);
    return equality ? same : !same;
  }
  // A boolean and a number are never equal.
  return !equality;
}

}  // namespace calculator

using calculator::saturatingInteger;

// ---- The operand stack ----

CalculatorValue& CalculatorMachine::push(CalculatorValue value) {
  // Refuses the operand that would go past kMaxOperands, so a program that keeps pushing ends in
  // an error and not in unbounded growth.
  if (m_stack.size() >= kMaxOperands) raiseStackError();
  m_stack.push_back(value);
  return m_stack.back();
}

void CalculatorMachine::requireDepth(size_t count) const {
  if (m_stack.size() < count) raiseStackError();
}

// Takes an integer or a real and gives a float, which rounds integers too large for its 24 bits of
// precision. An empty stack or a boolean raises malformed data, and the operand is removed only
// after its type has passed.
float CalculatorMachine::popNumber() {
  if (m_stack.empty()) raiseMalformedData();
  CalculatorValue value = m_stack.back();
  if (value.type == ObjectType::kInteger) {
    m_stack.pop_back();
    return static_cast<float>(value.integer);
  }
  if (value.type != ObjectType::kReal) raiseMalformedData();
  m_stack.pop_back();
  return value.real;
}

// Accepts integers alone: a real raises an error even when its value is whole.
int32_t CalculatorMachine::popInteger() {
  if (m_stack.empty() || m_stack.back().type != ObjectType::kInteger) raiseMalformedData();
  int32_t value = m_stack.back().integer;
  m_stack.pop_back();
  return value;
}

int32_t CalculatorMachine::popTruncatedNumber() {
  // An integer is taken as it is: through a float, one above 2^24 would
  // lose its low bits.
  if (!m_stack.empty() && m_stack.back().type == ObjectType::kInteger) return popInteger();
  // Saturates, so a real of 1e10 becomes the largest integer.
  return saturatingInteger(popNumber());
}

bool CalculatorMachine::popBoolean() {
  if (m_stack.empty() || m_stack.back().type != ObjectType::kBoolean) raiseMalformedData();
  bool value = m_stack.back().integer != 0;
  m_stack.pop_back();
  return value;
}

void CalculatorMachine::copyOperand(const CalculatorValue& value) {
  // Callers pass references into the stack itself, so the value is copied before the push can move
  // the stack's storage.
  CalculatorValue copy = value;
  if (copy.type == ObjectType::kBoolean) copy.integer = copy.integer != 0 ? 1 : 0;
  push(copy);
}

// stepIf and stepIfElse call back into this for their procedures, so the native stack grows with
// the nesting of the program.
void CalculatorMachine::run(const CalculatorProcedure& procedure) {
  // Nesting is bounded by the compiler's brace limit.
  for (const CalculatorCommand& command : procedure.commands) execute(command);
}

void CalculatorMachine::compare(CalculatorOp op) {
  requireDepth(2);
  // b was pushed last, so "1 2 lt" asks whether 1 < 2. Both operands stay on the stack until their
  // types have been accepted.
  CalculatorValue b = m_stack[m_stack.size() - 1];
  CalculatorValue a = m_stack[m_stack.size() - 2];
  if (!calculator::comparable(op, a.type, b.type)) raiseMalformedData();
  const bool result = calculator::compareValues(op, a, b);
  m_stack.pop_back();
  m_stack.pop_back();
  pushBoolean(result);
}

// ---- The operations, one step each ----

void CalculatorMachine::stepPushInteger(const CalculatorCommand& command) { pushInteger(command.operand); }

void CalculatorMachine::stepPushReal(const CalculatorCommand& command) { pushReal(bitsToFloat(command.operand)); }

void CalculatorMachine::stepPushBoolean(const CalculatorCommand& command) {
  // Looks at the low byte alone; the compiler writes 1 or 0 there.
  pushBoolean((command.operand & 0xff) != 0);
}

// A procedure is only an operand of "if" and "ifelse"; run on its own it is
// an error.
void CalculatorMachine::stepProcedure(const CalculatorCommand&) { raiseStackError(); }

void CalculatorMachine::stepIf(const CalculatorCommand& command) {
  // The condition leaves the stack before the procedure runs, so the procedure sees the operands
  // below it. On false nothing else changes.
  if (popBoolean()) run(*command.first);
}

void CalculatorMachine::stepIfElse(const CalculatorCommand& command) {
  // The procedure written first runs on true, the second on false.
  run(popBoolean() ? *command.first : *command.second);
}

void CalculatorMachine::stepPop(const CalculatorCommand&) {
  if (m_stack.empty()) raiseMalformedData();
  m_stack.pop_back();
}

void CalculatorMachine::stepDup(const CalculatorCommand&) {
  requireDepth(1);
  copyOperand(top());
}

void CalculatorMachine::stepExch(const CalculatorCommand&) {
  requireDepth(2);
  std::swap(m_stack[m_stack.size() - 1], m_stack[m_stack.size() - 2]);
}

void CalculatorMachine::stepCopy(const CalculatorCommand&) {
  int32_t n = popInteger();
  // A count of zero or less copies nothing and raises no error; the count itself is already gone.
  if (n <= 0) return;
  requireDepth(static_cast<size_t>(n));
  // The start is fixed before the pushes and kept as an index, which stays valid while the stack
  // grows. "1 2 3 2 copy" copies from index 1 and leaves 1 2 3 2 3.
  size_t first = m_stack.size() - static_cast<size_t>(n);
  for (int32_t i = 0; i < n; ++i) copyOperand(m_stack[first + static_cast<size_t>(i)]);
}

void CalculatorMachine::stepIndex(const CalculatorCommand&) {
  int32_t n = popInteger();
  if (n < 0) raiseMalformedData();
  if (static_cast<size_t>(n) >= m_stack.size()) raiseStackError();
  // Counts down from the top once n is popped: 0 is the top operand, and "5 6 7 2 index" reads
  // place 3 - 1 - 2 = 0 and pushes 5.
  copyOperand(m_stack[m_stack.size() - 1 - static_cast<size_t>(n)]);
}

void CalculatorMachine::stepRoll(const CalculatorCommand&) {
  int32_t j = popInteger();
  int32_t n = popInteger();
  if (n < 1) raiseMalformedData();
  // Rolling a single operand changes nothing, and this returns before the depth is checked.
  if (n == 1) return;
  requireDepth(static_cast<size_t>(n));
  // Brings the shift into 0..n-1. The remainder of a negative j is zero or negative, so n is added
  // when it is below zero: j = -1 with n = 3 gives 2.
  int32_t shift = j % n;
  if (shift < 0) shift += n;
  auto first = m_stack.end() - n;
  // The top shift operands move below the other n - shift. "1 2 3 3 1 roll" leaves 3 1 2, and with
  // -1 for the 1 it leaves 2 3 1.
  std::rotate(first, m_stack.end() - shift, m_stack.end());
}

// and, or, xor: on two booleans or two integers (bitwise).
void CalculatorMachine::stepLogical(const CalculatorCommand& command) {
  requireDepth(1);
  // With one operand, or fails here with the stack error, while and and xor fail at their second
  // pop with malformed data.
  if (command.op == CalculatorOp::kOr) requireDepth(2);
  // The top operand decides between truth values and bits; the pop of the second then raises an
  // error if its type differs.
  ObjectType type = top().type;
  if (type == ObjectType::kBoolean) {
    bool b = popBoolean();
    bool a = popBoolean();
    pushBoolean(calculator::logical(command.op, a, b) != 0);
  } else if (type == ObjectType::kInteger) {
    int32_t b = popInteger();
    int32_t a = popInteger();
    pushInteger(calculator::logical(command.op, a, b));
  } else {
    raiseMalformedData();
  }
}

void CalculatorMachine::stepNot(const CalculatorCommand&) {
  requireDepth(1);
  // Works in place through the reference. A boolean flips between 0 and 1, while an integer has
  // all its bits inverted: 5 becomes -6.
  CalculatorValue& value = top();
  if (value.type == ObjectType::kBoolean) value.integer = value.integer != 0 ? 0 : 1;
  else if (value.type == ObjectType::kInteger) value.integer = ~value.integer;
  else raiseMalformedData();
}

// mod and idiv. They are integer operations, but programs in real files
// give them reals (floor and round answer reals), which other readers
// divide as integers: a real operand is truncated toward zero as by cvi.
void CalculatorMachine::stepIntegerDivision(const CalculatorCommand& command) {
  int32_t divisor = popTruncatedNumber();
  int32_t dividend = popTruncatedNumber();
  // Tested after truncation, so a real divisor such as 0.5 counts as zero and raises the error
  // too.
  if (divisor == 0) raiseStackError();
  pushInteger(calculator::divideIntegers(dividend, divisor, command.op == CalculatorOp::kMod));
}

void CalculatorMachine::stepBitshift(const CalculatorCommand&) {
  // The shift count is on top of the value, and both must be integers: unlike mod and idiv, this
  // does not truncate reals.
  int32_t shift = popInteger();
  int32_t value = popInteger();
  pushInteger(calculator::shiftBits(value, shift));
}

void CalculatorMachine::stepCvr(const CalculatorCommand&) {
  requireDepth(1);
  CalculatorValue& value = top();
  // Converts in place, so the stack depth stays the same; a real is left alone and a boolean
  // raises an error.
  if (value.type == ObjectType::kInteger) {
    value.type = ObjectType::kReal;
    value.real = static_cast<float>(value.integer);
  } else if (value.type != ObjectType::kReal) {
    raiseMalformedData();
  }
}

// abs and neg: integers stay integers except where the result does not fit
// (the least integer) or is negative zero.
void CalculatorMachine::stepSign(const CalculatorCommand& command) {
  requireDepth(1);
  CalculatorValue& value = top();
  bool negate = command.op == CalculatorOp::kNeg;
  if (value.type == ObjectType::kInteger) {
    int32_t v = value.integer;
    if (calculator::signKeepsInteger(v, negate)) {
      // abs leaves a value that is not negative as it is. -v cannot overflow, since the least
      // integer goes to the other branch.
      if (negate || v < 0) value.integer = -v;
    } else {
      value.type = ObjectType::kReal;
      // Zero gets here under neg and becomes negative zero, which an integer cannot hold; the
      // least integer becomes 2^31, one more than the largest integer.
      value.real = v == 0 ? -0.0f : 2147483648.0f;
    }
  } else if (value.type == ObjectType::kReal) {
    value.real = negate ? -value.real : std::fabs(value.real);
  } else {
    raiseMalformedData();
  }
}

// Returns the operands in the order they were written, the top one second. Both types are checked
// before either is popped, and the integer type is kept so that add and mul can treat two integers
// apart.
std::pair<CalculatorValue, CalculatorValue> CalculatorMachine::popNumberPair() {
  requireDepth(2);
  CalculatorValue b = m_stack[m_stack.size() - 1];
  CalculatorValue a = m_stack[m_stack.size() - 2];
  if (!isNumberType(b.type) || !isNumberType(a.type)) raiseMalformedData();
  m_stack.pop_back();
  m_stack.pop_back();
  return {a, b};
}

// Two integers add to an integer unless the sum overflows.
void CalculatorMachine::stepAdd(const CalculatorCommand&) {
  auto [a, b] = popNumberPair();
  if (a.type == ObjectType::kInteger && b.type == ObjectType::kInteger) {
    int32_t sum = 0;
    if (calculator::addIntegers(a.integer, b.integer, sum)) {
      pushInteger(sum);
    } else {
      // On overflow the sum is taken in floats, so the result changes type: 2147483647 + 1 gives
      // the real 2147483648.
      pushReal(static_cast<float>(a.integer) + static_cast<float>(b.integer));
    }
    return;
  }
  pushReal(asFloat(a) + asFloat(b));
}

// Products are reals; two integers multiply exactly when the product fits.
void CalculatorMachine::stepMul(const CalculatorCommand&) {
  auto [a, b] = popNumberPair();
  if (a.type == ObjectType::kInteger && b.type == ObjectType::kInteger) {
    // The result is a real even for two integers, so "2 3 mul" leaves 6.0, which index, copy or
    // roll would refuse as a count.
    pushReal(calculator::multiplyIntegers(a.integer, b.integer));
    return;
  }
  pushReal(asFloat(a) * asFloat(b));
}

void CalculatorMachine::stepDiv(const CalculatorCommand&) {
  // The divisor is on top. The result is a real, so "7 2 div" leaves 3.5 and "6 2 div" leaves 3.0.
  float b = popNumber();
  float a = popNumber();
  if (calculator::quotientOverflows(a, b)) raiseStackError();
  pushReal(a / b);
}

void CalculatorMachine::stepExp(const CalculatorCommand&) {
  // The exponent is on top and the base below it; the pair is tested before power is called.
  float b = popNumber();
  float a = popNumber();
  if (calculator::powerUndefined(a, b)) raiseStackError();
  pushReal(calculator::power(a, b));
}

void CalculatorMachine::stepSqrt(const CalculatorCommand&) {
  float x = popNumber();
  // Negative zero is not less than 0, so it passes.
  if (x < 0) raiseStackError();
  pushReal(calculator::squareRoot(x));
}

void CalculatorMachine::stepSine(const CalculatorCommand& command) {
  // sin and cos share this step, and the flag picks the cosine.
  pushReal(calculator::sine(popNumber(), command.op == CalculatorOp::kCos));
}

// atan gives degrees in [0, 360).
void CalculatorMachine::stepAtan(const CalculatorCommand&) {
  float b = popNumber();
  float a = popNumber();
  // Two zeros give no direction, so there is no angle to answer. The first operand written is the
  // numerator: "1 0 atan" is 90.
  if (a == 0 && b == 0) raiseStackError();
  pushReal(calculator::arcTangent(a, b));
}

void CalculatorMachine::stepLogarithm(const CalculatorCommand& command) {
  // ln and log share this step; the flag is set for ln.
  pushReal(calculator::logarithm(popNumber(), command.op == CalculatorOp::kLn));
}

// cvi, truncate, floor, ceiling, round: integers stay as they are.
void CalculatorMachine::stepRounding(const CalculatorCommand& command) {
  requireDepth(1);
  CalculatorValue& value = top();
  if (value.type == ObjectType::kInteger) return;
  if (value.type != ObjectType::kReal) raiseMalformedData();
  if (command.op == CalculatorOp::kCvi) {
    value.type = ObjectType::kInteger;
    // cvi alone changes the type; floor and the others leave a real, so 3.7 floor stays the real
    // 3.0. The cast saturates, so huge reals end at an integer limit.
    value.integer = saturatingInteger(value.real);
    return;
  }
  value.real = calculator::roundReal(command.op, value.real);
}

void CalculatorMachine::stepCompare(const CalculatorCommand& command) { compare(command.op); }

namespace {

using Step = void (CalculatorMachine::*)(const CalculatorCommand&);

// Pairs each step with its operation, although execute looks it up by position, so that the order
// can be checked at compile time.
struct StepEntry {
  CalculatorOp op;
  Step step;
};

}  // namespace

// The step of every operation, in the order of CalculatorOp.
struct CalculatorMachine::StepTable {
  // execute indexes this by the value of the operation, so a row in the wrong place would run the
  // wrong step. The first six rows have no entry in kOperators: the compiler creates them from
  // literals, braces, if and ifelse.
  static constexpr std::array<StepEntry, 43> kSteps{{
      {CalculatorOp::kPushInteger, &CalculatorMachine::stepPushInteger},
      {CalculatorOp::kPushReal, &CalculatorMachine::stepPushReal},
      {CalculatorOp::kPushBoolean, &CalculatorMachine::stepPushBoolean},
      {CalculatorOp::kProcedure, &CalculatorMachine::stepProcedure},
      {CalculatorOp::kIf, &CalculatorMachine::stepIf},
      {CalculatorOp::kIfElse, &CalculatorMachine::stepIfElse},
      {CalculatorOp::kAbs, &CalculatorMachine::stepSign},
      {CalculatorOp::kAdd, &CalculatorMachine::stepAdd},
      {CalculatorOp::kAnd, &CalculatorMachine::stepLogical},
      {CalculatorOp::kAtan, &CalculatorMachine::stepAtan},
      {CalculatorOp::kBitshift, &CalculatorMachine::stepBitshift},
      {CalculatorOp::kCeiling, &CalculatorMachine::stepRounding},
      {CalculatorOp::kCopy, &CalculatorMachine::stepCopy},
      {CalculatorOp::kCos, &CalculatorMachine::stepSine},
      {CalculatorOp::kCvi, &CalculatorMachine::stepRounding},
      {CalculatorOp::kCvr, &CalculatorMachine::stepCvr},
      {CalculatorOp::kDiv, &CalculatorMachine::stepDiv},
      {CalculatorOp::kDup, &CalculatorMachine::stepDup},
      {CalculatorOp::kEq, &CalculatorMachine::stepCompare},
      {CalculatorOp::kExch, &CalculatorMachine::stepExch},
      {CalculatorOp::kExp, &CalculatorMachine::stepExp},
      {CalculatorOp::kFloor, &CalculatorMachine::stepRounding},
      {CalculatorOp::kGe, &CalculatorMachine::stepCompare},
      {CalculatorOp::kGt, &CalculatorMachine::stepCompare},
      {CalculatorOp::kIdiv, &CalculatorMachine::stepIntegerDivision},
      {CalculatorOp::kIndex, &CalculatorMachine::stepIndex},
      {CalculatorOp::kLe, &CalculatorMachine::stepCompare},
      {CalculatorOp::kLn, &CalculatorMachine::stepLogarithm},
      {CalculatorOp::kLog, &CalculatorMachine::stepLogarithm},
      {CalculatorOp::kLt, &CalculatorMachine::stepCompare},
      {CalculatorOp::kMod, &CalculatorMachine::stepIntegerDivision},
      {CalculatorOp::kMul, &CalculatorMachine::stepMul},
      {CalculatorOp::kNe, &CalculatorMachine::stepCompare},
      {CalculatorOp::kNeg, &CalculatorMachine::stepSign},
      {CalculatorOp::kNot, &CalculatorMachine::stepNot},
      {CalculatorOp::kOr, &CalculatorMachine::stepLogical},
      {CalculatorOp::kPop, &CalculatorMachine::stepPop},
      {CalculatorOp::kRoll, &CalculatorMachine::stepRoll},
      {CalculatorOp::kRound, &CalculatorMachine::stepRounding},
      {CalculatorOp::kSin, &CalculatorMachine::stepSine},
      {CalculatorOp::kSqrt, &CalculatorMachine::stepSqrt},
      {CalculatorOp::kTruncate, &CalculatorMachine::stepRounding},
      {CalculatorOp::kXor, &CalculatorMachine::stepLogical},
  }};

  static constexpr bool inOperationOrder() {
    for (size_t i = 0; i < kSteps.size(); ++i) {
      if (static_cast<size_t>(kSteps[i].op) != i) return false;
    }
    // Ties the table's length to the last operation. An operation added after kXor needs a row
    // here and this bound moved to it.
    return kSteps.size() == static_cast<size_t>(CalculatorOp::kXor) + 1;
  }
};

void CalculatorMachine::execute(const CalculatorCommand& command) {
  static_assert(StepTable::inOperationOrder(), "one step per operation, in the order of CalculatorOp");
  const size_t index = static_cast<size_t>(command.op);
  // Stops an operation value outside the table before it is used as an index.
  if (index >= StepTable::kSteps.size()) raiseMalformedData();
  (this->*StepTable::kSteps[index].step)(command);
}

// ---- The compiler ----

// Reads the program text with the object tokenizer: numbers come as values on
// a scratch stack and become push commands before the next keyword or brace.
class CalculatorCompiler final : public store::Tokenizer {
 public:
  CalculatorCompiler(AppContext& context, CalculatorFunction& function)
      : Tokenizer(context), m_function(function), m_heap(context, 1024, 256), m_values(m_heap, 16) {}

  void compile(BlockStream& data) {
    InputStream in(data);
    continueAfterValue = true;
    run(in, m_values, 0, 0);
  }

 protected:
  // Handles the braces that delimit procedures: returning 1 carries on reading, 0 ends it. Any
  // other byte raises malformed data.
  int strayCloser() override {
    uint8_t byte = *input().cursor();
    input().advance(1);
    if (byte == '{') {
      // Numbers waiting before the brace belong to the enclosing procedure, so they are flushed
      // before a new one opens. A number ahead of the outermost brace has no procedure to go to
      // and raises an error.
      flushValues();
      // This limit also bounds how deep CalculatorMachine::run can recurse.
      if (m_open.size() >= static_cast<size_t>(CalculatorFunction::kMaxProcedureNesting)) {
        raiseMalformedData();
      }
      // The function owns every procedure through a pointer of its own, so the raw pointers in
      // m_open and in the commands stay valid while this list grows.
      m_function.m_procedures.push_back(std::make_unique<CalculatorProcedure>());
      m_open.push_back(m_function.m_procedures.back().get());
      return 1;
    }
    if (byte != '}') raiseMalformedData();
    // The last numbers belong to the procedure being closed, so this comes before it is taken off
    // m_open.
    flushValues();
    CalculatorProcedure* closed = current();
    m_open.pop_back();
    if (m_open.empty()) {
      // Set just when the outermost brace closes, so m_program stands for a complete program.
      m_function.m_program = closed;
      return 0;  // the rest of the text is not read
    }
    // Leaves a marker in the enclosing procedure for a following if or ifelse to take up. A marker
    // no one takes stays as a command and raises an error if it is run.
    current()->commands.push_back(CalculatorCommand{CalculatorOp::kProcedure, 0, closed, nullptr});
    return 1;
  }

  int keyword(std::string_view word) override {
    // Keeps the order of the text: in "2 3 add" both pushes have to come before the add.
    flushValues();
    if (word == "true" || word == "false") {
      append(CalculatorOp::kPushBoolean, word == "true" ? 1 : 0);
      return 1;
    }
    if (word == "sub") {
      // Subtraction has no operation of its own: "5 3 sub" negates the 3 and adds, giving 2.
      append(CalculatorOp::kNeg, 0);
      append(CalculatorOp::kAdd, 0);
      return 1;
    }
    if (word == "if" || word == "ifelse") {
      std::vector<CalculatorCommand>& commands = current()->commands;
      size_t markers = word == "if" ? 1 : 2;
      // Also keeps the subtraction in the loop below from wrapping around.
      if (commands.size() < markers) raiseMalformedData();
      for (size_t i = commands.size() - markers; i < commands.size(); ++i) {
        // The procedures must stand directly before the word, so a command between them and it
        // raises an error.
        if (commands[i].op != CalculatorOp::kProcedure) raiseMalformedData();
      }
      // For ifelse the earlier marker gives the true branch and the last one the false branch. The
      // pointers are read before the resize drops the markers.
      CalculatorCommand command{word == "if" ? CalculatorOp::kIf : CalculatorOp::kIfElse, 0,
                                commands[commands.size() - markers].first,
                                markers == 2 ? commands.back().first : nullptr};
      commands.resize(commands.size() - markers);
      commands.push_back(command);
      return 1;
    }
    for (const OperatorName& entry : kOperators) {
      if (entry.word == word) {
        append(entry.op, 0);
        return 1;
      }
    }
    raiseMalformedData();
  }

 private:
  CalculatorProcedure* current() {
    // Reached by a word or number before the first brace, and by a closing brace with nothing
    // open.
    if (m_open.empty()) raiseStackError();
    return m_open.back();
  }
  void append(CalculatorOp op, int32_t operand) {
    current()->commands.push_back(CalculatorCommand{op, operand, nullptr, nullptr});
  }
  // Numbers read since the last keyword become push commands.
  void flushValues() {
    for (uint32_t i = 0; i < m_values.count(); ++i) {
      const store::Slot& slot = m_values.at(i);
      switch (slot.type) {
        case ObjectType::kInteger: append(CalculatorOp::kPushInteger, store::slotInteger(slot)); break;
        case ObjectType::kBoxedInteger:
          // The slot of a boxed integer holds the address of a cell, so the number is read from
          // there.
          append(CalculatorOp::kPushInteger, reinterpret_cast<store::BoxedCell*>(slot.value)->value);
          break;
        case ObjectType::kReal: append(CalculatorOp::kPushReal, floatToBits(store::slotReal(slot))); break;
        // Other values the tokenizer can read, such as strings, have no meaning in a calculator
        // program.
        default: raiseMalformedData();
      }
    }
    // Without this the next flush would push the same numbers again.
    m_values.clear();
  }

  CalculatorFunction& m_function;
  // Declared before m_values, which is built on it: members are constructed in the order of
  // declaration and destroyed in reverse.
  TransientHeap m_heap;
  store::ObjectStack m_values;
  // The procedures still open, innermost last; the function owns them.
  std::vector<CalculatorProcedure*> m_open;
};

// ---- The function ----

CalculatorFunction::CalculatorFunction(AppContext& context, const store::Array& domain,
                                       const store::Array& range)
    : Function(context, kCalculator, 4096, 1024) {
  readDomain(domain);
  // Range holds a lower and an upper bound for each output, so an odd count cannot be split into
  // pairs, and half the count is the number of outputs.
  if (range.count() % 2 != 0) raiseMalformedData();
  if (range.count() >= kMaxTableEntries) raiseRuntimeError(kSizeOverflow);
  m_outputs = range.count() / 2;
  float* pairs = static_cast<float*>(heap().alloc(size_t{m_outputs} * 2 * sizeof(float)));
  for (uint32_t i = 0; i < 2 * m_outputs; ++i) pairs[i] = range.getNumber(i);
  setRange(pairs);
}

// Builds the function from plain numbers instead of document arrays. The values are copied to the
// function's heap, so the vectors need not outlive the call; the program still has to come through
// compile.
CalculatorFunction::CalculatorFunction(AppContext& context, const std::vector<float>& domain,
                                       const std::vector<float>& range)
    : Function(context, kCalculator, 4096, 1024) {
  if (domain.size() % 2 != 0 || range.size() % 2 != 0) raiseMalformedData();
  m_inputs = static_cast<uint32_t>(domain.size() / 2);
  m_outputs = static_cast<uint32_t>(range.size() / 2);
  m_domain = static_cast<float*>(heap().alloc(domain.size() * sizeof(float)));
  std::copy(domain.begin(), domain.end(), m_domain);
  float* pairs = static_cast<float*>(heap().alloc(range.size() * sizeof(float)));
  std::copy(range.begin(), range.end(), pairs);
  setRange(pairs);
}

// Prepares the mapping of outputs to 0..1 that the byte version of evaluate needs; the float
// version ignores it. When every pair already lies within 0..1, m_scaling is not set and bytes are
// made from the outputs directly.
void CalculatorFunction::setRange(const float* pairs) {
  bool unit = true;
  for (uint32_t i = 0; i < m_outputs; ++i) {
    if (pairs[2 * i] < 0 || pairs[2 * i + 1] > 1) unit = false;
  }
  if (unit) return;
  m_scaling = static_cast<float*>(heap().alloc(size_t{m_outputs} * 2 * sizeof(float)));
  for (uint32_t i = 0; i < m_outputs; ++i) {
    // Stored as lower bound and reciprocal width: for -1..1 that is -1 and 0.5, so an output of 0
    // becomes (0 + 1) * 0.5 = 0.5.
    m_scaling[2 * i] = pairs[2 * i];
    m_scaling[2 * i + 1] = 1.0f / (pairs[2 * i + 1] - pairs[2 * i]);
  }
}

CalculatorFunction::~CalculatorFunction() = default;

size_t CalculatorFunction::footprint() const {
  return m_heap.totalBytes() + kCalculatorCharge + (m_compiled != nullptr ? m_compiled->footprint() : 0);
}

void CalculatorFunction::compile(BlockStream& data) {
  CalculatorCompiler compiler(m_context, *this);
  compiler.compile(data);
  // Built from the finished commands, so the text has to be read first. m_compiled may stay null,
  // and evaluation then uses the machine.
  if (m_program != nullptr) m_compiled = CalculatorProgram::compile(*m_program, m_inputs, m_outputs);
}

void CalculatorFunction::run(const float* input, size_t inputStride) {
  if (m_program == nullptr) raiseMalformedData();
  // Every evaluation starts on an empty stack: what an earlier one left (or
  // an error interrupted) must not leak into it.
  m_machine.clear();
  // The last input ends on top of the stack, as if the inputs had been written in order before the
  // program.
  for (uint32_t i = 0; i < m_inputs; ++i) m_machine.pushReal(strided<float>(input, inputStride, i));
  m_machine.run(*m_program);
}

void CalculatorFunction::run(const uint8_t* input, size_t inputStride) {
  if (m_program == nullptr) raiseMalformedData();
  m_machine.clear();
  // Byte inputs pass through unitValue first, so the program computes with reals and not with byte
  // values.
  for (uint32_t i = 0; i < m_inputs; ++i) m_machine.pushReal(unitValue(strided<uint8_t>(input, inputStride, i)));
  m_machine.run(*m_program);
}

template <typename T>
bool CalculatorFunction::runCompiled(const T* input, size_t inputStride) {
  // A false result means no outputs are available, either because there is no compiled program or
  // because it gave up on these inputs; the caller then has to evaluate the same inputs on the
  // machine.
  if (m_compiled == nullptr) return false;
  for (uint32_t i = 0; i < m_inputs; ++i) m_compiled->setInput(i, unitValue(strided<T>(input, inputStride, i)));
  if (!m_compiled->run()) return false;
  m_machine.clear();
  return true;
}

void CalculatorFunction::evaluate(float* output, size_t outputStride, const float* input,
                                  size_t inputStride) {
  if (runCompiled(input, inputStride)) {
    for (uint32_t i = 0; i < m_outputs; ++i) strided<float>(output, outputStride, i) = m_compiled->output(i);
    return;
  }
  evaluateOnMachine(output, outputStride, input, inputStride);
}

void CalculatorFunction::evaluateOnMachine(float* output, size_t outputStride, const float* input, size_t inputStride) {
  run(input, inputStride);
  // The last output is on top, so the outputs are filled from the end: with three of them, the
  // first pop goes to index 2. Operands left below are ignored and cleared by the next run.
  for (uint32_t i = m_outputs; i-- > 0;) strided<float>(output, outputStride, i) = m_machine.popNumber();
}

bool CalculatorFunction::runsRows() const { return m_compiled != nullptr && m_compiled->runsRows(); }

// Evaluates count points in batches of up to kLanes. The steps count floats from one point to the
// next, unlike the strides of evaluate, which go through strided.
void CalculatorFunction::evaluateRow(float* output, size_t outputStep, const float* input, size_t inputStep,
                                     size_t count) {
  assert(runsRows() && "evaluateRow serves only the programs that run rows");
  m_machine.clear();
  std::array<uint8_t, CalculatorProgram::kLanes> gaveUp;
  for (size_t first = 0; first < count; first += gaveUp.size()) {
    // The last batch may be short: with 8 lanes, 20 points would run as 8, 8 and 4.
    const size_t points = std::min(gaveUp.size(), count - first);
    m_compiled->runRow(input + first * inputStep, inputStep, output + first * outputStep, outputStep, points,
                       gaveUp.data());
    // The points the program gave up on, in order, on the machine: a program
    // without jumps gives up on them at the same instruction run singly.
    for (size_t p = 0; p < points; ++p) {
      if (gaveUp[p] == 0) continue;
      // Rewrites just this point's outputs, one float apart. The inputs come from the program's
      // own row storage, so they are read with its stride and not the caller's.
      evaluateOnMachine(output + (first + p) * outputStep, sizeof(float), m_compiled->rowInput(p),
                        CalculatorProgram::kRowInputStride);
    }
  }
}

void CalculatorFunction::evaluate(uint8_t* output, size_t outputStride, const uint8_t* input,
                                  size_t inputStride) {
  const bool compiled = runCompiled(input, inputStride);
  if (!compiled) run(input, inputStride);
  // Backwards because the machine gives the last output first; the compiled outputs are read by
  // index, so the order does not matter for them.
  for (uint32_t i = m_outputs; i-- > 0;) {
    float y = compiled ? m_compiled->output(i) : m_machine.popNumber();
    // Maps the output from its Range to 0..1 before it becomes a byte: with a Range of 0..100, 50
    // becomes about 0.5.
    if (m_scaling != nullptr) y = (y - m_scaling[2 * i]) * m_scaling[2 * i + 1];
    strided<uint8_t>(output, outputStride, i) = unitToByte(y);
  }
}

RCPtr<Function> createCalculatorFunction(AppContext& context, const store::Dictionary& stream) {
  store::Object domain = stream.get("Domain");
  store::Object range = stream.get("Range");
  // Both arrays are required: the machine needs to know how many inputs to push and how many
  // outputs to pop.
  if (!domain.is(ObjectType::kArray) || !range.is(ObjectType::kArray)) raiseMalformedData();
  RCPtr<CalculatorFunction> function =
      newCounted<CalculatorFunction>(context, context, store::Array(domain), store::Array(range));
  store::Store* owner = stream.store();
  // Without a store there is nowhere to read the program text from.
  if (owner == nullptr) raiseMalformedData();
  RCPtr<BlockStream> data = owner->openStreamData(stream, false);
  function->compile(*data);
  return RCPtr<Function>(function);
}

}  // namespace quorrin::pdf
