#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "pdf/store/block.h"
#include "pdf/store/input_stream.h"
#include "pdf/store/object.h"
#include "pdf/store/object_writer.h"
#include "pdf/store/tokenizer.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::store::testing {

// The runtime code an operation raises, or -1 when it raises nothing.
inline int raisedCode(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const ErrorRecord& error) {
    return error.code;
  }
  return -1;
}

class StringSink final : public ByteSink {
 public:
  void write(const void* bytes, size_t count) override {
    text.append(static_cast<const char*>(bytes), count);
  }
  std::string text;
};

// A test with its own runtime context and parsing helpers.
class PdfTest : public ::testing::Test {
 protected:
  // Parses one value from `text` (a single-value parse, as for an object's
  // body). The memory source views `text`, which must outlive the result.
  Object parse(std::string_view text) {
    RCPtr<BlockSource> source = RCPtr<BlockSource>::adopt(
        context, constructInBlock<MemoryBlockSource>(
                     context, context, reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    InputStream in(*source, 0);
    RCPtr<ObjectHeap> heap = newCounted<ObjectHeap>(context, context);
    Tokenizer tokenizer(context);
    tokenizer.continueAfterValue = false;
    tokenizer.run(in, heap->values(), 0, 0);
    return Object(&heap->value(), heap.get(), nullptr);
  }

  static std::string write(const Object& value) {
    StringSink sink;
    writeObjectText(*value.slot(), sink);
    return sink.text;
  }

  AppContext context;
};

}  // namespace quorrin::pdf::store::testing
