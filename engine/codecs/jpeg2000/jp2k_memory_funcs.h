#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/jp2k_memory.h"

namespace quorrin::jp2k {

// Memory functions and error records of the JPEG 2000 decoder. Every block
// the decoder allocates comes from the host's table of memory functions,
// installed once with JP2KSetMemFuncs; failures travel as JP2KErrorRecord
// exceptions.

// The host's eight memory operations, in the decoder's order.
using JP2KMemFuncs = quorrin::Jp2kMemoryFunctions;

// The decoder's error record: thrown by JP2KThrow, kept as an image's last
// error. Severity 3 ends the operation; 1 marks errors after which decoding
// may go on quietly.
struct JP2KErrorRecord {
  int32_t code = 0;
  int32_t line = -1;
  const char* module = nullptr;
  int32_t severity = 0;

  void clear() { *this = JP2KErrorRecord{}; }
};

// Decoder error codes.
enum JP2KErrorCode : int32_t {
  kJP2KNoMemory = 8,
  kJP2KMissingTilePart = 11,
  kJP2KRepeatedCOD = 12,
  kJP2KRepeatedQCD = 13,
  kJP2KOutOfRange = 14,
  kJP2KInvalid = 15,
  kJP2KNoBlocks = 16,
  kJP2KNotJPEG2000 = 17,
  kJP2KUnsupportedColourSpace = 18,
  kJP2KMarkerMissing = 20,
  kJP2KBoxesDone = 23,
  kJP2KNoPacket = 27,
  kJP2KUnsupported = 29,
  kJP2KForeignError = 32,
};

// Throws {code, line, module, severity}. Never returns.
[[noreturn]] void JP2KThrow(int32_t code, int32_t line, const char* module, int32_t severity = 3);
[[noreturn]] void JP2KThrow(const JP2KErrorRecord& record);

// A table over the C library without limits, for programs that run the
// decoder without the PDF host (tests, fuzzing, benchmarks). A handle is a
// record whose first byte the decoder marks and whose third word holds the
// block.
[[nodiscard]] const JP2KMemFuncs& JP2KPlainMemFuncs();

// Installs the host table (kept by pointer; it must outlive every decode).
// Repeated installation with the same table is harmless. Returns 0.
int JP2KSetMemFuncs(const JP2KMemFuncs* funcs);
// The installed table, or null.
[[nodiscard]] const JP2KMemFuncs* JP2KGetMemFuncs();

// A block of `size` bytes (0 asks for 1); throws error 8 when the size is
// negative or the host has no memory.
[[nodiscard]] void* JP2KMalloc(int64_t size);
// count x size zero-filled bytes, the product checked in 64 bits: a product
// above 2^31 - 1 throws 8 without asking the host. A product of 0 may yield
// null.
[[nodiscard]] void* JP2KCalloc(uint32_t count, uint32_t size);
// A new zero-filled block of newSize bytes holding the first min(oldSize,
// newSize) bytes of `block`, which is freed. Equal sizes return `block`.
[[nodiscard]] void* JP2KRealloc(void* block, int64_t oldSize, int64_t newSize);
void JP2KFree(void* block);
void JP2KMemset(void* block, int value, size_t count);

// Relocatable handles: the decoder marks a handle it made with 1 in its first
// byte; the lock, unlock and free functions ignore anything else.
[[nodiscard]] uintptr_t JP2KNewHandle(int64_t size);
[[nodiscard]] void* JP2KLockHandle(uintptr_t handle);
void JP2KUnlockHandle(uintptr_t handle);
void JP2KFreeHandle(uintptr_t handle);

// a x b x c for sizes that come from input, refused (error 8, module
// `module`) when the product exceeds 2^31 - 1 or a factor is negative.
[[nodiscard]] int64_t JP2KCheckedSize(int64_t a, int64_t b, int64_t c = 1);

// Arena of zero-filled aligned pieces that rewinds when every piece handed
// out has been freed. Blocks go back to the host only with releaseAll.
class JP2KBlockAllocator {
 public:
  JP2KBlockAllocator() = default;
  JP2KBlockAllocator(const JP2KBlockAllocator&) = delete;
  JP2KBlockAllocator& operator=(const JP2KBlockAllocator&) = delete;
  ~JP2KBlockAllocator() { releaseAll(); }

  // Resets and makes a first block of blockSize + alignment bytes. 0, or 8.
  int init(int32_t blockSize, int32_t alignment);
  // A zero-filled piece of n bytes aligned to the alignment; null when no
  // block could be had. n < 0 throws 8.
  [[nodiscard]] void* alloc(int32_t n);
  // Counts the free; rewinds when as many frees as allocations were made.
  int free(void* piece);
  // Returns the cursors to the block starts and zero-fills; 16 without blocks.
  int rewind();
  void releaseAll();

  [[nodiscard]] int32_t blockCount() const { return m_blockCount; }
  [[nodiscard]] int32_t used() const { return m_used; }

 private:
  struct Block {
    uint8_t* base;
    uint8_t* cursor;
    int32_t size;
    Block* next;
  };
  bool fits(const Block* block, int32_t n) const;
  Block* newBlock(int32_t size);
  void rewindBlocks();

  int64_t m_capacity = 0;
  int32_t m_used = 0;
  int64_t m_allocCount = 0;
  int64_t m_freeCount = 0;
  Block* m_head = nullptr;
  Block* m_current = nullptr;
  int32_t m_blockCount = 0;
  int32_t m_alignment = 0;
  int32_t m_blockSize = 0;
};

// malloc-style helpers over an optional allocator.
[[nodiscard]] void* JP2KCallocWith(uint32_t count, uint32_t size, JP2KBlockAllocator* allocator);
void JP2KFreeWith(void* block, JP2KBlockAllocator* allocator);

// Standard-library allocator over the decoder's memory functions, so that the
// decoder's containers draw on the host's table too.
template <typename T>
struct JP2KStdAllocator {
  using value_type = T;
  JP2KStdAllocator() = default;
  template <typename U>
  JP2KStdAllocator(const JP2KStdAllocator<U>&) {}
  T* allocate(size_t n) {
    return static_cast<T*>(JP2KMalloc(JP2KCheckedSize(static_cast<int64_t>(n), sizeof(T))));
  }
  void deallocate(T* p, size_t) { JP2KFree(p); }
  template <typename U>
  bool operator==(const JP2KStdAllocator<U>&) const { return true; }
  template <typename U>
  bool operator!=(const JP2KStdAllocator<U>&) const { return false; }
};

}  // namespace quorrin::jp2k
