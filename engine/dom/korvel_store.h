#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/value.h"

namespace mdom {

class KorvelTraversal;

// Node handles of the Korvel store: index * 16 + category * 4.
constexpr uint32_t kKorvelRecordCategory = 3;
constexpr uint32_t kKorvelAttributeCategory = 1;
constexpr uint32_t kKorvelOverflowBit = 0x80000000u;  // in an attribute handle
constexpr int32_t kKorvelOverflowRef = 0x8000000;     // in an attribute reference
constexpr int32_t kKorvelOverflowIndexMask = 0x7ffffff;
constexpr uintptr_t kKorvelDocumentHandle = 12;

inline uintptr_t korvelRecordHandle(int32_t index) {
  return static_cast<uintptr_t>(static_cast<uint32_t>(index) * 16u + 12u);
}
inline uint32_t korvelCategory(uintptr_t handle) {
  return (static_cast<uint32_t>(handle) >> 2) & 3;
}
inline int32_t korvelIndex(uintptr_t handle) {
  return static_cast<int32_t>((static_cast<uint32_t>(handle) >> 4) & 0x7ffffff);
}
inline bool korvelIsRecord(uintptr_t handle) {
  return handle != 0 && korvelCategory(handle) == kKorvelRecordCategory;
}
inline bool korvelIsAttribute(uintptr_t handle) {
  return handle != 0 && korvelCategory(handle) == kKorvelAttributeCategory;
}
// The handle of an attribute reference (plain index or flagged overflow).
inline uintptr_t korvelAttributeHandle(int32_t ref) {
  uint32_t index = static_cast<uint32_t>(ref & kKorvelOverflowIndexMask);
  uint32_t handle = index * 16u + 4u;
  if (ref & kKorvelOverflowRef) handle |= kKorvelOverflowBit;
  return handle;
}
// The attribute reference of an attribute handle.
inline int32_t korvelAttributeRef(uintptr_t handle) {
  int32_t index = korvelIndex(handle);
  return (static_cast<uint32_t>(handle) & kKorvelOverflowBit) ? (index | kKorvelOverflowRef)
                                                              : index;
}

// Store flags given at creation.
enum KorvelStoreFlags : uint32_t { kDropComments = 1, kDropProcessingInstructions = 2 };

// Node kinds in the type word (low byte for elements, whole word otherwise).
constexpr uint32_t kKorvelElement = 1;
constexpr uint32_t kKorvelText = 3;
constexpr uint32_t kKorvelProcessingInstruction = 7;
constexpr uint32_t kKorvelComment = 8;
constexpr uint32_t kKorvelDocument = 9;
constexpr uint32_t kKorvelFragment = 11;
constexpr uint32_t kKorvelSubtreeRoot = 201;
constexpr uint32_t kKorvelTransparent = 202;

// Widths of the depth and data-length fields: deeper nesting and longer
// character data must be refused or split, never wrapped.
constexpr int32_t kKorvelMaxDepth = INT16_MAX;
constexpr int32_t kKorvelMaxDataLength = INT16_MAX;

struct KorvelRecord {
  uint32_t typeWord;
  int16_t depth;
  int16_t dataLength;  // text/comment/PI: bytes; element: namespace declarations or -1
  int32_t orderPosition;
  int32_t nextSibling;
  int32_t parent;
  int32_t dataRef;  // pool offset, or an element's attribute head
  uft::Value name;
  uint32_t flags;

