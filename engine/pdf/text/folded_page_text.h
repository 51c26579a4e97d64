#pragma once

// A page's characters as a search reads them, folded once and kept
// compactly, and the cache that keeps them for the searches that follow.

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "pdf/text/glyph_emitter.h"
#include "pdf/text/page_characters.h"

namespace quorrin::pdf::text {

// What readPageCharacters hands on for one page under one set of folds,
// in a byte string: a character that neither begins nor ends a line, whose
// ordinal follows the one before by one and which is ASCII is one byte;
// any other is a tag byte (0x80, +1 line end, +2 line start, +4 an ordinal
// step follows), its code point and, with +4, its ordinal step as base-128
// numbers. ASCII text takes about a byte a character.
class FoldedPageText {
 public:
  FoldedPageText(const PageCharacters& chars, const EmitOptions& folds);

  // Calls `add(ordinal, codePoint, last, lineStart)` for every character as
  // readPageCharacters does; true when `add` answered true, which stops the
  // reading. Before a character of one byte (ASCII inside a line, its
  // ordinal one on), `skip(bytes, count)` may take the run of such
  // characters that starts there (`count` bytes up to the end): it answers
  // how many it took in their place, which `add` then does not get.
  template <class Add, class Skip>
  bool read(Add&& add, Skip&& skip) const {
    const uint8_t* at = m_bytes.data();
    const uint8_t* const end = at + m_bytes.size();
    uint32_t ordinal = UINT32_MAX;  // the first step lands on 0
    while (at < end) {
      if (*at < 0x80) {
        const size_t taken = skip(at, static_cast<size_t>(end - at));
        at += taken;
        ordinal += static_cast<uint32_t>(taken);
        if (taken != 0) continue;
      }
      const uint8_t tag = *at++;
      if (tag < 0x80) {
        if (add(++ordinal, static_cast<int32_t>(tag), false, false)) return true;
        continue;
      }
      const uint32_t codePoint = readNumber(at);
      ordinal += (tag & kStep) != 0 ? readNumber(at) : 1;
      if (add(ordinal, static_cast<int32_t>(codePoint), (tag & kLineEnd) != 0, (tag & kLineStart) != 0)) return true;
    }
    return false;
  }

  // The bytes it holds, itself included.
  [[nodiscard]] size_t footprint() const { return sizeof(*this) + m_bytes.capacity(); }

 private:
  static constexpr uint8_t kLineEnd = 1;
  static constexpr uint8_t kLineStart = 2;
  static constexpr uint8_t kStep = 4;

  void writeNumber(uint32_t value);
  static uint32_t readNumber(const uint8_t*& at) {
    uint32_t value = 0;
    for (int shift = 0;; shift += 7) {
      const uint8_t byte = *at++;
      value |= static_cast<uint32_t>(byte & 0x7F) << shift;
      if (byte < 0x80) return value;
    }
  }

  std::vector<uint8_t> m_bytes;
};

// The folded texts of a document's pages, by page and folds, for the
// searches that read them again: at most a budget of bytes, the least
// recently used page going first. Everything kept goes when the document's
// edit generation moves (an annotation added, an object edited), since the
// text of any page may have changed. Not thread-safe: one per document.
class FoldedTextCache {
 public:
  static constexpr size_t kDefaultBudget = size_t{24} << 20;
  // What a page costs beside its text's footprint: its tree and list nodes.
  static constexpr size_t kEntryOverhead = 96;

  explicit FoldedTextCache(size_t budget = kDefaultBudget) : m_budget(budget) {}

  // The text of `page` under `folds` kept while the generation was
  // `generation`, else null; a hit becomes the most recently used. A
  // generation other than the one kept under empties the cache first.
  [[nodiscard]] std::shared_ptr<const FoldedPageText> find(int32_t page, const EmitOptions& folds,
                                                           uint64_t generation);
  // Keeps `text` (of `page` under `folds`, at the generation of the last
  // find), then drops the least recently used others until the budget
  // holds; a text larger than the budget is not kept.
  void keep(int32_t page, const EmitOptions& folds, std::shared_ptr<const FoldedPageText> text);

  [[nodiscard]] size_t bytes() const { return m_bytes; }
  [[nodiscard]] size_t size() const { return m_entries.size(); }

 private:
  struct Key {
    int32_t page;
    uint8_t folds;
    friend bool operator<(const Key& a, const Key& b) { return std::tie(a.page, a.folds) < std::tie(b.page, b.folds); }
  };
  struct Entry {
    std::shared_ptr<const FoldedPageText> text;
    std::list<Key>::iterator use;
  };

  [[nodiscard]] static Key keyOf(int32_t page, const EmitOptions& folds);
  void drop(std::map<Key, Entry>::iterator entry);

  size_t m_budget;
  size_t m_bytes = 0;
  uint64_t m_generation = 0;
  std::map<Key, Entry> m_entries;
  // Most recently used first.
  std::list<Key> m_uses;
};

}  // namespace quorrin::pdf::text
