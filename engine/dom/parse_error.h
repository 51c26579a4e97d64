#pragma once

#include <cstdint>

#include "foundation/value.h"

namespace mdom {

// The report of a failed XML parse: a message ("unknown error" when made
// without one) and a code (-1 when made without one).
class ParseError {
 public:
  ParseError();
  explicit ParseError(const uft::Value& message);
  explicit ParseError(int32_t code);

  // The message, with a reference for the caller.
  [[nodiscard]] uft::Value message() const { return m_message; }
  [[nodiscard]] int32_t code() const { return m_code; }

 private:
  uft::Value m_message;
  int32_t m_code;
};

}  // namespace mdom
