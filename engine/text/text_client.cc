/*
 * Backs the client interface with malloc, realloc and free, and frees objects through the client
 * pointer in their first word.
 */
#include "text/text_client.h"

#include <cstdlib>

namespace mtext::cts {
namespace {

// Zero bytes are asked for as one, so null means failure.
void* heapAllocate(Client*, size_t size) { return std::malloc(size == 0 ? 1 : size); }
void* heapReallocate(Client*, void* block, size_t size) {
  return std::realloc(block, size == 0 ? 1 : size);
}
void heapRelease(Client*, void* block) { std::free(block); }

}  // namespace

Client* heapClient() {
  static Client client = {heapAllocate, heapReallocate, heapRelease, nullptr};
  return &client;
}

void invokeSlot2(void* object) {
  if (object == nullptr) return;
  Client* client = *static_cast<Client**>(object);
  client->release(client, object);
}

}  // namespace mtext::cts
