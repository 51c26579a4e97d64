#pragma once

// The error record an operation raises, for the tests of every area that
// raises them (no test framework here).

#include <functional>

#include "runtime/error_record.h"

namespace quorrin::testing {

// The code of the error record `operation` raises, or -1 when it raises none.
inline int raisedCode(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const ErrorRecord& error) {
    return error.code;
  }
  return -1;
}

}  // namespace quorrin::testing
