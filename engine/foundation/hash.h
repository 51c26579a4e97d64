#pragma once

#include <cstddef>
#include <cstdint>

// Bob Jenkins' lookup2 hash (1996): bytes are read as little-endian 32-bit
// words, arithmetic is modulo 2^32. Nothing here allocates or keeps state.
namespace uft {

namespace hash_detail {

constexpr uint32_t kGoldenRatio = 0x9e3779b9;

// lookup2's reversible mix of the three state words.
inline void mix(uint32_t& a, uint32_t& b, uint32_t& c) {
  a -= b; a -= c; a ^= (c >> 13);
  b -= c; b -= a; b ^= (a << 8);
  c -= a; c -= b; c ^= (b >> 13);
  a -= b; a -= c; a ^= (c >> 12);
  b -= c; b -= a; b ^= (a << 16);
  c -= a; c -= b; c ^= (b >> 5);
  a -= b; a -= c; a ^= (c >> 3);
  b -= c; b -= a; b ^= (a << 10);
  c -= a; c -= b; c ^= (b >> 15);
}

}  // namespace hash_detail

// lookup2 over `length` bytes, starting from `initial`.
[[nodiscard]] uint32_t hashBytes(const void* bytes, size_t length, uint32_t initial);

// lookup2 over the word's 4 little-endian bytes, initial value 0, unrolled.
[[nodiscard]] inline uint32_t hashWord(uint32_t word) {
  uint32_t a = hash_detail::kGoldenRatio + word;
  uint32_t b = hash_detail::kGoldenRatio;
  uint32_t c = 4;
  hash_detail::mix(a, b, c);
  return c;
}

// lookup2 over 8 bytes, b's 4 little-endian bytes then a's, initial value 0.
[[nodiscard]] inline uint32_t hashTwoWords(uint32_t a, uint32_t b) {
  uint32_t x = hash_detail::kGoldenRatio + b;
  uint32_t y = hash_detail::kGoldenRatio + a;
  uint32_t c = 8;
  hash_detail::mix(x, y, c);
  return c;
}

}  // namespace uft