  bool isElement() const { return (typeWord & 0xff) == kKorvelElement; }
  // Elements and the whole-word kinds 9, 201 and 202 have counted children.
  bool isElementLike() const {
    return isElement() || typeWord == kKorvelDocument || typeWord == kKorvelSubtreeRoot ||
           typeWord == kKorvelTransparent;
  }
};

// Where a record sits in the detached-run list: the cell of its group's
// count and its offset in the group (1 = the top of the detached tree).
// cell -1 when in no group.
struct KorvelGroupPlace {
  int32_t cell = -1;
  int32_t offset = -1;
};

struct KorvelAttribute {
  int32_t owner;  // record index, -1 when free
  uft::Value name;
  uft::Value value;
};

// The owner of an overflow record in use by no element (an attribute node
// made on its own); -1 marks a free record.
constexpr int32_t kKorvelNoOwnerElement = -2;

struct KorvelOverflowAttribute {
  int32_t owner;
  uft::Value name;
  uft::Value value;
  int32_t next;  // attribute reference, -1 ends the chain
};

// Records in fixed-size segments: appending never moves a record, so a
// large document is written once instead of being copied at every growth of
// one flat array. Indexing is one shift and one mask. Only the records
// appended are constructed and destroyed: a small document does not pay for
// a whole segment.
template <typename T>
class KorvelSegmentTable {
 public:
  static constexpr int32_t kSegmentBits = 10;
  static constexpr int32_t kSegmentSize = 1 << kSegmentBits;

  KorvelSegmentTable() = default;
  KorvelSegmentTable(const KorvelSegmentTable&) = delete;
  KorvelSegmentTable& operator=(const KorvelSegmentTable&) = delete;
  ~KorvelSegmentTable();

  int32_t size() const { return m_size; }
  T& operator[](int32_t index) {
    return m_segments[static_cast<size_t>(index >> kSegmentBits)]
        .get()[static_cast<size_t>(index & (kSegmentSize - 1))];
  }
  const T& operator[](int32_t index) const {
    return m_segments[static_cast<size_t>(index >> kSegmentBits)]
        .get()[static_cast<size_t>(index & (kSegmentSize - 1))];
  }
  // A new last record, default-initialised, for the caller to fill.
  T& append() {
    if ((m_size & (kSegmentSize - 1)) == 0) addSegment();
    T* slot = new (m_tail + (m_size & (kSegmentSize - 1))) T;
    ++m_size;
    return *slot;
  }

 private:
  struct Release {
    void operator()(T* segment) const { ::operator delete(segment); }
  };
  // Out of line: the append above stays a few instructions.
  void addSegment();

  std::vector<std::unique_ptr<T, Release>> m_segments;  // raw storage
  T* m_tail = nullptr;  // the last segment
  int32_t m_size = 0;
};

template <typename T>
KorvelSegmentTable<T>::~KorvelSegmentTable() {
  int32_t left = m_size;
  for (auto& segment : m_segments) {
    int32_t used = left < kSegmentSize ? left : kSegmentSize;
    for (int32_t i = 0; i < used; ++i) segment.get()[i].~T();
    left -= used;
  }
}

template <typename T>
void KorvelSegmentTable<T>::addSegment() {
  std::unique_ptr<T, Release> segment(
      static_cast<T*>(::operator new(sizeof(T) * static_cast<size_t>(kSegmentSize))));
  m_segments.push_back(std::move(segment));
  m_tail = m_segments.back().get();
}

using KorvelRecordTable = KorvelSegmentTable<KorvelRecord>;

// A growable byte pool addressed by offsets (offsets survive growth). It
// grows by realloc, which can extend a large pool in place instead of
// copying it. Bytes past the length are never read.
class KorvelPool {
 public:
  explicit KorvelPool(int32_t capacity);
  ~KorvelPool();
  KorvelPool(const KorvelPool&) = delete;
  KorvelPool& operator=(const KorvelPool&) = delete;

  int32_t capacity() const { return m_capacity; }
  int32_t length() const { return m_length; }
  // Appends the bytes (and a NUL counted in the length when nul is set);
  // returns the offset of the first byte. Raises std::bad_alloc when memory
  // runs out or the pool would outgrow its 32-bit offsets.
  int32_t append(const char* data, int32_t count, bool nul) {
    if (int64_t{m_length} + count >= m_capacity) grow(count);
    int32_t offset = m_length;
    if (count > 0) std::memcpy(m_bytes + offset, data, static_cast<size_t>(count));
    m_length += count;
    if (nul) m_bytes[m_length++] = 0;
    return offset;
  }
  const char* at(int32_t offset) const { return m_bytes + offset; }

