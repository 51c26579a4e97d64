#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "pdf/store/object.h"

namespace quorrin::pdf::store {

class Store;

// Where an object number's object lies, as one cross-reference section says.
struct XRefEntry {
  enum Kind : int32_t { kNone = 0, kFree = 1, kInUse = 2, kCompressed = 3 };
  Kind kind = kNone;
  int32_t generation = 0;
  // In use: file position of the object header (header offset added).
  // Compressed: object number of the object stream.
  int64_t position = 0;
  // Compressed: index within the object stream.
  int32_t index = 0;
};

// One run of consecutive object numbers of a section. `position` is a file
// position (classic table) or a byte offset in the decoded data (stream).
struct XRefSubsection {
  int32_t first;
  int32_t count;
  int64_t position;
};

// A parsed cross-reference section: a classic table, a cross-reference
// stream, or the table rebuilt by scanning a damaged file. Counted; kept in
// the store's section cache.
class XRefSection : public CountedObject {
 public:
  // Entries are read lazily in blocks of this many.
  static constexpr int32_t kBlockEntries = 128;

  XRefSection(Store& store, int64_t offset) : m_store(store), m_offset(offset) {}

  // The entry of `number`; kind kNone when this section does not describe it
  // or its entries are malformed (so that the walk goes on to older
  // sections). Every other error (memory, data not loaded yet, a cancelled
  // thread, an unsupported filter of a cross-reference stream) is raised.
  [[nodiscard]] virtual XRefEntry lookupEntry(int32_t number);
  // The highest object number lookupEntry may describe (0 for none).
  [[nodiscard]] virtual int32_t highestListedNumber();
  // The heap holding the section's trailer dictionary (the stream object of
  // a cross-reference stream).
  [[nodiscard]] Dictionary trailer() const;
  // File position of the previous section, 0 when none.
  [[nodiscard]] int64_t previousOffset() const { return m_previous; }
  [[nodiscard]] virtual bool isStream() const { return false; }
  // Bytes charged to the cache for the section.
  [[nodiscard]] virtual uint32_t cost() const;
  [[nodiscard]] int64_t offset() const { return m_offset; }
  [[nodiscard]] const std::vector<XRefSubsection>& subsections() const { return m_subsections; }

  // Builds the section at `offset` (the rebuilt one when `rebuilt` is set).
  [[nodiscard]] static RCPtr<XRefSection> load(Store& store, int64_t offset, bool rebuilt);

 protected:
  ~XRefSection() override;
  // Fills `count` entries read at `position` (a subsection position plus a
  // whole number of entries).
  virtual void readEntries(int64_t position, XRefEntry* entries, int32_t count) = 0;
  [[nodiscard]] virtual int32_t entrySize() const = 0;
  // Reads "Prev" of the trailer: absent or null 0; a direct integer gives
  // Prev + header offset; anything else raises runtime code 2.
  void readPrevious();
  XRefEntry lookupInSubsections(int32_t number);

  Store& m_store;
  int64_t m_offset;
  RCPtr<ObjectHeap> m_trailer;
  int64_t m_previous = 0;
  std::vector<XRefSubsection> m_subsections;
  std::unordered_map<int64_t, std::vector<XRefEntry>> m_blocks;
};

}  // namespace quorrin::pdf::store
