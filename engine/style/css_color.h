#pragma once

#include <cstdint>

#include "foundation/value.h"

namespace uft {
struct StructDescriptor;
}

namespace css {

// The struct type "css::RGBColor": red, green and blue in [0, 1], then a
// fourth Value (the text the colour was written as, an atom; the empty-string
// atom in derived colours). Equality compares the three components only.
struct RGBColor {
  float red;
  float green;
  float blue;
  uft::Value text;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static bool isColor(const uft::Value& value) {
    return value.isStructOf(descriptor());
  }
  // The payload when value is a colour, else null.
  [[nodiscard]] static const RGBColor* fromValue(const uft::Value& value);
  // A new colour value (count 1).
  [[nodiscard]] static uft::Value make(float red, float green, float blue,
                                       const uft::Value& text);
  // From 8-bit components (each divided by 255).
  [[nodiscard]] static uft::Value fromBytes(uint8_t red, uint8_t green, uint8_t blue,
                                            const uft::Value& text);
  [[nodiscard]] static bool equals(const uft::Value& a, const uft::Value& b);
};

// The colour written in [begin, end) (no surrounding blanks): one of the 147
// named colours (any case), "#rgb", "#rrggbb", or "rgb(r, g, b)" with three
// integers or three percentages (clamped to the range). Null otherwise.
[[nodiscard]] uft::Value parseColor(const char* begin, const char* end);

// The named-colour table, in alphabetical order.
struct NamedColor {
  const char* name;
  uint32_t rgb;  // 0xRRGGBB
};
inline constexpr int kNamedColorCount = 147;
[[nodiscard]] const NamedColor* namedColors();
// The 0xRRGGBB of a lower-case name, or -1.
[[nodiscard]] int32_t lookupNamedColor(const char* begin, const char* end);

}  // namespace css
