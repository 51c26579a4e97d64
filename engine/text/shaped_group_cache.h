#pragma once

// The shaping of glyph groups kept across layouts. A group's shaping (the
// script engine's GSUB, metrics, kerning and GPOS, then the settling of
// cursive chains) works in font units and never reads the items' size: the
// engines ignore the resolution (fonts expose no device tables) and apply
// no size-specific tables. So the same text in the same face, script,
// language, features and direction shapes the same at every size, and a
// layout at a new font size (or the same book laid out again) can take the
// shaping of an earlier layout and only convert it to its own size.
//
// A group's state before shaping (its items and boundaries without what
// only the layout that made them owns: user keys, size, locale record,
// font and fallback map) is reduced to a 128-bit key, seeded per process.
// Its four 64-bit lanes take the words in turn and mix only at the end, so
// two groups that differ in the words of one lane share a key with a chance
// of about 2^-64. A shared key costs at worst wrong glyphs: an entry also
// holds its group's font and item count, which a hit must match, and its
// coding (shaped_group_coding.h) stays within the entry and the group.
//
// One cache serves the process (the engine is called from one thread at a
// time), bounded in bytes; the least recently used groups go first, and a
// closing font's groups go with it.

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

#include "text/shaped_group_coding.h"

namespace mtext::cts {

// A group's words before shaping (GroupWords) and the 128-bit key they
// make with the group's font and run settings.
class GroupState : public GroupWords {
 public:
  // What the keys of the pieces of one group share, hashed once for them
  // all: the font's serial, the resolution, `traits` (for a word of a
  // group shaped with the group's traits, pieceShaping, those traits; for
  // a whole group 0, its own items give them), the run's settings and the
  // group's locale record, that of its item at start.
  class Seed {
   public:
    Seed(const TextRun* run, int32_t start, uint64_t fontSerial, int32_t resolution, uint64_t traits);

   private:
    friend class GroupState;
    uint64_t m_lanes[4];
    uint64_t m_fontSerial;
  };

  // The state of [start, end) of the run, a piece of the group of `seed`.
  GroupState(const TextRun* run, int32_t start, int32_t end, const Seed& seed);
  // The state of the whole group [start, end), keyed as with its own seed.
  GroupState(const TextRun* run, int32_t start, int32_t end, uint64_t fontSerial, int32_t resolution,
             uint64_t traits)
      : GroupState(run, start, end, Seed(run, start, fontSerial, resolution, traits)) {}

  struct Key {
    uint64_t a;
    uint64_t b;
    bool operator==(const Key& other) const { return a == other.a && b == other.b; }
  };

  [[nodiscard]] const Key& key() const { return m_key; }
  // A seeded hash of the codes of the items [start, end) alone: cheap, and
  // known before their state is taken, so that a look-up can start early.
  static uint64_t codesHash(const TextRun* run, int32_t start, int32_t end);
  // For tests: gives every state made from now on the key *key (none: its
  // own), so that different groups collide.
  static void setKeyForTesting(const Key* key);
  [[nodiscard]] uint64_t fontSerial() const { return m_fontSerial; }

 private:
  Key m_key{};
  uint64_t m_fontSerial = 0;
};

class ShapedGroupCache {
 public:
  // The bytes the process keeps: the shaping of some 3 million characters
  // of plain Latin text.
  static constexpr size_t kDefaultBudgetBytes = size_t(24) << 20;

  ShapedGroupCache();
  ~ShapedGroupCache();
  ShapedGroupCache(const ShapedGroupCache&) = delete;
  ShapedGroupCache& operator=(const ShapedGroupCache&) = delete;

  // The process's cache, made at first use.
  static ShapedGroupCache& instance();

  // A number that names a font for the cache's keys while it lives (fonts
  // are told apart by it, never by address, so a font made where a closed
  // one was finds nothing of the closed one's).
  static uint64_t newFontSerial();
  // Lets the groups of the font go (it is closing), without a look at any
  // other font's. Safe in the process's exit, once the cache itself is gone.
  static void forgetFont(uint64_t fontSerial);

  // Writes the cached shaping of the group at start (the run's state
  // `before`) into the run and sets *end to the group's new end; false,
  // changing nothing, when the cache has none.
  bool restore(TextRun* run, int32_t start, const GroupState& before, int32_t* end);
  // Keeps the shaping that took the group from `before` to what the run
  // holds in [start, end) now, when the run has no error and every item's
  // user value names its source (GroupState::stampSources). Called after
  // restore found nothing for `before`.
  void keep(const TextRun* run, int32_t start, int32_t end, const GroupState& before);

  // Lets every kept group go and bounds the cache at `bytes` from now on.
  void reset(size_t budgetBytes);
  [[nodiscard]] size_t bytesUsed() const { return m_bytes; }
  [[nodiscard]] size_t groupCount() const { return m_entries.size(); }
  // The groups restored since the last reset.
  [[nodiscard]] size_t hitCount() const { return m_hits; }
  // For tests: the coded changes kept under the key, to forge them; null
  // when none are kept.
  std::vector<uint8_t>* changesForTesting(const GroupState::Key& key);
  // For tests: the groups kept of the font, counted over every kept group.
  [[nodiscard]] size_t groupCountForTesting(uint64_t fontSerial) const;

 private:
  using Key = GroupState::Key;
  struct KeyHash {
    size_t operator()(const Key& key) const { return static_cast<size_t>(key.a); }
  };
  struct Entry {
    Key key;
    uint64_t font;
    uint32_t items;                // the group's item count before shaping
    std::vector<uint8_t> changes;  // see ShapedGroupCoding
    // The font's entries kept just before and just after this one (null:
    // none), so that a closing font finds its own without the others'.
    Entry* olderOfFont = nullptr;
    Entry* newerOfFont = nullptr;
  };
  using Order = std::list<Entry>;  // most recently used first
  using Index = std::unordered_map<Key, Order::iterator, KeyHash>;

  static size_t costOf(const Entry& entry);
  // Keeps the entry unless an entry with its key is kept.
  void add(Entry entry);
  // Links the newest entry to its font's; throws std::bad_alloc, changing
  // nothing, when the font's first entry finds no room.
  void linkToFont(Entry* entry);
  void unlinkFromFont(const Entry& entry);
  void evictPast(size_t budgetBytes);
  void erase(Index::iterator found);

  Order m_order;
  Index m_entries;
  // Per font with kept groups, its newest entry: the head of its chain.
  std::unordered_map<uint64_t, Entry*> m_fontGroups;
  size_t m_bytes = 0;
  size_t m_hits = 0;
  size_t m_budget = kDefaultBudgetBytes;
  ShapedGroupCoding m_coding;
};

}  // namespace mtext::cts
