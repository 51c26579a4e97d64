// Function evaluation per pixel: type 4 (calculator) functions (arithmetic
// and stack operations; floor, cvi and mod; conditionals) and a type 0
// (sampled, 2 inputs, 3 outputs) function over 1000 x 1000 points, each next
// to the same computation written directly in C++ as the baseline. The
// calculator functions also row by row (BM_CalculatorRow), as shadings
// evaluate them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../tests/pdf/store/memory_source.h"
#include "pdf/functions/function_object.h"
#include "runtime/block.h"
#include "pdf/store/store.h"
#include "runtime/app_context.h"

namespace {

using namespace quorrin;
using namespace quorrin::pdf;

constexpr int kSide = 1000;

// A calculator program of two inputs, its output count and the sum of its
// outputs written in C++.
struct CalculatorCase {
  const char* program;
  int outputs;
  float (*baseline)(float a, float b);
};
const CalculatorCase kCalculatorCases[] = {
    {"{ 2 copy mul 3 1 roll exch 0.5 sub dup mul exch 0.5 sub dup mul add sqrt }", 2,
     [](float a, float b) {
       float dx = a - 0.5f;
       float dy = b - 0.5f;
       return a * b + std::sqrt(dx * dx + dy * dy);
     }},
    {"{ 4 mul floor exch 4 mul floor add 2 mod }", 1,
     [](float a, float b) { return static_cast<float>(static_cast<int>(std::floor(b * 4) + std::floor(a * 4)) % 2); }},
    {"{ dup 0.5 gt { 1 exch sub } if 2 copy lt { exch } if pop }", 1,
     [](float a, float b) {
       if (b > 0.5f) b = 1 - b;
       return a < b ? b : a;
     }},
};

// A one-object file holding `body`, opened in a store.
struct OneObjectFile {
  explicit OneObjectFile(const std::string& body) {
    bytes = "%PDF-1.5\n1 0 obj\n" + body + "\nendobj\n";
    std::string xref = std::to_string(bytes.size());
    bytes += "xref\n0 2\n0000000000 65535 f \n0000000009 00000 n \ntrailer\n<< /Size 2 >>\nstartxref\n" +
             xref + "\n%%EOF\n";
    source = store::testing::memorySource(context, bytes);
    file = std::make_unique<store::FileSource>(static_cast<int64_t>(bytes.size()), false);
    owner = std::make_unique<store::Store>(*source, *file);
    owner->openFileStructure();
    function = createFunction(context, owner->resolveReference(store::Reference{1, 0}));
  }
  AppContext context;
  std::string bytes;
  RCPtr<BlockSource> source;
  std::unique_ptr<store::FileSource> file;
  std::unique_ptr<store::Store> owner;
  RCPtr<Function> function;
};

std::string sampledBody() {
  std::string hex;
  const char* digits = "0123456789ABCDEF";
  for (int i = 0; i < 16 * 16 * 3; ++i) {
    int v = (i * 37) & 0xff;
    hex += digits[v >> 4];
    hex += digits[v & 15];
  }
  return "<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Size [16 16] /BitsPerSample 8 "
         "/Filter /ASCIIHexDecode /Length " + std::to_string(hex.size() + 1) + " >>\nstream\n" + hex +
         ">\nendstream";
}

// The stream of a type 4 function running the program of `c` over the unit
// square.
std::string calculatorBody(const CalculatorCase& c) {
  const std::string program = c.program;
  std::string range;
  for (int k = 0; k < c.outputs; ++k) range += " 0 1";
  return "<< /FunctionType 4 /Domain [0 1 0 1] /Range [" + range + " ] /Length " + std::to_string(program.size()) +
         " >>\nstream\n" + program + "\nendstream";
}

// Evaluates `function` (2 inputs, `outputs` <= 3 outputs) at every point of
// the kSide x kSide grid over the unit square, summing the outputs.
void evaluatePerPixel(benchmark::State& state, Function& function, int outputs) {
  for (auto _ : state) {
    float sum = 0;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        float in[2] = {x / float(kSide), y / float(kSide)};
        float out[3];
        evaluateFunction(function, out, sizeof(float), in, sizeof(float));
        float point = 0;
        for (int k = 0; k < outputs; ++k) point += out[k];
        sum += point;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

// Calculator case state.range(0).
void BM_CalculatorPerPixel(benchmark::State& state) {
  const CalculatorCase& c = kCalculatorCases[state.range(0)];
  OneObjectFile pdf(calculatorBody(c));
  evaluatePerPixel(state, *pdf.function, c.outputs);
}
BENCHMARK(BM_CalculatorPerPixel)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Calculator case state.range(0) through the row entry point, one row of
// kSide points at a time (the inputs laid out for each row in the loop).
void BM_CalculatorRow(benchmark::State& state) {
  const CalculatorCase& c = kCalculatorCases[state.range(0)];
  OneObjectFile pdf(calculatorBody(c));
  std::vector<float> in(2 * kSide);
  std::vector<float> out(size_t(c.outputs) * kSide);
  for (auto _ : state) {
    float sum = 0;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        in[2 * x] = x / float(kSide);
        in[2 * x + 1] = y / float(kSide);
      }
      evaluateFunctionRow(*pdf.function, out.data(), size_t(c.outputs), in.data(), 2, kSide);
      for (float v : out) sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_CalculatorRow)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_CalculatorBaselineCpp(benchmark::State& state) {
  const CalculatorCase& c = kCalculatorCases[state.range(0)];
  for (auto _ : state) {
    float sum = 0;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) sum += c.baseline(x / float(kSide), y / float(kSide));
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_CalculatorBaselineCpp)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_SampledPerPixel(benchmark::State& state) {
  OneObjectFile pdf(sampledBody());
  evaluatePerPixel(state, *pdf.function, 3);
}
BENCHMARK(BM_SampledPerPixel)->Unit(benchmark::kMillisecond);

void BM_SampledBaselineCpp(benchmark::State& state) {
  std::vector<float> table(16 * 16 * 3);
  for (size_t i = 0; i < table.size(); ++i) table[i] = ((i * 37) & 0xff) / 255.0f;
  for (auto _ : state) {
    float sum = 0;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        float ex = x / float(kSide) * 15;
        float ey = y / float(kSide) * 15;
        int ix = static_cast<int>(ex);
        int iy = static_cast<int>(ey);
        float fx = ex - ix;
        float fy = ey - iy;
        int ix1 = ix < 15 ? ix + 1 : 15;
        int iy1 = iy < 15 ? iy + 1 : 15;
        for (int j = 0; j < 3; ++j) {
          float a = table[(iy * 16 + ix) * 3 + j];
          float b = table[(iy * 16 + ix1) * 3 + j];
          float c = table[(iy1 * 16 + ix) * 3 + j];
          float d = table[(iy1 * 16 + ix1) * 3 + j];
          float top = a + fx * (b - a);
          float bottom = c + fx * (d - c);
          sum += top + fy * (bottom - top);
        }
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_SampledBaselineCpp)->Unit(benchmark::kMillisecond);

}  // namespace
