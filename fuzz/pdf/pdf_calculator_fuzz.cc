// Compiles arbitrary bytes as a calculator program and evaluates it: the
// first byte picks the input and output counts and the input values. The
// entry point (which runs the compiled register program where it can) must
// give what the operand-stack machine alone gives: the same outputs, or the
// same error. The row entry point must give what the points evaluated one
// at a time give.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "../../tests/pdf/store/memory_source.h"
#include "pdf/functions/calculator.h"
#include "runtime/block.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"

using namespace quorrin;
using namespace quorrin::pdf;

namespace {

// The outputs' bits (every NaN as one), or the code raised.
std::vector<uint32_t> outcome(const float* values, uint32_t count, int code) {
  std::vector<uint32_t> bits{static_cast<uint32_t>(code)};
  for (uint32_t i = 0; code < 0 && i < count; ++i) {
    uint32_t word = 0x7fc00000u;
    if (!std::isnan(values[i])) std::memcpy(&word, &values[i], sizeof word);
    bits.push_back(word);
  }
  return bits;
}

// The machine's outputs for `in`: the top values of its stack.
std::vector<uint32_t> machineOutcome(CalculatorFunction& function, const float* in) {
  float out[3] = {};
  try {
    function.run(in, sizeof(float));
    const std::vector<CalculatorValue>& stack = function.operandStack();
    const uint32_t n = function.outputs();
    if (stack.size() < n) return outcome(out, 0, 2);
    for (uint32_t i = 0; i < n; ++i) {
      const CalculatorValue& v = stack[stack.size() - n + i];
      if (v.type == store::ObjectType::kBoolean) return outcome(out, 0, 2);
      out[i] = v.type == store::ObjectType::kInteger ? static_cast<float>(v.integer) : v.real;
    }
  } catch (const ErrorRecord& error) {
    return outcome(out, 0, error.code);
  }
  return outcome(out, function.outputs(), -1);
}

// Three points of three inputs each (a function reads its first ones),
// with values that make compiled programs give up.
constexpr float kRowInputs[9] = {0.25f, 0.5f, 1.0f, -0.0f, 1e10f, NAN, 0.75f, -3.0f, 2147483648.0f};

// The row entry point's outputs for kRowInputs, or the code it raised.
std::vector<uint32_t> rowOutcome(CalculatorFunction& function, uint32_t outputs) {
  float out[9] = {};
  try {
    evaluateFunctionRow(function, out, 3, kRowInputs, 3, 3);
  } catch (const ErrorRecord& error) {
    return outcome(out, 0, error.code);
  }
  std::vector<uint32_t> bits;
  for (int p = 0; p < 3; ++p) {
    std::vector<uint32_t> point = outcome(out + 3 * p, outputs, -1);
    bits.insert(bits.end(), point.begin(), point.end());
  }
  return bits;
}

// The same points one at a time, in order: the first code raised stops.
std::vector<uint32_t> pointsOutcome(CalculatorFunction& function, uint32_t outputs) {
  std::vector<uint32_t> bits;
  for (int p = 0; p < 3; ++p) {
    float out[3] = {};
    try {
      function.evaluate(out, sizeof(float), kRowInputs + 3 * p, sizeof(float));
    } catch (const ErrorRecord& error) {
      return outcome(out, 0, error.code);
    }
    std::vector<uint32_t> point = outcome(out, outputs, -1);
    bits.insert(bits.end(), point.begin(), point.end());
  }
  return bits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static AppContext& context = defaultAppContext();
  if (size == 0) return 0;
  const uint32_t inputs = data[0] & 3;
  const uint32_t outputs = (data[0] >> 2) & 3;
  const bool wideRange = (data[0] & 0x10) != 0;
  try {
    std::vector<float> domain(2 * inputs, 0.0f);
    for (uint32_t i = 0; i < inputs; ++i) domain[2 * i + 1] = 1.0f;
    std::vector<float> range(2 * outputs, 0.0f);
    for (uint32_t i = 0; i < outputs; ++i) range[2 * i + 1] = wideRange ? 255.0f : 1.0f;
    RCPtr<CalculatorFunction> function =
        newCounted<CalculatorFunction>(context, context, domain, range);
    RCPtr<BlockSource> source = store::testing::memorySource(context, data + 1, size - 1);
    RCPtr<BlockStream> stream =
        RCPtr<BlockStream>::adopt(context, constructInBlock<BlockSourceStream>(context, *source));
    function->compile(*stream);
    float in[3] = {0.25f, 0.5f, 1.0f};
    float out[3];
    uint8_t inBytes[3] = {0, 128, 255};
    uint8_t outBytes[3];
    for (int pass = 0; pass < 2; ++pass) {
      int code = -1;
      try {
        function->evaluate(out, sizeof(float), in, sizeof(float));
      } catch (const ErrorRecord& error) {
        code = error.code;
      }
      if (outcome(out, outputs, code) != machineOutcome(*function, in)) __builtin_trap();
      try {
        function->evaluate(outBytes, 1, inBytes, 1);
      } catch (const ErrorRecord&) {
      }
    }
    if (rowOutcome(*function, outputs) != pointsOutcome(*function, outputs)) __builtin_trap();
  } catch (const ErrorRecord&) {
  }
  return 0;
}
