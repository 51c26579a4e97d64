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

// True when the layout set the lines of the text element `text` as columns
// running top to bottom (writing-mode vertical-rl, its one vertical mode),
// whatever way the glyphs of its runs are turned.
[[nodiscard]] bool isVerticalText(const mdom::Node& text);

}  // namespace mrend
