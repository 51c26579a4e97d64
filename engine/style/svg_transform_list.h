#pragma once

#include "foundation/value.h"
#include "style/svg_matrix.h"

namespace uft {
struct StructDescriptor;
}

namespace svg {

// The struct type "svg::TransformList": the parsed value of a "transform"
// attribute, kept as the product of its transforms (the last one written is
// applied first). It answers the interface "transform" with its matrix, as
// svg::Matrix values do.
struct TransformList {
  Matrix matrix;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  // The payload when value is a transform list, else null.
  [[nodiscard]] static const TransformList* fromValue(const uft::Value& value);
  // A new value (count 1).
  [[nodiscard]] static uft::Value make(const Matrix& matrix);
};

}  // namespace svg
