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
// decoding never reads or writes past the entry or the group, nor makes an
// item of another kind than text.
//
// What shaping changed is kept as the changed words, XOR-coded against
// that state: in place when shaping kept every item where it was; else
// (ligatures, decompositions, reorderings) per item of the result, the item
// it was made from (shaping carries the records, and so the maker's fields,
// when it edits the run) with its changed words, style record and
// merged-character list.
//
// One cache serves the process (the engine is called from one thread at a
// time), bounded in bytes; the least recently used groups go first.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace mtext::cts {

class TextRun;

// The words of a group's items and boundaries that shaping may read or
// change, in a fixed order (see shaped_group_cache.cc), and the 128-bit key
// they make with the group's font and run settings.
class GroupState {
 public:
  // The state of [start, end) of the run, keyed with the font's serial and
  // the resolution. cacheable() is false when an item or boundary holds
  // what no key carries (saved items, a merged list, an attachment).
  GroupState(const TextRun* run, int32_t start, int32_t end, uint64_t fontSerial, int32_t resolution);

  struct Key {
    uint64_t a;
    uint64_t b;
    bool operator==(const Key& other) const { return a == other.a && b == other.b; }
  };

  [[nodiscard]] bool cacheable() const { return m_cacheable; }
  [[nodiscard]] const Key& key() const { return m_key; }
  // For tests: gives every state made from now on the key *key (none: its
  // own), so that different groups collide.
  static void setKeyForTesting(const Key* key);
  [[nodiscard]] uint64_t fontSerial() const { return m_fontSerial; }
  [[nodiscard]] size_t itemCount() const { return m_itemCount; }
  // Per item its words, then the boundary after the last item.
  [[nodiscard]] const uint32_t* itemWords() const { return m_items.get(); }
  [[nodiscard]] size_t wordCount() const { return m_count; }
  // Per item with a private style record: its index, then the record's words.
  [[nodiscard]] const std::vector<uint32_t>& styleWords() const { return m_styles; }
  // A hash of the fields of item i that only the run's maker owns (user
  // data, size, locale record, font, fallback map): shaping must carry them.
  [[nodiscard]] uint64_t ownedHash(size_t i) const { return m_owned[i]; }

  // Gives every item of the group, from start, its index + 1 as its user
  // value, which the run's edits carry with the record: after shaping, an
  // item's user value names the item it was made from.
  void stampSources(TextRun* run, int32_t start) const;
  // Gives the items [start, end) the user values of the items they were
  // made from.
  void restoreUserValues(TextRun* run, int32_t start, int32_t end) const;

 private:
  void read(const TextRun* run, int32_t start, int32_t end);

  std::unique_ptr<uint32_t[]> m_items;  // not zeroed: read writes every word
  size_t m_count = 0;
  size_t m_itemCount = 0;
  std::unique_ptr<uint64_t[]> m_owned;
  std::unique_ptr<int32_t[]> m_userValues;
  std::vector<uint32_t> m_styles;
  Key m_key{};
  uint64_t m_fontSerial = 0;
  bool m_cacheable = true;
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
  // Lets the groups of the font go (it is closing). Safe in the process's
  // exit, once the cache itself is gone.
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

 private:
  using Key = GroupState::Key;
  struct KeyHash {
    size_t operator()(const Key& key) const { return static_cast<size_t>(key.a); }
  };
  struct Entry {
    Key key;
    uint64_t font;
    uint32_t items;  // the group's item count before shaping
    // Varints. In place: 0, per item and for the boundary after the last a
    // mask of the words changed and their XORs, then per changed style
    // record its item's gap and its words' XORs. Rebuilt: the item count
    // + 1, per item its source's gap (zigzag), the mask and XORs against its
    // source, its records' flags, its style record's XORs against the
    // default and its merged list; then the last boundary's mask and XORs.
    std::vector<uint8_t> changes;
  };
  using Order = std::list<Entry>;  // most recently used first

  static size_t costOf(const Entry& entry);
  // Codes the changes of the group; false when it cannot be kept.
  bool code(const TextRun* run, int32_t start, int32_t end, const GroupState& before, std::vector<uint8_t>* changes);
  // Keeps the entry unless an entry with its key is kept.
  void add(Entry entry);
  // Code the entry's changes; false when the group cannot be kept so.
  bool codeInPlace(const TextRun* run, int32_t start, int32_t end, const GroupState& before,
                   std::vector<uint8_t>* changes);
  bool codeRebuilt(const TextRun* run, int32_t start, int32_t end, const GroupState& before,
                   std::vector<uint8_t>* changes);
  // Appends, per item with a private style record now whose words changed,
  // the item's gap from the last such item and the XORs of its words.
  void appendStyleChanges(const TextRun* run, int32_t start, int32_t end, const GroupState& before,
                          std::vector<uint8_t>* out) const;
  void evictPast(size_t budgetBytes);
  void erase(Order::iterator entry);

  Order m_order;
  std::unordered_map<Key, Order::iterator, KeyHash> m_entries;
  std::unordered_map<uint64_t, size_t> m_fontGroups;  // the groups kept per font
  size_t m_bytes = 0;
  size_t m_hits = 0;
  size_t m_budget = kDefaultBudgetBytes;
  std::vector<uint32_t> m_defaultStyle;  // the shared default record's words
  // Reused by keep: the coding of a group, its items' sources, style words.
  // Past kScratchKeptBytes they go after the group, so a long paragraph
  // leaves nothing large outside the budget.
  static constexpr size_t kScratchKeptBytes = size_t(64) << 10;
  std::vector<uint8_t> m_scratch;
  std::vector<uint32_t> m_sources;
  std::vector<uint32_t> m_fields;
};

}  // namespace mtext::cts
