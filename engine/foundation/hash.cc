#include "foundation/hash.h"

namespace uft {

namespace {

// The little-endian word of `count` (0 to 4) bytes; missing bytes count 0.
uint32_t littleEndian(const uint8_t* bytes, size_t count) {
  uint32_t word = 0;
  for (size_t i = 0; i < count; ++i) word |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  return word;
}

size_t min4(size_t n) { return n < 4 ? n : 4; }

}  // namespace

uint32_t hashBytes(const void* data, size_t length, uint32_t initial) {
  const uint8_t* k = static_cast<const uint8_t*>(data);
  uint32_t a = hash_detail::kGoldenRatio;
  uint32_t b = hash_detail::kGoldenRatio;
  uint32_t c = initial;
  size_t left = length;
  while (left >= 12) {
    a += littleEndian(k, 4);
    b += littleEndian(k + 4, 4);
    c += littleEndian(k + 8, 4);
    hash_detail::mix(a, b, c);
    k += 12;
    left -= 12;
  }
  // The last 0 to 11 bytes fill a, b and then the upper three bytes of c,
  // whose lowest byte carries the length.
  c += static_cast<uint32_t>(length);
  a += littleEndian(k, min4(left));
  if (left > 4) b += littleEndian(k + 4, min4(left - 4));
  if (left > 8) c += littleEndian(k + 8, left - 8) << 8;
  hash_detail::mix(a, b, c);
  return c;
}

}  // namespace uft
