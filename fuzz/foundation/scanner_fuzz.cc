// The scanners on exact-size copies of arbitrary bytes, so that a read past
// the given range is an ASan report: numbers, names, tokens, blanks.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/scanner.h"
#include "foundation/string.h"

// Feeds one copy of the input to the number scanners, then walks it twice, by tokens and by name
// tokens, and aborts when a returned position lies past the end. The last parser takes a C string,
// so it gets a separate zero-terminated copy.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Empty input still gets one byte allocated, while begin equals end and both loops are skipped.
  std::unique_ptr<char[]> copy(new char[size == 0 ? 1 : size]);
  if (size != 0) std::memcpy(copy.get(), data, size);
  const char* begin = copy.get();
  const char* end = begin + size;
  int32_t i32 = 0;
  int64_t i64 = 0;
  double d = 0;
  float f = 0;
  if (uft::parseInt(begin, &i32, end) > end) abort();
  if (uft::parseInt64(begin, &i64, end) > end) abort();
  if (uft::parseDouble(begin, &d, end) > end) abort();
  if (uft::parseFloat(begin, &f, end) > end) abort();
  (void)uft::bytesToFloat(begin, size);
  (void)uft::isXMLName(begin, size);
  for (const char* p = begin; p < end;) {
    uft::Value token;
    const char* next = uft::scanToken(uft::skipSpaces(p, end), &token, end);
    if (next > end) abort();
    if (next <= p) ++next;
    p = next;
  }
  for (const char* p = begin; p < end;) {
    uft::Value name;
    int comma = 0;
    const char* next = uft::scanNameToken(uft::skipSpacesAndComma(p, &comma, end), &name,
                                          (size & 1) != 0, end);
    if (next > end) abort();
    // A scan without progress moves on one byte, so the loop ends after at most size rounds.
    p = next <= p ? p + 1 : next;
  }
  std::string terminated(reinterpret_cast<const char*>(data), size);
  (void)uft::cStringToDouble(terminated.c_str());
  return 0;
}
