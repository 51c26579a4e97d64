#pragma once

#include <memory>

#include "base/matrix.h"
#include "pdf/shading/paint_source.h"
#include "pdf/store/object.h"

namespace quorrin::imaging {
class ColorSpace;
}

namespace quorrin::pdf::render {

// The paint of shading pattern `pattern` (PatternType 2) over the device
// rectangle `rect`: its "Shading" under its "Matrix" followed by `base`, the
// matrix in force where the content holding the pattern began. Null when
// the shading paints nothing. Named colour spaces are found in `resources`;
// the converters live in the context's transient heap.
[[nodiscard]] std::unique_ptr<PaintSource> makeShadingPatternSource(AppContext& context,
                                                                    const store::Dictionary& pattern,
                                                                    const store::Dictionary* resources,
                                                                    const imaging::Matrix& base, const IntRect& rect,
                                                                    const imaging::ColorSpace& destination);

}  // namespace quorrin::pdf::render
