/*
 * Serves short-lived memory by moving a cursor through chunks and takes it back in bulk when a
 * mark is restored. A mark copies the heap's list heads and cursor as it opens, and restore pops
 * both lists back to those heads, so marks have to close innermost first. Chunks are linked newest
 * first, which puts whatever was taken since a mark at the front of its list.
 */
#include "runtime/transient_heap.h"

#include <cassert>

#include "runtime/app_context.h"
#include "runtime/error_record.h"

namespace quorrin {

namespace {

char* payloadOf(TransientHeapChunk* chunk) {
  return reinterpret_cast<char*>(chunk) + TransientHeap::kChunkOverhead;
}

}  // namespace

TransientHeapMark::TransientHeapMark(TransientHeap& heap, BaseMark)
    : m_heap(&heap),
      m_savedChunks(heap.m_chunks),
      m_savedDedicated(heap.m_dedicatedChunks),
      m_savedCursor(heap.m_cursor),
      m_savedBytesLeft(heap.m_bytesLeft),
      m_previous(heap.m_currentMark) {
  heap.m_currentMark = this;
}

TransientHeapMark::TransientHeapMark(TransientHeap& heap)
    : TransientHeapMark(heap, BaseMark{}) {
  // Pushed last, once the state is saved, because from here on an error may unwind the mark and so
  // call restore.
  heap.context().threadContext().chain().push(*this);
}

TransientHeapMark::~TransientHeapMark() {
  unwindNewerRecords();
  restore();
}

void TransientHeapMark::restore() {
  if (!m_open) return;
  TransientHeap& heap = *m_heap;
  assert(heap.m_currentMark == this && "transient heap marks are restored innermost first");
  // The callbacks run before any chunk goes back, since the objects they clean up live in those
  // chunks.
  m_pending.unwindAll();
  while (heap.m_chunks != m_savedChunks) {
    Chunk* chunk = heap.m_chunks;
    heap.m_chunks = chunk->next;
    chunk->next = heap.m_spareChunks;
    heap.m_spareChunks = chunk;
    ++heap.m_spareCount;
  }
  // With no spares before and five standard chunks taken since the mark, two stay here and three
  // are freed.
  while (heap.m_spareCount > TransientHeap::kMaxSpareChunks) {
    Chunk* chunk = heap.m_spareChunks;
    heap.m_spareChunks = chunk->next;
    --heap.m_spareCount;
    heap.freeChunk(chunk);
  }
  while (heap.m_dedicatedChunks != m_savedDedicated) {
    Chunk* chunk = heap.m_dedicatedChunks;
    heap.m_dedicatedChunks = chunk->next;
    heap.freeChunk(chunk);
  }
  // The cursor points into the chunk that heads the list again, so the tail that allocSlow
  // abandoned becomes usable.
  heap.m_cursor = m_savedCursor;
  heap.m_bytesLeft = m_savedBytesLeft;
  heap.m_currentMark = m_previous;
  m_open = false;
  unlink();
}

TransientHeap::TransientHeap(AppContext& context, uint32_t chunkSize, uint32_t smallLimit)
    : m_context(&context),
      m_chunkSize(chunkSize),
      m_smallLimit(smallLimit),
      m_baseMark(*this, TransientHeapMark::BaseMark{}) {}

TransientHeap::~TransientHeap() {
  while (m_currentMark != nullptr) m_currentMark->restore();
  while (m_spareChunks != nullptr) {
    Chunk* chunk = m_spareChunks;
    m_spareChunks = chunk->next;
    freeChunk(chunk);
  }
  m_spareCount = 0;
}

void TransientHeap::raiseTooLarge() { raiseRuntimeError(kSizeOverflow); }

void* TransientHeap::allocSlow(uint32_t rounded) {
  // With chunks of 1024 bytes and a small limit of 256, a request for 256 already gets its own
  // chunk. The second test matters when the limit is above the chunk size.
  if (rounded >= m_smallLimit || rounded > m_chunkSize) {
    // A dedicated chunk; the current standard chunk stays in use.
    Chunk* chunk = newChunk(rounded);
    chunk->next = m_dedicatedChunks;
    m_dedicatedChunks = chunk;
    return payloadOf(chunk);
  }
  Chunk* chunk = m_spareChunks;
  if (chunk != nullptr) {
    m_spareChunks = chunk->next;
    --m_spareCount;
  } else {
    // This may raise; no list, count or cursor has been changed by then.
    chunk = newChunk(m_chunkSize);
  }
  // What is left of the previous chunk is abandoned until the next restore.
  chunk->next = m_chunks;
  m_chunks = chunk;
  char* block = payloadOf(chunk);
  m_cursor = block + rounded;
  m_bytesLeft = chunk->size - rounded;
  return block;
}

TransientHeap::Chunk* TransientHeap::newChunk(uint32_t payloadSize) {
  // Tested before the addition, which could otherwise wrap around 32 bits and yield a block
  // smaller than its recorded size.
  if (payloadSize > 0xffffffffu - kChunkOverhead) raiseTooLarge();
  uint32_t bytes = payloadSize + kChunkOverhead;
  void* block = m_context->memory().alloc(bytes);
  if (block == nullptr) raiseRuntimeError(kOutOfMemory);
  m_totalBytes += bytes;
  Chunk* chunk = static_cast<Chunk*>(block);
  chunk->size = payloadSize;
  chunk->next = nullptr;
  return chunk;
}

void TransientHeap::freeChunk(Chunk* chunk) {
  m_totalBytes -= chunk->size + kChunkOverhead;
  m_context->memory().free(chunk);
}

}  // namespace quorrin
