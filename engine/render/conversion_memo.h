#pragma once

#include <cstdint>

namespace quorrin {
class AppContext;
class TransientHeap;
}

namespace quorrin::imaging {

// The memo table of a colour converter: 512 hash buckets whose heads are
// 32-bit words (all 0 but the first, which is 1) and a value area of one
// `entrySize`-byte entry per bucket. The converter hashes and fills it; the
// memo only lays it out. Lives in the transient heap it was built in.
struct ConversionMemo {
  static constexpr int32_t kKind = 3;
  static constexpr int32_t kBucketCount = 512;

  // Takes the bucket heads and, when `entrySize` is not 0, the value area
  // from `heap`. Raises runtime code 1 for a negative entry size or a value
  // area past 32 bits; the heap's errors.
  ConversionMemo(AppContext& context, TransientHeap& heap, int32_t entrySize);

  int32_t kind = kKind;
  int32_t entrySize;
  int32_t bucketCount = kBucketCount;
  uint32_t* heads;
  uint8_t* values = nullptr;  // entrySize × bucketCount bytes, or null
  AppContext* context;
  TransientHeap* heap;
  int32_t lookups = 0;
  int32_t misses = 0;
};

}  // namespace quorrin::imaging
