/*
 * Routes the decoder's memory requests through one installed table of host functions and reports
 * failures by throwing error records. The table pointer is shared by all callers, so it has to be
 * set before the first allocation. On top of the plain blocks sit marked handles and an arena that
 * carves aligned pieces from a linked list of blocks. Arena pieces are counted rather than freed
 * one by one, and the blocks are zeroed and reused once the counts match.
 */
#include "codecs/jpeg2000/jp2k_memory_funcs.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/checked_size.h"

namespace quorrin::jp2k {

namespace {

constexpr char kModule[] = "JP2KMemFuncDefs";
constexpr char kLibModule[] = "jp2klib";
// Largest size passed to the host; it also keeps arena block sizes within int32_t.
constexpr int64_t kMaxRequest = std::numeric_limits<int32_t>::max();

// A plain pointer without synchronisation: install the table before any thread starts decoding.
const JP2KMemFuncs* g_memFuncs = nullptr;

const JP2KMemFuncs& funcs() {
  // Calling a memory function before the host installed its table is a bug of
  // the host, not of the input.
  if (g_memFuncs == nullptr) JP2KThrow(kJP2KNoMemory, __LINE__, kModule);
  return *g_memFuncs;
}

uintptr_t plainNewHandle(size_t size) {
  // Zeroed, so the first byte reads as unmarked until JP2KNewHandle sets it to 1.
  auto* record = static_cast<uintptr_t*>(std::calloc(3, sizeof(uintptr_t)));
  if (record == nullptr) return 0;
  record[2] = reinterpret_cast<uintptr_t>(std::malloc(size));
  if (record[2] == 0) {
    std::free(record);
    return 0;
  }
  return reinterpret_cast<uintptr_t>(record);
}
// Reads the third word unchecked; JP2KLockHandle has already turned away 0 and unmarked handles.
void* plainLockHandle(uintptr_t h) { return reinterpret_cast<void*>(reinterpret_cast<uintptr_t*>(h)[2]); }
int plainUnlockHandle(uintptr_t) { return 0; }
int plainFreeHandle(uintptr_t h) {
  if (h != 0) {
    std::free(reinterpret_cast<void*>(reinterpret_cast<uintptr_t*>(h)[2]));
    std::free(reinterpret_cast<void*>(h));
  }
  return 0;
}
void* plainMalloc(size_t size) { return std::malloc(size); }
void plainFree(void* p) { std::free(p); }
void* plainCopy(void* d, const void* s, size_t n) { return std::memcpy(d, s, n); }
void* plainFill(void* d, int v, size_t n) { return std::memset(d, v, n); }

}  // namespace

const JP2KMemFuncs& JP2KPlainMemFuncs() {
  // Entries are matched by position, so their order must follow the fields of the table type.
  static const JP2KMemFuncs table = {plainNewHandle, plainLockHandle, plainUnlockHandle, plainFreeHandle,
                                     plainMalloc,    plainFree,       plainCopy,         plainFill};
  return table;
}

void JP2KThrow(int32_t code, int32_t line, const char* module, int32_t severity) {
  JP2KThrow(JP2KErrorRecord{code, line, module, severity});
}

void JP2KThrow(const JP2KErrorRecord& record) { throw record; }

int JP2KSetMemFuncs(const JP2KMemFuncs* table) {
  g_memFuncs = table;
  return 0;
}

const JP2KMemFuncs* JP2KGetMemFuncs() { return g_memFuncs; }

void* JP2KMalloc(int64_t size) {
  if (size < 0 || size > kMaxRequest) JP2KThrow(kJP2KNoMemory, __LINE__, kModule);
  // Asking for at least one byte makes a null answer mean failure, even for size 0.
  void* block = funcs().malloc(size == 0 ? 1 : static_cast<size_t>(size));
  if (block == nullptr) JP2KThrow(kJP2KNoMemory, __LINE__, kModule);
  return block;
}

void* JP2KCalloc(uint32_t count, uint32_t size) {
  uint64_t product = 0;
  if (!productWithin(count, size, kMaxRequest, &product)) JP2KThrow(kJP2KNoMemory, __LINE__, kModule);
  void* block = funcs().malloc(static_cast<size_t>(product));
  if (block == nullptr) {
    if (product == 0) return nullptr;
    JP2KThrow(kJP2KNoMemory, __LINE__, kModule);
  }
  // The host's malloc does not promise zeroed memory, so the clearing happens here.
  if (product != 0) std::memset(block, 0, static_cast<size_t>(product));
  return block;
}

// The table has no resize operation, so this allocates, copies and frees. Growing from 100 to 250
// bytes clears 250, copies 100 and then frees the old block. If the allocation throws, the old
// block is untouched and still the caller's.
void* JP2KRealloc(void* block, int64_t oldSize, int64_t newSize) {
  if (oldSize == newSize) return block;
  if (newSize < 0 || newSize > kMaxRequest) JP2KThrow(kJP2KNoMemory, __LINE__, kModule);
  void* fresh = funcs().malloc(static_cast<size_t>(newSize));
  if (fresh == nullptr) {
    if (newSize != 0) JP2KThrow(kJP2KNoMemory, __LINE__, kModule);
    return nullptr;  // the old block stays the caller's
  }
  if (newSize != 0) std::memset(fresh, 0, static_cast<size_t>(newSize));
  if (block != nullptr) {
    const int64_t keep = oldSize < newSize ? oldSize : newSize;
    if (keep > 0) std::memcpy(fresh, block, static_cast<size_t>(keep));
    funcs().free(block);
  }
  return fresh;
}

void JP2KFree(void* block) { funcs().free(block); }

void JP2KMemset(void* block, int value, size_t count) {
  if (block == nullptr || count == 0) return;
  std::memset(block, value, count);
}

uintptr_t JP2KNewHandle(int64_t size) {
  if (size < 0 || size > kMaxRequest) JP2KThrow(kJP2KNoMemory, __LINE__, kModule);
  const uintptr_t handle = funcs().newHandle(size == 0 ? 1 : static_cast<size_t>(size));
  // Must come before the mark, which is written through the handle.
  if (handle == 0) JP2KThrow(kJP2KNoMemory, __LINE__, kModule);
  *reinterpret_cast<uint8_t*>(handle) = 1;
  return handle;
}

namespace {
// Reads a byte through any non-zero handle, so the value must point to readable memory.
bool isOurHandle(uintptr_t handle) {
  return handle != 0 && *reinterpret_cast<const uint8_t*>(handle) == 1;
}
}  // namespace

void* JP2KLockHandle(uintptr_t handle) {
  return isOurHandle(handle) ? funcs().lockHandle(handle) : nullptr;
}

void JP2KUnlockHandle(uintptr_t handle) {
  if (isOurHandle(handle)) funcs().unlockHandle(handle);
}

void JP2KFreeHandle(uintptr_t handle) {
  if (isOurHandle(handle)) funcs().freeHandle(handle);
}

// The first product is checked against the 64-bit limit and the final one against kMaxRequest:
// 70000 x 40000 = 2,800,000,000 is above 2,147,483,647 and throws.
int64_t JP2KCheckedSize(int64_t a, int64_t b, int64_t c) {
  uint64_t ab = 0;
  uint64_t abc = 0;
  if (a < 0 || b < 0 || c < 0 ||
      !productWithin(static_cast<uint64_t>(a), static_cast<uint64_t>(b),
                     std::numeric_limits<int64_t>::max(), &ab) ||
      !productWithin(ab, static_cast<uint64_t>(c), kMaxRequest, &abc)) {
    JP2KThrow(kJP2KNoMemory, __LINE__, kModule);
  }
  return static_cast<int64_t>(abc);
}

// ---- block allocator ----

JP2KBlockAllocator::Block* JP2KBlockAllocator::newBlock(int32_t size) {
  // Zero-filling also leaves `next` null, so a new block ends its list until it is linked.
  auto* block = static_cast<Block*>(JP2KCalloc(1, sizeof(Block)));
  block->base = static_cast<uint8_t*>(JP2KCalloc(1, static_cast<uint32_t>(size)));
  block->cursor = block->base;
  block->size = size;
  return block;
}

// Existing blocks are released first, even when the arguments are then refused, so earlier pieces
// become invalid.
int JP2KBlockAllocator::init(int32_t blockSize, int32_t alignment) {
  releaseAll();
  // The padding sums use alignment - 1 as a bit mask, which works only for powers of two.
  if (blockSize < 0 || alignment <= 0 || (alignment & (alignment - 1)) != 0) return kJP2KNoMemory;
  m_blockSize = blockSize;
  m_alignment = alignment;
  int32_t first = 0;
  if (__builtin_add_overflow(blockSize, alignment, &first)) first = blockSize;
  m_head = newBlock(first);
  m_current = m_head;
  m_blockCount = 1;
  m_capacity = first;
  return 0;
}

bool JP2KBlockAllocator::fits(const Block* block, int32_t n) const {
  if (block == nullptr) return false;
  const uintptr_t cursor = reinterpret_cast<uintptr_t>(block->cursor);
  const uintptr_t mask = static_cast<uintptr_t>(m_alignment) - 1;
  const uintptr_t pad = (cursor & mask) == 0 ? 0 : m_alignment - (cursor & mask);
  const uintptr_t end = reinterpret_cast<uintptr_t>(block->base) + block->size;
  // The strict comparison leaves at least one byte unused. A block of 64 + 8 bytes with alignment
  // 8 takes a 64-byte piece even after the worst padding, as 7 + 64 < 72.
  return cursor + pad + static_cast<uintptr_t>(n) < end;
}

void* JP2KBlockAllocator::alloc(int32_t n) {
  if (n < 0) JP2KThrow(kJP2KNoMemory, __LINE__, "jp2klib");
  if (m_head == nullptr) return nullptr;
  Block* found = nullptr;
  // Searches from the current block to the end, then from the head up to the current block, before
  // asking the host for more.
  for (Block* b = m_current; b != nullptr && found == nullptr; b = b->next) {
    if (fits(b, n)) found = b;
  }
  for (Block* b = m_head; b != m_current && found == nullptr; b = b->next) {
    if (fits(b, n)) found = b;
  }
  if (found == nullptr) {
    // Room for the alignment is added so the piece fits wherever the block starts: n = 5000 with
    // blocks of 4096 and alignment 16 asks for 5016.
    int64_t size = static_cast<int64_t>(n > m_blockSize ? n : m_blockSize) + m_alignment;
    if (size > kMaxRequest) return nullptr;
    found = newBlock(static_cast<int32_t>(size));
    found->next = m_current->next;
    m_current->next = found;
    m_capacity += size;
    ++m_blockCount;
  }
  m_current = found;
  const uintptr_t cursor = reinterpret_cast<uintptr_t>(found->cursor);
  const uintptr_t mask = static_cast<uintptr_t>(m_alignment) - 1;
  const uintptr_t pad = (cursor & mask) == 0 ? 0 : m_alignment - (cursor & mask);
  uint8_t* piece = found->cursor + pad;
  found->cursor = piece + n;
  m_used += n;
  ++m_allocCount;
  // No clearing is needed here: new blocks arrive zeroed and rewindBlocks zeroes what was used.
  return piece;
}

void JP2KBlockAllocator::rewindBlocks() {
  for (Block* b = m_head; b != nullptr; b = b->next) {
    // Clearing stops at the cursor because bytes beyond it were not handed out. Callers must stay
    // inside their pieces or the zero-fill promise breaks.
    std::memset(b->base, 0, static_cast<size_t>(b->cursor - b->base));
    b->cursor = b->base;
  }
  m_used = 0;
  m_current = m_head;
}

// The pointer is only tested for null, not looked up, so each piece must be freed exactly once.
// After three allocations the third free rewinds and makes all their memory reusable.
int JP2KBlockAllocator::free(void* piece) {
  if (piece == nullptr) return 0;
  ++m_freeCount;
  // Every piece handed out is back: start again from the first block,
  // whatever the number of blocks.
  if (m_freeCount == m_allocCount && m_head != nullptr) rewindBlocks();
  return 0;
}

// Pieces still held become invalid, since the next allocations reuse their bytes.
int JP2KBlockAllocator::rewind() {
  if (m_head == nullptr) return kJP2KNoBlocks;
  rewindBlocks();
  return 0;
}

// Freeing goes through the installed table, so it must still be in place when an allocator that
// owns blocks is destroyed.
void JP2KBlockAllocator::releaseAll() {
  Block* b = m_head;
  while (b != nullptr) {
    // Read before the block that holds it is freed.
    Block* next = b->next;
    JP2KFree(b->base);
    JP2KFree(b);
    b = next;
  }
  m_head = nullptr;
  m_current = nullptr;
  m_capacity = 0;
  m_used = 0;
  m_allocCount = 0;
  m_freeCount = 0;
  m_blockCount = 0;
  m_alignment = 0;
  m_blockSize = 0;
}

// Without an allocator failure throws, though a zero product may give null; with one, null can
// also mean no block was available, so callers must test the result.
void* JP2KCallocWith(uint32_t count, uint32_t size, JP2KBlockAllocator* allocator) {
  if (allocator == nullptr) return JP2KCalloc(count, size);
  const uint64_t product = static_cast<uint64_t>(count) * size;
  if (product > static_cast<uint64_t>(kMaxRequest)) JP2KThrow(kJP2KNoMemory, __LINE__, kLibModule);
  return allocator->alloc(static_cast<int32_t>(product));
}

// Pass the same allocator as at allocation: an arena piece lies inside a block and is not a
// pointer the host can free.
void JP2KFreeWith(void* block, JP2KBlockAllocator* allocator) {
  if (allocator == nullptr) {
    JP2KFree(block);
  } else {
    allocator->free(block);
  }
}

}  // namespace quorrin::jp2k
