#pragma once

#include <cstdint>

#include "base/rect.h"
#include "pdf/paint/clip_mask.h"
#include "pdf/paint/page_target.h"
#include "raster/two_input_stage.h"

namespace quorrin::imaging {
class MaskLayer;
}

namespace quorrin::pdf::render {

// Where a paint lands: the target, the clip (a rectangle of whole pixels
// and, when a clip path is not such a rectangle, its coverage mask, whose
// bounds hold the rectangle), the soft mask in force (or null), whether
// paints land in white whatever their colour (the opacity of an alpha soft
// mask's group), and the blend mode in force: its index (the graphics
// state's numbering) and its kernel (null: Normal).
// In a knockout group `knockout` is the group's initial backdrop (same
// layout as the target): each paint composites over it and replaces what
// the group holds in proportion to its shape.
struct PaintArea {
  const PageTarget* target;
  IntRect clip;
  const ClipMask* clipMask;
  const imaging::MaskLayer* softMask;
  bool opacityOnly;
  imaging::SpanKernel blend = nullptr;
  int32_t blendMode = 0;
  const PageTarget* knockout = nullptr;
};

// The weights of `count` pixels of row `y` from column `x`: coverage[i]
// times the clip mask, the soft mask and `alpha` quantised to a byte.
void weighRow(const PaintArea& area, int32_t y, int32_t x, int32_t count, const uint8_t* coverage, float alpha,
              uint8_t* out);

// Composites `count` pixels of target row `y` from column `x`: pixel i
// weighs coverage[i] (0..255) times the clip mask, the soft mask and
// `alpha` (0..1), and takes the target components at colour + i x
// colourStep (step 0: one colour for all); each channel d becomes
// d + (s - d) x weight, rounded (s is 255 when the area paints opacity
// only), and so does the target's alpha (s = 255), when it has one. With a
// blend mode the source colour is first blended with the backdrop (see
// blendRow). The pixels must lie in the clip rectangle.
void compositeRow(const PaintArea& area, int32_t y, int32_t x, int32_t count, const uint8_t* coverage,
                  const uint8_t* colour, int32_t colourStep, float alpha);

}  // namespace quorrin::pdf::render
