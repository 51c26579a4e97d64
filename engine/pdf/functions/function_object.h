#pragma once

#include <cstddef>
#include <cstdint>

#include "pdf/store/object.h"
#include "runtime/counted.h"
#include "runtime/transient_heap.h"

namespace quorrin::pdf {

// A PDF function: maps m input numbers to n output numbers. Built once from a
// function dictionary or stream and evaluated many times through the float
// and byte entry points below. Immutable after creation, except for the
// operand stack of a calculator function and the work areas of a sampled
// one: evaluations of one function must not overlap.
class Function : public CountedObject {
 public:
  enum Kind : int32_t {
    kSampled = 0,
    kExponential = 2,
    kStitching = 3,
    kCalculator = 4,
    kIdentity = -3787,
  };

  // Deepest nesting of stitching functions, the top level included.
  static constexpr int kMaxNesting = 10;

  Function(AppContext& context, Kind kind, uint32_t heapChunk, uint32_t heapSmallLimit)
      : m_context(context), m_kind(kind), m_heap(context, heapChunk, heapSmallLimit) {}

  [[nodiscard]] AppContext& context() const { return m_context; }
  [[nodiscard]] Kind kind() const { return m_kind; }
  [[nodiscard]] uint32_t inputs() const { return m_inputs; }
  [[nodiscard]] uint32_t outputs() const { return m_outputs; }
  // Domain pairs {min, max} (m of them); null for the identity function.
  [[nodiscard]] const float* domain() const { return m_domain; }
  // Range pairs (n of them), or null when the function has no Range.
  [[nodiscard]] const float* range() const { return m_range; }

  // Bytes held, for the caches that keep functions: the heap's bytes plus a
  // fixed charge for the object of each kind.
  [[nodiscard]] virtual size_t footprint() const;

 protected:
  // Reads "Domain" (m := its length / 2) and, when `range` is not null,
  // "Range" (n := its length / 2). Raises runtime code 2 for odd lengths or
  // non-numeric entries and a Range pair with min > max, code 6 for 2^30
  // entries or more.
  void readDomain(const store::Array& domain);
  void readRange(const store::Array& range);
  // The numbers of a Domain or Range array, (min, max) pairs, in the
  // function's heap; their pair count in *pairs. Raises as above.
  [[nodiscard]] float* readIntervals(const store::Array& array, uint32_t* pairs);
  [[nodiscard]] float* allocFloats(size_t count);
  [[nodiscard]] TransientHeap& heap() { return m_heap; }

  AppContext& m_context;
  Kind m_kind;
  TransientHeap m_heap;
  uint32_t m_inputs = 0;
  uint32_t m_outputs = 0;
  float* m_domain = nullptr;
  float* m_range = nullptr;
};

// Builds the function of `object` (a dictionary, or a stream for types 0 and
// 4). `depth` is 0 for a top-level function. Raises runtime code 2 for a
// malformed function or nesting deeper than kMaxNesting, code 6 for tables
// whose size does not fit 32 bits.
[[nodiscard]] RCPtr<Function> createFunction(AppContext& context, const store::Object& object,
                                             int depth = 0);
// The identity function of `components` inputs and outputs (the "Identity"
// tint transform).
[[nodiscard]] RCPtr<Function> createIdentityFunction(AppContext& context, uint32_t components);

// Float entry point: reads m floats from `input` (`inputStride` bytes apart)
// and writes n floats to `output` (`outputStride` bytes apart).
void evaluateFunction(Function& function, float* output, size_t outputStride, const float* input,
                      size_t inputStride);
// Float entry point for `count` points: the inputs of point i are adjacent
// from input + i * inputStep, its outputs from output + i * outputStep (both
// steps in floats). The same results as evaluateFunction on each point, the
// function's kind dispatched once.
void evaluateFunctionRow(Function& function, float* output, size_t outputStep, const float* input, size_t inputStep,
                         size_t count);
// Byte entry point: each input byte stands for byte / 255; each output is the
// byte floor(y x 255 + 0.5) of the (normalised) output y, clamped to 0..255.
void evaluateFunction(Function& function, uint8_t* output, size_t outputStride,
                      const uint8_t* input, size_t inputStride);

// A float in [0, 1] as the byte floor(y x 255 + 0.5), clamped to 0..255 (NaN
// gives 0).
[[nodiscard]] uint8_t unitToByte(double y);

}  // namespace quorrin::pdf
