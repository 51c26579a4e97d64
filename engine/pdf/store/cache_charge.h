#pragma once

#include <cstddef>
#include <memory>

#include "runtime/cache.h"

namespace quorrin {
class AppContext;
}

namespace quorrin::pdf::store {

// The charges of one owner: a cache of the context whose entries no purge
// drops, since the owner keeps alive what they count. The entries stand in
// the context's use order for its totals alone and are never in the
// cache's tree.
class CacheCharges {
 public:
  explicit CacheCharges(AppContext& context);
  CacheCharges(const CacheCharges&) = delete;
  CacheCharges& operator=(const CacheCharges&) = delete;

  [[nodiscard]] AppContext& context() const { return m_context; }
  [[nodiscard]] Cache& cache() { return m_cache; }

 private:
  AppContext& m_context;
  Cache m_cache;
};

// Bytes that live beside the cached objects (an index read from them),
// counted in the context's cached bytes, where the object cache counts its
// objects, while the charge lives: the memory limits and purges see them.
// Moving hands the charge on; destroying it or assigning over it releases
// it. The charges must outlive it.
class CacheCharge {
 public:
  CacheCharge() = default;
  // Charges `bytes` (counted up to UINT32_MAX) as an entry of `charges`.
  // Raises runtime code 0 when the entry cannot be had.
  CacheCharge(CacheCharges& charges, size_t bytes);

 private:
  struct Release {
    AppContext* context;
    void operator()(CacheEntry* entry) const;
  };
  std::unique_ptr<CacheEntry, Release> m_entry;
};

}  // namespace quorrin::pdf::store