 private:
  // Makes room for count more bytes and a NUL (see append).
  void grow(int32_t count);

  char* m_bytes;
  int32_t m_capacity;
  int32_t m_length = 0;
};

// Properties of one node or of the traversal: keys compare by raw word.
class KorvelPropertyMap {
 public:
  [[nodiscard]] const uft::Value* find(const uft::Value& key) const;
  // Stores value under key; a null value removes the entry.
  void set(const uft::Value& key, const uft::Value& value);
  [[nodiscard]] bool empty() const { return m_entries.empty(); }
  [[nodiscard]] size_t size() const { return m_entries.size(); }
  [[nodiscard]] const std::pair<uft::Value, uft::Value>& at(size_t i) const { return m_entries[i]; }

 private:
  std::vector<std::pair<uft::Value, uft::Value>> m_entries;
};

// All node records of one Korvel document in flat, index-addressed arrays.
// Records are never freed or moved while the store lives.
class KorvelStore {
 public:
  KorvelStore(KorvelTraversal* owner, uint32_t flags);
  KorvelStore(const KorvelStore&) = delete;
  KorvelStore& operator=(const KorvelStore&) = delete;

  int32_t nodeCount() const { return records.size(); }
  KorvelRecord& record(int32_t index) { return records[index]; }
  const KorvelRecord& record(int32_t index) const { return records[index]; }

  // Appends record 0 (the document) when the store has no record yet.
  bool ensureDocumentRecord();
  // Appends a record; in order: also appends it to the document-order list.
  int32_t createRecord(uint32_t typeWord, int32_t depth, int32_t dataRef, int32_t dataLength,
                       const uft::Value& name, bool inOrder) {
    newRecord(typeWord, depth, dataRef, dataLength, name, inOrder);
    return nodeCount() - 1;
  }
  // createRecord giving the new record itself (index nodeCount() - 1).
  KorvelRecord& newRecord(uint32_t typeWord, int32_t depth, int32_t dataRef, int32_t dataLength,
                          const uft::Value& name, bool inOrder);
  // Appends a detached copy of a record with its attributes (integer-named
  // records skipped); depth 0, no links, not in order.
  int32_t copyRecord(int32_t index);
  int32_t appendAttribute(int32_t owner, const uft::Value& name, const uft::Value& value);
  // Reuses the last free overflow record, else appends one; returns its
  // index without the overflow flag.
  int32_t addOverflowAttribute(int32_t owner, const uft::Value& name, const uft::Value& value,
                               int32_t next);
  // The attribute reference of the element's attribute named name, or -1.
  int32_t findAttribute(int32_t element, const uft::Value& name) const;
  // Only records named by an AttrConfig, matched by the config name's
  // qualified form.
  int32_t findAttributeByConfigName(int32_t element, const uft::Value& name) const;
  // The record findAttributeByConfigName finds for the config, else the
  // first that findAttribute finds for the config's name: both in one pass.
  int32_t findAttributeByConfigOrName(int32_t element, const uft::Value& config) const;
  // The name and value slots of an attribute reference.
  const uft::Value& attributeName(int32_t ref) const;
  const uft::Value& attributeValue(int32_t ref) const;
  uft::Value& attributeName(int32_t ref) {
    return const_cast<uft::Value&>(static_cast<const KorvelStore*>(this)->attributeName(ref));
  }
  uft::Value& attributeValue(int32_t ref) {
    return const_cast<uft::Value&>(static_cast<const KorvelStore*>(this)->attributeValue(ref));
  }
  // Adds an attribute to an element: into its parsed run when the run ends
  // the table or is followed by a free record, else as an overflow record
  // at the head of its chain.
  void addAttribute(int32_t element, const uft::Value& name, const uft::Value& value);
  // Removes an element's attribute record (the rest of its run moves down).
  void removeAttribute(int32_t element, int32_t ref);
  int32_t attributeOwner(int32_t ref) const;
  // The next reference of an element's attribute sequence (overflow chain,
  // then parsed run), or -1.
  int32_t nextAttributeRef(int32_t element, int32_t ref) const;

