#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "runtime/block.h"
#include "runtime/counted_cache.h"

namespace quorrin::pdf {

namespace store {
class Dictionary;
class Store;
}  // namespace store

// Random access to data that can only be read forwards (a decoded stream):
// the block holding any offset is read from the upstream, from its start as
// far as needed, and kept in a cache of the runtime context, so that later
// requests in its range cost nothing until the cache evicts it. Cached blocks
// never overlap. Counted; holds a reference on the upstream.
class CachedBlockSource final : public BlockSource {
 public:
  explicit CachedBlockSource(BlockStream& upstream);
  ~CachedBlockSource() override;

  // The bytes from `position` to the end of the cached block holding it;
  // null at or past the end of the data. Raises what the upstream raises;
  // the next request then reads the upstream from its start again.
  [[nodiscard]] BlockRef getBlockAt(int64_t position) override;
  // The total length of the data: reads the upstream to its end on first use.
  [[nodiscard]] int64_t length() const override;
  [[nodiscard]] size_t footprint() const override { return sizeof(*this); }
  [[nodiscard]] bool dataDamaged() const override { return m_upstream.dataDamaged(); }

 private:
  // The cached block that starts at or before `position` and holds it, or null.
  BlockRef cachedBlockHolding(int64_t position);
  // Reads the upstream up to the block holding `position`, caches the part of
  // it that no cached block covers, and answers it (null past the end).
  BlockRef readBlock(int64_t position);
  // The next upstream block, counted into the upstream position; null at
  // the end, which makes the length known.
  BlockRef nextUpstreamBlock() const;
  void restartUpstream();

  BlockStream& m_upstream;
  // Offset just after the last upstream block read.
  mutable int64_t m_upstreamPosition = 0;
  // Known once the upstream ended; -1 before.
  mutable int64_t m_length = -1;
  // Start -> end of every block put in the cache (some may be evicted since).
  std::map<int64_t, int64_t> m_ranges;
  CountedCache<int64_t> m_blocks;
  // Set when an upstream error unwound a read.
  mutable bool m_restartPending = false;
};

// The first `expectedLength` bytes of `stream`'s decoded data in one block.
// Raises runtime code 2 when the data is shorter, and what opening and
// decoding raise.
[[nodiscard]] BlockRef readStreamFully(store::Store& store, const store::Dictionary& stream,
                                       size_t expectedLength);

}  // namespace quorrin::pdf
