/*
 * Packs a page's folded characters into a byte string and keeps such strings in a
 * least-recently-used cache. The constructor writes what FoldedPageText::read decodes, so tag bits
 * and number order must change in both. In the cache, the map holds the texts and the list their
 * order of use, and each map entry stores its list position. keep() files a text under the
 * generation that find() last recorded, so find() has to run first.
 */
#include "pdf/text/folded_page_text.h"

#include "pdf/text/text_range_job.h"

namespace quorrin::pdf::text {

FoldedPageText::FoldedPageText(const PageCharacters& chars, const EmitOptions& folds) {
  m_bytes.reserve(chars.size() + chars.size() / 16);
  // Adding one wraps to 0, so a first ordinal of 0 counts as step 1; read() starts from the same
  // value.
  uint32_t previous = UINT32_MAX;
  (void)readPageCharacters(chars, folds, [&](uint32_t ordinal, int32_t c, bool last, bool lineStart) {
    const auto codePoint = static_cast<uint32_t>(c);
    const uint32_t step = ordinal - previous;
    previous = ordinal;
    if (codePoint < 0x80 && step == 1 && !last && !lineStart) {
      m_bytes.push_back(static_cast<uint8_t>(codePoint));
      return false;
    }
    // An "A" ending a line at step 1 becomes 0x81 0x41.
    m_bytes.push_back(static_cast<uint8_t>(0x80 | (last ? kLineEnd : 0) | (lineStart ? kLineStart : 0) |
                                           (step != 1 ? kStep : 0)));
    writeNumber(codePoint);
    if (step != 1) writeNumber(step);
    return false;
  });
  m_bytes.shrink_to_fit();
}

// Low seven bits go first, and a set high bit means more follow: 0x2019 is written as 0x99 0x40.
void FoldedPageText::writeNumber(uint32_t value) {
  while (value >= 0x80) {
    m_bytes.push_back(static_cast<uint8_t>(0x80 | (value & 0x7F)));
    value >>= 7;
  }
  m_bytes.push_back(static_cast<uint8_t>(value));
}

FoldedTextCache::Key FoldedTextCache::keyOf(int32_t page, const EmitOptions& folds) {
  return Key{page, static_cast<uint8_t>((folds.foldCase ? 1 : 0) | (folds.foldQuotes ? 2 : 0) |
                                        (folds.foldLatin ? 4 : 0))};
}

std::shared_ptr<const FoldedPageText> FoldedTextCache::find(int32_t page, const EmitOptions& folds,
                                                            uint64_t generation) {
  if (generation != m_generation) {
    m_entries.clear();
    m_uses.clear();
    m_bytes = 0;
    m_generation = generation;
    return nullptr;
  }
  const auto found = m_entries.find(keyOf(page, folds));
  if (found == m_entries.end()) return nullptr;
  // Splicing moves the node without invalidating the iterator stored in the entry.
  m_uses.splice(m_uses.begin(), m_uses, found->second.use);
  return found->second.text;
}

void FoldedTextCache::drop(std::map<Key, Entry>::iterator entry) {
  m_bytes -= entry->second.text->footprint() + kEntryOverhead;
  // The list node goes first, because its iterator lives in the map entry erased next.
  m_uses.erase(entry->second.use);
  m_entries.erase(entry);
}

void FoldedTextCache::keep(int32_t page, const EmitOptions& folds, std::shared_ptr<const FoldedPageText> text) {
  const size_t cost = text->footprint() + kEntryOverhead;
  if (cost > m_budget) return;
  const Key key = keyOf(page, folds);
  // An old text under this key must leave first, or emplace would keep it and the list would hold
  // the key twice. The eviction loop below cannot reach an empty list, since the cost alone fits
  // the budget.
  if (const auto present = m_entries.find(key); present != m_entries.end()) drop(present);
  while (m_bytes + cost > m_budget) drop(m_entries.find(m_uses.back()));
  m_uses.push_front(key);
  m_entries.emplace(key, Entry{std::move(text), m_uses.begin()});
  m_bytes += cost;
}

}  // namespace quorrin::pdf::text
