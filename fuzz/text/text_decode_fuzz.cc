// Text of documents decoded as UTF-8, UTF-16 and UTF-32, forward and backward,
// and converted from UTF-16 to UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "text/text_encoding.h"

namespace {

// Forward decoding visits positions that backward decoding revisits in
// reverse; both stay within [0, end] and always move.
template <typename Next, typename Previous>
void walk(const void* text, int32_t end, Next next, Previous previous) {
  int32_t p = 0;
  while (p < end) {
    int32_t before = p;
    (void)next(text, &p, end);
    if (p <= before || p > end) __builtin_trap();
  }
  if (next(text, &p, end) != -1) __builtin_trap();
  while (p > 0) {
    int32_t before = p;
    (void)previous(text, 0, &p);
    if (p >= before || p < 0) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  using namespace mtext::cts;
  int32_t n = static_cast<int32_t>(size);
  walk(data, n, nextUtf8, previousUtf8);
  std::vector<uint16_t> units(size / 2);
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);
  walk(units.data(), static_cast<int32_t>(units.size()), nextUtf16, previousUtf16);
  std::vector<int32_t> words(size / 4);
  if (!words.empty()) std::memcpy(words.data(), data, words.size() * 4);
  walk(words.data(), static_cast<int32_t>(words.size()), nextUtf32, previousUtf32);
  std::vector<char> out(size * 2 + 1);
  int32_t outSize = static_cast<int32_t>(out.size());
  if (utf16ToUtf8(units.data(), static_cast<int32_t>(units.size()), out.data(), &outSize) != 1) {
    __builtin_trap();  // at most three bytes per 16-bit unit, plus the terminator
  }
  // The converted text is valid UTF-8.
  int32_t p = 0;
  while (p < outSize - 1) {
    if (nextUtf8(out.data(), &p, outSize - 1) < 0) __builtin_trap();
  }
  return 0;
}
