#pragma once

#include <cstdint>

namespace quorrin {
class TransientHeap;
}

namespace quorrin::imaging {

class ChannelConverter;
class ColorSpace;
class StopList;

// A function from one input value (a gradient parameter) to the components
// of a colour space.
class ColorFunction {
 public:
  virtual ~ColorFunction() = default;
  // Writes the output components for input[0].
  virtual void evaluate(float* out, const float* in) const = 0;
  // The outputs of `count` inputs, those of in + i * inStep at
  // out + i * outStep (in floats): what evaluate gives for each. This form
  // calls evaluate on each; functions with a cheaper loop replace it.
  virtual void evaluateRow(float* out, int32_t outStep, const float* in, int32_t inStep, int32_t count) const;
};

// Interpolates a gradient's stops: the colour components (colour mode) or
// the opacity times `scale` (alpha mode), linearly between the two stops
// around t; before the first stop (or at t <= 0 with pad spread) the first
// stop, at or beyond the last the last stop, exactly.
class GradientPixelConverter final : public ColorFunction {
 public:
  // Raises {"At least two stops required for GradientPixelConverter.", 0}
  // for fewer than two stops. `stops` must outlive every evaluation.
  GradientPixelConverter(const StopList& stops, bool colourMode, int32_t componentCount, float scale, bool pad);
  void evaluate(float* out, const float* in) const override;

 private:
  void writeStop(float* out, int32_t k) const;

  const StopList* m_stops;
  bool m_colourMode;
  int32_t m_componentCount;
  float m_scale;
  bool m_pad;
};

// 257 colours of a function over [t0, t1], n bytes each.
struct ColorTable {
  float t0, t1, upper, lower;
  int32_t n;
  uint8_t* data;

  // The n bytes for t (clamped to the domain), one every `stride` bytes. A
  // zero-width domain or a NaN reads the first entry.
  void lookup(uint8_t* out, int32_t stride, float t) const;
};

// Evaluates a colour function into destination bytes: the function, then a
// float conversion into the destination space, then bytes.
class ColorEvaluator {
 public:
  // The most components of either space.
  static constexpr int32_t kMaxComponents = 32;

  // `function` in `functionSpace` (its components are the function's
  // outputs); the converter to `destination` is made in `heap`. Raises
  // runtime code 2 when a space has more than kMaxComponents components or
  // the converter gives another count of results than `destination` has.
  ColorEvaluator(TransientHeap& heap, const ColorFunction* function, const ColorSpace& functionSpace,
                 const ColorSpace& destination);

  // The colour of `input` as n bytes, one every `stride` bytes. Without a
  // function `input` is the first component, the others 0.
  void evaluateToBytes(uint8_t* out, int32_t stride, float input);
  // The colour of `colour` as n bytes: the function's inputs, or without a
  // function the components of the function space.
  void convertToBytes(uint8_t* out, int32_t stride, const float* colour);
  // The colours of `count` pixels as n bytes each, packed into `out`: the
  // inputs of pixel i (as convertToBytes takes them) start at
  // colours[i * colourStep]. One converter call serves the row.
  void convertRowToBytes(uint8_t* out, const float* colours, int32_t colourStep, int32_t count);
  // Builds and installs the 257-entry table over [t0, t1]; a table already
  // installed supplies the entries instead of the function.
  void buildTable(float t0, float t1);
  // Through the table when there is one.
  void lookup(uint8_t* out, int32_t stride, float t);
  // lookup of `count` parameters, t[i * tStep] for pixel i, as n bytes a
  // pixel, packed into `out`.
  void lookupRow(uint8_t* out, const float* t, int32_t tStep, int32_t count);

  [[nodiscard]] const ColorTable* table() const { return m_table; }
  [[nodiscard]] int32_t outputCount() const { return m_outputCount; }

 private:
  // The function's results of a row are converted this many floats at a
  // time.
  static constexpr int32_t kChunkFloats = 256;
  static_assert(kChunkFloats >= kMaxComponents);

  TransientHeap* m_heap;
  const ColorFunction* m_function;
  ChannelConverter* m_converter;
  int32_t m_inputCount;
  int32_t m_outputCount;
  ColorTable* m_table = nullptr;
  float m_chunk[kChunkFloats]{};
};

}  // namespace quorrin::imaging
