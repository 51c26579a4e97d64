#pragma once

#include <cstdint>
#include <vector>

namespace quorrin::pdf::text {

// One glyph on one link rectangle: the glyph's position on the page and
// the rectangle's number (its place in the page's "Annots").
struct GlyphLink {
  int32_t glyph;
  int32_t rect;
  friend bool operator==(const GlyphLink& a, const GlyphLink& b) { return a.glyph == b.glyph && a.rect == b.rect; }
};

// The distinct glyph-link pairs of a page in the order first added, with a
// Bloom filter (8 bits per expected pair, three hashes) that spares the
// search for most new pairs once `reserve` has built it.
class PairSet {
 public:
  // Room for `n` more pairs: the filter is rebuilt over 8 x (count + n)
  // bits and switched on, unless it already has that many.
  void reserve(uint32_t n);
  // Adds the pair unless it is there.
  void add(GlyphLink pair);

  [[nodiscard]] const std::vector<GlyphLink>& pairs() const { return m_pairs; }
  [[nodiscard]] bool filterActive() const { return m_active; }

  // The filter bit of hash k (0..2) of `pair` among `bits` bits. The hash
  // runs over the pair's eight bytes, each number least significant byte
  // first whatever the machine's byte order, in wrapping unsigned
  // arithmetic; its magnitude as a signed number (2^31 for the most
  // negative) picks the bit.
  [[nodiscard]] static uint32_t bitIndex(int k, GlyphLink pair, uint32_t bits);

 private:
  [[nodiscard]] bool testBit(uint32_t index) const;
  void setBits(GlyphLink pair);

  std::vector<GlyphLink> m_pairs;
  std::vector<uint8_t> m_filter;
  uint32_t m_bits = 0;
  bool m_active = false;
};

}  // namespace quorrin::pdf::text
