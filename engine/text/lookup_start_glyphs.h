#pragma once

// The glyphs at which a lookup can apply: the union of what its subtables'
// Coverages hold (the Coverage the dispatch checks, or the first input
// Coverage of a format 3 context). The plan walk passes over every other
// glyph without trying the lookup's subtables, which it would try in vain.

#include <cstdint>
#include <memory>
#include <vector>

#include "text/opentype_layout.h"

namespace mtext::cts {

class LookupStartGlyphs {
 public:
  // The glyphs of the lookup at `lookup` of the table (GSUB or GPOS), or
  // none when trying the lookup at a glyph it does not cover could still
  // record an error (an unsupported subtable or extension, a Coverage that
  // is not cleanly readable, a format 3 context without input, an invalid
  // mark filtering set or GDEF class definition): such a lookup is tried at every glyph. A glyph is
  // held when some subtable's Coverage lists it, so the set never leaves
  // out a glyph the dispatch would accept.
  static std::unique_ptr<LookupStartGlyphs> build(LayoutTable* table, uint32_t tableTag, TableWindow* gdef,
                                                  uint32_t lookup);

  [[nodiscard]] bool contains(uint32_t glyph) const {
    const uint32_t bit = glyph - m_first;  // wraps below the first glyph
    return bit < m_bitCount && ((m_words[bit >> 6] >> (bit & 63)) & 1) != 0;
  }

  // Glyphs first to last, both included.
  struct Range {
    uint32_t first;
    uint32_t last;
  };

 private:
  explicit LookupStartGlyphs(const std::vector<Range>& ranges);

  uint32_t m_first = 0;
  uint32_t m_bitCount = 0;
  std::vector<uint64_t> m_words;
};

}  // namespace mtext::cts
