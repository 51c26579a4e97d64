#pragma once

// Bytes held in memory put before the PDF store: a block source over them and
// one object parsed from text. Shared by the PDF tests, benchmarks and fuzz
// targets, so it uses no test framework.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/block.h"
#include "runtime/input_stream.h"
#include "pdf/store/object.h"
#include "pdf/store/tokenizer.h"
#include "runtime/app_context.h"

namespace quorrin::pdf::store::testing {

// A block source over `size` bytes at `data`, which the caller keeps alive
// as long as the source is read.
inline RCPtr<BlockSource> memorySource(AppContext& context, const uint8_t* data, size_t size) {
  return RCPtr<BlockSource>::adopt(context, constructInBlock<MemoryBlockSource>(context, context, data, size));
}

inline RCPtr<BlockSource> memorySource(AppContext& context, std::string_view bytes) {
  return memorySource(context, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Parses one value from `text` (a single-value parse, as for an object's
// body) into a heap of its own, which the answer holds. The source views
// `text`, which must outlive the answer. Raises the tokenizer's errors.
inline Object parseObject(AppContext& context, std::string_view text) {
  RCPtr<BlockSource> source = memorySource(context, text);
  InputStream in(*source, 0);
  RCPtr<ObjectHeap> heap = newCounted<ObjectHeap>(context, context);
  Tokenizer tokenizer(context);
  tokenizer.continueAfterValue = false;
  tokenizer.run(in, heap->values(), 0, 0);
  return Object(&heap->value(), heap.get(), nullptr);
}

// The bytes of the blocks `stream` delivers up to its end. `sizes`, when
// given, receives each block's length. At most `maxBlocks` blocks are asked
// for; `ended`, when given, tells whether the end came within them.
inline std::string readAll(BlockStream& stream, std::vector<size_t>* sizes = nullptr,
                           size_t maxBlocks = SIZE_MAX, bool* ended = nullptr) {
  std::string out;
  for (size_t asked = 0; asked < maxBlocks; ++asked) {
    BlockRef block = stream.nextBlock();
    if (!block) {
      if (ended != nullptr) *ended = true;
      return out;
    }
    if (sizes != nullptr) sizes->push_back(block->length());
    out.append(reinterpret_cast<const char*>(block->data()), block->length());
  }
  if (ended != nullptr) *ended = false;
  return out;
}

}  // namespace quorrin::pdf::store::testing
