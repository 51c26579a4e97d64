// White space of text nodes: the first byte picks the white-space value,
// the second the number of explicit character positions (none when 0),
// and the rest is split into text nodes at each 0xFF byte, processed one
// after another with the pending space carried between them. Segments must
// stay inside the processed text and the offset map must not cover more
// bytes than the node has.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/string.h"
#include "foundation/string_buffer.h"
#include "foundation/vector.h"
#include "layout/white_space.h"

namespace {

const char* const kModes[] = {"normal", "nowrap", "pre", "pre-line", "pre-wrap", "svg-space-default",
                              "svg-space-preserve", "inherit-me"};

void check(bool condition) {
  if (!condition) std::abort();
}

void processNode(const uint8_t* data, size_t size, const uft::Value& mode,
                 layout::CharacterPositions* positions, uint8_t* pending) {
  const uft::Value text = uft::String::fromBytes(reinterpret_cast<const char*>(data), size);
  layout::CollapsedText collapsed(text, pending, mode, positions, nullptr);
  check(collapsed.length == static_cast<int32_t>(uft::StringBuffer::length(collapsed.text)));
  int64_t covered = 0;
  if (!collapsed.offsetMap.isNull()) {
    for (uint32_t i = 0; i < uft::Vector::length(collapsed.offsetMap); ++i) {
      const int32_t count = uft::Vector::at(collapsed.offsetMap, i)->asInt();
      check(count >= 0);
      covered += count;
    }
  }
  check(covered <= static_cast<int64_t>(size));
  int guard = 0;
  do {
    check(collapsed.segmentStart >= 0 && collapsed.segmentStart <= collapsed.segmentEnd);
    check(collapsed.segmentEnd <= collapsed.length);
    check(++guard <= collapsed.length + 2);
  } while (collapsed.nextSegment());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uft::Value mode = uft::String::fromCString(kModes[data[0] % 8]);
  layout::CharacterPositions positions;
  if (data[1] != 0) {
    positions.x = uft::Vector::create(0, data[1]);
    for (int i = 0; i < data[1]; ++i) uft::Vector::append(positions.x, uft::Value::fromInt(i));
  }
  layout::CharacterPositions* given = data[1] != 0 ? &positions : nullptr;
  uint8_t pending = 0;
  size_t start = 2;
  for (size_t i = 2; i <= size; ++i) {
    if (i == size || data[i] == 0xFF) {
      processNode(data + start, i - start, mode, given, &pending);
      start = i + 1;
    }
  }
  return 0;
}
