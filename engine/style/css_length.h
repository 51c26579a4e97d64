#pragma once

#include "foundation/value.h"

namespace uft {
class ValueParser;
struct StructDescriptor;
}  // namespace uft

namespace css {

// What resolving a length asks of the place where it is used: the value of a
// configuration at the node being computed (the percentage base of an axis,
// and the atoms "em" and "ex" for the font metrics), and the document's
// resolution and root font size. The expansion layer implements it; a null
// context means "nothing known" (percentages and font units give the bare
// number, 96 dpi, root font size 14).
class LengthContext {
 public:
  static constexpr float kDefaultDpi = 96.0f;
  static constexpr float kDefaultRootFontSize = 14.0f;

  virtual ~LengthContext() = default;
  // The value of configuration at the context's node, or null.
  [[nodiscard]] virtual uft::Value attributeValue(const uft::Value& configuration) = 0;
  [[nodiscard]] virtual float dpi() { return kDefaultDpi; }
  [[nodiscard]] virtual float rootFontSize() { return kDefaultRootFontSize; }
};

// The struct type "css::Length": a magnitude and a unit atom ("%" marks a
// percentage, "px", "em", ...). Two lengths are equal when magnitude and unit
// are equal.
struct Length {
  float magnitude;
  uft::Value unit;  // atom

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static bool isLength(const uft::Value& value) {
    return value.isStructOf(descriptor());
  }
  // The payload when value is a length, else null.
  [[nodiscard]] static const Length* fromValue(const uft::Value& value);
  // A new length value (count 1) of the magnitude and unit (made an atom).
  [[nodiscard]] static uft::Value make(float magnitude, const uft::Value& unit);
  [[nodiscard]] static uft::Value make(float magnitude, const char* unit);
  // Fills a fresh payload (from Value::allocStruct(descriptor())).
  static void init(void* payload, float magnitude, const uft::Value& unit);
  [[nodiscard]] static bool equals(const uft::Value& a, const uft::Value& b);

  // Shared values made once: 0%, 50% and 100%. Read only; a keeper takes its
  // own reference.
  [[nodiscard]] static const uft::Value& zeroPercent();
  [[nodiscard]] static const uft::Value& fiftyPercent();
  [[nodiscard]] static const uft::Value& hundredPercent();

  // The value in user units. A float is returned unchanged, null gives 0 and
  // any other non-length Value its number (Value::toDouble). By unit: "%"
  // takes 0.01 x magnitude of the context's value of axis (the magnitude
  // alone when that is null), "em" and "ex" the magnitude times the
  // context's "em" or "ex" value, "in", "cm", "mm" and "pt" convert through
  // the context's dpi, "pc" is 1/6 in, "rem" takes the root font size; any
  // other unit ("px" included) gives the magnitude. Never raises.
  [[nodiscard]] static float resolve(const uft::Value& length, LengthContext* context,
                                     const uft::Value& axis);
  // The value as pixels where it is absolute: a float Value for "in", "cm",
  // "mm", "pt", "pc", "px" and "rem"; a float unchanged; a numeric string its
  // float; every other Value (a percentage, an em length, an atom) unchanged.
  [[nodiscard]] static uft::Value toPixels(const uft::Value& length, LengthContext* context);
};

// The static length parser: "01234567890.+-" first; a length of the whole
// text (a bare number is a "px" length), or null.
extern uft::ValueParser* const lengthParser;

// Reads a number and a unit from [begin, end): optional sign, digits with an
// optional fraction, then "%" or a unit name (ASCII letters, lowered), or no
// unit. Returns the position after what was read, or begin when no number
// starts there. unit receives the unit atom (null for none).
const char* scanLength(const char* begin, const char* end, float* magnitude, uft::Value* unit);

}  // namespace css
