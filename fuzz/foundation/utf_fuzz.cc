// UTF-8 → UTF-16 → UTF-8 over arbitrary bytes: the lengths the measuring
// passes announce are the lengths the converters write, and a second round
// trip changes nothing (malformed input has become U+FFFD by then).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  size_t units = uft::utf16LengthOfUTF8(bytes, size);
  std::vector<uint16_t> utf16(units + 1);
  if (uft::decodeUTF8To16(bytes, size, utf16.data(), units) != units) abort();

  size_t utf8Length = uft::utf8LengthOfUTF16(utf16.data(), units);
  std::vector<char> utf8(utf8Length + 1);
  uft::encodeUTF16To8(utf16.data(), units, utf8.data());

  if (uft::utf16LengthOfUTF8(utf8.data(), utf8Length) != units) abort();
  std::vector<uint16_t> again(units + 1);
  uft::decodeUTF8To16(utf8.data(), utf8Length, again.data(), units);
  for (size_t i = 0; i < units; ++i)
    if (again[i] != utf16[i]) abort();
  return 0;
}
