#pragma once

#include "foundation/value.h"

namespace css {

// CSS terms as Values:
//   number             a float Value ("0" is the float 0)
//   percentage         css::Length with the unit "%"
//   dimension          css::Length with the unit lowered ("1.5EM" is 1.5 "em")
//   identifier         its atom, as written
//   string             css::QuotedString
//   #rgb, #rrggbb      css::RGBColor (another hash: the atom of "#name")
//   rgb(...)           css::RGBColor (null term when malformed)
//   url(...)           css::URLValue
//   other function     the atom of its whole text ("counter(item)")
//   "," "/", and "+" or "-" not before a number: their one-character atom
// A "+" or "-" right before a number signs it.

// The term list in [begin, end): one term gives that term, several give a
// uft::Tuple of the terms in order, nothing gives null. A malformed term (a
// bad string or URL, an unclosed or malformed rgb(), a stray bracket) makes
// the whole list null.
[[nodiscard]] uft::Value parseTermList(const char* begin, const char* end);

}  // namespace css
