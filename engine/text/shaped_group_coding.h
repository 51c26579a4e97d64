#pragma once

// A glyph group's shaping as bytes, and those bytes written back into a
// run. What shaping changed is kept as the changed words, XOR-coded against
// the group's state before shaping: in place when shaping kept every item
// where it was; else (ligatures, decompositions, reorderings) per item of
// the result, the item it was made from (shaping carries the records, and
// so the maker's fields, when it edits the run) with its changed words,
// style record and merged-character list.
//
// Bytes of another group, cut or garbled, cost at worst wrong glyphs: their
// decoding never reads or writes past the bytes or the group, nor makes an
// item of another kind than text.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace mtext::cts {

class TextRun;

// The words of a group's items and boundaries that shaping may read or
// change, in a fixed order (see shaped_group_coding.cc): what the coding of
// its shaping is XOR-coded against.
class GroupWords {
 public:
  // The words of [start, end) of the run. cacheable() is false when an
  // item or boundary holds what no coding carries (saved items, a merged
  // list, an attachment).
  GroupWords(const TextRun* run, int32_t start, int32_t end);
  GroupWords(const GroupWords&) = delete;
  GroupWords& operator=(const GroupWords&) = delete;

  [[nodiscard]] bool cacheable() const { return m_cacheable; }
  [[nodiscard]] size_t itemCount() const { return m_itemCount; }
  // Per item its words, then the boundary after the last item.
  [[nodiscard]] const uint32_t* itemWords() const { return m_items; }
  [[nodiscard]] size_t wordCount() const { return m_count; }
  // Per item with a private style record: its index, then the record's words.
  [[nodiscard]] const std::vector<uint32_t>& styleWords() const { return m_styles; }
  // A hash of the fields of item i that only the run's maker owns (user
  // data, size, locale record, font, fallback map): shaping must carry them.
  // Taken by stampSources.
  [[nodiscard]] uint64_t ownedHash(size_t i) const { return m_owned[i]; }

  // Gives every item of the group, from start, its index + 1 as its user
  // value, which the run's edits carry with the record: after shaping, an
  // item's user value names the item it was made from. Takes the items'
  // owned hashes first (a state restored from a cache needs none).
  void stampSources(TextRun* run, int32_t start);
  // Gives the items [start, end) the user values of the items they were
  // made from.
  void restoreUserValues(TextRun* run, int32_t start, int32_t end) const;

 private:
  // The per-item arrays lie in one block (not zeroed: the constructor
  // writes every word): inline for a group of a few items, as most words
  // are, else on the heap. Per item 56 bytes: its owned hash, its words and
  // its user value; 8 more for the last boundary's words.
  static constexpr size_t kInlineItems = 16;
  alignas(uint64_t) unsigned char m_inline[56 * kInlineItems + 8];
  std::unique_ptr<unsigned char[]> m_heap;
  uint64_t* m_owned = nullptr;
  uint32_t* m_items = nullptr;
  int32_t* m_userValues = nullptr;
  size_t m_count = 0;
  size_t m_itemCount = 0;
  std::vector<uint32_t> m_styles;
  bool m_cacheable = true;
};

// Codes the shaping of groups into bytes, and writes such bytes back. The
// bytes are varints. In place: 0, per item and for the boundary after the
// last a mask of the words changed and their XORs, then per changed style
// record its item's gap and its words' XORs. Rebuilt: the item count + 1,
// per item its source's gap (zigzag), the mask and XORs against its
// source, its records' flags, its style record's XORs against the default
// and its merged list; then the last boundary's mask and XORs.
class ShapedGroupCoding {
 public:
  ShapedGroupCoding();
  ShapedGroupCoding(const ShapedGroupCoding&) = delete;
  ShapedGroupCoding& operator=(const ShapedGroupCoding&) = delete;

  // Codes into *changes the shaping that took the group from `before` to
  // what the run holds in [start, end) now, where every item's user value
  // names its source (GroupWords::stampSources). False, *changes then
  // unspecified, when the result holds what no coding carries or an item
  // lost its source's maker fields. Throws std::bad_alloc. Either way its
  // scratch past kScratchKeptBytes goes. *changes keeps its capacity, so
  // that one vector serves coding after coding.
  bool code(const TextRun* run, int32_t start, int32_t end, const GroupWords& before, std::vector<uint8_t>* changes);

  // Writes the coded changes into the group of `before` at start and sets
  // *end to the group's new end; false, changing nothing, when the bytes
  // cannot hold the items they name or the run cannot grow to them (its
  // error then says so). Whatever the bytes, it reads only them and writes
  // only the group.
  static bool restore(TextRun* run, int32_t start, const GroupWords& before, const uint8_t* changes, size_t size,
                      int32_t* end);

 private:
  // code() but for the scratch: finds each item's source, then codes the
  // group in place or rebuilt.
  bool codeGroup(const TextRun* run, int32_t start, int32_t end, const GroupWords& before,
                 std::vector<uint8_t>* changes);
  bool codeInPlace(const TextRun* run, int32_t start, int32_t end, const GroupWords& before,
                   std::vector<uint8_t>* changes);
  bool codeRebuilt(const TextRun* run, int32_t start, int32_t end, const GroupWords& before,
                   std::vector<uint8_t>* changes);
  // Appends, per item with a private style record now whose words changed,
  // the item's gap from the last such item and the XORs of its words.
  void appendStyleChanges(const TextRun* run, int32_t start, int32_t end, const GroupWords& before,
                          std::vector<uint8_t>* out) const;
  // Lets scratch past kScratchKeptBytes go, so that a long paragraph leaves
  // nothing large outside the cache's budget.
  void trimScratch();

  std::vector<uint32_t> m_defaultStyle;  // the shared default record's words
  // Reused by code: the coding of a group, its items' sources, style words.
  // Past kScratchKeptBytes they go after the group (trimScratch).
  static constexpr size_t kScratchKeptBytes = size_t(64) << 10;
  std::vector<uint8_t> m_scratch;
  std::vector<uint32_t> m_sources;
  std::vector<uint32_t> m_fields;
};

}  // namespace mtext::cts
