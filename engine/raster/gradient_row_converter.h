#pragma once

#include <cstdint>

#include "base/matrix.h"
#include "raster/color_function.h"
#include "raster/gradient_stops.h"
#include "raster/pixel_stage.h"

namespace quorrin {
class AppContext;
class CooperativeScheduler;
class TransientHeap;
}

namespace quorrin::imaging {

class ColorSpace;

// What a gradient fill paints into: the device rectangle of the fill, the
// colour space of its colour function and the destination's, the gradient
// matrix (gradient space to device) and whether the gradient gives the alpha
// (an opacity source) instead of the colour.
struct GradientFill {
  AppContext* context;
  IntRect deviceRect;
  const ColorSpace* functionSpace;
  const ColorSpace* destinationSpace;
  Matrix matrix;
  bool alpha;
};

class GradientRowConverter;

// Adapts a row converter to the pipeline: run kind 0 is a painted run (the
// converter's row), kind 1 an unpainted one (ZERO shape and alpha).
class GradientStage final : public PixelStage {
 public:
  explicit GradientStage(GradientRowConverter& converter, const GradientFill& fill, uint8_t* row);

  void setRow(int32_t y) override;
  void nextRow() override;
  int32_t run(int32_t x, int32_t xLimit) override;
  [[nodiscard]] GradientRowConverter& converter() const { return *m_converter; }

 private:
  GradientRowConverter* m_converter;
  RowCursor m_row{};
  RowCursor m_full{};
  RowCursor m_zero{};
  CursorTriple m_triples[2]{};
};

// The per-pixel arithmetic of a gradient fill: maps device pixel centres back
// through the gradient matrix, finds the gradient parameter and writes the
// colour from the 257-entry table into its row. Runs end where the kind of
// pixel changes (computed, one of the two end colours, unpainted).
class GradientRowConverter {
 public:
  GradientRowConverter(TransientHeap& heap, const GradientFill& fill, const ColorFunction& function);
  virtual ~GradientRowConverter() = default;

  // Writes pixels x .. result-1 (result <= xEnd) of the current row and
  // returns the end; `painted()` tells whether the run was painted.
  virtual int32_t convertRun(int32_t x, int32_t xEnd) = 0;

  void setRow(int32_t y) { m_y = y; }
  void nextRow() { ++m_y; }
  [[nodiscard]] bool painted() const { return m_painted; }
  [[nodiscard]] bool degenerate() const { return m_degenerate; }
  [[nodiscard]] GradientStage& stage() { return *m_stage; }
  // The bytes of pixel x of the row last converted.
  [[nodiscard]] uint8_t* pixel(int32_t x) const;

 protected:
  // The stage of a converter just built, with its colour table over
  // [t0, t1]; null when the converter is degenerate.
  [[nodiscard]] static GradientStage* finish(GradientRowConverter* converter, float t0, float t1);
  // The gradient-space position of device pixel (x, y)'s centre and the
  // step per device pixel along x.
  void position(int32_t x, float& gx, float& gy) const;
  // Fills pixels x .. end-1 with the colour of parameter t.
  void fillConstant(int32_t x, int32_t end, float t);

  ColorEvaluator m_evaluator;
  Matrix m_matrix;
  Matrix m_inverse;
  IntRect m_rect;
  int32_t m_components;
  int32_t m_y = 0;
  bool m_painted = true;
  bool m_degenerate = false;
  uint8_t* m_row = nullptr;
  GradientStage* m_stage = nullptr;
};

// Linear gradients: the parameter is the position along the axis.
class AxialRowConverter final : public GradientRowConverter {
 public:
  // The converter's stage in the fill's context's transient heap, or null
  // when the axis has no length or the matrix is singular (paint nothing).
  [[nodiscard]] static GradientStage* create(const GradientFill& fill, const ColorFunction& function,
                                             const LinearGeometry& geometry);
  int32_t convertRun(int32_t x, int32_t xEnd) override;

 private:
  AxialRowConverter(TransientHeap& heap, const GradientFill& fill, const ColorFunction& function,
                    const LinearGeometry& geometry);
  LinearGeometry m_geometry;
  float m_dx = 0, m_dy = 0, m_length2 = 0;
};

// Two-circle gradients: the parameter s of the largest circle
// (1 - s)·circle 0 + s·circle 1 with a non-negative radius through the point
// that the extend codes paint (an end without extension paints no circle
// beyond it, so a smaller circle may show there).
class RadialRowConverter final : public GradientRowConverter {
 public:
  [[nodiscard]] static GradientStage* create(const GradientFill& fill, const ColorFunction& function,
                                             const RadialGeometry& geometry);
  int32_t convertRun(int32_t x, int32_t xEnd) override;

 private:
  RadialRowConverter(TransientHeap& heap, const GradientFill& fill, const ColorFunction& function,
                     const RadialGeometry& geometry);
  // The circle parameter of a gradient-space point; false when no circle
  // passes through it.
  [[nodiscard]] bool solve(float gx, float gy, float& s) const;
  RadialGeometry m_geometry;
  // The point's terms of the quadratic that do not depend on the point: the
  // centres' and radii's differences, the coefficient a, and whether a is
  // too small beside them to divide by (one root then).
  double m_cdx, m_cdy, m_dr, m_a;
  bool m_linear;
};

// Two-input colour functions: the colour of a pixel is the function at its
// gradient-space point (x, y) when the point lies inside the domain
// rectangle; other pixels are unpainted.
class FunctionRowConverter final : public GradientRowConverter {
 public:
  // The converter's stage in the fill's context's transient heap, or null
  // when the matrix is singular (paint nothing). `function` takes the two
  // coordinates.
  [[nodiscard]] static GradientStage* create(const GradientFill& fill, const ColorFunction& function,
                                             const FloatRect& domain);
  int32_t convertRun(int32_t x, int32_t xEnd) override;

 private:
  FunctionRowConverter(TransientHeap& heap, const GradientFill& fill, const ColorFunction& function,
                       const FloatRect& domain);
  FloatRect m_domain;
  // The gradient-space points of a row's pixels, two floats each.
  float* m_points = nullptr;
  // Charged for every function evaluation: a long run lets the other core
  // threads work.
  CooperativeScheduler* m_scheduler;
};

}  // namespace quorrin::imaging
