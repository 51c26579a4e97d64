#pragma once

#include <cstdint>
#include <vector>

#include "base/rect.h"
#include "pdf/paint/page_target.h"
#include "pdf/store/object.h"
#include "runtime/counted.h"

namespace quorrin::pdf::content {
class GState;
}

namespace quorrin::pdf::render {

class PaintCaches;

// The soft mask a graphics state holds: one opacity byte per pixel over
// its bounds, row by row, and one opacity for every pixel outside them.
class SoftMask final : public CountedObject {
 public:
  // Every opacity, inside the bounds and out, starts at `initial`.
  SoftMask(const IntRect& bounds, uint8_t initial);

  [[nodiscard]] const IntRect& bounds() const { return m_bounds; }
  // The bounds' pixels as a gray target (to paint the mask's group into).
  [[nodiscard]] PageTarget raster();
  // Maps every opacity, inside the bounds and out, through `table`.
  void transfer(const uint8_t (&table)[256]);

  // The opacities of `count` pixels of row `y` from column `x`: a pointer
  // into the mask when they all lie inside its bounds, else `scratch`
  // (room for `count`) filled with them.
  [[nodiscard]] const uint8_t* row(int32_t x, int32_t y, int32_t count, uint8_t* scratch) const;

 private:
  IntRect m_bounds;
  int32_t m_width;
  std::vector<uint8_t> m_values;
  uint8_t m_outside;
};

// The soft mask of an ExtGState's SMask `value` for the pixels of `target`
// inside `clip` (the only ones paints under the state can reach), made
// under `state` (the state in force at the gs, whose device matrix places
// the group), its text in the fonts of `caches`: null for the name "None".
// The group G is painted into a gray raster over its box (BBox) there: for
// S /Alpha its opacity, over nothing; for S /Luminosity its colours over
// the backdrop BC (default: the initial colour of the group's CS), taken as
// luminosity; pixels outside the box keep that backdrop. The transfer
// function TR then maps each value. Raises runtime code 2 for entries of a
// wrong type, code 5 for another S or a luminosity group without a usable
// CS, and what painting the group raises.
[[nodiscard]] RCPtr<SoftMask> buildSoftMask(AppContext& context, const PageTarget& target, const IntRect& clip,
                                            PaintCaches& caches, const content::GState& state,
                                            const store::Object& value,
                                            const store::OptionalObject<store::Dictionary>& resources);

}  // namespace quorrin::pdf::render