  // A new string Value of the NUL-terminated bytes at an offset.
  uft::Value characterString(int32_t offset) const;
  uft::Value markupString(int32_t offset) const;

  // The previous sibling of a record, through the lazily built map (rebuilt
  // when records were added since).
  int32_t previousSibling(int32_t index);
  // Takes index out of its sibling chain: its previous sibling links to its
  // next one, and it links to none.
  void unlinkSibling(int32_t index);

  // Detached-run list: appends a cell (and a -1 terminator behind it).
  void appendDetachedCell(int32_t value);
  // Every change of the detached-run list other than appending cells says
  // the group where it starts: the places found behind it are dropped.
  void detachedChangedFrom(int32_t groupCell);

  KorvelTraversal* owner;
  uint32_t flags;
  KorvelRecordTable records;
  std::vector<int32_t> order;  // document order; the cell after the last holds -1
  int32_t orderLength = 0;
  std::vector<int32_t> detached;  // groups [n, i1..in, -1]
  int32_t detachedLength = 0;
  // The places of the entries of the groups before detachedIndexedEnd (a
  // group boundary), by record index, and only of those; filled as searches
  // walk the list, so finding a detached record costs no walk of the groups
  // already seen.
  std::vector<KorvelGroupPlace> detachedPlaces;
  int32_t detachedIndexedEnd = 0;
  // Counts the changes of the list other than appending cells: those
  // reported through detachedChangedFrom and the joins of the last group.
  uint32_t detachedGeneration = 0;
  // Counts the subtrees taken out of document order or out of a detached
  // tree: only then can a connected record stop being connected.
  uint32_t detachGeneration = 0;
  std::vector<int32_t> previousSiblings;  // empty when not built
  int32_t previousSiblingsBuiltFor = -1;
  KorvelSegmentTable<KorvelAttribute> attributes;  // index 0 is never used
  // Counts the changes of the attribute tables' structure (records added,
  // moved or freed), so that an enumeration can tell its place still holds.
  uint32_t attributeGeneration = 0;
  // Counts every write that can change the tree, an element's kind or its
  // attributes (records made, linked, unlinked or moved in order, attributes
  // added, removed or rewritten), so that what is derived from them (the id
  // lookup of XPath) can tell it still holds.
  uint32_t writeGeneration = 0;
  // Counts the replacements of character data.
  uint32_t textGeneration = 0;
  std::vector<KorvelOverflowAttribute> overflow;
  // No overflow record at or after it is free (owner -1), so that finding
  // the last free one passes no record in use more than once between frees.
  int32_t overflowFreeEnd = 0;
  KorvelPool characters;
  KorvelPool markup;
  uft::Value documentName, textName, commentName;
  KorvelPropertyMap traversalProperties;
  std::unordered_map<int32_t, KorvelPropertyMap> nodeProperties;
  // Change records until the next clearing (null until first used): element
  // index -> Dict of attribute name -> value before its first change, and
  // node index -> Vector of mdom::TextChangeRecord, oldest first.
  uft::Value attributeChanges;
  uft::Value textChanges;

 private:
  // findAttributeByConfigName, and when orByName the first record findAttribute
  // finds for the name when no config matches.
  int32_t findConfigured(int32_t element, const uft::Value& name, bool orByName) const;

  // The element whose run of attribute records ends the table, as of the
  // attribute generation it was extended at (any later change of the
  // tables' structure makes it unknown again).
  struct TailRun {
    int32_t element = -1;
    int32_t head = -1;
    uint32_t generation = 0;
  };
  // Appends an attribute to the element's run that ends the table.
  void appendToTailRun(int32_t element, int32_t head, const uft::Value& name,
                       const uft::Value& value);

  TailRun m_tailRun;
  int32_t m_overflowCapacity = 0;
  int32_t m_detachedCapacity = 20;
};

}  // namespace mdom
