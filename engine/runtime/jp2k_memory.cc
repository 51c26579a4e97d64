/*
 * Supplies a table of memory functions backed by a list of the blocks handed out, so that
 * freeAll() can release whatever is left. allocNode() links each allocation into a circular list
 * through a Node at its start, and allocBlock() returns the address after that header. The table's
 * functions take no context, so those that allocate or free use the default AppContext's list.
 */
#include "runtime/jp2k_memory.h"

#include <cstddef>
#include <cstring>

#include "runtime/app_context.h"
#include "runtime/error_record.h"

namespace quorrin {

namespace {

constexpr uint64_t kMaxBlock = 0xffffffffu;

BlockList& defaultBlocks() { return defaultAppContext().jp2kBlocks(); }

uintptr_t jp2kNewHandle(size_t size) { return defaultBlocks().newHandle(size); }
void* jp2kLockHandle(uintptr_t handle) { return BlockList::lockHandle(handle); }
int jp2kUnlockHandle(uintptr_t) { return 0; }
int jp2kFreeHandle(uintptr_t handle) {
  defaultBlocks().freeHandle(handle);
  return 0;
}
void* jp2kMalloc(size_t size) { return defaultBlocks().allocBlock(size); }
void jp2kFree(void* block) { defaultBlocks().freeBlock(block); }

}  // namespace

// The empty list's head points to itself, so linking and unlinking need no null checks.
BlockList::BlockList(MemoryContext& memory) : m_memory(memory), m_head{&m_head, &m_head} {}

void* BlockList::allocNode(size_t bytes) {
  Node* node = static_cast<Node*>(m_memory.alloc(bytes));
  if (node == nullptr) return nullptr;
  node->next = m_head.next;
  node->previous = &m_head;
  m_head.next->previous = node;
  m_head.next = node;
  return node;
}

void BlockList::freeNode(Node* node) {
  node->previous->next = node->next;
  node->next->previous = node->previous;
  m_memory.free(node);
}

void* BlockList::allocBlock(size_t size) {
  // Header plus size must fit in 32 bits, or this raises; a failed allocation returns null
  // instead.
  if (size > kMaxBlock - sizeof(Node)) raiseRuntimeError(kSizeOverflow);
  Node* node = static_cast<Node*>(allocNode(sizeof(Node) + size));
  return node == nullptr ? nullptr : node + 1;
}

void BlockList::freeBlock(void* block) {
  if (block != nullptr) freeNode(static_cast<Node*>(block) - 1);
}

BlockList::HandleRecord* BlockList::recordOf(uintptr_t handle) {
  // A handle is the address of the record's reserved field, so that field's offset leads back to
  // the record.
  return reinterpret_cast<HandleRecord*>(handle - offsetof(HandleRecord, reserved));
}

uintptr_t BlockList::newHandle(size_t size) {
  if (size > kMaxBlock - sizeof(Node)) raiseRuntimeError(kSizeOverflow);
  auto* record = static_cast<HandleRecord*>(allocNode(sizeof(HandleRecord)));
  if (record == nullptr) return 0;
  record->reserved[0] = 0;
  record->reserved[1] = 0;
  record->block = allocBlock(size);
  if (record->block == nullptr) {
    // The record is already linked and would otherwise stay listed until freeAll().
    freeNode(&record->links);
    return 0;
  }
  return reinterpret_cast<uintptr_t>(&record->reserved[0]);
}

void* BlockList::lockHandle(uintptr_t handle) { return recordOf(handle)->block; }

void BlockList::freeHandle(uintptr_t handle) {
  if (handle == 0) return;
  HandleRecord* record = recordOf(handle);
  freeBlock(record->block);
  freeNode(&record->links);
}

// Handle records and their blocks are separate nodes, so this loop frees both; handles and
// pointers still held dangle afterwards.
void BlockList::freeAll() {
  while (!empty()) freeNode(m_head.next);
}

const Jp2kMemoryFunctions& jp2kMemoryFunctions() {
  static constexpr Jp2kMemoryFunctions kFunctions{
      jp2kNewHandle, jp2kLockHandle, jp2kUnlockHandle, jp2kFreeHandle,
      jp2kMalloc,    jp2kFree,       std::memcpy,      std::memset,
  };
  return kFunctions;
}

}  // namespace quorrin
