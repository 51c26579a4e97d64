#pragma once

#include <cstdint>
#include <cstring>

// Named bit fields of the packed words of run items and boundary entries, and
// the two readings (integer font units, float layout units) of a position
// word.
namespace mtext::cts {

// `width` bits from bit `shift` of a 32-bit word.
struct BitField {
  uint8_t shift;
  uint8_t width;

  constexpr uint32_t mask() const { return ((1u << width) - 1) << shift; }
  constexpr int32_t get(uint32_t word) const {
    return static_cast<int32_t>((word & mask()) >> shift);
  }
  // The value is masked to the field.
  constexpr uint32_t put(uint32_t word, int32_t value) const {
    return (word & ~mask()) | ((static_cast<uint32_t>(value) << shift) & mask());
  }
};

constexpr int32_t wordAsInt(uint32_t word) { return static_cast<int32_t>(word); }
inline float wordAsFloat(uint32_t word) {
  float value;
  std::memcpy(&value, &word, sizeof value);
  return value;
}
inline uint32_t floatAsWord(float value) {
  uint32_t word;
  std::memcpy(&word, &value, sizeof word);
  return word;
}

}  // namespace mtext::cts
