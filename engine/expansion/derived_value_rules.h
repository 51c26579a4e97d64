#pragma once

// Derived-value rules: forwarders that compute one attribute of a generated
// element from several attributes of its source element (the path of an
// SVG shape, the transform of a viewport, the width of a table cell, the
// page size of a page master). Each rule is its own forwarder class with one
// instance shared by every element and document; it keeps no state and
// ignores writes. Inputs are read in a fixed order through the accessor;
// lengths resolve against the context node (ForwardingLengthContext).

#include <cstdint>

#include "foundation/value.h"

namespace xda {

enum class DerivedRule : uint8_t {
  // Shapes and SVG geometry.
  kRectPath,
  kPageRectPath,
  kCirclePath,
  kEllipsePath,
  kLinePath,
  kUseTransform,
  kViewportTransform,
  kViewBoxTransform,
  kViewportClip,
  kIntrinsicHeight,
  kStopOffset,
  // Embedded objects and replaced elements.
  kEmbeddedNodeType,
  kEmbeddedFloat,
  kEmbedWidth,
  kEmbedHeight,
  kSvgWidth,
  kSvgHeight,
  // Blocks, lists and tables.
  kBlockTextAlign,
  kListItemValue,
  kAttributeWidth,
  kAttributeHeight,
  kCaptionSide,
  kBackgroundColor,
  kBorderSpacing,
  // Page roots: values of the splicing layer's environment.
  kPageWidth,
  kPageHeight,
  kHostWidth,
  kHostHeight,
  kPageLayout,
  kPageMargin,
  kMasterReference,
  kCount
};

// The shared "xda::AttributeForwarderRef" Value of a rule (not owning; the
// rule lives as long as the library). No reference added.
[[nodiscard]] const uft::Value& derivedValueRule(DerivedRule rule);

}  // namespace xda
