#pragma once

#include <cstdint>

#include "base/rect.h"
#include "dom/node.h"
#include "foundation/value.h"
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

}  // namespace mrend
