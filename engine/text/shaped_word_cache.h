#pragma once

// The shaping of the words of one book, kept for the words met again. A
// word is a piece of a glyph group, its word and the space glyphs after it,
// of a face whose space glyph keeps words apart (spaceSeparatesWords): it
// shapes alone as it does inside its group, so its shaping serves every
// place where the same word stands in the same face, size, traits, script,
// direction and language. Its state is taken with its source tags counted
// from its first boundary (see shaping_pass.cc), so that the state and
// the coding of its shaping (shaped_group_coding.h) do not depend on where
// it stands in its paragraph.
//
// Most words of a novel repeat, and a word's shaping is cheap, so a hit
// must cost far less: the words are found in one open-addressed table of
// fixed-size slots, their codings lie in one byte store, and the whole
// cache is let go once it would pass its budget (a book's different words
// fit in it, so that is rare). The cache belongs to one book and is used
// by one thread at a time; fonts are told apart by serial, never reused,
// so the words of a closed font are found by no other.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "text/shaped_group_cache.h"
#include "text/shaped_group_coding.h"

namespace mtext::cts {

class ShapedWordCache {
 public:
  // Slots and codings of some 60 000 words: more than the different words
  // of a long novel in its faces (punctuation and capitals make a word
  // different), about 40 000 in the longest corpus book.
  static constexpr size_t kDefaultBudgetBytes = size_t(12) << 20;

  explicit ShapedWordCache(size_t budgetBytes = kDefaultBudgetBytes);
  ShapedWordCache(const ShapedWordCache&) = delete;
  ShapedWordCache& operator=(const ShapedWordCache&) = delete;

  // Where the word of the items [start, end) is looked for: a hash of its
  // glyph codes alone (GroupState::codesHash). Words in other states share
  // it, and their keys tell them apart. It is known before the word's state
  // is taken, so that the memory of its look-up can be fetched ahead.
  static uint64_t placeOf(const TextRun* run, int32_t start, int32_t end);
  // Start bringing into the processor's cache the slots at `place` (a
  // word ahead of its look-up), then, once they are in, the coding of the
  // word in the first of them.
  void prefetchSlots(uint64_t place) const;
  void prefetchCoding(uint64_t place) const;

  // As ShapedGroupCache::restore and keep, for the word at `place`;
  // nothing is restored into a run with an error.
  bool restore(TextRun* run, int32_t start, const GroupState& before, uint64_t place, int32_t* end);
  void keep(const TextRun* run, int32_t start, int32_t end, const GroupState& before, uint64_t place);

  // The bytes the slots and codings take (their capacity).
  [[nodiscard]] size_t bytesUsed() const;
  [[nodiscard]] size_t wordCount() const { return m_count; }
  // The words restored since the cache was made.
  [[nodiscard]] size_t hitCount() const { return m_hits; }

 private:
  struct Slot {
    GroupState::Key key;
    uint32_t offset;  // of the coding: its block's index, then its place in the block
    uint32_t font;    // the low bits of the font's serial
    uint16_t items;   // the word's item count before shaping; 0: an empty slot
    uint16_t length;  // of the coding
    uint32_t place;   // the low bits of placeOf, where its search starts
  };
  // Longer words, or longer codings, are not kept.
  static constexpr size_t kMaxWordItems = 0xFFFF;
  static constexpr size_t kMaxCodingBytes = 0xFFFF;
  static constexpr size_t kFirstSlots = 1024;
  // The codings lie in blocks that never move, each new one twice the last
  // (at most kMaxBlockBytes, at least the coding that needs it): the store
  // grows by a block and copies nothing. A coding's offset holds its
  // block's index above kBlockBits.
  static constexpr size_t kFirstBlockBytes = size_t(16) << 10;
  static constexpr int kBlockBits = 26;
  static constexpr size_t kMaxBlockBytes = size_t(1) << kBlockBits;
  static constexpr size_t kMaxBlocks = size_t(1) << (32 - kBlockBits);
  static_assert(kMaxCodingBytes <= kMaxBlockBytes);
  struct Block {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size;
  };

  // The slot holding the key, or the empty slot where it would go, found
  // from the place.
  Slot& slotOf(const GroupState::Key& key, uint32_t place);
  // Room for one more word whose coding takes `length` bytes, within the
  // budget: the cache starts over when it has none. False when even an
  // empty cache has none.
  bool makeRoom(size_t length);
  // Doubles the slots; false when they would pass the budget.
  bool grow();
  // Room in the last block for `length` more bytes, within the budget.
  bool codingFits(size_t length);
  [[nodiscard]] const uint8_t* codingAt(uint32_t offset) const {
    return m_blocks[offset >> kBlockBits].bytes.get() + (offset & (kMaxBlockBytes - 1));
  }
  // Lets every word go.
  void clear();

  std::vector<Slot> m_slots;
  std::vector<Block> m_blocks;
  size_t m_blockBytes = 0;     // the blocks' sizes together
  size_t m_lastBlockUsed = 0;  // bytes of the last block that hold codings
  size_t m_count = 0;
  size_t m_hits = 0;
  size_t m_budget;
  ShapedGroupCoding m_coding;
  std::vector<uint8_t> m_changes;  // the coding of the word being kept
};

}  // namespace mtext::cts
