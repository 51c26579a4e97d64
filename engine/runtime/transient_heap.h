#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "runtime/unwindable.h"

namespace quorrin {

class AppContext;
class TransientHeap;

// Header of a chunk; the payload follows at kChunkOverhead bytes.
struct TransientHeapChunk {
  uint32_t size;  // payload bytes
  TransientHeapChunk* next;
};

// A position in a transient heap. Restoring it gives back everything allocated
// since it was opened. Marks nest strictly; every mark but a heap's base mark is
// a scope object on the current core thread's clean-up chain, so an error
// passing it gives the memory back too.
class TransientHeapMark final : public Unwindable {
 public:
  explicit TransientHeapMark(TransientHeap& heap);
  ~TransientHeapMark() override;

  // Runs the pending callbacks, returns the chunks taken since the mark (at
  // most two standard chunks are kept for reuse) and closes the mark. Restoring
  // a closed mark does nothing.
  void restore();
  void unwind() override { restore(); }

  // Clean-up records of objects placed in the heap after this mark whose
  // destructors must run when the mark is restored.
  [[nodiscard]] CleanupList& pendingCallbacks() { return m_pending; }

 private:
  friend class TransientHeap;
  using Chunk = TransientHeapChunk;
  struct BaseMark {};
  TransientHeapMark(TransientHeap& heap, BaseMark);

  TransientHeap* m_heap;
  Chunk* m_savedChunks;
  Chunk* m_savedDedicated;
  char* m_savedCursor;
  uint32_t m_savedBytesLeft;
  CleanupList m_pending;
  TransientHeapMark* m_previous;
  bool m_open = true;
};

// Bump allocator for short-lived data. Requests below the small limit come from
// standard chunks of `chunkSize` bytes; larger ones get a dedicated chunk.
// Chunks come from the context's MemoryContext with normal accounting.
class TransientHeap {
 public:
  TransientHeap(AppContext& context, uint32_t chunkSize, uint32_t smallLimit);
  TransientHeap(const TransientHeap&) = delete;
  TransientHeap& operator=(const TransientHeap&) = delete;
  // Restores the open marks down to the base mark and frees every chunk.
  ~TransientHeap();

  // An 8-byte aligned block of at least `n` bytes, valid until the innermost
  // open mark is restored. Raises runtime code 6 when the size overflows 32
  // bits, code 0 when memory runs out.
  [[nodiscard]] void* alloc(size_t n) {
    if (n > kMaxRequest) raiseTooLarge();
    uint32_t rounded = static_cast<uint32_t>((n + kAlign - 1) & ~size_t{kAlign - 1});
    if (rounded > m_bytesLeft) return allocSlow(rounded);
    char* block = m_cursor;
    m_cursor += rounded;
    m_bytesLeft -= rounded;
    return block;
  }

  // A T built in a block of this heap. Its destructor is never run: the
  // block goes with the mark, so T holds nothing that needs one.
  template <typename T, typename... Args>
  [[nodiscard]] T* make(Args&&... args) {
    return new (alloc(sizeof(T))) T(std::forward<Args>(args)...);
  }

  [[nodiscard]] AppContext& context() const { return *m_context; }
  // The innermost open mark (the base mark when no other is open).
  [[nodiscard]] TransientHeapMark& currentMark() const { return *m_currentMark; }
  // Bytes of every chunk the heap holds, headers included.
  [[nodiscard]] uint32_t totalBytes() const { return m_totalBytes; }
  // Standard chunks kept for reuse.
  [[nodiscard]] int spareChunkCount() const { return m_spareCount; }

  static constexpr size_t kAlign = 8;
  // Bytes a chunk takes beyond its payload: the header, keeping the payload
  // 8-byte aligned.
  static constexpr uint32_t kChunkOverhead =
      (sizeof(TransientHeapChunk) + kAlign - 1) & ~uint32_t{kAlign - 1};

 private:
  friend class TransientHeapMark;
  using Chunk = TransientHeapChunk;
  static constexpr size_t kMaxRequest = 0xffffffffu - (kAlign - 1);
  static constexpr int kMaxSpareChunks = 2;

  [[noreturn]] static void raiseTooLarge();
  void* allocSlow(uint32_t rounded);
  Chunk* newChunk(uint32_t payloadSize);
  void freeChunk(Chunk* chunk);

  AppContext* m_context;
  uint32_t m_chunkSize;
  uint32_t m_smallLimit;
  Chunk* m_chunks = nullptr;     // standard chunks in use, newest first
  Chunk* m_spareChunks = nullptr;
  int m_spareCount = 0;
  Chunk* m_dedicatedChunks = nullptr;
  char* m_cursor = nullptr;
  uint32_t m_bytesLeft = 0;
  uint32_t m_totalBytes = 0;
  TransientHeapMark* m_currentMark = nullptr;
  // Last: it records the heap's state when built.
  TransientHeapMark m_baseMark;
};

}  // namespace quorrin
