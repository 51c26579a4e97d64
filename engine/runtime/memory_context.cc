#include "runtime/memory_context.h"

#include <algorithm>
#include <cstring>

#include "runtime/app_context.h"
#include "runtime/flag_guard.h"

namespace quorrin {

namespace {

// The size prefix keeps the payload aligned for any type.
constexpr size_t kPrefix = alignof(std::max_align_t);
static_assert(kPrefix >= sizeof(uint32_t), "the prefix holds a 32-bit size");
constexpr uint64_t kMaxBlock = 0xffffffffu;
// Bookkeeping charged per cache entry against the soft limit.
constexpr uint64_t kEntryOverhead = 8;
constexpr int kRetries = 8;

}  // namespace

void MemoryContext::setSystemAllocator(SystemAllocate allocate, SystemRelease release) {
  m_allocate = allocate;
  m_release = release;
}

uint32_t MemoryContext::blockSize(const void* payload) {
  uint32_t size;
  std::memcpy(&size, static_cast<const char*>(payload) - kPrefix, sizeof size);
  return size;
}

void* MemoryContext::allocFromSystem(size_t size) {
  if (size > kMaxBlock - kPrefix) return nullptr;
  char* block = static_cast<char*>(m_allocate(size + kPrefix));
  if (block == nullptr) return nullptr;
  uint32_t size32 = static_cast<uint32_t>(size);
  std::memcpy(block, &size32, sizeof size32);
  return block + kPrefix;
}

void MemoryContext::purgeFor(uint64_t need, bool reorder) {
  FlagGuard purging(m_owner->threadContext(), m_purging, true);
  uint64_t cached = m_owner->caches().cachedBytes();
  uint64_t wanted = std::max<uint64_t>(need, m_limits.purgeSlack);
  uint32_t target = cached > wanted ? static_cast<uint32_t>(cached - wanted) : 0;
  uint32_t before = static_cast<uint32_t>(cached);
  uint32_t after = m_owner->purgeCaches(target, reorder);
  while (after != before && after > target) {
    before = after;
    after = m_owner->purgeCaches(target, false);
  }
}

void* MemoryContext::alloc(size_t size) {
  bool purged = false;
  // The soft-limit purge waits for m_nextPurgeAt: the last one re-ranked
  // the entries, so a purge for this request need not.
  bool throttled = false;
  if (m_owner != nullptr && tracked(size) && !m_purging) {
    uint64_t entryBytes = kEntryOverhead * m_owner->caches().cachedEntries();
    const bool overSoftLimit = uint64_t{m_inUse} + size + entryBytes > m_limits.softLimit;
    throttled = overSoftLimit && m_inUse < m_nextPurgeAt;
    if (overSoftLimit && !throttled) {
      purgeFor(size + entryBytes, true);
      purged = true;
      // What no purge can drop (live objects) would otherwise make every
      // allocation re-rank every entry: the next purge waits until
      // purgeSlack more bytes are in use.
      entryBytes = kEntryOverhead * m_owner->caches().cachedEntries();
      const bool stillOver = uint64_t{m_inUse} + size + entryBytes > m_limits.softLimit;
      m_nextPurgeAt = stillOver ? m_inUse + m_limits.purgeSlack : 0;
    }
  }
  if (tracked(size) && m_inUse + uint64_t{size} > m_limits.hardLimit) {
    // The soft-limit purge may have waited or stopped at its target while
    // the caches still hold droppable bytes: purge for the bytes past the
    // hard limit before refusing.
    if (m_owner == nullptr || m_purging) return nullptr;
    purgeFor(m_inUse + uint64_t{size} - m_limits.hardLimit, !purged && !throttled);
    purged = true;
    if (m_inUse + uint64_t{size} > m_limits.hardLimit) return nullptr;
  }

  void* payload = allocFromSystem(size);
  // The system refused: purge for twice as much on each retry.
  uint64_t amount = size;
  for (int attempt = 0; payload == nullptr && size != 0 && attempt < kRetries; ++attempt) {
    amount *= 2;
    if (amount > kMaxBlock) return nullptr;
    if (m_owner != nullptr && !m_purging) {
      purgeFor(amount, !purged);
      purged = true;
    }
    payload = allocFromSystem(size);
  }
  if (payload == nullptr) return nullptr;

  if (tracked(size)) {
    m_inUse += static_cast<uint32_t>(size);
    m_peak = std::max(m_peak, m_inUse);
  }
  return payload;
}

void MemoryContext::free(void* payload) {
  if (payload == nullptr) return;
  uint32_t size = blockSize(payload);
  if (tracked(size)) m_inUse -= size;
  m_release(static_cast<char*>(payload) - kPrefix);
}

}  // namespace quorrin
