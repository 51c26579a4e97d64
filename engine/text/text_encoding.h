#pragma once

#include <cstdint>
#include <string_view>

// Decoders of the three Unicode encoding forms, as used to append text to a
// run, and three small text helpers.
//
// A forward decoder reads the code point at *position (positions count code
// units: bytes, 16-bit or 32-bit units) and returns a scalar value >= 0 with
// *position moved past it, -1 when *position is already at end (position
// unchanged), or -2 for ill-formed input with *position moved past the
// ill-formed part. A backward decoder returns the code point that ends at
// *position and moves *position back to its start; -1 when *position <= start.
namespace mtext::cts {

// The decoder signature taken by TextRun::appendText; `text` is the caller's
// array of code units.
using DecodeFunction = int32_t (*)(const void* text, int32_t* position, int32_t end);

int32_t nextUtf8(const void* bytes, int32_t* position, int32_t end);
// nextUtf8 past its one-byte case: the code point at *position < end,
// whose lead byte is 0x80 or above.
int32_t nextUtf8Sequence(const void* bytes, int32_t* position, int32_t end);
// nextUtf8 with its one-byte case in line, for loops over every character
// of text that is mostly ASCII.
inline int32_t nextUtf8Inline(const void* bytes, int32_t* position, int32_t end) {
  const auto* s = static_cast<const uint8_t*>(bytes);
  const int32_t p = *position;
  if (p >= end) return -1;
  if (s[p] < 0x80) {
    *position = p + 1;
    return s[p];
  }
  return nextUtf8Sequence(bytes, position, end);
}
int32_t previousUtf8(const void* bytes, int32_t start, int32_t* position);
int32_t nextUtf16(const void* units, int32_t* position, int32_t end);
int32_t previousUtf16(const void* units, int32_t start, int32_t* position);
// UTF-32 without validation: the unit itself.
int32_t nextUtf32(const void* units, int32_t* position, int32_t end);
int32_t previousUtf32(const void* units, int32_t start, int32_t* position);

// Converts `count` UTF-16 units to NUL-terminated UTF-8 in bytes[0, *size).
// A unit 0 ends the input early. A surrogate that is not part of a well-formed
// pair becomes U+FFFD. Returns 1 and sets *size to the bytes written including
// the terminator, or 0 when a code point or the terminator does not fit (what
// was written stays).
int32_t utf16ToUtf8(const uint16_t* units, int32_t count, char* bytes, int32_t* size);

// Writes `cp` as UTF-8 at bytes[*at] and moves *at past it when its last
// byte lands below `size`; false (nothing written) otherwise.
bool putUtf8(uint32_t cp, char* bytes, int32_t* at, int32_t size);

// The characters of UTF-8 text: every byte but continuation bytes, so one
// per code point of well-formed text. `bytes` is below 2^31 bytes long, as
// the text of every run is.
int32_t utf8CharacterCount(std::string_view bytes);

// Finds the first occurrence of the NUL-terminated token in the NUL-terminated
// text at *cursor; returns 1 and moves *cursor past it, or 0. With anchored
// non-zero the occurrence must start at *cursor.
int32_t consumeToken(const char** cursor, const char* token, int32_t anchored);

}  // namespace mtext::cts
