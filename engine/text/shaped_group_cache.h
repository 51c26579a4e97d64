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
// font and fallback map) is reduced to a 128-bit key; what shaping changed
// is kept as the changed words, XOR-coded against that state. Only groups
// that shaping edited in place are kept: a ligature, decomposition or
// reordering that changes the item count, saves items or moves the user
// keys is shaped again every time.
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
  // what the words cannot carry (saved items, a merged list, an
  // attachment).
  GroupState(const TextRun* run, int32_t start, int32_t end, uint64_t fontSerial, int32_t resolution);

  struct Key {
    uint64_t a;
    uint64_t b;
    bool operator==(const Key& other) const { return a == other.a && b == other.b; }
  };

  [[nodiscard]] bool cacheable() const { return m_cacheable; }
  [[nodiscard]] const Key& key() const { return m_key; }
  [[nodiscard]] uint64_t fontSerial() const { return m_fontSerial; }
  // Per item its words, then the boundary after the last item.
  [[nodiscard]] const uint32_t* itemWords() const { return m_items.get(); }
  [[nodiscard]] size_t wordCount() const { return m_count; }
  // Per item with a private style record: its index, then the record's words.
  [[nodiscard]] const std::vector<uint32_t>& styleWords() const { return m_styles; }
  // A hash of the fields only the run's maker owns (user keys, size, locale
  // record, font, fallback map), in item order: shaping must leave them.
  [[nodiscard]] uint64_t ownedHash() const { return m_owned; }

 private:
  void read(const TextRun* run, int32_t start, int32_t end);

  std::unique_ptr<uint32_t[]> m_items;  // not zeroed: read writes every word
  size_t m_count = 0;
  std::vector<uint32_t> m_styles;
  uint64_t m_owned = 0;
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

  // Writes the cached shaping of [start, end) (the run's state `before`)
  // into the run; false, changing nothing, when the cache has none.
  bool restore(TextRun* run, int32_t start, const GroupState& before);
  // Keeps the shaping that took [start, end) from `before` to what the run
  // holds now, when it is an edit in place (end is the group's end before
  // and after) and the run has no error. Called after restore found
  // nothing for `before`.
  void keep(const TextRun* run, int32_t start, int32_t end, const GroupState& before);

  // Lets every kept group go and bounds the cache at `bytes` from now on.
  void reset(size_t budgetBytes);
  [[nodiscard]] size_t bytesUsed() const { return m_bytes; }
  [[nodiscard]] size_t groupCount() const { return m_entries.size(); }
  // The groups restored since the last reset.
  [[nodiscard]] size_t hitCount() const { return m_hits; }

 private:
  using Key = GroupState::Key;
  struct KeyHash {
    size_t operator()(const Key& key) const { return static_cast<size_t>(key.a); }
  };
  struct Entry {
    Key key;
    uint64_t font;
    // Per item and for the boundary after the last, a mask of the words
    // changed and their XORs; then per changed style record its item's gap
    // and its words' XORs; all varints.
    std::vector<uint8_t> changes;
  };
  using Order = std::list<Entry>;  // most recently used first

  static size_t costOf(const Entry& entry);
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
  std::vector<uint8_t> m_scratch;        // keep's coding of a group, reused
};

}  // namespace mtext::cts
