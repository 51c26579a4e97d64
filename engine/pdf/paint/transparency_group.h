#pragma once

#include <optional>

#include "pdf/store/object.h"
#include "raster/group_raster.h"

namespace quorrin::pdf::render {

// The I and K entries of a Group dictionary (absent: false). Raises runtime
// code 2 for an entry that is not a boolean.
[[nodiscard]] imaging::GroupKind readGroupKind(const store::Dictionary& group);

// `group` as a Group dictionary of subtype Transparency, or nothing when it
// is no dictionary or another subtype.
[[nodiscard]] std::optional<store::Dictionary> transparencyGroup(const store::Object& group);

// Whether the content of `resources` may paint with a blend mode other than
// Normal: a graphics state with another /BM in them or in the resources of
// their forms, patterns and Type 3 fonts. Resources nested too deep or too
// many to look through count as blending.
[[nodiscard]] bool mayBlend(const store::Dictionary& resources);

}  // namespace quorrin::pdf::render
