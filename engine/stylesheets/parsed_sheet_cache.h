#pragma once

// The style sheets parsed last, kept by their text. The chapters of a book
// link the same few sheets, and each chapter attaches them again: a sheet
// already parsed is taken from here instead of parsed again. A parsed sheet
// is only read by the rules built from it, so one value serves every
// document. One cache serves the process (the engine is called from one
// thread at a time), bounded by the bytes of its texts and of their parsed
// forms; the least recently used sheet goes first.

#include <cstddef>
#include <list>
#include <string>

#include "foundation/value.h"

namespace css {
class PropertyTable;
}

namespace xda {

class ParsedSheetCache {
 public:
  // Some forty sheets of 16 KB: a sheet costs some twelve times its text
  // (a book's sheet of 4.5 KB, 54 KB).
  static constexpr size_t kDefaultBudgetBytes = size_t(8) << 20;

  explicit ParsedSheetCache(size_t budgetBytes = kDefaultBudgetBytes) : m_budget(budgetBytes) {}

  // The process's cache, made at first use.
  static ParsedSheetCache& instance();

  // The sheet of the text [begin, end) parsed with the table: the kept one
  // when this text was parsed with this table before, else a new one,
  // kept when it fits the budget.
  uft::Value parse(const char* begin, const char* end, const css::PropertyTable* table);

  // Lets every kept sheet go.
  void clear() {
    m_entries.clear();
    m_bytes = 0;
  }
  [[nodiscard]] size_t bytesUsed() const { return m_bytes; }
  [[nodiscard]] size_t sheetCount() const { return m_entries.size(); }

 private:
  struct Entry {
    std::string text;
    const css::PropertyTable* table;
    uft::Value sheet;
    size_t cost;  // the text and the runtime bytes its parse kept
  };

  std::list<Entry> m_entries;  // most recently used first
  size_t m_bytes = 0;
  size_t m_budget;
};

}  // namespace xda
