/*
 * Keeps allocation records in a fixed array used as a stack and links each into the thread's
 * clean-up chain, so that an unwinding error frees their blocks. Committing, dropping and handing
 * off act on the newest record, so records must be closed in the reverse order of their opening.
 */
#include "runtime/thread_context.h"

#include <cassert>

#include "runtime/error_record.h"
#include "runtime/memory_context.h"

namespace quorrin {

void ThreadContext::CleanupRecord::fill(ThreadContext& owner, MemoryContext& memory,
                                        void* block) {
  m_owner = &owner;
  m_memory = &memory;
  m_block = block;
}

void ThreadContext::CleanupRecord::drop() {
  assert(this == &m_owner->newestRecord() && "allocation records are committed newest first");
  m_block = nullptr;
  --m_owner->m_recordCount;
  unlink();
}

void ThreadContext::CleanupRecord::unwind() {
  if (m_block != nullptr) m_memory->free(m_block);
  drop();
}

ThreadContext::CleanupRecord& ThreadContext::newestRecord() {
  assert(m_recordCount > 0 && "no allocation record is open");
  return m_records[m_recordCount - 1];
}

void ThreadContext::pushCleanup(MemoryContext& memory, void* block) {
  // The stack is inline and fixed; running out of it is a bound exceeded, never
  // a write past its end.
  if (recordsFull()) raiseRuntimeError(kLimitExceeded);
  // Filled before it is linked, so a record on the chain has its owner and memory set.
  CleanupRecord& record = m_records[m_recordCount++];
  record.fill(*this, memory, block);
  m_chain.push(record);
}

void ThreadContext::popCleanup() {
  CleanupRecord& record = newestRecord();
  CleanupList::detachNewerThan(record);
  record.drop();
}

void ThreadContext::freeNewestCleanup() { newestRecord().drop(); }

void ThreadContext::handOffCleanup(CleanupList& owner) {
  CleanupRecord& record = newestRecord();
  // Must come before drop: the record's place in the chain marks which objects are newer, and drop
  // unlinks it.
  CleanupList::moveNewerThan(record, owner);
  record.drop();
}

}  // namespace quorrin
