#pragma once

#include <cstdint>

#include "pdf/fonts/embedded_cmap.h"
#include "runtime/counted_cache.h"

namespace quorrin::pdf::text {

// The document's cache of predefined CMaps, each built once per mode from
// its compressed table and kept while memory allows. In the default context
// the reading is the one the process shares (see fonts::sharedObject).
class CMapCache {
 public:
  explicit CMapCache(AppContext& context) : m_context(context), m_cmaps(context) {}

  // The predefined CMap `name` of `collection` (see findPredefinedCMap) read
  // in `mode`, shared with the cache; null when no predefined CMap has that
  // name. Raises what reading the CMap raises.
  [[nodiscard]] RCPtr<EmbeddedCMap> get(int32_t collection, const char* name,
                                        EmbeddedCMap::Mode mode);

 private:
  struct Key {
    uintptr_t table;
    uint32_t mode;
    friend bool operator<(const Key& a, const Key& b) {
      return a.table != b.table ? a.table < b.table : a.mode < b.mode;
    }
  };

  AppContext& m_context;
  CountedCache<Key> m_cmaps;
};

}  // namespace quorrin::pdf::text
