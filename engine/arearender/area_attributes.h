#pragma once

#include <algorithm>
#include <cstdint>

#include "base/rect.h"
#include "dom/node.h"
#include "foundation/value.h"
#include "raster/raster_view.h"
#include "vocabulary/attribute_ordinals.h"

namespace mrend {

// The ordinals of the area-tree attributes the renderer reads.
enum AreaAttribute : int32_t {
  kVisibilityAttribute = xda::kVisibilityOrdinal,
  kGlyphsAttribute = xda::kGlyphsOrdinal,
  kReferenceBoxAttribute = xda::kReferenceBoxOrdinal,
  kObjectDataAttribute = xda::kObjectDataOrdinal,
  kAllowHighlightAttribute = xda::kKelvaneAllowHighlightOrdinal,
  kWritingModeAttribute = xda::kInternalWritingModeOrdinal,
  kWidthAttribute = xda::kHtmlWidthOrdinal,
  kHeightAttribute = xda::kHtmlHeightOrdinal,
  kTransformAttribute = xda::kTransformOrdinal,
  kPathAttribute = xda::kDOrdinal,
  kClipPathUnitsAttribute = xda::kClipPathUnitsOrdinal,
  kMaskUnitsAttribute = xda::kMaskUnitsOrdinal,
  kMaskContentUnitsAttribute = xda::kMaskContentUnitsOrdinal,
  kMaskXAttribute = xda::kMaskXOrdinal,
  kMaskYAttribute = xda::kMaskYOrdinal,
  kMaskWidthAttribute = xda::kMaskWidthOrdinal,
  kMaskHeightAttribute = xda::kMaskHeightOrdinal,
  kPageSetNumberAttribute = xda::kXdaChunksOrdinal,
};

// The value of an attribute of `element` (null when absent).
[[nodiscard]] uft::Value attributeOf(const mdom::Node& element, AreaAttribute attribute);

// True when `value` is the string (or atom) `keyword`.
[[nodiscard]] bool isKeyword(const uft::Value& value, const char* keyword);

// The pixels of raster bounds that may be drawn: its rows and span columns.
[[nodiscard]] inline quorrin::IntRect drawableRect(const quorrin::imaging::RasterBounds& b) {
  return quorrin::IntRect{std::max(b.x0, b.spanX0), b.y0, std::min(b.x1, b.spanX1), b.y1};
}

// The raster bounds of a device rectangle.
[[nodiscard]] inline quorrin::imaging::RasterBounds rasterBounds(const quorrin::IntRect& r) {
  return quorrin::imaging::RasterBounds{r.x0, r.y0, r.x1, r.y1, r.x0, r.x1};
}

}  // namespace mrend
