// Compiles arbitrary bytes as a calculator program and evaluates it: the
// first byte picks the input and output counts and the input values.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "../../tests/pdf/store/memory_source.h"
#include "pdf/functions/calculator.h"
#include "runtime/block.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"

using namespace quorrin;
using namespace quorrin::pdf;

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
      try {
        function->evaluate(out, sizeof(float), in, sizeof(float));
      } catch (const ErrorRecord&) {
      }
      try {
        function->evaluate(outBytes, 1, inBytes, 1);
      } catch (const ErrorRecord&) {
      }
    }
  } catch (const ErrorRecord&) {
  }
  return 0;
}
