#pragma once

#include <vector>

#include "pdf/functions/function_object.h"

namespace quorrin::pdf {

// Element `index` of values placed `stride` bytes apart.
template <typename T>
const T& strided(const void* base, size_t stride, size_t index) {
  return *reinterpret_cast<const T*>(static_cast<const uint8_t*>(base) + stride * index);
}
template <typename T>
T& strided(void* base, size_t stride, size_t index) {
  return *reinterpret_cast<T*>(static_cast<uint8_t*>(base) + stride * index);
}

// The unit value a float or a byte input stands for: the float itself, or
// byte / 255.
inline float unitValue(float x) { return x; }
inline float unitValue(uint8_t x) { return x / 255.0f; }

// The identity function's copy of `count` components.
template <typename T>
void copyComponents(T* output, size_t outputStride, const T* input, size_t inputStride, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) strided<T>(output, outputStride, i) = strided<T>(input, inputStride, i);
}

// Type 2: y_i = C0_i + x^N (C1_i - C0_i).
class ExponentialFunction final : public Function {
 public:
  ExponentialFunction(AppContext& context, const store::Dictionary& dictionary);
  [[nodiscard]] size_t footprint() const override;
  void evaluate(float* output, size_t outputStride, float x) const;
  void evaluate(uint8_t* output, size_t outputStride, float x) const;

 private:
  // x raised to the exponent, and output i at that value (clamped to Range).
  [[nodiscard]] float power(float x) const;
  [[nodiscard]] float outputAt(uint32_t i, float t) const;

  float* m_c0 = nullptr;
  float* m_difference = nullptr;  // C1 - C0
  float m_exponent = 1.0f;
};

// Type 0: a table of samples interpolated multilinearly.
class SampledFunction final : public Function {
 public:
  // More inputs raise runtime code 6.
  static constexpr uint32_t kMaxSampledInputs = 31;

  SampledFunction(AppContext& context, const store::Dictionary& stream);
  [[nodiscard]] size_t footprint() const override;
  // `bytes` selects the byte-decode pairs (the byte entry point).
  void evaluate(float* output, size_t outputStride, const float* input, size_t inputStride,
                bool bytes);
  // The byte entry point: inputs byte / 255, outputs as unitToByte gives them.
  void evaluate(uint8_t* output, size_t outputStride, const uint8_t* input, size_t inputStride);

 private:
  // What each evaluation needs of an input, worked out once: its Domain,
  // Encode[0] and the two spans of the Encode mapping, its last index and its
  // step in the table.
  struct Axis {
    float low, high;
    float encode0, encodeSpan, domainSpan;
    float last;
    uint32_t size;
    uint32_t stride;
  };
  // A Decode pair as its first value and its span.
  struct DecodePair {
    float first, span;
  };

  void readSamples(const store::Dictionary& stream, int32_t bitsPerSample, size_t sampleCount);

  Axis* m_axes = nullptr;              // m
  DecodePair* m_decode = nullptr;      // n
  DecodePair* m_byteDecode = nullptr;  // n
  float* m_samples = nullptr;          // in [0, 1]
  // Work areas: the 2^(m-1) partly folded corners of every output (for
  // three inputs or more), and the byte entry point's outputs.
  float* m_corners = nullptr;
  float* m_unitOutputs = nullptr;
};

// Counted references to functions, released with the list (also when the
// constructor of the object holding it fails part-way).
class FunctionList {
 public:
  explicit FunctionList(AppContext& context) : m_context(context) {}
  FunctionList(const FunctionList&) = delete;
  FunctionList& operator=(const FunctionList&) = delete;
  ~FunctionList() {
    for (Function* function : m_functions) function->release(m_context);
  }
  void reserve(size_t count) { m_functions.reserve(count); }
  // Adds a reference of the list's own.
  void append(Function& function) {
    m_functions.reserve(m_functions.size() + 1);
    function.addRef();
    m_functions.push_back(&function);
  }
  [[nodiscard]] size_t size() const { return m_functions.size(); }
  [[nodiscard]] Function& operator[](size_t i) const { return *m_functions[i]; }

 private:
  AppContext& m_context;
  std::vector<Function*> m_functions;
};

// Type 3: one-input functions stitched over sub-intervals of the domain.
class StitchingFunction final : public Function {
 public:
  StitchingFunction(AppContext& context, const store::Dictionary& dictionary, int depth);
  [[nodiscard]] size_t footprint() const override;
  void evaluate(float* output, size_t outputStride, float x);
  void evaluate(uint8_t* output, size_t outputStride, float x);

 private:
  // The sub-function for `x` (clamped to the domain) and x mapped by its
  // Encode pair.
  Function& select(float& x) const;

  FunctionList m_functions;
  float* m_bounds = nullptr;  // k - 1
  float* m_encode = nullptr;  // k pairs
};

// The "Identity" tint transform: outputs equal inputs.
class IdentityFunction final : public Function {
 public:
  IdentityFunction(AppContext& context, uint32_t components);
};

}  // namespace quorrin::pdf
