#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/matrix.h"
#include "pdf/colorspace/color_space_ref.h"
#include "pdf/store/object.h"
#include "raster/color_function.h"

namespace quorrin::pdf {
class Function;
}

namespace quorrin::pdf::render {

// The functions of a shading seen as one colour function: a single function
// of all the inputs, or one function per colour component (each giving one
// output). Holds a reference on every function.
class ShadingFunctions final : public imaging::ColorFunction {
 public:
  // `function` is a function dictionary or stream, or an array of them.
  // Raises runtime code 2 for anything else and the functions' own errors.
  ShadingFunctions(AppContext& context, const store::Object& function);
  ShadingFunctions(const ShadingFunctions&) = delete;
  ShadingFunctions& operator=(const ShadingFunctions&) = delete;
  ~ShadingFunctions() override;

  void evaluate(float* out, const float* in) const override;
  // Each function over the whole row in turn.
  void evaluateRow(float* out, int32_t outStep, const float* in, int32_t inStep, int32_t count) const override;
  // Outputs of all the functions together.
  [[nodiscard]] uint32_t outputs() const { return m_outputs; }
  // Whether no function reads more than `count` inputs.
  [[nodiscard]] bool takesAtMost(uint32_t count) const { return m_inputs <= count; }
  // The Domain of the first function's first input, {0, 1} without one.
  void firstDomain(float& low, float& high) const;

 private:
  AppContext& m_context;
  std::vector<Function*> m_functions;
  uint32_t m_inputs = 0;
  uint32_t m_outputs = 0;
};

// The entries every shading dictionary shares, read once per painted
// shading.
class Shading {
 public:
  // Reads "ColorSpace" (required: a name, or an array starting with one;
  // named spaces found in `resources`), "Background" (only when
  // `forShOperator` is false: one number per component), "BBox" (four
  // numbers), "AntiAlias" (a boolean; the sources paint whole pixels
  // either way) and "Function" (whose outputs must
  // cover the colour space's components, at most 32). Raises runtime code 2
  // for a malformed entry.
  Shading(AppContext& context, const store::Dictionary& dictionary, const store::Dictionary* resources,
          bool forShOperator);

  [[nodiscard]] const store::Dictionary& dictionary() const { return m_dictionary; }
  // The colour space; null when it has no object (nothing is painted).
  [[nodiscard]] const imaging::ColorSpace* colorSpace() const { return m_space.space.get(); }
  [[nodiscard]] const std::vector<float>& background() const { return m_background; }
  [[nodiscard]] bool hasBBox() const { return m_hasBBox; }
  [[nodiscard]] const FloatRect& bbox() const { return m_bbox; }
  // The functions, or null without "Function".
  [[nodiscard]] const ShadingFunctions* functions() const { return m_functions.get(); }
  // Components of a vertex or of the function input: 1 with a Function, else
  // the colour space's count.
  [[nodiscard]] int32_t valueCount() const;

 private:
  store::Dictionary m_dictionary;
  ColorSpaceRef m_space;
  std::vector<float> m_background;
  FloatRect m_bbox{};
  bool m_hasBBox = false;
  std::unique_ptr<ShadingFunctions> m_functions;
};

// The type entries of function-based (1), axial (2) and radial (3)
// shadings.
struct FunctionShadingParams {
  FloatRect domain{0, 0, 1, 1};  // x0, x1 as x0/x1; y0, y1 as y0/y1
  imaging::Matrix matrix;
};
struct AxialShadingParams {
  float coords[4];
  float domain[2] = {0, 1};
  bool extend[2] = {false, false};
};
struct RadialShadingParams {
  float coords[6];
  float domain[2] = {0, 1};
  bool extend[2] = {false, false};
};

// Each reads "Coords" (required), "Domain", "Matrix" and "Extend" where the
// type has them; runtime code 2 for a non-array, a missing or non-numeric
// number, an Extend that is not two booleans.
void readFunctionShadingParams(FunctionShadingParams& out, const store::Dictionary& dictionary);
void readAxialShadingParams(AxialShadingParams& out, const store::Dictionary& dictionary);
void readRadialShadingParams(RadialShadingParams& out, const store::Dictionary& dictionary);

}  // namespace quorrin::pdf::render
