#include "runtime/store_object.h"

#include <cstring>

#include "runtime/error_record.h"

namespace quorrin::pdf::store {

namespace {

// Offset of a name's bytes in its body, after the length and one byte.
constexpr size_t kNameTextOffset = 5;

const Object& checked(const Object& object, ObjectType expected) {
  if (object.type() != expected) raiseMalformedData();
  return object;
}

}  // namespace

Object::Object(const Object& object, ObjectType expected) : Object(checked(object, expected)) {}

bool Name::equals(const char* text) const {
  const auto* body = reinterpret_cast<const unsigned char*>(node()->value);
  uint32_t length;
  std::memcpy(&length, body, sizeof length);
  return std::strlen(text) == length &&
         std::memcmp(body + kNameTextOffset, text, length) == 0;
}

}  // namespace quorrin::pdf::store
