#pragma once

#include <cstdint>
#include <optional>

#include "pdf/store/object.h"
#include "pdf/store/object_stream_index.h"
#include "runtime/counted_cache.h"

namespace quorrin::pdf::store {

class Store;

// The objects of one store loaded so far, by object number alone (two
// generations of a number share one entry), and the object stream decoded
// last, kept for the objects read from it in a row.
class ObjectCache {
 public:
  explicit ObjectCache(Store& store);
  ObjectCache(const ObjectCache&) = delete;
  ObjectCache& operator=(const ObjectCache&) = delete;

  // The heap held for object `number` now, or null; it counts as a use of
  // the entry.
  [[nodiscard]] ObjectHeap* find(int32_t number);
  // Caches `heap` under its number with the time its load took (`cost`)
  // and the bytes it holds, with those of its decryptor, as its charge.
  void insert(int32_t number, ObjectHeap& heap, int64_t cost);
  // Caches `heap`, just created, under its number.
  void insertCreated(int32_t number, ObjectHeap& heap);
  // Empties the cache.
  void reset();
  // How often the cache was emptied (the objects read again through a
  // security handler, or through the table a scan rebuilt): what was read
  // from the objects before cannot be compared with them.
  [[nodiscard]] uint32_t resets() const { return m_resets; }
  // The decoded data and header of the object stream `stream`, decoded once
  // for all the objects read from it in a row. Raises what decoding raises.
  [[nodiscard]] RCPtr<ObjectStreamIndex> objectStreamIndex(const Dictionary& stream);

 private:
  Store& m_store;
  std::optional<CountedCache<int32_t>> m_objects;
  uint32_t m_resets = 0;
  // The object stream decoded last: the stream object it was decoded from
  // (while that object stays loaded and unedited, its data stays the
  // same), its edit count then, and its data and header.
  RCPtr<ObjectHeap> m_lastObjectStream;
  uint32_t m_lastObjectStreamEdits = 0;
  RCPtr<ObjectStreamIndex> m_lastObjectStreamIndex;
};

}  // namespace quorrin::pdf::store
