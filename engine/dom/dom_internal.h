#pragma once

#include <cstddef>
#include <string>

#include "foundation/value.h"

namespace mdom {

// The atom of a NUL-terminated UTF-8 text; a new reference for the caller.
// Callers keep the atoms they use often in function-local statics.
[[nodiscard]] uft::Value makeAtom(const char* text);

// The bytes of a value's string form, read in place: the string it holds
// keeps them; empty for null.
class TextBytes {
 public:
  explicit TextBytes(const uft::Value& value);
  [[nodiscard]] const char* data() const { return m_data; }
  [[nodiscard]] size_t size() const { return m_size; }

 private:
  uft::Value m_text;
  const char* m_data = "";
  size_t m_size = 0;
};

// The bytes of a value's string form as a copy; empty for null.
[[nodiscard]] std::string bytesOf(const uft::Value& value);

}  // namespace mdom
