#include "pdf/shading/shading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../store/pdf_test_support.h"

namespace quorrin::pdf::render {
namespace {

using ShadingFunctionsTest = store::testing::PdfTest;

// A row of inputs evaluated at once gives what each input gives alone: one
// function of all the outputs, and one function per output, each writing
// its own components of every pixel.
TEST_F(ShadingFunctionsTest, RowsEqualTheirPixels) {
  const char* const kFunctions[] = {
      "<< /FunctionType 2 /Domain [0 1] /C0 [0 1 0.5] /C1 [1 0 0.25] /N 2 >>",
      "[<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 2 >>"
      " << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>"
      " << /FunctionType 2 /Domain [0 1] /C0 [0.2] /C1 [0.6] /N 3 >>]",
  };
  for (const char* text : kFunctions) {
    SCOPED_TRACE(text);
    const ShadingFunctions functions(context, parse(text));
    ASSERT_EQ(functions.outputs(), 3u);
    // Inputs two floats apart, inside and outside the domain; outputs four
    // apart, so that a write into the gaps shows.
    constexpr int32_t kCount = 9;
    const std::vector<float> in = {-1, 9, 0, 9, 0.1f, 9, 0.25f, 9, 0.5f, 9, 0.7f, 9, 0.9f, 9, 1, 9, 2, 9};
    std::vector<float> row(kCount * 4, -5);
    functions.evaluateRow(row.data(), 4, in.data(), 2, kCount);
    std::vector<float> pixels(row.size(), -5);
    for (int32_t i = 0; i < kCount; ++i) functions.evaluate(&pixels[size_t(i * 4)], &in[size_t(i * 2)]);
    EXPECT_EQ(row, pixels);
  }
}

}  // namespace
}  // namespace quorrin::pdf::render
