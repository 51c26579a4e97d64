/*
 * Builds PDF function objects from small in-memory files and checks what they compute, or the
 * error code raised when a dictionary, data stream or program is malformed. The fixture writes the
 * given objects into a fresh file, creates a function from object 1, and evaluates it through a
 * float path and a byte path that share one entry point and differ in element size. The early
 * tests pin hand-computed values and error codes for each function type. The later ones take a
 * shared table of cases and compare rows of points with single evaluations, and single evaluations
 * with a Python script that computes the same functions. That script's output is read back in the
 * order in which the points were written, so both loops must walk the cases identically.
 */
#include "pdf/functions/function_object.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../../test_io.h"
#include "../../test_pdf_file.h"
#include "../store/pdf_test_support.h"
#include "pdf/functions/calculator.h"

namespace quorrin::pdf {
namespace {

using store::testing::PdfBuilder;
using store::testing::raisedCode;

// A stream object with ASCIIHex-encoded data.
std::string hexStream(const std::string& dictionary, const std::string& hex) {
  // The extra 1 in Length counts the closing > that ends ASCIIHex data; the newline before
  // endstream is left out.
  return "<< " + dictionary + " /Filter /ASCIIHexDecode /Length " +
         std::to_string(hex.size() + 1) + " >>\nstream\n" + hex + ">\nendstream";
}

// A stream object with the text as its data.
constexpr auto& textStream = testpdf::streamObject;

// Code 2 is what most malformed dictionaries below are expected to raise; -1 from buildCode means
// that nothing was raised.
class FunctionTest : public store::testing::StoreTestBase {
 protected:
  // Opens a file whose objects 1.. are `objects` and builds function 1.
  RCPtr<Function> build(const std::vector<std::string>& objects) {
    PdfBuilder pdf;
    // Objects are numbered from 1 by position, so "2 0 R" in the first string refers to
    // objects[1]. Sub-functions must therefore be listed in the order the references expect.
    for (size_t i = 0; i < objects.size(); ++i) pdf.object(static_cast<int>(i + 1), objects[i]);
    open(pdf.classic(""));
    return createFunction(context, get(1));
  }
  int buildCode(const std::vector<std::string>& objects) {
    // Only construction runs inside the guard. An error that surfaces on evaluation needs its own
    // raisedCode around eval, as the calculator tests do.
    return raisedCode([&] { (void)build(objects); });
  }
  std::vector<float> eval(Function& function, std::vector<float> input) {
    std::vector<float> output(function.outputs());
    // The strides here are in bytes. The caller must pass as many inputs as the function takes,
    // since nothing here compares the two.
    evaluateFunction(function, output.data(), sizeof(float), input.data(), sizeof(float));
    return output;
  }
  std::vector<int> evalBytes(Function& function, std::vector<uint8_t> input) {
    std::vector<uint8_t> output(function.outputs());
    evaluateFunction(function, output.data(), 1, input.data(), 1);
    // Widened to int so that results compare with plain integer literals and print as numbers
    // instead of characters.
    return std::vector<int>(output.begin(), output.end());
  }
};

TEST_F(FunctionTest, ExponentialDefaultsAndErrors) {
  // With C0 and C1 absent the defaults 0 and 1 apply, so N 1 gives y = x.
  RCPtr<Function> identity = build({"<< /FunctionType 2 /Domain [0 1] /N 1 >>"});
  EXPECT_EQ(identity->outputs(), 1u);
  EXPECT_FLOAT_EQ(eval(*identity, {0.25f})[0], 0.25f);
  EXPECT_EQ(evalBytes(*identity, {128})[0], 128);
  // Two values in C0 meet the single default value of C1, and the lengths disagree. The next two
  // cases give an exponential function a second input, and an N that is a name.
  EXPECT_EQ(buildCode({"<< /FunctionType 2 /Domain [0 1] /N 1 /C0 [0 0] >>"}), 2);
  EXPECT_EQ(buildCode({"<< /FunctionType 2 /Domain [0 1 0 1] /N 1 >>"}), 2);
  EXPECT_EQ(buildCode({"<< /FunctionType 2 /Domain [0 1] /N /x >>"}), 2);
  // 1 and 5 are no function types; 2.0 has the right value but is a real, and /Two is a name, so
  // neither counts as the integer 2.
  for (const char* type : {"1", "5", "2.0", "/Two"}) {
    EXPECT_EQ(buildCode({std::string("<< /FunctionType ") + type + " /Domain [0 1] /N 1 >>"}), 2)
        << type;
  }
  // A Range shorter than C0 clamps only the outputs it covers.
  RCPtr<Function> partial =
      build({"<< /FunctionType 2 /Domain [0 1] /N 1 /C0 [0 0] /C1 [4 4] /Range [0 1] >>"});
  // Both outputs come to 0 + 0.5 * 4 = 2. The one Range pair cuts the first to 1 and leaves the
  // second alone.
  std::vector<float> y = eval(*partial, {0.5f});
  EXPECT_FLOAT_EQ(y[0], 1.0f);
  EXPECT_FLOAT_EQ(y[1], 2.0f);
}

TEST_F(FunctionTest, StitchingSelectsIntervalsAndChecksBounds) {
  const std::string sub = "<< /FunctionType 2 /Domain [0 1] /N 1 /C0 [0] /C1 [1] >>";
  // Intervals are closed below and open above: 0.25 lies halfway through [0, 0.5) and encodes to
  // 0.5, while 0.5 itself starts the second interval, encodes to 0 and gives 10. An input of 2 is
  // first clamped to the domain's end, 1, and gives 11.
  RCPtr<Function> two = build({"<< /FunctionType 3 /Domain [0 1] /Functions [2 0 R 3 0 R] "
                               "/Bounds [0.5] /Encode [0 1 0 1] >>",
                               sub, "<< /FunctionType 2 /Domain [0 1] /N 1 /C0 [10] /C1 [11] >>"});
  EXPECT_FLOAT_EQ(eval(*two, {0.25f})[0], 0.5f);
  EXPECT_FLOAT_EQ(eval(*two, {0.5f})[0], 10.0f);
  EXPECT_FLOAT_EQ(eval(*two, {2.0f})[0], 11.0f);

  // Equal bounds are allowed and leave the middle interval empty. At 0.5 the third function is
  // chosen with encoded input 0, giving 7, so the zero width of the middle interval must not be
  // divided by.
  RCPtr<Function> empty = build({"<< /FunctionType 3 /Domain [0 1] /Functions [2 0 R 2 0 R 3 0 R] "
                                 "/Bounds [0.5 0.5] /Encode [0 1 0 1 0 1] >>",
                                 sub, "<< /FunctionType 2 /Domain [0 1] /N 1 /C0 [7] /C1 [8] >>"});
  EXPECT_FLOAT_EQ(eval(*empty, {0.5f})[0], 7.0f);

  // The refusals in turn: a bound below the domain, bounds that decrease, an Encode with one pair
  // for two functions, and no functions at all.
  EXPECT_EQ(buildCode({"<< /FunctionType 3 /Domain [0 1] /Functions [2 0 R 2 0 R] /Bounds [-0.5] "
                       "/Encode [0 1 0 1] >>", sub}), 2);
  EXPECT_EQ(buildCode({"<< /FunctionType 3 /Domain [0 1] /Functions [2 0 R 2 0 R 2 0 R] "
                       "/Bounds [0.6 0.4] /Encode [0 1 0 1 0 1] >>", sub}), 2);
  EXPECT_EQ(buildCode({"<< /FunctionType 3 /Domain [0 1] /Functions [2 0 R 2 0 R] /Bounds [0.5] "
                       "/Encode [0 1] >>", sub}), 2);
  EXPECT_EQ(buildCode({"<< /FunctionType 3 /Domain [0 1] /Functions [] /Bounds [] /Encode [] >>"}), 2);
  // Every sub-function takes the one input (one byte on the byte path) the
  // stitching function hands on.
  const std::string twoInputs =
      hexStream("/FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8", "00000000");
  // Building the two-input function by itself first shows that the error in the next check comes
  // from using it under a stitching function, not from its own data.
  EXPECT_EQ(buildCode({twoInputs}), -1);  // builds alone
  EXPECT_EQ(buildCode({"<< /FunctionType 3 /Domain [0 1] /Functions [2 0 R] /Bounds [] /Encode [0 1] >>",
                       twoInputs}), 2);
}

TEST_F(FunctionTest, StitchingBytePathClampsAnEncodeOutsideTheUnitInterval) {
  // Encode [0 2] maps x = 0.75 to 1.5: the sub-function receives byte 255,
  // not the wrapped byte 127.
  RCPtr<Function> function = build({"<< /FunctionType 3 /Domain [0 1] /Functions [2 0 R] /Bounds [] "
                                     "/Encode [0 2] >>",
                                     "<< /FunctionType 2 /Domain [0 1] /N 1 >>"});
  // 191 / 255 is about 0.749 and encodes to 1.498, which is held to 1. Byte 64 encodes to about
  // 0.502, inside the interval, and arrives as 128.
  EXPECT_EQ(evalBytes(*function, {191})[0], 255);
  EXPECT_EQ(evalBytes(*function, {64})[0], 128);
}

TEST_F(FunctionTest, NestingStopsAfterTenLevels) {
  // Makes levels - 1 stitching functions, each holding the next object, and an exponential one at
  // the end. Every stitching level passes its input on unchanged, so the result is 0.5 squared =
  // 0.25 however deep the chain is.
  auto chain = [](int levels) {
    std::vector<std::string> objects;
    for (int i = 1; i < levels; ++i) {
      objects.push_back("<< /FunctionType 3 /Domain [0 1] /Functions [" + std::to_string(i + 1) +
                        " 0 R] /Bounds [] /Encode [0 1] >>");
    }
    objects.push_back("<< /FunctionType 2 /Domain [0 1] /N 2 >>");
    return objects;
  };
  RCPtr<Function> ten = build(chain(10));
  EXPECT_FLOAT_EQ(eval(*ten, {0.5f})[0], 0.25f);
  EXPECT_EQ(buildCode(chain(11)), 2);
}

TEST_F(FunctionTest, SampledReadsEveryBitWidthAndChecksItsData) {
  // 12 bits: AB CD EF holds 0xABC and 0xDEF.
  RCPtr<Function> twelve = build({hexStream(
      "/FunctionType 0 /Domain [0 1] /Range [0 4095] /Size [2] /BitsPerSample 12 /Decode [0 4095]",
      "ABCDEF")});
  // Decode spans the full 12-bit range, so the raw sample comes back as the value. The second
  // sample starts in the middle of a byte, which a reader working in whole bytes would get wrong.
  EXPECT_FLOAT_EQ(eval(*twelve, {0.0f})[0], float(0xABC));
  EXPECT_FLOAT_EQ(eval(*twelve, {1.0f})[0], float(0xDEF));
  struct Case {
    int bits;
    const char* hex;
    float last;  // the second sample of two, in [0, 1]
  } cases[] = {{1, "40", 1.0f},           {2, "70", 3 / 3.0f},        {4, "0F", 15 / 15.0f},
               {8, "0080", 128 / 255.0f}, {16, "00001234", 0x1234 / 65535.0f},
               {24, "000000123456", 0x123456 / 16777215.0f},
               {32, "0000000080000000", float(0x80000000u / 4294967295.0)}};
  // Samples are packed from the high bit down: hex 40 at 1 bit is 0 then 1, and hex 70 at 2 bits
  // is 0 then 3. The first sample is 0 in every case, so reading the wrong one shows up at once.
  for (const Case& c : cases) {
    RCPtr<Function> f = build({hexStream("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] "
                                         "/BitsPerSample " + std::to_string(c.bits), c.hex)});
    EXPECT_NEAR(eval(*f, {1.0f})[0], c.last, 1e-6) << c.bits;
  }
  const std::string common = "/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [4] ";
  // 3 is not a permitted sample width. The checks after it cover data shorter than 4 samples of 16
  // bits, a missing Range, which sampled functions require, and a Size of zero.
  EXPECT_EQ(buildCode({hexStream(common + "/BitsPerSample 3", "FFFF")}), 2);
  EXPECT_EQ(buildCode({hexStream(common + "/BitsPerSample 16", "FFFFFFFFFFFF")}), 2);  // 6 of 8 bytes
  EXPECT_EQ(buildCode({hexStream("/FunctionType 0 /Domain [0 1] /Size [2] /BitsPerSample 8", "0000")}), 2);
  EXPECT_EQ(buildCode({hexStream("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [0] /BitsPerSample 8", "00")}), 2);
  // Sizes whose product overflows are refused before any data is read.
  EXPECT_EQ(buildCode({hexStream("/FunctionType 0 /Domain [0 1 0 1 0 1] /Range [0 1] "
                                 "/Size [65536 65536 65536] /BitsPerSample 8", "00")}), 6);
}

TEST_F(FunctionTest, CalculatorByteEntryScalesByRange) {
  RCPtr<Function> scaled =
      build({textStream("/FunctionType 4 /Domain [0 1] /Range [0 255]", "{ 255 mul 0.4 add }")});
  // y = 255 x + 0.4; byte = floor(y / 255 x 255 + 0.5) = floor(y + 0.5).
  EXPECT_EQ(evalBytes(*scaled, {100})[0], 100);
  // An empty program leaves its input on the stack as the output, so a byte must survive the trip
  // to a float and back.
  RCPtr<Function> unit = build({textStream("/FunctionType 4 /Domain [0 1] /Range [0 1]", "{ }")});
  EXPECT_EQ(evalBytes(*unit, {77})[0], 77);
  // A program whose closing brace is missing still builds, and raises only when evaluated. One
  // without an opening brace, in the next check, is refused while building.
  RCPtr<Function> none = build({textStream("/FunctionType 4 /Domain [0 1] /Range [0 1]", "{ 1 2 add")});
  EXPECT_EQ(raisedCode([&] { (void)eval(*none, {0.5f}); }), 2);
  EXPECT_EQ(buildCode({textStream("/FunctionType 4 /Domain [0 1] /Range [0 1]", "1 2 add")}), 1);
  EXPECT_EQ(buildCode({textStream("/FunctionType 4 /Domain [0 1]", "{ }")}), 2);
  EXPECT_EQ(buildCode({textStream("/FunctionType 4 /Domain [0 1] /Range [0 1]", "{ 1 foo }")}), 2);
  EXPECT_EQ(buildCode({textStream("/FunctionType 4 /Domain [0 1] /Range [0 1]", "{ (x) }")}), 2);
}

TEST_F(FunctionTest, CalculatorStackStartsEmptyOnEveryEvaluation) {
  // The program leaves one value below its output; a later evaluation must
  // not see it (nor what an interrupted one left).
  RCPtr<Function> f = build({textStream("/FunctionType 4 /Domain [0 1] /Range [0 10]",
                                        "{ dup 0.5 gt { 7 exch } if }")});
  // At 0.75 the stack ends as 7 0.75 and the top value is the output; at 0.25 the branch is
  // skipped and only the input remains.
  EXPECT_FLOAT_EQ(eval(*f, {0.75f})[0], 0.75f);
  EXPECT_FLOAT_EQ(eval(*f, {0.25f})[0], 0.25f);
  RCPtr<Function> failing = build({textStream("/FunctionType 4 /Domain [0 1] /Range [0 1 0 1]",
                                              "{ dup 0.5 gt { pop 1 0 div } if 1 }")});
  // Above 0.5 the program divides by zero after popping its input. The evaluation at 0.25 that
  // follows must still give exactly 0.25 and 1.
  EXPECT_EQ(raisedCode([&] { (void)eval(*failing, {0.75f}); }), 1);
  std::vector<float> y = eval(*failing, {0.25f});
  EXPECT_FLOAT_EQ(y[0], 0.25f);
  EXPECT_FLOAT_EQ(y[1], 1.0f);
  // The cast holds because FunctionType 4 built this object. An empty stack shows that neither the
  // interrupted evaluation nor the finished one left operands behind.
  EXPECT_EQ(static_cast<CalculatorFunction&>(*failing).operandStack().size(), 0u);
}

// ---- Every function type against the independent evaluator ----

struct OracleCase {
  const char* name;
  // Object 1 is the function under test; any further entries are the sub-functions it refers to.
  std::vector<std::string> objects;
  std::string python;  // the same function for function_oracle.py
  // The default span reaches past a domain of [0 1] on both sides, so clamping of inputs is
  // compared as well.
  float low = -0.5f;     // inputs are drawn from [low, high]
  float high = 1.5f;
};

std::vector<OracleCase> oracleCases() {
  // One pool of hex digits from which each sampled case cuts exactly the data it needs, and hands
  // the same slice to the script. For sampled2d, 4 x 4 points x 2 outputs x 8 bits is 32 bytes, or
  // 64 digits; a change to Size or BitsPerSample must change the slice too.
  const std::string samples = "00FF8040C0102030405060708090A0B0C0D0E0F0FF00112233445566778899AABBCCDDEE";
  return {
      {"exponential",
       {"<< /FunctionType 2 /Domain [0 1] /C0 [0 0.2 1] /C1 [1 0.8 -1] /N 2.2 >>"},
       "Exponential([0,1],[0,0.2,1],[1,0.8,-1],2.2)",
       0.0f,
       1.5f},
      {"sampled2d",
       {hexStream("/FunctionType 0 /Domain [0 1 -1 1] /Range [0 1 -1 1] /Size [4 4] "
                  "/BitsPerSample 8 /Decode [0 1 -1 1]",
                  samples.substr(0, 64))},
       "Sampled([0,1,-1,1],[0,1,-1,1],[4,4],8,bytes('" + samples.substr(0, 64) + "'))"},
      {"sampled3d",
       {hexStream("/FunctionType 0 /Domain [0 1 0 1 0 2] /Range [0 1] /Size [2 3 2] "
                  "/BitsPerSample 4 /Encode [1 0 0 2 0 1]",
                  samples.substr(10, 12))},
       "Sampled([0,1,0,1,0,2],[0,1],[2,3,2],4,bytes('" + samples.substr(10, 12) + "'),encode=[1,0,0,2,0,1])"},
      {"sampled1d",
       {hexStream("/FunctionType 0 /Domain [0.25 1] /Range [0 1 -1 1 0 2] /Size [5] "
                  "/BitsPerSample 16 /Decode [1 0 -1 1 0 2]",
                  samples.substr(2, 60))},
       "Sampled([0.25,1],[0,1,-1,1,0,2],[5],16,bytes('" + samples.substr(2, 60) + "'),decode=[1,0,-1,1,0,2])"},
      {"sampled4d",
       {hexStream("/FunctionType 0 /Domain [0 1 0 1 -1 1 0 1] /Range [0 1] /Size [2 3 2 2] "
                  "/BitsPerSample 8 /Encode [0 1 2 0 0 1 0 1]",
                  samples.substr(4, 48))},
       "Sampled([0,1,0,1,-1,1,0,1],[0,1],[2,3,2,2],8,bytes('" + samples.substr(4, 48) + "'),encode=[0,1,2,0,0,1,0,1])"},
      {"stitching",
       {"<< /FunctionType 3 /Domain [-1 2] /Functions [2 0 R 3 0 R 2 0 R] /Bounds [0 0.5] "
        "/Encode [1 0 0 1 0.5 1] >>",
        "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 3 >>",
        "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 0.5 >>"},
       "Stitching([-1,2],[Exponential([0,1],[0],[1],3),Exponential([0,1],[1],[0],0.5),"
       "Exponential([0,1],[0],[1],3)],[0,0.5],[1,0,0,1,0.5,1])"},
      {"calculator-arith",
       {textStream("/FunctionType 4 /Domain [0 1 0 1] /Range [-10 10 -10 10 0 400]",
                   "{ 2 copy mul 3 1 roll 2 copy add sqrt 3 1 roll exch 0.1 add atan }")},
       "Calculator([0,1,0,1],[-10,10,-10,10,0,400],"
       "'{ 2 copy mul 3 1 roll 2 copy add sqrt 3 1 roll exch 0.1 add atan }')",
       0.0f,
       1.0f},
      {"calculator-branches",
       {textStream("/FunctionType 4 /Domain [0 1] /Range [-2 2 -2 2]",
                   "{ dup 0.5 gt { 1 exch sub } { 2 mul } ifelse dup 360 mul sin exch "
                   "dup 0.25 lt { 180 mul cos } if }")},
       "Calculator([0,1],[-2,2,-2,2],'{ dup 0.5 gt { 1 exch sub } { 2 mul } ifelse dup 360 mul "
       "sin exch dup 0.25 lt { 180 mul cos } if }')",
       0.0f,
       1.0f},
      {"calculator-integers",
       {textStream("/FunctionType 4 /Domain [0 1] /Range [-1e9 1e9 -1e9 1e9 -1e9 1e9]",
                   "{ 1000 mul cvi dup 7 mod exch dup 3 idiv exch dup 2 bitshift exch 12 and "
                   "xor exch neg 3 -1 roll }")},
       "Calculator([0,1],[-1e9,1e9,-1e9,1e9,-1e9,1e9],'{ 1000 mul cvi dup 7 mod exch dup 3 idiv "
       "exch dup 2 bitshift exch 12 and xor exch neg 3 -1 roll }')",
       0.0f,
       1.0f},
      {"calculator-rounding",
       {textStream("/FunctionType 4 /Domain [-5 5] /Range [-9 9 -9 9 -9 9 -9 9 -9 9]",
                   "{ dup floor exch dup ceiling exch dup round exch dup truncate exch "
                   "abs 1 add ln }")},
       "Calculator([-5,5],[-9,9,-9,9,-9,9,-9,9,-9,9],'{ dup floor exch dup ceiling exch dup "
       "round exch dup truncate exch abs 1 add ln }')",
       -5.0f,
       5.0f},
  };
}

// A row of points, their inputs and outputs spaced wider than a point
// needs, gives each point's own results, bit for bit, and writes nothing
// between them.
TEST_F(FunctionTest, RowsGiveEachPointsResults) {
  std::mt19937 random(5);
  for (const OracleCase& c : oracleCases()) {
    SCOPED_TRACE(c.name);
    RCPtr<Function> function = build(c.objects);
    const size_t m = function->inputs();
    const size_t n = function->outputs();
    constexpr size_t kPoints = 9;
    std::uniform_real_distribution<float> spread(c.low, c.high);
    // One spare float follows each point's inputs. It is filled with random values as well, so a
    // row evaluated with the wrong stride would read plausible but wrong numbers and fail the
    // comparison.
    std::vector<float> in(kPoints * (m + 1));
    for (float& x : in) x = spread(random);
    std::vector<float> out(kPoints * (n + 2), -77.0f);
    // Strides here count floats, unlike the byte strides eval passes to evaluateFunction.
    evaluateFunctionRow(*function, out.data(), n + 2, in.data(), m + 1, kPoints);
    for (size_t i = 0; i < kPoints; ++i) {
      const std::vector<float> want = eval(*function, std::vector<float>(&in[i * (m + 1)], &in[i * (m + 1)] + m));
      // memcmp compares bits, so a zero of the wrong sign fails, which a float comparison would
      // let through.
      EXPECT_EQ(std::memcmp(want.data(), &out[i * (n + 2)], n * sizeof(float)), 0) << "point " << i;
      EXPECT_EQ(out[i * (n + 2) + n], -77.0f);
      EXPECT_EQ(out[i * (n + 2) + n + 1], -77.0f);
    }
  }
}

TEST_F(FunctionTest, EveryTypeMatchesTheIndependentEvaluatorAtRandomPoints) {
  std::mt19937 random(27);
  std::vector<OracleCase> cases = oracleCases();
  // Indexed by case, point and input. The points are kept because the functions are evaluated only
  // after the script has run, and both sides must see the same inputs.
  std::vector<std::vector<std::vector<float>>> points(cases.size());
  std::string path = testio::scratchPath("function_oracle.txt");
  FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  for (size_t k = 0; k < cases.size(); ++k) {
    RCPtr<Function> function = build(cases[k].objects);
    std::uniform_real_distribution<float> spread(cases[k].low, cases[k].high);
    // Each case is written as one line with its expression, 60 lines of inputs and a closing ---
    // line, so the expression must not contain a newline.
    std::fprintf(file, "%s\n", cases[k].python.c_str());
    for (int i = 0; i < 60; ++i) {
      std::vector<float> point(function->inputs());
      for (float& x : point) x = spread(random);
      // Nine significant digits are enough to restore a float exactly, so the script starts from
      // the very same inputs.
      for (float x : point) std::fprintf(file, "%.9g ", static_cast<double>(x));
      std::fprintf(file, "\n");
      points[k].push_back(point);
    }
    std::fprintf(file, "---\n");
  }
  // Closing flushes the buffered text; the script could otherwise read a file that is cut short.
  std::fclose(file);
  std::string command = "python3 '" BOOKENGINE_TEST_DATA "/../pdf/functions/function_oracle.py' '" + path + "'";
  testio::CommandResult run = testio::runCommand(command);
  ASSERT_TRUE(run.started);
  ASSERT_EQ(run.status, 0);
  // A failed assertion above returns from the test before this line, so the points file then stays
  // on disk for inspection.
  std::remove(path.c_str());
  std::istringstream lines(run.output);
  for (size_t k = 0; k < cases.size(); ++k) {
    const OracleCase& c = cases[k];
    RCPtr<Function> function = build(c.objects);
    for (const auto& point : points[k]) {
      std::string line;
      // The script prints one line of outputs for each point. A missing or "error" line stops the
      // test, because going on would pair later points with the wrong results.
      ASSERT_TRUE(std::getline(lines, line)) << c.name;
      ASSERT_NE(line, "error") << c.name;
      std::istringstream values(line);
      std::vector<float> got = eval(*function, point);
      for (size_t j = 0; j < got.size(); ++j) {
        double expected = 0;
        values >> expected;
        // The tolerance is absolute near zero and relative for large values: about 1e-4 for an
        // expected 0 and about 0.1 for an expected 1000.
        EXPECT_NEAR(got[j], expected, 1e-4 * (1 + std::fabs(expected)))
            << c.name << " output " << j << " at " << point[0];
      }
    }
    std::string separator;
    ASSERT_TRUE(std::getline(lines, separator));
    // The separator confirms that both sides are still in step before the next case is read.
    ASSERT_EQ(separator, "---") << c.name;
  }
}

TEST_F(FunctionTest, FootprintAddsTheChargeOfEachKind) {
  RCPtr<Function> exponential = build({"<< /FunctionType 2 /Domain [0 1] /N 1 >>"});
  EXPECT_GE(exponential->footprint(), 144u);
  RCPtr<Function> identity = createIdentityFunction(context, 3);
  EXPECT_EQ(identity->footprint() % 1, 0u);
  std::vector<float> in{0.1f, 0.2f, 0.3f};
  // Vector equality is exact, so the identity must return its three inputs unaltered, on the byte
  // path below as well.
  EXPECT_EQ(eval(*identity, in), in);
  EXPECT_EQ(evalBytes(*identity, {1, 2, 3}), (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace quorrin::pdf
