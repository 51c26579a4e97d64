/*
 * Makes the affine matrix usable as a uft::Value by registering a struct type with its own text
 * form and its own answer to the "transform" query. Values are built through make, and read either
 * by exact type with fromValue or through queryTransform, which accepts whatever type answers that
 * query.
 */
#include "style/svg_matrix.h"

#include <cstring>
#include <string>

#include "foundation/number_format.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/struct_type.h"

namespace svg {
namespace {

using uft::Value;

// A null out only asks whether the interface is supported. Otherwise out needs room for all six
// floats.
bool answerTransform(const uft::StructDescriptor*, void* payload, const Value& iface, void* out) {
  if (iface.word() != uft::predefinedAtomBareWord(uft::atoms::k_transform)) return false;
  if (out != nullptr) *static_cast<Matrix*>(out) = *static_cast<const Matrix*>(payload);
  return true;
}

// Writes the parts in the order a to f: a translation by 10 and 20 lists 1, 0, 0, 1, 10, 20.
Value matrixString(const uft::StructDescriptor*, void* payload) {
  const Matrix* m = static_cast<const Matrix*>(payload);
  const float parts[] = {m->a, m->b, m->c, m->d, m->e, m->f};
  std::string text = "matrix(";
  for (int i = 0; i < 6; ++i) {
    uft::NumberText number = uft::formatDouble(parts[i]);
    if (i > 0) text.push_back(' ');
    text.append(number.text, number.length);
  }
  text.push_back(')');
  return uft::String::fromBytes(text.data(), text.size());
}

}  // namespace

const uft::StructDescriptor* Matrix::descriptor() {
  // Built on the first call and kept for the life of the process, so every caller gets the same
  // address.
  static const uft::StructDescriptor record = [] {
    uft::StructDescriptor made = uft::StructTypeOps<Matrix>::make("svg::Matrix");
    made.toString = matrixString;
    made.query = answerTransform;
    return made;
  }();
  return &record;
}

const Matrix* Matrix::fromValue(const Value& value) {
  return uft::structPayload<Matrix>(value, descriptor());
}

Value Matrix::make(const Matrix& matrix) { return uft::makeStruct<Matrix>(descriptor(), matrix); }

Value Matrix::sharedTranslation(float tx, float ty) { return make(Matrix(1, 0, 0, 1, tx, ty)); }

bool Matrix::queryTransform(const Value& value, Matrix* out) {
  // The query writes into a local, so a failed one can't disturb *out.
  Matrix answer;
  if (!value.query(uft::predefinedAtom(uft::atoms::k_transform), &answer)) return false;
  *out = answer;
  return true;
}

}  // namespace svg
