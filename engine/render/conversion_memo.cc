#include "render/conversion_memo.h"

#include <cstring>

#include "raster/arena.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

ConversionMemo::ConversionMemo(AppContext& contextIn, TransientHeap& heapIn, int32_t entrySizeIn)
    : entrySize(entrySizeIn), heads(nullptr), context(&contextIn), heap(&heapIn) {
  if (entrySize < 0) raiseRuntimeError(kLimitExceeded);
  const uint32_t valueBytes =
      checkedProduct(static_cast<uint64_t>(entrySize), kBucketCount, 0xffffffffu, kLimitExceeded);
  heads = static_cast<uint32_t*>(heap->alloc(sizeof(uint32_t) * kBucketCount));
  std::memset(heads, 0, sizeof(uint32_t) * kBucketCount);
  heads[0] = 1;
  if (valueBytes != 0) values = static_cast<uint8_t*>(heap->alloc(valueBytes));
}

}  // namespace quorrin::imaging
