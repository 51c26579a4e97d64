#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace quorrin {

class AppContext;

// Limits of a MemoryContext, in bytes.
struct MemoryLimits {
  // An allocation that would take the tracked bytes plus 8 bytes per cache
  // entry above this purges caches first.
  uint32_t softLimit;
  // An allocation that would take the tracked bytes above this fails.
  uint32_t hardLimit;
  // A block larger than this is neither counted nor subject to the limits.
  uint32_t trackLimit;
  // The least number of cached bytes one purge tries to free.
  uint32_t purgeSlack;
};

// Byte accounting of every core allocation: each block carries a prefix with
// its requested size, kept aligned for any type. Blocks come from the system
// allocator (malloc unless a test installs another).
class MemoryContext {
 public:
  using SystemAllocate = void* (*)(size_t bytes);
  using SystemRelease = void (*)(void* block);

  MemoryContext() = default;
  MemoryContext(const MemoryContext&) = delete;
  MemoryContext& operator=(const MemoryContext&) = delete;

  // A new block of `size` bytes, or null when the limits or the system refuse
  // it (after purging the owner's caches and up to 8 retries). Never raises
  // except for an error passed on from a cache release during a purge.
  [[nodiscard]] void* alloc(size_t size);
  // Releases a block of this context; null is ignored.
  void free(void* payload);

  // The context whose caches a purge may drop; null turns purging off.
  void setOwner(AppContext* owner) { m_owner = owner; }
  void setLimits(const MemoryLimits& limits) { m_limits = limits; }
  [[nodiscard]] const MemoryLimits& limits() const { return m_limits; }
  // Replaces malloc and free (tests make the system refuse blocks).
  void setSystemAllocator(SystemAllocate allocate, SystemRelease release);

  [[nodiscard]] uint32_t inUse() const { return m_inUse; }
  [[nodiscard]] uint32_t peak() const { return m_peak; }
  [[nodiscard]] bool purging() const { return m_purging; }

  // The size a block was requested with.
  [[nodiscard]] static uint32_t blockSize(const void* payload);

 private:
  [[nodiscard]] bool tracked(uint64_t size) const { return size <= m_limits.trackLimit; }
  // Purges the owner's caches until `need` bytes are freed or nothing more
  // goes; `reorder` lets the first purge call re-rank the entries.
  void purgeFor(uint64_t need, bool reorder);
  void* allocFromSystem(size_t size);

  AppContext* m_owner = nullptr;
  uint32_t m_inUse = 0;
  uint32_t m_peak = 0;
  bool m_purging = false;
  // Bytes in use from which a purge for the soft limit runs again after one
  // that could not get below it.
  uint64_t m_nextPurgeAt = 0;
  MemoryLimits m_limits{5000000, 0xffffffffu, 500000, 1000000};
  SystemAllocate m_allocate = &std::malloc;
  SystemRelease m_release = &std::free;
};

}  // namespace quorrin
