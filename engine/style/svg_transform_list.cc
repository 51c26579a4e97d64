/*
 * Parses "transform" and "viewBox" text into struct values. A transform list is read from left to
 * right and multiplied into one matrix; only that product is kept, and both the list's text and
 * its answer to the "transform" query come from it. Each parser hands back a value of its own type
 * unchanged, and a malformed part makes the whole result null instead of a partial one.
 */
#include "style/svg_transform_list.h"

#include <cmath>
#include <cstring>

#include "foundation/struct_type.h"
#include "foundation/predefined_atoms.h"
#include "foundation/scanner.h"
#include "foundation/string.h"
#include "foundation/value_parsers.h"
#include "style/css_text_internal.h"
#include "style/svg_rect.h"
#include "style/svg_value_parsers.h"

namespace svg {
namespace {

using uft::Value;

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

bool answerTransform(const uft::StructDescriptor*, void* payload, const Value& iface, void* out) {
  if (iface.word() != uft::predefinedAtomBareWord(uft::atoms::k_transform)) return false;
  // The out pointer may be null when the caller only wants to know whether the interface is
  // answered.
  if (out != nullptr) *static_cast<Matrix*>(out) = static_cast<const TransformList*>(payload)->matrix;
  return true;
}

Value listString(const uft::StructDescriptor*, void* payload) {
  // Prints through a temporary svg::Matrix value, so the text shows the product and not the
  // transforms as written.
  return Matrix::make(static_cast<const TransformList*>(payload)->matrix).toString();
}

// The transform named by [name, name + length) with its arguments, or
// false for an unknown name or a wrong argument count.
bool makeTransform(const char* name, size_t length, const float* v, int n, Matrix* out) {
  // The name points into the attribute text and has no terminator, so its length is compared
  // first. The match is case-sensitive.
  auto is = [&](const char* word) {
    return std::strlen(word) == length && std::memcmp(name, word, length) == 0;
  };
  if (is("matrix") && n == 6) {
    *out = Matrix(v[0], v[1], v[2], v[3], v[4], v[5]);
  } else if (is("translate") && (n == 1 || n == 2)) {
    *out = Matrix(1, 0, 0, 1, v[0], n == 2 ? v[1] : 0);
  } else if (is("scale") && (n == 1 || n == 2)) {
    *out = Matrix(v[0], 0, 0, n == 2 ? v[1] : v[0], 0, 0);
  } else if (is("rotate") && (n == 1 || n == 3)) {
    // The angle stays a double until after the sine and cosine, and only the results are narrowed.
    double angle = v[0] * kRadiansPerDegree;
    float cosine = static_cast<float>(std::cos(angle));
    float sine = static_cast<float>(std::sin(angle));
    *out = Matrix(cosine, sine, -sine, cosine, 0, 0);
    // rotate(90 10 0) gives about Matrix(0, 1, -1, 0, 10, -10), which leaves the point (10, 0) in
    // place.
    if (n == 3) {
      // About (cx, cy): translate(cx, cy) rotate(a) translate(-cx, -cy).
      out->postMultiply(Matrix(1, 0, 0, 1, -v[1], -v[2]));
      out->preMultiply(Matrix(1, 0, 0, 1, v[1], v[2]));
    }
  } else if (is("skewX") && n == 1) {
    *out = Matrix(1, 0, static_cast<float>(std::tan(v[0] * kRadiansPerDegree)), 1, 0, 0);
  } else if (is("skewY") && n == 1) {
    *out = Matrix(1, static_cast<float>(std::tan(v[0] * kRadiansPerDegree)), 0, 1, 0, 0);
  } else {
    // A known name with a wrong number of arguments ends here too, such as "rotate" with two.
    return false;
  }
  return true;
}

// One transform at p: name, "(", up to six numbers, ")". Returns the
// position after it, or null when malformed.
const char* readTransform(const char* p, const char* end, Matrix* out) {
  const char* name = p;
  while (p < end && css::isAsciiLetter(*p)) ++p;
  size_t length = static_cast<size_t>(p - name);
  p = uft::skipSpaces(p, end);
  // Blanks may stand between the name and the bracket, but the name itself must have at least one
  // letter.
  if (length == 0 || p == end || *p != '(') return nullptr;
  ++p;
  float v[6];
  int n = 0;
  while (true) {
    // No comma is skipped before the first number, so "translate(,5)" fails at the number.
    p = n == 0 ? uft::skipSpaces(p, end) : uft::skipSpacesAndComma(p, nullptr, end);
    if (p < end && *p == ')') break;
    double number = 0;
    const char* stop = uft::parseDouble(p, &number, end);
    // The count is tested before the write below, so a seventh number is refused and never lands
    // past the end of v.
    if (stop == p || n == 6) return nullptr;
    v[n++] = css::narrowToFloat(number);
    p = stop;
  }
  if (!makeTransform(name, length, v, n, out)) return nullptr;
  // The loop left p on the closing bracket, so the next transform is looked for just behind it.
  return p + 1;
}

class TransformListParser final : public uft::ValueParser {
 public:
  Value parse(uft::ParseContext*, const Value& text) const override {
    if (TransformList::fromValue(text) != nullptr) return text;
    css::TextBytes bytes(text);
    const char* p = uft::skipSpaces(bytes.begin(), bytes.end());
    // Blank text gives null, not an identity list.
    if (p == bytes.end()) return Value();
    Matrix product;
    while (p < bytes.end()) {
      Matrix next;
      p = readTransform(p, bytes.end(), &next);
      if (p == nullptr) return Value();
      // Multiplying on the right keeps the written order: translate(10 0) scale(2) gives Matrix(2,
      // 0, 0, 2, 10, 0), which takes x = 1 to 2 and then to 12.
      product.postMultiply(next);
      p = uft::skipSpacesAndComma(p, nullptr, bytes.end());
    }
    return TransformList::make(product);
  }
  // These are the first letters of the names makeTransform knows, so a new name with another
  // initial has to be added here as well.
  const char* firstChars() const override { return "mstr"; }
};

class ViewBoxParser final : public uft::ValueParser {
 public:
  Value parse(uft::ParseContext*, const Value& text) const override {
    if (RealRect::fromValue(text) != nullptr) return text;
    css::TextBytes bytes(text);
    const char* p = bytes.begin();
    float v[4];
    for (float& part : v) {
      // Blanks, and a comma after the first number.
      const char* start = &part == v ? uft::skipSpaces(p, bytes.end())
                                     : uft::skipSpacesAndComma(p, nullptr, bytes.end());
      double number = 0;
      p = uft::parseDouble(start, &number, bytes.end());
      // Fewer than four numbers give null.
      if (p == start) return Value();
      part = css::narrowToFloat(number);
    }
    // Only blanks may follow the fourth number. The sizes are not checked for sign here, so code
    // that divides by them has to test them first.
    if (uft::skipSpaces(p, bytes.end()) != bytes.end()) return Value();
    return RealRect::make(v[0], v[1], v[2], v[3]);
  }
  const char* firstChars() const override { return nullptr; }
};

}  // namespace

const uft::StructDescriptor* TransformList::descriptor() {
  static const uft::StructDescriptor record = [] {
    uft::StructDescriptor made = uft::StructTypeOps<TransformList>::make("svg::TransformList");
    made.toString = listString;
    made.query = answerTransform;
    return made;
  }();
  return &record;
}

const TransformList* TransformList::fromValue(const Value& value) {
  return uft::structPayload<TransformList>(value, descriptor());
}

Value TransformList::make(const Matrix& matrix) {
  return uft::makeStruct<TransformList>(descriptor(), matrix);
}

uft::ValueParser* transformListParser() {
  static TransformListParser parser;
  return &parser;
}

uft::ValueParser* viewBoxParser() {
  static ViewBoxParser parser;
  return &parser;
}

}  // namespace svg
