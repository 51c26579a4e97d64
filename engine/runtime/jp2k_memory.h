#pragma once

#include <cstddef>
#include <cstdint>

namespace quorrin {

class MemoryContext;

// The blocks and handles that the JPEG 2000 decoder allocates through its
// client memory functions, kept on one list so that whatever the decoder leaves
// behind is freed with the list. Every block is a MemoryContext block with the
// usual accounting.
class BlockList {
 public:
  explicit BlockList(MemoryContext& memory);
  BlockList(const BlockList&) = delete;
  BlockList& operator=(const BlockList&) = delete;
  ~BlockList() { freeAll(); }

  // A block of `size` bytes on the list, or null when memory runs out. Raises
  // runtime code 6 when the size with the list header overflows 32 bits.
  [[nodiscard]] void* allocBlock(size_t size);
  // Takes a block off the list and frees it; null is ignored.
  void freeBlock(void* block);

  // A handle on a new block of `size` bytes, or 0 when memory runs out. The
  // handle is the address of a record whose word 2 holds the block's address.
  // Raises runtime code 6 like allocBlock.
  [[nodiscard]] uintptr_t newHandle(size_t size);
  [[nodiscard]] static void* lockHandle(uintptr_t handle);
  // Frees the handle and its block; 0 is ignored.
  void freeHandle(uintptr_t handle);

  // Frees every block and handle still on the list.
  void freeAll();
  [[nodiscard]] bool empty() const { return m_head.next == &m_head; }

 private:
  struct Node {
    Node* next;
    Node* previous;
  };
  struct HandleRecord {
    Node links;
    uintptr_t reserved[2];
    void* block;
  };

  void* allocNode(size_t bytes);
  void freeNode(Node* node);
  static HandleRecord* recordOf(uintptr_t handle);

  MemoryContext& m_memory;
  Node m_head;  // circular; empty when it points at itself
};

// The client memory functions handed to the JPEG 2000 decoder, in the order it
// takes them. All act on the default context's BlockList.
struct Jp2kMemoryFunctions {
  uintptr_t (*newHandle)(size_t size);
  void* (*lockHandle)(uintptr_t handle);
  int (*unlockHandle)(uintptr_t handle);
  int (*freeHandle)(uintptr_t handle);
  void* (*malloc)(size_t size);
  void (*free)(void* block);
  void* (*memcpy)(void* destination, const void* source, size_t size);
  void* (*memset)(void* destination, int value, size_t size);
};

[[nodiscard]] const Jp2kMemoryFunctions& jp2kMemoryFunctions();

}  // namespace quorrin
