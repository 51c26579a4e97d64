#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quorrin {

// Class bits of bytes in PDF's syntax, shared by the input stream's
// scanners and the tokenizers of objects and content streams.
enum CharClassBit : uint8_t {
  kWhiteSpace = 0x01,     // NUL, TAB, LF, FF, CR, space
  kDelimiter = 0x02,      // ( ) < > [ ] { } / %
  kNotDigit = 0x04,       // every byte but 0-9
  kNotHexOrSpace = 0x08,  // every byte but 0-9, A-F, a-f, white space and 0xFF
  kStringSpecial = 0x10,  // \ ( )
  kOctalDigit = 0x20,     // 0-7
  kEndOfLine = 0x40,      // LF, CR
};

// The class bits of every byte value.
extern const std::array<uint8_t, 256> charClass;

[[nodiscard]] inline bool isWhiteSpace(uint8_t byte) { return (charClass[byte] & kWhiteSpace) != 0; }
[[nodiscard]] inline bool isDelimiterOrSpace(uint8_t byte) {
  return (charClass[byte] & (kWhiteSpace | kDelimiter)) != 0;
}
[[nodiscard]] inline bool isDigit(uint8_t byte) { return (charClass[byte] & kNotDigit) == 0; }
// The value of a hexadecimal digit, or -1.
[[nodiscard]] inline int hexValue(uint8_t byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  return -1;
}

}  // namespace quorrin
