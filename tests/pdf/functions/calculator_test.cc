#include "pdf/functions/calculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "../store/memory_source.h"
#include "runtime/block.h"
#include "runtime/app_context.h"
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

}  // namespace
}  // namespace quorrin::pdf
