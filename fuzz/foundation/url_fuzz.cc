// URL parsing and resolution on arbitrary text: the input is a base and a
// reference separated by a line feed. Every printed form reads back as
// itself, and resolving never fails.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/string.h"
#include "foundation/url.h"

namespace {

std::string bytesOf(const uft::Value& text) {
  return std::string(uft::String::data(text), uft::String::length(text));
}

// Prints url, reads the text back and prints that: the same text.
void checkReadsBack(const uft::Value& url) {
  std::string printed = bytesOf(uft::URL::toString(url));
  uft::Value again = uft::URL::parse(uft::String::fromBytes(printed.data(), printed.size()));
  if (bytesOf(uft::URL::toString(again)) != printed) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t newline = input.find('\n');
  std::string baseText = input.substr(0, newline);
  std::string referenceText = newline == std::string::npos ? "" : input.substr(newline + 1);
  uft::Value base = uft::URL::parse(uft::String::fromBytes(baseText.data(), baseText.size()));
  uft::Value reference =
      uft::URL::parse(uft::String::fromBytes(referenceText.data(), referenceText.size()));
  checkReadsBack(base);
  checkReadsBack(reference);
  uft::Value resolved = uft::URL::resolve(base, reference);
  (void)uft::URL::toString(resolved);
  (void)uft::URL::authority(resolved);
  (void)uft::URL::percentDecode(uft::String::fromBytes(input.data(), input.size()), true);
  (void)uft::URL::percentEncode(uft::String::fromBytes(input.data(), input.size()), true);
  return 0;
}
