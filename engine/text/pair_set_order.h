#pragma once

// Whether the PairSets of a font's GPOS pair adjustments (format 1) list
// their second glyphs in ascending order, found once per PairSet and kept
// with the font: a sorted set is searched by halves, any other set is
// walked from its start so that its first record for the glyph applies.

#include <cstdint>
#include <vector>

#include "text/opentype_layout.h"

namespace mtext::cts {

class PairSetOrder {
 public:
  // True when the `count` records of `recordSize` bytes after the PairSet's
  // count field (all inside the table) hold non-decreasing second glyphs.
  // Reads only inside the table, so it records nothing in the status word.
  [[nodiscard]] bool isSorted(LayoutTable* table, int32_t* status, uint32_t pairSet, uint32_t count,
                              uint32_t recordSize);

 private:
  // Where the entry of `key` is, or the empty slot where it goes.
  [[nodiscard]] size_t slotOf(uint64_t key) const;
  void grow();

  // An open-addressed table (asked once per kerned pair, so kept flat):
  // per PairSet offset and record size (two subtables of other value
  // formats may share a PairSet and read it in other records), the key
  // shifted left by one with the answer in the low bit; 0 is an empty slot
  // (no key is 0: a record holds at least its glyph).
  std::vector<uint64_t> m_slots;
  size_t m_used = 0;
};

}  // namespace mtext::cts
