#pragma once

#include <array>

#include "runtime/unwindable.h"

namespace quorrin {

class MemoryContext;

// The clean-up state of one core thread: its clean-up chain and a stack of 12
// inline allocation records. An allocation record frees its block when an error
// unwinds past it before the caller commits it.
class ThreadContext {
 public:
  static constexpr int kInlineRecords = 12;

  ThreadContext() = default;
  ThreadContext(const ThreadContext&) = delete;
  ThreadContext& operator=(const ThreadContext&) = delete;

  [[nodiscard]] CleanupList& chain() { return m_chain; }
  [[nodiscard]] int recordCount() const { return m_recordCount; }
  [[nodiscard]] bool recordsFull() const { return m_recordCount == kInlineRecords; }

  // Links a new allocation record for `block` (null reserves a record before
  // the block exists); `memory` frees the block when the record runs. Raises
  // runtime code 1 when all inline records are in use, before touching any.
  void pushCleanup(MemoryContext& memory, void* block);

  // Commits the newest record: the chain goes back to where it was when the
  // record was pushed, so the record and every object linked after it leave the
  // chain (each left unlinked); the block is kept, not freed.
  void popCleanup();

  // Drops the newest record without freeing its block; objects linked after it
  // stay on the chain.
  void freeNewestCleanup();

  // Commits the newest record like popCleanup, but the objects linked after it
  // move, in order, in front of the records of `owner`'s list.
  void handOffCleanup(CleanupList& owner);

 private:
  class CleanupRecord final : public Unwindable {
   public:
    void fill(ThreadContext& owner, MemoryContext& memory, void* block);
    // Forgets the block without freeing it and gives the slot back.
    void drop();
    // Frees the block and gives the slot back.
    void unwind() override;

   private:
    ThreadContext* m_owner = nullptr;
    MemoryContext* m_memory = nullptr;
    void* m_block = nullptr;
  };

  CleanupRecord& newestRecord();

  std::array<CleanupRecord, kInlineRecords> m_records;
  int m_recordCount = 0;
  // Declared last so that it is destroyed first: records still linked when the
  // thread goes away run while their slots exist.
  CleanupList m_chain;
};

}  // namespace quorrin
