/*
 * Turns CSS length text into struct values and those values into user units or pixels. Text passes
 * through LengthParser and scanLength into Length::make, which stores the unit as an atom; the
 * conversions then pick their rule by comparing that atom. resolve always ends in a number and
 * asks the LengthContext for whatever depends on the node, while toPixels converts only what needs
 * no such node value and hands the rest back as it came.
 */
#include "style/css_length.h"

#include <cstring>
#include <string>

#include "foundation/struct_type.h"
#include "foundation/number_format.h"
#include "foundation/predefined_atoms.h"
#include "foundation/scanner.h"
#include "foundation/string.h"
#include "foundation/string_buffer.h"
#include "foundation/value_parsers.h"
#include "style/css_text_internal.h"

namespace css {
namespace {

using uft::Value;

// Inches per unit.
constexpr float kInchPerCm = 0.39370078f;
constexpr float kInchPerMm = 0.03937008f;
constexpr float kInchPerPt = 0.013888889f;
constexpr float kInchPerPc = 1.0f / 6.0f;

Value lengthString(const uft::StructDescriptor*, void* payload) {
  const Length* length = static_cast<const Length*>(payload);
  uft::NumberText number = uft::formatDouble(length->magnitude);
  std::string text(number.text, number.length);
  if (length->unit.isString()) {
    text.append(uft::String::data(length->unit), uft::String::length(length->unit));
  }
  return uft::String::fromBytes(text.data(), text.size());
}


// A comparison of words, not of text. It works because Length::init stores string units as atoms.
bool hasUnit(const Length& length, uft::AtomIndex unit) {
  return length.unit.word() == uft::predefinedAtomBareWord(unit);
}

bool unitIs(const Length& length, const char* unit) {
  return length.unit.isString() && uft::String::equalsCString(length.unit, unit);
}

// The context's value of configuration as a number, or 1 when there is none.
float contextFactor(LengthContext* context, const Value& configuration) {
  if (context == nullptr || configuration.isNull()) return 1.0f;
  Value value = context->attributeValue(configuration);
  if (value.isNull()) return 1.0f;
  return static_cast<float>(value.toDouble());
}

// Inches per unit for the absolute units, or 0 for any other unit.
float inchesPerUnit(const Length& length) {
  // Zero can serve as the answer for other units because no absolute unit has that factor. Both
  // conversions test for it before they multiply by the dpi.
  if (hasUnit(length, uft::atoms::k_in)) return 1.0f;
  if (hasUnit(length, uft::atoms::k_cm)) return kInchPerCm;
  if (unitIs(length, "mm")) return kInchPerMm;
  if (hasUnit(length, uft::atoms::k_pt)) return kInchPerPt;
  if (unitIs(length, "pc")) return kInchPerPc;
  return 0.0f;
}

class LengthParser final : public uft::ValueParser {
 public:
  Value parse(uft::ParseContext*, const Value& text) const override {
    if (Length::isLength(text)) return text;
    TextBytes bytes(text);
    const char* begin = skipBlanks(bytes.begin(), bytes.end());
    const char* end = trimBlanks(begin, bytes.end());
    float magnitude = 0;
    Value unit;
    const char* stop = scanLength(begin, end, &magnitude, &unit);
    // The whole trimmed text has to be one length: "abc" stops at the beginning, "12px 3" stops
    // before the end, and both give null.
    if (stop == begin || stop != end) return Value();
    // The px default belongs to the parser alone. scanLength reports a missing unit as null, so
    // its other callers can tell "12" from "12px".
    if (unit.isNull()) unit = uft::predefinedAtom(uft::atoms::k_px);
    return Length::make(magnitude, unit);
  }
  const char* firstChars() const override { return kNumberFirstChars; }
};

const LengthParser kLengthParser;

}  // namespace

// One object serves every caller, as the parser keeps no state. The object itself is const, so
// nothing may be written through this pointer.
uft::ValueParser* const lengthParser = const_cast<LengthParser*>(&kLengthParser);

const uft::StructDescriptor* Length::descriptor() {
  // Made on first use: static initialisers elsewhere may parse lengths.
  static const uft::StructDescriptor record = [] {
    uft::StructDescriptor made = uft::StructTypeOps<Length>::make("css::Length");
    made.toString = lengthString;
    return made;
  }();
  return &record;
}

const Length* Length::fromValue(const Value& value) {
  return uft::structPayload<Length>(value, descriptor());
}

void Length::init(void* payload, float magnitude, const Value& unit) {
  // Constructs in place without destroying earlier content, so the payload must be fresh.
  // Atomizing a string unit is what lets hasUnit compare words.
  new (payload) Length{magnitude, unit.isString() ? unit.atomize() : unit};
}

Value Length::make(float magnitude, const Value& unit) {
  Value result;
  init(result.allocStruct(descriptor()), magnitude, unit);
  return result;
}

Value Length::make(float magnitude, const char* unit) {
  return make(magnitude, uft::String::atomFromCString(unit));
}

bool Length::equals(const Value& a, const Value& b) {
  const Length* x = fromValue(a);
  const Length* y = fromValue(b);
  if (x == nullptr || y == nullptr) return false;
  // Compares what was written, not the size it stands for: 1in and 96px are unequal even at 96
  // dpi.
  return x->magnitude == y->magnitude && x->unit == y->unit;
}

const Value& Length::zeroPercent() {
  static const Value value = make(0.0f, uft::predefinedAtom(uft::atoms::kPercent));
  return value;
}

const Value& Length::fiftyPercent() {
  static const Value value = make(50.0f, uft::predefinedAtom(uft::atoms::kPercent));
  return value;
}

const Value& Length::hundredPercent() {
  static const Value value = make(100.0f, uft::predefinedAtom(uft::atoms::kPercent));
  return value;
}

float Length::resolve(const Value& value, LengthContext* context, const Value& axis) {
  if (value.isFloat()) return value.asFloat();
  if (value.isNull()) return 0.0f;
  const Length* length = fromValue(value);
  if (length == nullptr) return static_cast<float>(value.toDouble());
  float n = length->magnitude;
  // If the context gives 200 for axis, 50% becomes 0.01 x 50 x 200 = 100. Where contextFactor
  // falls back to 1, the same length gives 0.5.
  if (hasUnit(*length, uft::atoms::kPercent)) return 0.01f * n * contextFactor(context, axis);
  if (hasUnit(*length, uft::atoms::k_em)) {
    return n * contextFactor(context, uft::predefinedAtom(uft::atoms::k_em));
  }
  if (hasUnit(*length, uft::atoms::k_ex)) {
    return n * contextFactor(context, uft::predefinedAtom(uft::atoms::k_ex));
  }
  if (hasUnit(*length, uft::atoms::k_rem)) {
    return n * (context ? context->rootFontSize() : LengthContext::kDefaultRootFontSize);
  }
  float inches = inchesPerUnit(*length);
  // At 96 dpi, 72pt is 72 x 0.013888889 = 1 inch and so 96, and 1pc is 96 / 6 = 16.
  if (inches != 0.0f) return n * inches * (context ? context->dpi() : LengthContext::kDefaultDpi);
  return n;
}

Value Length::toPixels(const Value& value, LengthContext* context) {
  if (value.isFloat()) return value;
  if (value.isString()) {
    TextBytes bytes(value);
    double number = 0;
    const char* stop = uft::parseDouble(bytes.begin(), &number, bytes.end());
    // Only a string that is a number from end to end becomes a float. "12px" held as a string is
    // returned as it is, and so is an empty one.
    if (stop != bytes.begin() && stop == bytes.end()) {
      return Value::fromFloat(narrowToFloat(number));
    }
    return value;
  }
  const Length* length = fromValue(value);
  if (length == nullptr) return value;
  float dpi = context ? context->dpi() : LengthContext::kDefaultDpi;
  if (hasUnit(*length, uft::atoms::k_px)) return Value::fromFloat(length->magnitude);
  if (hasUnit(*length, uft::atoms::k_rem)) {
    float root = context ? context->rootFontSize() : LengthContext::kDefaultRootFontSize;
    return Value::fromFloat(length->magnitude * root);
  }
  float inches = inchesPerUnit(*length);
  if (inches != 0.0f) return Value::fromFloat(length->magnitude * inches * dpi);
  // Percentages, em and ex lengths and unknown units end here, because inchesPerUnit gives 0 for
  // them.
  return value;
}

const char* scanLength(const char* begin, const char* end, float* magnitude, Value* unit) {
  const char* number = scanNumber(begin, end, magnitude);
  // Returns before unit is touched, so the caller's unit keeps its value when there is no number.
  if (number == begin) return begin;
  *unit = Value();
  if (number < end && *number == '%') {
    *unit = uft::predefinedAtom(uft::atoms::kPercent);
    return number + 1;
  }
  const char* p = number;
  while (p < end && isAsciiLetter(*p)) ++p;
  // All the letters are taken as one unit and none is refused: "3foo" gives the unit "foo", which
  // resolve later treats as a bare 3.
  if (p != number) *unit = lowerAtom(number, p);
  return p;
}

}  // namespace css
