#pragma once

#include <cstdint>

#include "base/rect.h"
#include "raster/page_target.h"
#include "pdf/store/object.h"
#include "raster/mask_layer.h"
#include "runtime/counted.h"

namespace quorrin::pdf::content {
class GState;
}

namespace quorrin::pdf::render {

class PaintCaches;

// The soft mask of an ExtGState's SMask `value` as a mask layer, for the
// pixels of `target` inside `clip` (the only ones paints under the state
// can reach), made
// under `state` (the state in force at the gs, whose device matrix places
// the group), its text in the fonts of `caches`: null for the name "None".
// The group G is painted into a gray raster over its box (BBox) there: for
// S /Alpha its opacity, over nothing; for S /Luminosity its colours over
// the backdrop BC (default: the initial colour of the group's CS), taken as
// luminosity; pixels outside the box keep that backdrop. The transfer
// function TR then maps each value. Raises runtime code 2 for entries of a
// wrong type, code 5 for another S or a luminosity group without a usable
// CS, and what painting the group raises.
[[nodiscard]] RCPtr<imaging::MaskLayer> buildSoftMask(AppContext& context, const imaging::PageTarget& target,
                                                      const IntRect& clip, PaintCaches& caches,
                                                      const content::GState& state, const store::Object& value,
                                                      const store::OptionalObject<store::Dictionary>& resources);

}  // namespace quorrin::pdf::render
