#pragma once

#include <cstdint>

// The token encoding of CFF DICTs (Adobe TN 5176, section 4), read alike by
// every font engine of the library: operands (integers, and reals whose
// nibbles each engine converts with its own arithmetic) and operators. The
// reader takes any byte source with
// `uint32_t readBigEndian(int64_t position, uint32_t size)` (size 1 to 4),
// asks only for bytes below the `dictEnd` it is given, and answers a fault
// instead of raising or recording one.
namespace fontdata {

enum class CffDictTokenKind : uint8_t { kInteger, kReal, kOperator };

enum class CffDictFault : uint8_t {
  kNone,
  kReservedByte,  // 22 to 27, 31 or 255
  kCutOff,        // an operand or a two-byte operator running past the DICT
  kRealCutOff,    // a real number without its end nibble inside the DICT
};

struct CffDictToken {
  CffDictTokenKind kind = CffDictTokenKind::kInteger;
  int32_t integer = 0;    // kInteger
  uint8_t op = 0;         // kOperator: the operator byte (after 12 for escaped ones)
  bool escaped = false;   // kOperator: a two-byte operator 12 `op`
  int64_t realStart = 0;  // kReal: the first byte of the nibbles (after the 30)
  int64_t next = 0;       // the position after the token
};

struct CffDictTokenRead {
  CffDictToken token;
  CffDictFault fault = CffDictFault::kNone;
};

// The token at `position` < `dictEnd`.
template <class Bytes>
[[nodiscard]] CffDictTokenRead readCffDictToken(Bytes& bytes, int64_t position, int64_t dictEnd) {
  CffDictTokenRead read;
  CffDictToken& t = read.token;
  const uint32_t b0 = bytes.readBigEndian(position, 1);
  const int64_t after = position + 1;
  auto operandBytes = [&](int64_t count) {
    if (dictEnd - after < count) read.fault = CffDictFault::kCutOff;
    return read.fault == CffDictFault::kNone;
  };
  if (b0 >= 32 && b0 <= 246) {
    t.integer = int32_t(b0) - 139;
    t.next = after;
  } else if (b0 >= 247 && b0 <= 254) {
    if (!operandBytes(1)) return read;
    const int32_t magnitude =
        int32_t(b0 < 251 ? b0 - 247 : b0 - 251) * 256 + int32_t(bytes.readBigEndian(after, 1)) + 108;
    t.integer = b0 < 251 ? magnitude : -magnitude;
    t.next = after + 1;
  } else if (b0 == 28) {
    if (!operandBytes(2)) return read;
    t.integer = int16_t(bytes.readBigEndian(after, 2));
    t.next = after + 2;
  } else if (b0 == 29) {
    if (!operandBytes(4)) return read;
    t.integer = int32_t(bytes.readBigEndian(after, 4));
    t.next = after + 4;
  } else if (b0 == 30) {
    t.kind = CffDictTokenKind::kReal;
    t.realStart = after;
    for (int64_t p = after;; ++p) {
      if (p >= dictEnd) {
        read.fault = CffDictFault::kRealCutOff;
        return read;
      }
      const uint32_t byte = bytes.readBigEndian(p, 1);
      if ((byte >> 4) == 0xF || (byte & 0xF) == 0xF) {
        t.next = p + 1;
        break;
      }
    }
  } else if ((b0 >= 22 && b0 <= 27) || b0 == 31 || b0 == 255) {
    read.fault = CffDictFault::kReservedByte;
  } else {
    t.kind = CffDictTokenKind::kOperator;
    t.escaped = b0 == 12;
    if (t.escaped && !operandBytes(1)) return read;
    t.op = uint8_t(t.escaped ? bytes.readBigEndian(after, 1) : b0);
    t.next = t.escaped ? after + 1 : after;
  }
  return read;
}

}  // namespace fontdata
