#pragma once

#include <cstddef>
#include <cstdint>

namespace uft {

class Value;

// Small scanners on which the engine's text parsers are built. Each works on
// the byte range [begin, end) and returns the position just after what it
// consumed, or begin when it consumed nothing. None skips blanks unless its
// name says so, none reads a byte at or beyond end, and none depends on the
// process locale. Nothing here raises or reports an error.
//
// A blank is a byte from 0x01 to 0x20 (NUL and bytes 0x80 and above are not).

// Decimal integer: optional "+" or "-", then at least one digit. `out` is
// written only when digits were found. A value beyond the type's range
// saturates at its minimum or maximum.
const char* parseInt(const char* begin, int32_t* out, const char* end);
const char* parseInt64(const char* begin, int64_t* out, const char* end);

// Decimal number: optional sign, mantissa ("12", "12.", "12.5" or ".5"),
// optional exponent ("e" or "E", optional sign, digits). An "e" not followed
// by a digit (or by a sign and a digit) stays unconsumed, except when the
// range ends right after it. Exponents beyond any double's range saturate.
// parseDouble leaves `out` unchanged when there is no number; parseFloat then
// stores 0.
const char* parseDouble(const char* begin, double* out, const char* end);
const char* parseFloat(const char* begin, float* out, const char* end);

// The number at the start of a NUL-terminated text (not null), or 0.
[[nodiscard]] double cStringToDouble(const char* text);

// The number that fills the range [bytes, bytes + length), blanks before it
// allowed, as a float; 0 when there is none. Plain decimal text takes a fast
// path; other forms are read by the number grammar above, which does not skip
// blanks. Reads only the given range.
[[nodiscard]] float bytesToFloat(const char* bytes, size_t length);

// The run of name bytes (ASCII letters, digits, "_", and "-" when
// allowHyphen) at begin. When the run is not empty, its atom is assigned to
// *out (the previous value released); otherwise *out is left alone.
const char* scanNameToken(const char* begin, Value* out, bool allowHyphen, const char* end);

// The first position at or after begin whose byte is not a blank, or end.
[[nodiscard]] const char* skipSpaces(const char* begin, const char* end);

// The run of bytes above 0x20 (bytes 0x80 to 0xFF included) at begin. When
// the run is not empty and out is not null, a new string (not an atom) of the
// run is assigned to *out.
const char* scanToken(const char* begin, Value* out, const char* end);

// Skips blanks, at most one comma and the blanks after it. *sawComma, when
// given, is set to 1 when a comma was passed, else 0.
const char* skipSpacesAndComma(const char* begin, int* sawComma, const char* end);

// True when the bytes form a name: the first byte an ASCII letter, ":", "_"
// or a byte 0x80 and above; later bytes may also be ".", "-" or a digit.
// True for length 0. Bytes 0x80 and above are not decoded.
[[nodiscard]] bool isXMLName(const char* bytes, size_t length);

// 1 when the code point has the White_Space property (as of Unicode 6.2,
// which still counts U+180E), else 0.
[[nodiscard]] int lookupCharClass(uint32_t codePoint);

}  // namespace uft
