#pragma once

#include <cstddef>
#include <cstdint>

namespace uft {

// The decimal text of a number, as printf's "%d"/"%lld" and "%g" write it in
// the C locale, whatever the process locale is ("%g" always prints a dot).
// Every number's text fits: "%g" needs at most 13 bytes, "%lld" 20.
struct NumberText {
  char text[32];  // NUL-terminated
  size_t length;  // bytes before the NUL
};

// "%lld" (and "%d" for every 32-bit value).
[[nodiscard]] NumberText formatInteger(int64_t value);
// "%g": six significant digits, trailing zeros dropped; "nan", "inf" and
// their negative forms as printf writes them.
[[nodiscard]] NumberText formatDouble(double value);

}  // namespace uft
