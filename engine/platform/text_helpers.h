#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/data_string.h"

namespace dp {

// Conversions between platform values and percent-encoded, base64 and date
// text. Each value-returning helper answers the null value for a null input;
// nothing here fails otherwise, except where a comment says so.

// "%XX" escapes decoded and "+" read as a blank; a "%" not followed by two
// hexadecimal digits stays as text.
[[nodiscard]] String urlDecode(const String& text);
// Bytes below 0x21 or above 0x7E and # ? @ + % & ; ^ written as "%XX"
// (upper-case hexadecimal); "/" and ":" stay.
[[nodiscard]] String urlEncode(const String& text);

// Base64 of the RFC 4648 alphabet with "=" as padding. Decoding skips bytes
// outside the alphabet and stops at the first "=" or at the end; a final
// group of two or three characters gives one or two bytes.
[[nodiscard]] Data base64Decode(const String& text);
[[nodiscard]] String base64Encode(const Data& bytes);

// The "Into" forms write at most `capacity` bytes or characters into
// `buffer` (which may be null when the capacity is 0) and return the full
// decoded or encoded count, so that a first call with no buffer measures.
// Base64 decoding never answers -1.
ptrdiff_t base64DecodeInto(const char* text, uint8_t* buffer, size_t capacity);
size_t base64EncodeInto(const uint8_t* bytes, size_t length, char* buffer, size_t capacity);
// Percent decoding: "%" and exactly two hexadecimal digits give one byte, "+"
// gives a blank, every other byte is copied. A "%" followed by one digit and
// then anything else is kept as text; a "%" not followed by a digit at all
// makes the result -1 (malformed text).
ptrdiff_t percentDecodeInto(const char* text, uint8_t* buffer, size_t capacity);

// A decoder of NUL-terminated text: base64DecodeInto or percentDecodeInto.
using TextDecoder = ptrdiff_t (*)(const char* text, uint8_t* buffer, size_t capacity);
// Exactly the decoded bytes of the text, in a new buffer: empty but not null
// for an empty result; null when the decoder answers -1.
[[nodiscard]] Data decodeText(const char* text, TextDecoder decoder);

// Milliseconds since 1970-01-01T00:00:00Z as W3C date-time text
// ("YYYY-MM-DDThh:mm:ssZ").
[[nodiscard]] String formatDate(int64_t unixMillis);
// W3C date-time text as milliseconds since 1970-01-01T00:00:00Z; 0 when the
// text does not start with a four-digit year (so 0 is also the answer for
// 1970-01-01T00:00:00Z itself).
[[nodiscard]] int64_t parseDate(const String& text);

}  // namespace dp
