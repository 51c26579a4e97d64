#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/rect.h"
#include "raster/backdrop_copy.h"
#include "raster/page_target.h"
#include "raster/paint_compositor.h"

namespace quorrin {
class AppContext;
}

namespace quorrin::imaging {

// How a transparency group composites what it paints: isolated (over
// nothing, else over a copy of its backdrop) and knockout (each paint over
// the group's initial backdrop, replacing what it painted before).
struct GroupKind {
  bool isolated = false;
  bool knockout = false;
};

// The raster a transparency group paints into: its `bounds` (not empty,
// inside the parent's target), with colours premultiplied by an alpha
// plane; its paints must lie inside the bounds. An isolated group starts
// transparent; a non-isolated one starts as a copy of its backdrop over the
// bounds, so that what it paints blends with what lies below: the parent,
// or when the parent is a knockout group, that group's initial backdrop
// (`parentKnockout`, which covers the bounds; else null), since every paint
// of a knockout group composites over that backdrop alone. A knockout
// group keeps its initial state as the backdrop each of its paints
// composites over.
class GroupRaster {
 public:
  GroupRaster(const PageTarget& parent, const PageTarget* parentKnockout, const IntRect& bounds, GroupKind kind);

  [[nodiscard]] const PageTarget& target() const { return m_target; }
  // The initial backdrop of a knockout group, else null.
  [[nodiscard]] const PageTarget* knockoutBase() const { return m_kind.knockout ? &m_initial.target() : nullptr; }

  // Composites the group into `area` (its parent's, with the clip, soft
  // mask and blend mode in force at the group) at constant alpha `alpha`,
  // as a layer of the raster's compositor (see imaging::compositeLayer)
  // holding the group's own result: an isolated group's planes, a
  // non-isolated one's freed of the backdrop it holds.
  // Into a knockout group it composites as one of that group's paints.
  // Raises what the raster's stages raise.
  void compositeInto(AppContext& context, const PaintArea& area, float alpha) const;

 private:
  GroupKind m_kind;
  IntRect m_bounds;
  int32_t m_channels;
  std::unique_ptr<uint8_t[]> m_colour;
  std::unique_ptr<uint8_t[]> m_alpha;
  std::vector<uint8_t> m_groupAlpha;  // non-isolated groups only
  PageTarget m_target;
  BackdropCopy m_initial;  // knockout groups only

  // Composites the group's own result (`colour` premultiplied by
  // `ownAlpha`, both over the bounds) as one paint of `area`.
  void compositeAsPaint(const PaintArea& area, const uint8_t* colour, const uint8_t* ownAlpha, float alpha) const;
};

}  // namespace quorrin::imaging
