#include "pdf/functions/calculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "../store/memory_source.h"
#include "runtime/app_context.h"
#include "runtime/block.h"
#include "runtime/error_record.h"

namespace quorrin::pdf {
namespace {

// The stack as text, bottom first: "i5" an integer, "r2.5" a real, "b1" a
// boolean; or "code N" for a raised runtime error.
std::string runProgram(AppContext& context, const std::string& program) {
  try {
    RCPtr<CalculatorFunction> function =
        newCounted<CalculatorFunction>(context, context, std::vector<float>{}, std::vector<float>{});
    RCPtr<BlockSource> source = store::testing::memorySource(context, program);
    RCPtr<BlockStream> stream = RCPtr<BlockStream>::adopt(
        context, constructInBlock<BlockSourceStream>(context, *source));
    function->compile(*stream);
    function->run(static_cast<const float*>(nullptr), 0);
    std::string text;
    for (const CalculatorValue& value : function->operandStack()) {
      char item[48];
      switch (value.type) {
        case store::ObjectType::kInteger: std::snprintf(item, sizeof item, "i%d", value.integer); break;
        case store::ObjectType::kBoolean: std::snprintf(item, sizeof item, "b%d", value.integer); break;
        default:
          if (std::isnan(value.real)) {
            std::snprintf(item, sizeof item, "rnan");
            break;
          }
          std::snprintf(item, sizeof item, std::signbit(value.real) && value.real == 0 ? "r-0" : "r%.9g",
                        static_cast<double>(value.real));
      }
      if (!text.empty()) text += ' ';
      text += item;
    }
    return text;
  } catch (const ErrorRecord& error) {
    return "code " + std::to_string(error.code);
  }
}

struct Case {
  const char* program;
  const char* stack;
};

class CalculatorTest : public ::testing::Test {
 protected:
  void check(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
      EXPECT_EQ(runProgram(context, std::string("{ ") + c.program + " }"), c.stack) << c.program;
    }
  }
  AppContext context;
};

TEST_F(CalculatorTest, IntegerAndStackOperators) {
  check({
      {"7 2 mod", "i1"}, {"-7 2 mod", "i-1"}, {"7 -2 idiv", "i-3"}, {"1 0 mod", "code 1"},
      {"1 0 idiv", "code 1"}, {"-2147483647 1 sub 1 add -1 add -1 idiv", "i-2147483648"},
      {"-2147483647 1 sub 1 add -1 add -1 mod", "i0"},
      // Integers above 2^24 keep their low bits.
      {"111111111 7 mod", "i6"},
      {"123456789 10 idiv", "i12345678"},
      // Reals are divided as the integers cvi makes of them.
      {"4.0 floor 2 mod", "i0"}, {"7.9 2.0 mod", "i1"}, {"-7.9 2 idiv", "i-3"}, {"1 0.5 mod", "code 1"},
      {"2147483647 2.0 mul 2 mod", "i1"}, {"true 2 mod", "code 2"}, {"2 true idiv", "code 2"},
      {"1 31 bitshift", "i-2147483648"}, {"1 32 bitshift", "i0"}, {"-8 -1 bitshift", "i2147483644"},
      {"8 -32 bitshift", "i0"},
      {"true false xor", "b1"}, {"12 10 and", "i8"}, {"5 not", "i-6"}, {"true not", "b0"},
      {"true 1 and", "code 2"}, {"1 true and", "code 2"}, {"and", "code 1"}, {"not", "code 1"},
      {"1 2 3 3 1 roll", "i3 i1 i2"}, {"1 2 3 3 -1 roll", "i2 i3 i1"},
      {"1 2 3 4 5 6 6 2 roll", "i5 i6 i1 i2 i3 i4"}, {"1 2 3 3 0 roll", "i1 i2 i3"},
      {"1 2 3 3 -2147483648 roll", "i3 i1 i2"}, {"1 2 0 1 roll", "code 2"}, {"1 2 3 1 roll", "code 1"},
      {"1 2 3 2 copy", "i1 i2 i3 i2 i3"}, {"1 2 0 copy", "i1 i2"}, {"1 2 3 copy", "code 1"},
      {"1 2 3 0 index", "i1 i2 i3 i3"}, {"1 2 3 3 index", "code 1"}, {"1 -1 index", "code 2"},
      {"1 2 exch", "i2 i1"}, {"1 exch", "code 1"}, {"dup", "code 1"}, {"true dup", "b1 b1"},
      {"pop", "code 2"}, {"5 cvr", "r5"}, {"2.5 cvr", "r2.5"}, {"true cvr", "code 2"},
      {"true { 1 } if", "i1"}, {"false { 1 } if", ""}, {"false { 1 } { 2 } ifelse", "i2"},
      {"1 { 1 } if", "code 2"}, {"{ 1 }", "code 1"},
  });
}

TEST_F(CalculatorTest, ArithmeticOperators) {
  check({
      {"2147483647 1 add", "r2.14748365e+09"}, {"-5 3 add", "i-2"}, {"-2147483648 -1 add", "r-2.14748365e+09"},
      {"46341 46341 mul", "r2.14748826e+09"}, {"3 4 mul", "r12"}, {"0 -5 mul", "r0"},
      {"-2147483647 1 sub", "i-2147483648"}, {"-2147483647 1 sub neg", "r2.14748365e+09"},
      {"-2147483647 1 sub abs", "r2.14748365e+09"}, {"0 neg", "r-0"}, {"-3 abs", "i3"},
      {"2.5 neg", "r-2.5"}, {"true abs", "code 2"}, {"abs", "code 1"}, {"1 add", "code 1"},
      {"1 0 div", "code 1"}, {"0 0 div", "rnan"}, {"7 2 div", "r3.5"},
      {"0 0 atan", "code 1"}, {"0 1 atan", "r0"}, {"-1 0 atan", "r270"}, {"1 1 atan", "r45"},
      {"-8 0.5 exp", "code 1"}, {"-8 3 exp", "r-512"}, {"2 10 exp", "r1024"},
      {"-1 sqrt", "code 1"}, {"16 sqrt", "r4"}, {"sqrt", "code 2"}, {"true sqrt", "code 2"},
      {"90 sin", "r1"}, {"0 cos", "r1"}, {"100 log", "r2"}, {"1 ln", "r0"},
      {"2.5 cvi", "i2"}, {"-2.5 cvi", "i-2"}, {"2147483647 2.0 mul cvi", "i2147483647"}, {"-2147483647 2.0 mul cvi", "i-2147483648"},
      {"0 0 div cvi", "i0"},
      {"-1 sqrt", "code 1"}, {"-2.5 round", "r-2"}, {"2.5 round", "r3"}, {"7 floor", "i7"},
      {"-2.5 floor", "r-3"}, {"-2.5 ceiling", "r-2"}, {"-2.5 truncate", "r-2"}, {"2.5 truncate", "r2"},
      {"true false or", "b1"}, {"true true or", "b1"}, {"12 3 or", "i15"}, {"1 or", "code 1"},
      {"1 true or", "code 2"},
  });
}

TEST_F(CalculatorTest, ComparisonsOfMixedKinds) {
  check({
      {"3 3.5 lt", "b1"}, {"4 3.5 lt", "b0"}, {"3.5 4 lt", "b1"}, {"3.5 3 lt", "b0"},
      {"3 3.0 le", "b1"}, {"3.0 3 le", "b1"}, {"3 3.0 eq", "b1"}, {"3 3.5 ne", "b1"},
      {"2147483647 1500000000 2.0 mul lt", "b0"}, {"-2147483647 1 sub -1500000000 2.0 mul le", "b1"},
      {"1500000000 2.0 mul 2147483647 gt", "b0"}, {"2147483647 1500000000 2.0 mul ge", "b1"},
      {"1073741824 2.0 mul 2147483647 le", "b1"}, {"2147483647 1073741824 2.0 mul lt", "b0"},
      {"0 0 div 0 0 div eq", "b0"}, {"0 0 div 0 0 div ne", "b1"}, {"0 0 div 1.0 lt", "b0"},
      {"-1 0 0 div lt", "b1"}, {"0 0 div -1 gt", "b1"},
      {"true 1 eq", "b0"}, {"true 1 ne", "b1"}, {"true 1 gt", "code 2"},
      {"true true eq", "b1"}, {"true false ne", "b1"}, {"true false lt", "code 2"},
      {"1 eq", "code 1"}, {"5 2 gt", "b1"}, {"2 5 ge", "b0"},
  });
}

TEST_F(CalculatorTest, ProgramsCompileAsTheirBracesAndConditionalsSay) {
  // Whole program texts: what follows the outermost procedure is never read.
  std::string nestedIfs = "{ ";
  std::string closing;
  for (int i = 1; i < CalculatorFunction::kMaxProcedureNesting; ++i) {
    nestedIfs += "true { ";
    closing += " } if";
  }
  const struct {
    std::string program;
    const char* stack;
  } cases[] = {
      {"{ 2 3 sub }", "i-1"},
      {"{ 1 } 2", "i1"},
      {"{ 1 } xyz", "i1"},
      {"{ if }", "code 2"},
      {"{ 1 2 ifelse }", "code 2"},
      // A procedure left without if or ifelse fails only when run.
      {"{ true { 1 } }", "code 1"},
      {"{ { 1 } { 2 } ifelse }", "code 2"},
      {"1 { 2 }", "code 1"},
      // Conditionals nest as deep as braces may, and no deeper.
      {nestedIfs + "7" + closing + " }", "i7"},
      {nestedIfs + "true { 7 } if" + closing + " }", "code 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program.substr(0, 40));
    EXPECT_EQ(runProgram(context, c.program), c.stack);
  }
}

// ---- The compiled register program against the operand-stack machine ----

// A function of two inputs and `outputs` outputs running `program`.
RCPtr<CalculatorFunction> twoInputFunction(AppContext& context, const std::string& program, uint32_t outputs) {
  RCPtr<CalculatorFunction> function = newCounted<CalculatorFunction>(context, context, std::vector<float>{0, 1, 0, 1},
                                                                      std::vector<float>(size_t{outputs} * 2, 0.5f));
  const std::string text = "{ " + program + " }";  // the source reads it in place
  RCPtr<BlockSource> source = store::testing::memorySource(context, text);
  RCPtr<BlockStream> stream = RCPtr<BlockStream>::adopt(context, constructInBlock<BlockSourceStream>(context, *source));
  function->compile(*stream);
  return function;
}

// The outputs as bit patterns (every NaN as one: the sign a sum of NaNs
// takes is the compiler's choice), or the raised code.
struct Outcome {
  std::vector<uint32_t> bits;
  int code = 0;
  bool operator==(const Outcome& other) const { return bits == other.bits && code == other.code; }
};

uint32_t bitsOf(float value) {
  if (std::isnan(value)) return 0x7fc00000u;
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Through the entry point (the compiled program where it can).
Outcome evaluated(CalculatorFunction& function, const float* input) {
  Outcome outcome;
  std::vector<float> out(function.outputs());
  try {
    function.evaluate(out.data(), sizeof(float), input, sizeof(float));
    for (float v : out) outcome.bits.push_back(bitsOf(v));
  } catch (const ErrorRecord& error) {
    outcome.code = error.code;
  }
  return outcome;
}

// Through the operand-stack machine alone: the top values as the outputs.
Outcome machineRun(CalculatorFunction& function, const float* input) {
  Outcome outcome;
  try {
    function.run(input, sizeof(float));
    const std::vector<CalculatorValue>& stack = function.operandStack();
    if (stack.size() < function.outputs()) return Outcome{{}, 2};
    for (size_t i = stack.size() - function.outputs(); i < stack.size(); ++i) {
      const CalculatorValue& v = stack[i];
      if (v.type == store::ObjectType::kBoolean) return Outcome{{}, 2};
      outcome.bits.push_back(bitsOf(v.type == store::ObjectType::kInteger ? static_cast<float>(v.integer) : v.real));
    }
  } catch (const ErrorRecord& error) {
    outcome.code = error.code;
  }
  return outcome;
}

TEST_F(CalculatorTest, CompiledProgramsGiveTheMachinesBits) {
  const struct {
    const char* program;
    uint32_t outputs;
  } cases[] = {
      // The corpus's function-based shadings.
      {"0.5 sub exch 0.5 sub dup mul exch dup mul add sqrt 2 sqrt mul", 1},
      {"4 mul floor exch 4 mul floor add 2 mod", 1},
      {"dup mul exch dup mul add sqrt 1440 mul sin 1 add 2 div", 1},
      {"2 copy add 90 mul sin dup mul 3 1 roll 180 mul sin dup mul exch 180 mul sin dup mul 3 1 roll exch", 3},
      {"0", 3},
      // Each operation, on the inputs' values.
      {"add 2 div", 1},
      {"mul", 1},
      {"div", 1},
      {"exp", 1},
      {"atan", 1},
      {"exch sqrt", 1},
      {"cos exch ln", 2},
      {"log exch abs", 2},
      {"neg exch truncate", 2},
      {"ceiling exch round", 2},
      {"cvr exch cvi", 2},
      {"cvi exch cvi idiv", 1},
      {"cvi exch cvi mod", 1},
      {"2 copy mod 3 1 roll exch 3 idiv", 3},
      {"cvi exch cvi add", 1},
      {"cvi exch cvi mul", 1},
      {"cvi neg exch cvi abs", 2},
      {"cvi exch cvi bitshift", 1},
      {"cvi exch cvi 2 copy and 3 1 roll xor or not", 1},
      {"2 copy lt 3 1 roll 2 copy eq 3 1 roll cvi ge and { 1 } { 0 } ifelse", 1},
      {"cvi 2 copy le 3 1 roll 2 copy gt 3 1 roll ne xor xor not { 2 } { 3 } ifelse", 1},
      {"2 copy gt { exch pop } { pop } ifelse 3 mul dup floor sub", 1},
      {"dup 0.5 gt { pop 1 0 div } if 1", 2},
      {"1 index 0 lt { 1 exch sub exch } { 2 mul } ifelse", 2},
      {"true { false { 1 exch } { 2 exch } ifelse } { 3 exch } ifelse 3 2 roll", 3},
      {"2147483647 cvr cvi 1 index cvi add", 2},
      {"-2147483647 1 sub 3 1 roll abs", 3},
      {"2 copy 4 -1 roll 3 index 1 -1 roll", 1},
      // Operations on constants, worked out when compiling; counts and
      // conditions so computed; constants the machine raises on or turns
      // into reals.
      {"pop dup 2.0 cvi 1 roll", 1},
      {"1 0.5 sub mul 0 neg add 2 3 mul 1.5 add sqrt exch", 2},
      {"1 2 lt { 3 } { 4 } ifelse mul 5 cvr 2 idiv 3 eq { 1 } if", 2},
      {"2147483647 1 add -2147483648 abs 3 1 roll", 3},
      {"1 0 div", 1},
      {"-1 sqrt 0 0 atan add", 1},
      // Short ways of conditionals, both run and one result picked.
      {"dup 0.5 gt { 1 exch sub } if 2 copy lt { exch } if pop", 1},
      {"2 copy lt { exch } if 2 copy gt { pop } { exch pop } ifelse", 1},
      {"dup 0 lt { neg 1 add } { 2 mul } ifelse exch dup 0 gt { 1 } { 0 } ifelse", 3},
      // Conditionals whose ways leave operands of other kinds or depths:
      // the rest of the program is compiled for each way.
      {"pop dup 0.5 gt { 7 exch } if", 1},
      {"pop 0.5 gt { 1 } { 2.5 } ifelse", 1},
      {"0.5 gt { 1 } { 0.5 } ifelse exch 0.25 gt { 2 } { 0.25 } ifelse add", 1},
      {"pop dup 0.5 gt { dup 0.8 lt { 1 } { 0.5 } ifelse add } if", 1},
      {"dup 0 lt { cvi } if exch dup 0 lt { cvi } if 2 copy add 3 1 roll", 3},
  };
  const float nan = std::nanf("");
  const float inf = std::numeric_limits<float>::infinity();
  const float values[] = {0.0f,   -0.0f, 0.5f,          1.0f,           -3.75f, 7.0f,
                          1e-30f, 1e10f, 2147483648.0f, -2147483648.0f, nan,    inf};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    RCPtr<CalculatorFunction> function = twoInputFunction(context, c.program, c.outputs);
    EXPECT_TRUE(function->compiled());
    for (float x : values) {
      for (float y : values) {
        const float input[2] = {x, y};
        const Outcome compiled = evaluated(*function, input);
        const Outcome machine = machineRun(*function, input);
        EXPECT_TRUE(compiled == machine) << "at " << x << ", " << y << ": code " << compiled.code << " against "
                                         << machine.code;
      }
    }
  }
}

TEST_F(CalculatorTest, RowsGiveEachPointsBits) {
  // Programs run once for many points, with points the compiled program
  // gives up on (sums and signs that leave the integers, a real too large
  // for cvi); programs with jumps and programs not compiled go point by
  // point. Rows of more points than one run takes, and rows written over
  // their own inputs, give what each point alone gives.
  const char* programs[] = {
      "2 copy mul 3 1 roll exch 0.5 sub dup mul exch 0.5 sub dup mul add sqrt",
      "dup 0.5 gt { 1 exch sub } if 2 copy lt { exch } if pop",
      "cvi exch cvi add",
      "cvi neg exch cvi abs add",
      "4 mul floor exch 4 mul floor add 2 mod",
      "dup 0.5 gt { 7 exch } if pop",
      "dup 0.5 gt { 2 } { 1 } ifelse 1 roll exch pop",
  };
  const float nan = std::nanf("");
  const float values[] = {0.0f, -0.0f, 0.25f, 0.5f, 1.0f, -3.75f, 7.0f, 1e10f, 2147483648.0f, -2147483648.0f, nan};
  std::vector<float> inputs;
  for (float x : values) {
    for (float y : values) inputs.insert(inputs.end(), {x, y});
  }
  const size_t count = inputs.size() / 2;
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    RCPtr<CalculatorFunction> function = twoInputFunction(context, program, 1);
    std::vector<uint32_t> expected;
    for (size_t p = 0; p < count; ++p) expected.push_back(evaluated(*function, &inputs[2 * p]).bits.at(0));
    std::vector<float> row(count);
    evaluateFunctionRow(*function, row.data(), 1, inputs.data(), 2, count);
    std::vector<float> inPlace = inputs;
    evaluateFunctionRow(*function, inPlace.data(), 2, inPlace.data(), 2, count);
    for (size_t p = 0; p < count; ++p) {
      EXPECT_EQ(bitsOf(row[p]), expected[p]) << "at " << inputs[2 * p] << ", " << inputs[2 * p + 1];
      EXPECT_EQ(bitsOf(inPlace[2 * p]), expected[p]) << "in place at " << p;
    }
  }
}

TEST_F(CalculatorTest, ProgramsOfValueDependentShapesRunOnTheMachine) {
  // A count that is not a literal, a procedure run on its own, a boolean
  // output, too few outputs, more conditionals of differing ways on one way
  // through the program than are compiled: each evaluates as the machine
  // says.
  std::string splits = "pop";
  for (int i = 0; i < 9; ++i) splits += " dup 0.5 gt { 1 } { 0.5 } ifelse add";
  const struct {
    std::string program;
    float output;  // at (0.75, 0.25); NaN for a raised error
  } cases[] = {
      {"pop dup 2.5 mul cvi 1 roll", 0.75f},
      {"pop { 1 }", std::nanf("")},
      {"gt", std::nanf("")},
      {"pop pop", std::nanf("")},
      {splits, 9.75f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program.substr(0, 40));
    RCPtr<CalculatorFunction> function = twoInputFunction(context, c.program, 1);
    EXPECT_FALSE(function->compiled());
    const float input[2] = {0.75f, 0.25f};
    const Outcome outcome = evaluated(*function, input);
    if (std::isnan(c.output)) {
      EXPECT_NE(outcome.code, 0);
    } else {
      EXPECT_EQ(outcome.bits, std::vector<uint32_t>{bitsOf(c.output)});
    }
  }
}

}  // namespace
}  // namespace quorrin::pdf
