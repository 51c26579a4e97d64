// The JBIG2 decoder over arbitrary bytes: the first two bytes give the length
// of the global segments, the rest is the page stream. Every failure must be
// a returned -1 or a raised error record; memory is capped through the
// context's limits so that no input can ask for more than 256 KB.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "codecs/jbig2/jbig2_decoder.h"
#include "codecs/jbig2/jbig2_memory.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"

namespace {

quorrin::AppContext& fuzzContext() {
  static quorrin::AppContext& context = [] () -> quorrin::AppContext& {
    quorrin::AppContext& c = quorrin::defaultAppContext();
    c.memory().setLimits({1u << 18, 1u << 18, 0xffffffffu, 1u << 16});
    return c;
  }();
  return context;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorrin::jbig2;
  if (size < 2) return 0;
  size_t globalLength = (size_t{data[0]} << 8 | data[1]) % (size - 1);
  const uint8_t* globals = data + 2;
  const uint8_t* page = globals + globalLength;
  size_t pageLength = size - 2 - globalLength;
  quorrin::AppContext& context = fuzzContext();
  JBIG2AllocationScope scope(context);
  JBIG2Segment** segments = nullptr;
  uint32_t count = 0;
  uint8_t* bitmap = nullptr;
  int32_t width = 0, height = 0;
  try {
    int status = JBIG2DecodeStream(globalLength ? globals : nullptr, static_cast<uint32_t>(globalLength),
                                   page, static_cast<uint32_t>(pageLength), 0, &segments, &count,
                                   &bitmap, &width, &height);
    JBIG2FreeSegments(segments, count);
    if (status == 0) {
      volatile uint8_t sink = bitmap[size_t(height) * ((size_t(width) + 7) / 8)];
      (void)sink;
      context.memory().free(bitmap);
    }
  } catch (const quorrin::ErrorRecord&) {
  }
  return 0;
}
