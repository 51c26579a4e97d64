// Searching and comparing the content of string buffers.

#include <algorithm>
#include <cstring>

#include "foundation/string.h"
#include "foundation/string_buffer.h"

namespace uft {

namespace {

constexpr uint32_t kToEnd = StringBuffer::kToEnd;

// Bytes that somebody else owns; used only as a parameter or a local.
struct Bytes {
  const char* data;
  uint32_t length;
};

Bytes contentOf(const Value& buffer) {
  return {StringBuffer::chars(buffer), StringBuffer::length(buffer)};
}
Bytes bytesOfString(const Value& string) {
  return {String::data(string), static_cast<uint32_t>(String::length(string))};
}
Bytes bytesOfCString(const char* text) {
  return {text, static_cast<uint32_t>(std::strlen(text))};
}

bool matchesAt(const char* at, Bytes needle) {
  return needle.length == 0 || std::memcmp(at, needle.data, needle.length) == 0;
}

// The upper end of a search: the length when `to` is kToEnd, beyond the
// length or below the lower end.
uint32_t upperEnd(uint32_t to, uint32_t lower, uint32_t length) {
  return (to == kToEnd || to > length || to < lower) ? length : to;
}

// Forward (from, to): the first start p in [from, E - k].
int32_t searchForward(Bytes text, Bytes needle, uint32_t from, uint32_t to) {
  if (from >= text.length) return -1;
  const uint32_t end = upperEnd(to, from, text.length);
  for (uint64_t p = from; p + needle.length <= end; ++p) {
    if (matchesAt(text.data + p, needle)) return static_cast<int32_t>(p);
  }
  return -1;
}

// Backward (before, after): the last start p in [after, E - k].
int32_t searchBackward(Bytes text, Bytes needle, uint32_t before, uint32_t after) {
  if (after >= text.length) return -1;
  const uint32_t end = upperEnd(before, after, text.length);
  if (needle.length > end) return -1;
  for (uint32_t p = end - needle.length; p >= after; --p) {
    if (matchesAt(text.data + p, needle)) return static_cast<int32_t>(p);
    if (p == 0) break;
  }
  return -1;
}

bool inSet(char byte, Bytes set) {
  return set.length != 0 && std::memchr(set.data, byte, set.length) != nullptr;
}

// Forward-any (from, to): bytes [min(from, length), E) in order.
int32_t searchForwardAny(Bytes text, Bytes set, uint32_t from, uint32_t to) {
  const uint32_t lower = std::min(from, text.length);
  const uint32_t end = upperEnd(to, lower, text.length);
  for (uint32_t i = lower; i < end; ++i) {
    if (inSet(text.data[i], set)) return static_cast<int32_t>(i);
  }
  return -1;
}

// Backward-any (before, after): bytes E - 1 down to min(after, length).
int32_t searchBackwardAny(Bytes text, Bytes set, uint32_t before, uint32_t after) {
  const uint32_t lower = std::min(after, text.length);
  const uint32_t end = upperEnd(before, lower, text.length);
  for (uint32_t i = end; i > lower; --i) {
    if (inSet(text.data[i - 1], set)) return static_cast<int32_t>(i - 1);
  }
  return -1;
}

int32_t memoryCompare(const char* a, const char* b, uint32_t count) {
  return count == 0 ? 0 : std::memcmp(a, b, count);
}

// memcmp of the common prefix, then the length difference.
int32_t compareBytes(Bytes a, Bytes b) {
  const int32_t prefix = memoryCompare(a.data, b.data, std::min(a.length, b.length));
  if (prefix != 0) return prefix;
  return static_cast<int32_t>(a.length - b.length);
}

bool equalBytes(Bytes a, Bytes b) {
  return a.length == b.length && memoryCompare(a.data, b.data, a.length) == 0;
}

bool hasPrefix(Bytes text, Bytes prefix) {
  return text.length >= prefix.length && memoryCompare(text.data, prefix.data, prefix.length) == 0;
}

bool hasSuffix(Bytes text, Bytes suffix) {
  return text.length >= suffix.length &&
         memoryCompare(text.data + text.length - suffix.length, suffix.data, suffix.length) == 0;
}

}  // namespace

// --- Searching ---

int32_t StringBuffer::indexOf(const Value& buffer, const Value& needle, uint32_t from, uint32_t to) {
  return searchForward(contentOf(buffer), bytesOfString(needle), from, to);
}

int32_t StringBuffer::indexOfBuffer(const Value& buffer, const Value& needle, uint32_t from,
                                    uint32_t to) {
  return searchForward(contentOf(buffer), contentOf(needle), from, to);
}

int32_t StringBuffer::indexOfBytes(const Value& buffer, const char* needle, uint32_t needleLength,
                                   uint32_t from, uint32_t to) {
  return searchForward(contentOf(buffer), {needle, needleLength}, from, to);
}

int32_t StringBuffer::indexOfCString(const Value& buffer, const char* needle, uint32_t from) {
  return searchForward(contentOf(buffer), bytesOfCString(needle), from, kToEnd);
}

int32_t StringBuffer::indexOfChar(const Value& buffer, char byte, uint32_t from, uint32_t to) {
  return searchForward(contentOf(buffer), {&byte, 1}, from, to);
}

int32_t StringBuffer::lastIndexOf(const Value& buffer, const Value& needle, uint32_t before,
                                  uint32_t after) {
  return searchBackward(contentOf(buffer), bytesOfString(needle), before, after);
}

int32_t StringBuffer::lastIndexOfBuffer(const Value& buffer, const Value& needle, uint32_t before,
                                        uint32_t after) {
  return searchBackward(contentOf(buffer), contentOf(needle), before, after);
}

int32_t StringBuffer::lastIndexOfBytes(const Value& buffer, const char* needle,
                                       uint32_t needleLength, uint32_t before, uint32_t after) {
  return searchBackward(contentOf(buffer), {needle, needleLength}, before, after);
}

int32_t StringBuffer::lastIndexOfCString(const Value& buffer, const char* needle, uint32_t before) {
  return searchBackward(contentOf(buffer), bytesOfCString(needle), before, 0);
}

int32_t StringBuffer::lastIndexOfChar(const Value& buffer, char byte, uint32_t before,
                                      uint32_t after) {
  return searchBackward(contentOf(buffer), {&byte, 1}, before, after);
}

int32_t StringBuffer::indexOfAnyString(const Value& buffer, const Value& set, uint32_t from,
                                       uint32_t to) {
  return searchForwardAny(contentOf(buffer), bytesOfString(set), from, to);
}

int32_t StringBuffer::indexOfAnyBuffer(const Value& buffer, const Value& set, uint32_t from,
                                       uint32_t to) {
  return searchForwardAny(contentOf(buffer), contentOf(set), from, to);
}

int32_t StringBuffer::indexOfAnyBytes(const Value& buffer, const char* set, uint32_t setLength,
                                      uint32_t from, uint32_t to) {
  return searchForwardAny(contentOf(buffer), {set, setLength}, from, to);
}

int32_t StringBuffer::indexOfAny(const Value& buffer, const char* set, uint32_t from) {
  return searchForwardAny(contentOf(buffer), bytesOfCString(set), from, kToEnd);
}

int32_t StringBuffer::lastIndexOfAnyString(const Value& buffer, const Value& set, uint32_t before,
                                           uint32_t after) {
  return searchBackwardAny(contentOf(buffer), bytesOfString(set), before, after);
}

int32_t StringBuffer::lastIndexOfAnyBuffer(const Value& buffer, const Value& set, uint32_t before,
                                           uint32_t after) {
  return searchBackwardAny(contentOf(buffer), contentOf(set), before, after);
}

int32_t StringBuffer::lastIndexOfAnyBytes(const Value& buffer, const char* set, uint32_t setLength,
                                          uint32_t before, uint32_t after) {
  return searchBackwardAny(contentOf(buffer), {set, setLength}, before, after);
}

int32_t StringBuffer::lastIndexOfAny(const Value& buffer, const char* set, uint32_t before,
                                     uint32_t after) {
  return searchBackwardAny(contentOf(buffer), bytesOfCString(set), before, after);
}

int32_t StringBuffer::lastIndexOfAnyInBytes(const char* bytes, uint32_t length, const char* set,
                                            uint32_t setLength, uint32_t before, uint32_t after) {
  return searchBackwardAny({bytes, length}, {set, setLength}, before, after);
}

// --- Comparing ---

int32_t StringBuffer::compare(const Value& buffer, const Value& string) {
  return compareBytes(contentOf(buffer), bytesOfString(string));
}

int32_t StringBuffer::compareBuffer(const Value& buffer, const Value& other) {
  return compareBytes(contentOf(buffer), contentOf(other));
}

int32_t StringBuffer::compareCString(const Value& buffer, const char* text) {
  return compareBytes(contentOf(buffer), bytesOfCString(text));
}

int32_t StringBuffer::compareRegion(const Value& buffer, const Value& string, uint32_t offset,
                                    uint32_t count) {
  return memoryCompare(chars(buffer), String::data(string) + offset, count);
}

int32_t StringBuffer::compareRegionBuffer(const Value& buffer, const Value& other, uint32_t offset,
                                          uint32_t count) {
  return memoryCompare(chars(buffer), chars(other) + offset, count);
}

int32_t StringBuffer::compareAt(const Value& buffer, uint32_t offset, const char* bytes,
                                uint32_t count) {
  return memoryCompare(chars(buffer) + offset, bytes, count);
}

bool StringBuffer::equals(const Value& buffer, const Value& string) {
  return equalBytes(contentOf(buffer), bytesOfString(string));
}

bool StringBuffer::equalsBuffer(const Value& buffer, const Value& other) {
  return equalBytes(contentOf(buffer), contentOf(other));
}

bool StringBuffer::equalsCString(const Value& buffer, const char* text) {
  return equalBytes(contentOf(buffer), bytesOfCString(text));
}

bool StringBuffer::differs(const Value& buffer, const Value& string) {
  return !equals(buffer, string);
}

bool StringBuffer::differsBuffer(const Value& buffer, const Value& other) {
  return !equalsBuffer(buffer, other);
}

bool StringBuffer::differsCString(const Value& buffer, const char* text) {
  return !equalsCString(buffer, text);
}

bool StringBuffer::startsWith(const Value& buffer, const Value& string) {
  return hasPrefix(contentOf(buffer), bytesOfString(string));
}

bool StringBuffer::startsWithBuffer(const Value& buffer, const Value& other) {
  return hasPrefix(contentOf(buffer), contentOf(other));
}

bool StringBuffer::startsWithCString(const Value& buffer, const char* text) {
  return hasPrefix(contentOf(buffer), bytesOfCString(text));
}

bool StringBuffer::startsWithBytes(const Value& buffer, const char* bytes, uint32_t count) {
  return hasPrefix(contentOf(buffer), {bytes, count});
}

bool StringBuffer::endsWith(const Value& buffer, const Value& string) {
  return hasSuffix(contentOf(buffer), bytesOfString(string));
}

bool StringBuffer::endsWithBuffer(const Value& buffer, const Value& other) {
  return hasSuffix(contentOf(buffer), contentOf(other));
}

bool StringBuffer::endsWithCString(const Value& buffer, const char* text) {
  return hasSuffix(contentOf(buffer), bytesOfCString(text));
}

bool StringBuffer::endsWithBytes(const Value& buffer, const char* bytes, uint32_t count) {
  return hasSuffix(contentOf(buffer), {bytes, count});
}

}  // namespace uft
