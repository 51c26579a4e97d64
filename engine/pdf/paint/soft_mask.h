#pragma once

#include <cstdint>
#include <vector>

#include "pdf/paint/page_target.h"
#include "pdf/store/object.h"
#include "runtime/counted.h"

namespace quorrin::pdf::content {
class GState;
}

namespace quorrin::pdf::render {

class PaintCaches;

// The soft mask a graphics state holds: one opacity byte per pixel of the
// target it was built for, row by row.
class SoftMask final : public CountedObject {
 public:
  explicit SoftMask(size_t pixels) : values(pixels) {}
  std::vector<uint8_t> values;
};

// The soft mask of an ExtGState's SMask `value` for the pixels of `target`,
// made under `state` (the state in force at the gs, whose device matrix
// places the group), its text in the fonts of `caches`: null for the name
// "None". The group G is painted into
// a gray raster of the target's size: for S /Alpha its opacity, over
// nothing; for S /Luminosity its colours over the backdrop BC (default: the
// initial colour of the group's CS), taken as luminosity. The transfer
// function TR then maps each value. Raises runtime code 2 for entries of a
// wrong type, code 5 for another S or a luminosity group without a usable
// CS, and what painting the group raises.
[[nodiscard]] RCPtr<SoftMask> buildSoftMask(AppContext& context, const PageTarget& target, PaintCaches& caches,
                                            const content::GState& state, const store::Object& value,
                                            const store::OptionalObject<store::Dictionary>& resources);

}  // namespace quorrin::pdf::render
