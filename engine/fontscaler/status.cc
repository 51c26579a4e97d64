#include "fontscaler/status.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace mtext::cts {

void setError(int32_t* status, int32_t code) {
  if (status != nullptr && *status == 0) *status = code;
}

namespace {

void* mallocAlloc(ClientMemory*, size_t size) { return std::malloc(size == 0 ? 1 : size); }
void* mallocRealloc(ClientMemory*, void* block, size_t size) {
  return std::realloc(block, size == 0 ? 1 : size);
}
void mallocFree(ClientMemory*, void* block) { std::free(block); }

int32_t saturate(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

}  // namespace

ClientMemory* mallocClientMemory() {
  static ClientMemory memory{mallocAlloc, mallocRealloc, mallocFree};
  return &memory;
}

void* allocZeroed(ClientMemory* memory, size_t size) {
  void* block = memory->alloc(memory, size);
  if (block != nullptr) std::memset(block, 0, size);
  return block;
}

int32_t fixedMul(int32_t a, int32_t b) {
  int64_t p = static_cast<int64_t>(a) * b;
  return saturate((p + 0x8000) >> 16);
}

int32_t fixedDiv(int32_t a, int32_t b) {
  if (b == 0) return a >= 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
  bool negative = (a < 0) != (b < 0);
  uint64_t ma = a < 0 ? uint64_t(0) - static_cast<uint64_t>(static_cast<int64_t>(a)) : static_cast<uint64_t>(a);
  uint64_t mb = b < 0 ? uint64_t(0) - static_cast<uint64_t>(static_cast<int64_t>(b)) : static_cast<uint64_t>(b);
  uint64_t r = negative ? (mb - 1) / 2 : mb / 2;
  uint64_t q = ((ma << 16) + r) / mb;
  if (q >= (uint64_t(1) << 31)) {
    return negative ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
  }
  return negative ? -static_cast<int32_t>(q) : static_cast<int32_t>(q);
}

}  // namespace mtext::cts
