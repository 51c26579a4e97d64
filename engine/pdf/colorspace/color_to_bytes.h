#pragma once

#include <cstdint>

#include "raster/color_function.h"

namespace quorrin {
class TransientHeap;
}

namespace quorrin::pdf {
class Function;
}

namespace quorrin::pdf::render {

// Turns colour values of a source space into 8-bit device components: an
// optional pre-transform (a shading function) first, then the source space's
// float converter, then floor(v x 255 + 0.5) clamped to 0..255. Lives in a
// transient heap; the spaces and the function must outlive it.
class ColorToBytes {
 public:
  // `preTransform`, when given, takes the input values and has as many
  // outputs as `source` has components. Raises runtime code 5 when the
  // source cannot be converted to `device`, code 2 for spaces of more than
  // 32 components.
  ColorToBytes(TransientHeap& heap, const imaging::ColorSpace& source,
               const imaging::ColorSpace& device, Function* preTransform);
  ColorToBytes(const ColorToBytes&) = delete;
  ColorToBytes& operator=(const ColorToBytes&) = delete;

  // The device components of `input` at out, out + step, ...
  void convert(uint8_t* out, int32_t step, const float* input) {
    m_evaluator.convertToBytes(out, step, input);
  }
  // The 257-entry ramp of device colours over the parameter range [t0, t1];
  // a ramp built before supplies the entries instead of the pre-transform.
  void buildRamp(float t0, float t1) { m_evaluator.buildTable(t0, t1); }
  // The ramp built last, or null.
  [[nodiscard]] const imaging::ColorTable* ramp() const { return m_evaluator.table(); }

 private:
  // A PDF function seen as the raster's colour function.
  class PreTransform final : public imaging::ColorFunction {
   public:
    explicit PreTransform(Function* function) : m_function(function) {}
    void evaluate(float* out, const float* in) const override;

   private:
    Function* m_function;
  };

  PreTransform m_preTransform;
  imaging::ColorEvaluator m_evaluator;
};

}  // namespace quorrin::pdf::render
