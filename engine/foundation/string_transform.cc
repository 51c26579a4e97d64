// Transformations of UTF-8 string values: ASCII case mapping, replacement
// and the file-name-safe form. Each answers with its argument when nothing
// changes.

#include "foundation/string.h"

#include <cstring>
#include <string>

#include "foundation/string_internal.h"

namespace uft {

using byte_search::ByteView;
using string_internal::stringView;

namespace {

constexpr char kNullText[] = "null";

// Maps the bytes [first, last] by `delta`, up to the first NUL byte.
Value mapCase(const Value& s, char first, char last, int delta) {
  const char* bytes = String::data(s);
  size_t length = String::length(s);
  size_t stop = std::strlen(bytes);  // the first NUL, or the length
  size_t i = 0;
  while (i < stop && (bytes[i] < first || bytes[i] > last)) ++i;
  if (i == stop) return s;
  Value result = String::fromBytes(nullptr, length);
  char* out = String::writableData(result);
  std::memcpy(out, bytes, length);
  for (; i < stop; ++i) {
    if (out[i] >= first && out[i] <= last) out[i] = static_cast<char>(out[i] + delta);
  }
  return result;
}

// Characters that never appear in a file-name-safe form.
bool droppedFromFileName(unsigned char byte) {
  return byte < 0x20 || std::strchr("\"'*/:<>?\\`|", byte) != nullptr;
}

// Bytes that count as one character: printable ASCII and UTF-8 lead bytes.
// The rest (0x7F and continuation bytes) follow the character before them.
bool countedInFileName(unsigned char byte) {
  return (byte >= 0x20 && byte <= 0x7E) || byte >= 0xC0;
}

}  // namespace

Value String::toLowerASCII(const Value& s) { return mapCase(s, 'A', 'Z', 'a' - 'A'); }

Value String::toUpperASCII(const Value& s) { return mapCase(s, 'a', 'z', 'A' - 'a'); }

Value String::replaceChar(const Value& s, char x, char y) {
  const char* bytes = data(s);
  size_t n = length(s);
  if (std::memchr(bytes, x, n) == nullptr) return s;
  std::string out(bytes, n);
  for (char& c : out) {
    if (c == x) c = y;
  }
  return fromBytes(out.data(), out.size());
}

Value String::replaceAll(const Value& s, const Value& needle, const Value& replacement) {
  ByteView text = stringView(s);
  ByteView pattern = stringView(needle);
  ByteView with =
      replacement.isNull() ? ByteView{kNullText, sizeof(kNullText) - 1} : stringView(replacement);
  int32_t found = pattern.length == 0 ? -1 : indexOf(s, needle);
  if (found < 0) return s;
  std::string out;
  size_t copied = 0;
  while (found >= 0) {
    size_t at = static_cast<size_t>(found);
    out.append(text.data + copied, at - copied);
    out.append(with.data, with.length);
    copied = at + pattern.length;
    found = indexOf(s, needle, static_cast<uint32_t>(copied));
  }
  out.append(text.data + copied, text.length - copied);
  return fromBytes(out.data(), out.size());
}

Value String::toFileName(const Value& s, uint32_t maxChars) {
  std::string out;
  out.reserve(64);
  uint32_t counted = 0;
  for (const char* at = data(s); *at != '\0'; ++at) {
    unsigned char byte = static_cast<unsigned char>(*at);
    if (droppedFromFileName(byte)) continue;
    // A leading dot would hide the file.
    if (byte == '.' && out.empty()) out.push_back('_');
    if (countedInFileName(byte)) {
      if (counted == maxChars) break;
      ++counted;
    }
    out.push_back(static_cast<char>(byte));
  }
  return fromBytes(out.data(), out.size());
}

}  // namespace uft
