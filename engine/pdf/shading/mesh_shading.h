#pragma once

#include <cstdint>
#include <memory>

#include "pdf/shading/shading_source.h"

namespace quorrin::pdf::render {

// The paint of a mesh shading (ShadingType 4 to 7 of `shading`): its
// triangles or patches rasterized into a surface over the target's
// rectangle. Null when the matrix is degenerate. Raises runtime code 2 for
// malformed mesh entries or data.
[[nodiscard]] std::unique_ptr<ShadingSource> makeMeshShadingSource(AppContext& context, const ShadingTarget& target,
                                                                   std::unique_ptr<Shading> shading, int32_t type);

}  // namespace quorrin::pdf::render
