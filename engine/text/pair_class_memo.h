#pragma once

// The two ClassDefs of a font's GPOS pair adjustments by class (format 2)
// read once per subtable into arrays indexed by glyph and kept with the
// font: a pair then finds both classes by index instead of searching the
// ClassDefs' ranges by halves for every glyph pair of the text.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "text/opentype_layout.h"

namespace mtext::cts {

class PairClassMemo {
 public:
  // The classes of one subtable. Held only when both ClassDef offsets and
  // both ClassDefs read cleanly inside the table and each range table lists
  // ascending, disjoint ranges: the search by halves then finds the one
  // range holding a glyph, or none, and records nothing, so an array gives
  // the same class without a read.
  class Classes {
   public:
    [[nodiscard]] uint32_t first(uint32_t glyph) const { return m_first.of(glyph); }
    [[nodiscard]] uint32_t second(uint32_t glyph) const { return m_second.of(glyph); }

   private:
    friend class PairClassMemo;
    struct Array {
      uint32_t start = 0;
      std::vector<uint16_t> values;  // of glyphs start on; 0 past its end
      [[nodiscard]] uint32_t of(uint32_t glyph) const {
        const uint32_t k = glyph - start;  // wraps below the start
        return k < values.size() ? values[k] : 0;
      }
    };
    Array m_first;
    Array m_second;
  };

  // The classes of the format 2 pair subtable at `subtable`, or none when
  // they must be read from the table (ClassDef format 1 is read by index
  // already; anything else may record an error).
  [[nodiscard]] const Classes* classesOf(LayoutTable* table, uint32_t subtable);

 private:
  // Per subtable offset; a null entry: read from the table.
  std::unordered_map<uint32_t, std::unique_ptr<Classes>> m_classes;
};

}  // namespace mtext::cts
