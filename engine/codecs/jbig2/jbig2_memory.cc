/*
 * Routes the decoder's allocations through the scope in g_currentScope. A scope saves the previous
 * one while it is built and restores it when destroyed, so scopes must end in reverse order of
 * creation. JBIG2Free hands a block to whichever scope is current then, not to the one recorded at
 * allocation.
 */
#include "codecs/jbig2/jbig2_memory.h"

#include <cstdint>
#include <cstring>

#include "base/checked_size.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"

namespace quorrin::jbig2 {

namespace {

// The scope JBIG2Alloc uses; decodes run one at a time.
JBIG2AllocationScope* g_currentScope = nullptr;

JBIG2AllocationScope& currentScope() {
  if (g_currentScope == nullptr) raiseRuntimeError(kUnsupported, "no JBIG2 allocation scope");
  return *g_currentScope;
}

}  // namespace

JBIG2AllocationScope::JBIG2AllocationScope(AppContext& context)
    : m_context(context), m_blocks(context.memory()), m_previous(g_currentScope) {
  g_currentScope = this;
}

JBIG2AllocationScope::~JBIG2AllocationScope() {
  g_currentScope = m_previous;
  m_blocks.freeAll();
}

JBIG2AllocationScope* JBIG2AllocationScope::current() { return g_currentScope; }

void JBIG2RaiseSizeOverflow() { raiseRuntimeError(kSizeOverflow); }

void* JBIG2Alloc(size_t size) {
  void* block = currentScope().blocks().allocBlock(size);
  if (block == nullptr) raiseRuntimeError(kOutOfMemory);
  return block;
}

void* JBIG2AllocArray(size_t count, size_t size) {
  uint64_t bytes = 0;
  // Null is reserved for overflow, since JBIG2Alloc raises when memory runs out; the JBIG2Array
  // constructor turns this null into the size-overflow error.
  if (!productWithin(count, size, SIZE_MAX, &bytes)) return nullptr;
  void* block = JBIG2Alloc(bytes);
  std::memset(block, 0, bytes);
  return block;
}

void JBIG2Free(void* block) {
  if (block != nullptr) currentScope().blocks().freeBlock(block);
}

}  // namespace quorrin::jbig2
