#pragma once

#include <cstdint>
#include <string_view>

#include "pdf/colorspace/color_space_ref.h"

namespace quorrin::pdf::store {
class ArrayReader;
class Dictionary;
}  // namespace quorrin::pdf::store

namespace quorrin::pdf::render {

// Colour spaces nest through Indexed bases, Pattern and Separation
// alternates, ICC alternates and default spaces; indirect references can
// make such a chain loop. Deeper nesting raises runtime code 2.
inline constexpr int kMaxColorSpaceNesting = 8;

// What every step of one colour-space build shares.
struct ColorSpaceBuild {
  AppContext& context;
  const store::Dictionary* resources;
  int depth;

  // The same build one level deeper; raises runtime code 2 past the limit.
  [[nodiscard]] ColorSpaceBuild nested() const;
};

[[nodiscard]] RCPtr<imaging::ColorSpace> createFamily(const ColorSpaceBuild& build,
                                                      std::string_view name,
                                                      const store::ArrayReader* array, uint32_t flags);

}  // namespace quorrin::pdf::render
