#pragma once

// The two ClassDefs of a font's GPOS pair adjustments by class (format 2)
// read into arrays indexed by glyph and kept with the font: a pair then
// finds both classes by index instead of searching the ClassDefs' ranges by
// halves for every glyph pair of the text. An array is kept per ClassDef
// (subtables that share one share its array), within a byte budget per
// font: a font of many subtables or wide ClassDefs cannot make the memo
// grow without end, and what is past the budget is searched as before.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "text/opentype_layout.h"

namespace mtext::cts {

class PairClassMemo {
 public:
  // Bytes one font's memo keeps at most: its class arrays and, at
  // kEntryBytes each, its entries (a map node with its record).
  static constexpr size_t kBudgetBytes = size_t{1} << 20;
  static constexpr size_t kEntryBytes = 64;

  // A ClassDef's classes: of glyphs start on, 0 past its end and before its
  // start (as the table gives glyphs it does not list).
  struct Array {
    uint32_t start = 0;
    std::vector<uint16_t> values;
    [[nodiscard]] uint32_t of(uint32_t glyph) const {
      const uint32_t k = glyph - start;  // wraps below the start
      return k < values.size() ? values[k] : 0;
    }
  };

  // The classes of one subtable. Kept only when both ClassDef offsets and
  // both ClassDefs read cleanly inside the table, each range table lists
  // ascending, disjoint ranges (the search by halves then finds the one
  // range holding a glyph, or none, and records nothing, so an array gives
  // the same class without a read) and both arrays fit the budget.
  class Classes {
   public:
    [[nodiscard]] uint32_t first(uint32_t glyph) const { return m_first->of(glyph); }
    [[nodiscard]] uint32_t second(uint32_t glyph) const { return m_second->of(glyph); }

   private:
    friend class PairClassMemo;
    const Array* m_first = nullptr;
    const Array* m_second = nullptr;
  };

  // The classes of the format 2 pair subtable at `subtable`, or none when
  // they must be read from the table (a ClassDef that may record an error,
  // or one past the budget).
  [[nodiscard]] const Classes* classesOf(LayoutTable* table, uint32_t subtable);

  // Bytes the memo holds, as the budget counts them.
  [[nodiscard]] size_t bytesKept() const { return m_bytes; }

 private:
  // The array of the ClassDef at `classDef` (0: none, every glyph class 0),
  // or null when it must be read from the table.
  const Array* arrayOf(LayoutTable* table, uint32_t classDef);
  // Counts `bytes` into the budget when they fit; false when they do not.
  bool afford(size_t bytes);

  // Per ClassDef offset; a null entry: read from the table.
  std::unordered_map<uint32_t, std::unique_ptr<Array>> m_arrays;
  // Per subtable offset; a null entry: read from the table.
  std::unordered_map<uint32_t, std::unique_ptr<Classes>> m_classes;
  size_t m_bytes = 0;
};

}  // namespace mtext::cts
