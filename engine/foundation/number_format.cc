#include "foundation/number_format.h"

#include <charconv>

namespace uft {

namespace {

// std::to_chars never looks at the locale.
template <typename... Args>
NumberText format(Args... args) {
  NumberText out;
  std::to_chars_result result = std::to_chars(out.text, out.text + sizeof(out.text) - 1, args...);
  out.length = static_cast<size_t>(result.ptr - out.text);
  out.text[out.length] = '\0';
  return out;
}

}  // namespace

NumberText formatInteger(int64_t value) { return format(value); }

NumberText formatDouble(double value) {
  // "%g" is the general form with precision 6, which to_chars reproduces
  // exactly as printf in the C locale writes it.
  return format(value, std::chars_format::general, 6);
}

}  // namespace uft
