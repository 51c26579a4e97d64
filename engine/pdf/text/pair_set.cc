/*
 * Keeps distinct pairs in a list in insertion order, with a bit filter consulted first, so that a
 * pair with a clear bit is appended without scanning the list.
 */
#include "pdf/text/pair_set.h"

#include <algorithm>

namespace quorrin::pdf::text {

namespace {

constexpr uint32_t kSeeds[3] = {7919, 3217, 4789};
constexpr uint32_t kMultipliers[3] = {179, 103, 61};

}  // namespace

uint32_t PairSet::bitIndex(int k, GlyphLink pair, uint32_t bits) {
  const uint32_t words[2] = {static_cast<uint32_t>(pair.glyph), static_cast<uint32_t>(pair.rect)};
  uint32_t h = kSeeds[k];
  for (uint32_t word : words) {
    for (int byte = 0; byte < 4; ++byte) {
      // The byte as a signed 8-bit value, added modulo 2^32.
      const auto value = static_cast<int8_t>(static_cast<uint8_t>(word >> (8 * byte)));
      h = h * kMultipliers[k] + static_cast<uint32_t>(static_cast<int32_t>(value));
    }
  }
  const uint32_t magnitude = (h & 0x80000000u) != 0 ? 0u - h : h;
  return magnitude % bits;
}

bool PairSet::testBit(uint32_t index) const {
  // Bits count from the top of each byte: index 10 is byte 1, mask 0x20.
  return index / 8 < m_filter.size() && (m_filter[index / 8] & (0x80u >> (index % 8))) != 0;
}

void PairSet::setBits(GlyphLink pair) {
  for (int k = 0; k < 3; ++k) {
    const uint32_t index = bitIndex(k, pair, m_bits);
    if (index / 8 < m_filter.size()) m_filter[index / 8] |= static_cast<uint8_t>(0x80u >> (index % 8));
  }
}

void PairSet::reserve(uint32_t n) {
  const size_t total = m_pairs.size() + n;
  // The upper limit keeps 8 * total within 32 bits; beyond it the old filter, or none, stays in
  // use.
  if (total == 0 || total > UINT32_MAX / 8 || (m_active && total <= m_filter.size())) return;
  m_pairs.reserve(total);
  m_bits = static_cast<uint32_t>(8 * total);
  m_filter.assign(total, 0);
  // A new bit count moves every pair's bits, so stored pairs are hashed again; otherwise add would
  // take them for new.
  for (const GlyphLink& pair : m_pairs) setBits(pair);
  m_active = true;
}

void PairSet::add(GlyphLink pair) {
  if (m_active) {
    bool known = true;
    for (int k = 0; k < 3 && known; ++k) known = testBit(bitIndex(k, pair, m_bits));
    if (!known) {
      m_pairs.push_back(pair);
      setBits(pair);
      return;
    }
  }
  // Three set bits may come from other pairs, so the list decides; a pair appended here needs no
  // setBits, its bits being set already or left to reserve.
  if (std::find(m_pairs.begin(), m_pairs.end(), pair) == m_pairs.end()) m_pairs.push_back(pair);
}

}  // namespace quorrin::pdf::text
