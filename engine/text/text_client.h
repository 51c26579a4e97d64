#pragma once

#include <cstddef>
#include <cstdint>

#include "fontscaler/status.h"

// The memory and query interface that every object of the shaping core keeps.
// Failures are reported through the font scaler's first-error-wins status
// word (`cts::setError`).
namespace mtext::cts {

struct Client {
  // Slot 0: a new block of `size` bytes, or null.
  void* (*allocate)(Client* client, size_t size);
  // Slot 1: resizes `block` (a null block allocates), or null leaving it as it was.
  void* (*reallocate)(Client* client, void* block, size_t size);
  // Slot 2: frees a block from slot 0 or 1.
  void (*release)(Client* client, void* block);
  // Slot 3: optional capability question; null when the client answers none.
  int32_t (*query)(Client* client, int32_t key);
};

// A client on the process heap (malloc, realloc, free) without a query slot.
Client* heapClient();

// Releases a block of the client; a null block is left alone.
inline void releaseBlock(Client* client, void* block) {
  if (block != nullptr) client->release(client, block);
}

// Releases an object whose first word is its client through the client's
// release slot.
void invokeSlot2(void* object);

}  // namespace mtext::cts
