#include "foundation/hash.h"

#include <cstring>

namespace uft {

namespace {

constexpr size_t kBlockSize = 12;

// The little-endian 32-bit word at `bytes` (any alignment), whatever the
// target's byte order.
uint32_t loadLittleEndian(const unsigned char* bytes) {
  uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) word = __builtin_bswap32(word);
  return word;
}

// The little-endian word of the first `count` (0 to 4) bytes; missing bytes
// count 0.
uint32_t partialWord(const unsigned char* bytes, size_t count) {
  if (count == 4) return loadLittleEndian(bytes);
  uint32_t word = 0;
  for (size_t i = 0; i < count; ++i) word |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  return word;
}

size_t min4(size_t n) { return n < 4 ? n : 4; }

}  // namespace

uint32_t hashBytes(const void* data, size_t length, uint32_t initial) {
  const unsigned char* k = static_cast<const unsigned char*>(data);
  uint32_t a = hash_detail::kGoldenRatio;
  uint32_t b = hash_detail::kGoldenRatio;
  uint32_t c = initial;
  size_t left = length;
  for (; left >= kBlockSize; left -= kBlockSize, k += kBlockSize) {
    a += loadLittleEndian(k);
    b += loadLittleEndian(k + 4);
    c += loadLittleEndian(k + 8);
    hash_detail::mix(a, b, c);
  }
  // The last 0 to 11 bytes fill a, b and then the upper three bytes of c,
  // whose lowest byte carries the length.
  c += static_cast<uint32_t>(length);
  a += partialWord(k, min4(left));
  if (left > 4) b += partialWord(k + 4, min4(left - 4));
  if (left > 8) c += partialWord(k + 8, left - 8) << 8;
  hash_detail::mix(a, b, c);
  return c;
}

}  // namespace uft
