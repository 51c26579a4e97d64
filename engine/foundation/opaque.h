#pragma once

#include "foundation/value.h"

namespace uft {

struct StructDescriptor;

// A native pointer carried in a Value. The pointee is never owned, counted or
// freed: whoever wraps a pointer keeps the pointee alive while the value is in
// use. A pointer whose two low bits are 0 lives in the word itself (pointer |
// 3, the integer tag), without allocation; any other pointer is boxed in a
// struct of type "uft::OpaqueStruct".
class OpaqueStruct {
 public:
  [[nodiscard]] static const StructDescriptor* descriptor();

  // A Value for the pointer; one reference for the caller when boxed.
  [[nodiscard]] static Value wrap(const void* pointer);
  // The pointer of a Value made by wrap.
  [[nodiscard]] static void* unwrap(const Value& value);
  // True for any integer-tagged word (an ordinary integer included) and for a
  // boxed pointer; false otherwise, null included.
  [[nodiscard]] static bool isOpaque(const Value& value);
};

}  // namespace uft
