/*
 * Keeps the first error of an operation, finds its message and supplies the malloc-backed client
 * memory.
 */
#include "fontscaler/status.h"

#include <cstdlib>
#include <cstring>

#include "fontscaler/fixed_math_internal.h"
#include "fontscaler/status_codes.h"

namespace mtext::cts {

void setError(int32_t* status, int32_t code) {
  // A null status word is allowed and drops the code.
  if (status != nullptr && *status == 0) *status = code;
}

const char* statusMessage(int32_t code) {
  for (const StatusEntry& e : kStatusEntries) {
    if (e.code == code) return e.message;
  }
  return "";
}

namespace {

// Asking for one byte instead of none keeps null meaning out of memory, since malloc(0) may return
// null.
void* mallocAlloc(ClientMemory*, size_t size) { return std::malloc(size == 0 ? 1 : size); }
void* mallocRealloc(ClientMemory*, void* block, size_t size) {
  return std::realloc(block, size == 0 ? 1 : size);
}
void mallocFree(ClientMemory*, void* block) { std::free(block); }

}  // namespace

ClientMemory* mallocClientMemory() {
  static ClientMemory memory{mallocAlloc, mallocRealloc, mallocFree};
  return &memory;
}

void* allocZeroed(ClientMemory* memory, size_t size) {
  void* block = memory->alloc(memory, size);
  // Memory from a client's allocator may hold old data.
  if (block != nullptr) std::memset(block, 0, size);
  return block;
}

int32_t fixedDiv(int32_t a, int32_t b) { return fixedmath::roundedQuotient(a, b, 16); }

}  // namespace mtext::cts
