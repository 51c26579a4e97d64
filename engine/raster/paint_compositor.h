#pragma once

#include <cstdint>

#include "base/rect.h"
#include "raster/clip_stack.h"
#include "raster/page_target.h"
#include "raster/paint_row_compositor.h"
#include "raster/two_input_stage.h"

namespace quorrin::imaging {

class MaskLayer;

// The kernel that blends paints by blend mode `index` (kBlendNormal and
// the others of blend_mode.h) into a gray or RGB raster; null for Normal
// and for indices that name no mode.
[[nodiscard]] SpanKernel blendKernelFor(int32_t index, bool gray);

// Where a paint lands: the target, the clip (a rectangle of whole pixels
// and, when a clip path is not such a rectangle, its coverage mask, whose
// bounds hold the rectangle), the soft mask in force (or null), whether
// paints land in white whatever their colour (the opacity of an alpha soft
// mask's group), and the blend mode in force: its index (blend_mode.h's
// numbering) and its kernel (null: Normal).
// In a knockout group `knockout` is the group's initial backdrop (same
// layout as the target): each paint composites over it and replaces what
// the group holds in proportion to its shape.
struct PaintArea {
  const PageTarget* target;
  IntRect clip;
  const ClipMask* clipMask;
  const MaskLayer* softMask;
  bool opacityOnly;
  SpanKernel blend = nullptr;
  int32_t blendMode = 0;
  const PageTarget* knockout = nullptr;
};

// The raster's paint-row compositor (PaintRowCompositor) set up
// for the paints of one area: the target and the knockout backdrop as
// planes, the soft mask, and the blend kernel, unless the area paints
// opacity only (then every paint lands in white, unblended). Rows take the
// area's clip mask. Holds views of the target's and knockout backdrop's
// planes, and the clip and soft masks by pointer: those buffers must
// outlive it and stay put; BackdropCopy::cover invalidates it. The rows
// it composites are noted in the target's painted rows, where it has them.
class PaintCompositor {
 public:
  explicit PaintCompositor(const PaintArea& area);

  // The weights of `count` pixels of row `y` from column `x`: coverage[i]
  // times the clip mask, the soft mask and `alpha` quantised to a byte.
  void weighRow(int32_t y, int32_t x, int32_t count, const uint8_t* coverage, float alpha, uint8_t* out) const;

  // Composites `count` pixels of target row `y` from column `x`, pixel i
  // with shape coverage[i] (0..255) and the target components at colour +
  // i x colourStep (step 0: one colour for all; step 1 on a colour target:
  // one gray sample a pixel, standing for three equal ones), at constant
  // alpha `alpha` (0..1); see PaintRowCompositor for the rule. The pixels
  // must lie in the clip rectangle.
  void compositeRow(int32_t y, int32_t x, int32_t count, const uint8_t* coverage, const uint8_t* colour,
                    int32_t colourStep, float alpha) const;

 private:
  [[nodiscard]] PaintRow row(int32_t y, int32_t x, int32_t count, const uint8_t* coverage, const uint8_t* colour,
                             int32_t colourStep, float alpha) const;

  const ClipMask* m_clipMask;
  bool m_opacityOnly;
  PaintRowCompositor m_rows;
  PaintedRows* m_painted;
  int32_t m_x0;
  int32_t m_y0;
};

}  // namespace quorrin::imaging
