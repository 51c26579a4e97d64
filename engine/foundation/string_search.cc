// Comparison and search over UTF-8 string values (byte indexes).

#include <algorithm>
#include <cstring>
#include <limits>

#include "foundation/string.h"
#include "foundation/string_internal.h"

namespace uft {

using string_internal::bufferView;
using string_internal::ByteView;
using string_internal::stringView;

namespace {

constexpr int32_t kNotFound = -1;

ByteView cStringView(const char* text) { return {text, std::strlen(text)}; }

// The bytes of `view` from `offset`, at most `n` of them; empty past its end.
ByteView window(ByteView view, size_t offset, size_t n) {
  size_t start = std::min(offset, view.length);
  return {view.data + start, std::min(n, view.length - start)};
}

int32_t lengthDifference(size_t a, size_t b) {
  constexpr size_t kMax = std::numeric_limits<int32_t>::max();
  if (a >= b) return static_cast<int32_t>(std::min(a - b, kMax));
  return -static_cast<int32_t>(std::min(b - a, kMax));
}

// memcmp over the common length, then the length difference.
int32_t compareBytes(ByteView a, ByteView b) {
  size_t common = std::min(a.length, b.length);
  int result = common == 0 ? 0 : std::memcmp(a.data, b.data, common);
  if (result != 0) return result;
  return lengthDifference(a.length, b.length);
}

bool sameBytes(const char* a, const char* b, size_t n) {
  return n == 0 || std::memcmp(a, b, n) == 0;
}

// Upper end of a search: the text's end for kEnd, an end past the text or an
// end below the start.
size_t searchEnd(size_t length, size_t from, uint32_t to) {
  return (to == String::kEnd || to > length || to < from) ? length : to;
}

int32_t asIndex(size_t index) { return static_cast<int32_t>(index); }

// First needle lying wholly inside [from, end) of the text.
int32_t findForward(ByteView text, ByteView needle, size_t from, size_t end) {
  if (from > end || needle.length > end - from) return kNotFound;
  if (needle.length == 0) return asIndex(from);
  const char* at = text.data + from;
  const char* stop = text.data + (end - needle.length) + 1;
  while (at < stop) {
    at = static_cast<const char*>(std::memchr(at, needle.data[0], stop - at));
    if (at == nullptr) return kNotFound;
    if (sameBytes(at + 1, needle.data + 1, needle.length - 1)) return asIndex(at - text.data);
    ++at;
  }
  return kNotFound;
}

// Last needle lying wholly inside [from, end) of the text.
int32_t findBackward(ByteView text, ByteView needle, size_t from, size_t end) {
  if (from > end || needle.length > end - from) return kNotFound;
  for (size_t at = end - needle.length + 1; at-- > from;) {
    if (sameBytes(text.data + at, needle.data, needle.length)) return asIndex(at);
  }
  return kNotFound;
}

int32_t indexIn(ByteView text, ByteView needle, uint32_t from, uint32_t to) {
  return findForward(text, needle, from, searchEnd(text.length, from, to));
}

int32_t lastIndexIn(ByteView text, ByteView needle, uint32_t to, uint32_t from) {
  return findBackward(text, needle, from, searchEnd(text.length, from, to));
}

// A set of bytes, looked up by value.
class ByteSet {
 public:
  explicit ByteSet(ByteView set) {
    for (size_t i = 0; i < set.length; ++i) m_has[static_cast<unsigned char>(set.data[i])] = true;
  }
  bool has(char byte) const { return m_has[static_cast<unsigned char>(byte)]; }

 private:
  bool m_has[256] = {};
};

// Bounds of the any-of searches: the start is clamped to the text, and an end
// of kEnd, past the text or below the start means the text's end.
struct AnyRange {
  size_t from;
  size_t end;
};
AnyRange anyRange(size_t length, uint32_t from, uint32_t to) {
  size_t start = std::min<size_t>(from, length);
  return {start, searchEnd(length, start, to)};
}

// First index of [from, end) whose byte is (or with `member` false, is not)
// in the set.
int32_t scanForward(ByteView text, const ByteSet& set, size_t from, size_t end, bool member) {
  for (size_t i = from; i < end; ++i) {
    if (set.has(text.data[i]) == member) return asIndex(i);
  }
  return kNotFound;
}

int32_t anyIn(ByteView text, ByteView set, uint32_t from, uint32_t to) {
  AnyRange range = anyRange(text.length, from, to);
  return scanForward(text, ByteSet(set), range.from, range.end, true);
}

int32_t lastAnyIn(ByteView text, ByteView set, uint32_t to, uint32_t from) {
  AnyRange range = anyRange(text.length, from, to);
  ByteSet bytes(set);
  for (size_t i = range.end; i > range.from; --i) {
    if (bytes.has(text.data[i - 1])) return asIndex(i - 1);
  }
  return kNotFound;
}

// Unlike the other searches, an end below the start is an empty range here.
int32_t notAnyIn(ByteView text, ByteView set, uint32_t from, uint32_t to) {
  size_t start = std::min<size_t>(from, text.length);
  size_t end = std::min<size_t>(to, text.length);
  return scanForward(text, ByteSet(set), start, end, false);
}

}  // namespace

// --- Comparison ---

int32_t String::compare(const Value& a, const Value& b) {
  if (a == b) return 0;
  return compareBytes(stringView(a), stringView(b));
}

int32_t String::compareCString(const Value& a, const char* b) {
  return compareBytes(stringView(a), cStringView(b));
}

int32_t String::compareRegion(const Value& a, const Value& b, uint32_t offset, uint32_t n) {
  return compareBytes(window(stringView(a), 0, n), window(stringView(b), offset, n));
}

int32_t String::compareAt(const Value& s, uint32_t offset, const char* bytes, uint32_t n) {
  return compareBytes(window(stringView(s), offset, n), ByteView{bytes, n});
}

bool String::equals(const Value& a, const Value& b) {
  if (a == b) return true;
  // The atom table keeps one block per text: two atoms differ.
  if (a.atomIndex() != 0 && b.atomIndex() != 0) return false;
  if (a.block()->payloadLength() != b.block()->payloadLength()) return false;
  return sameBytes(data(a), data(b), length(a));
}

bool String::equalsCString(const Value& s, const char* text) {
  size_t n = std::strlen(text);
  return n == length(s) && sameBytes(data(s), text, n);
}

bool String::startsWith(const Value& s, const Value& prefix) {
  return length(prefix) <= length(s) && sameBytes(data(s), data(prefix), length(prefix));
}

bool String::startsWithCString(const Value& s, const char* prefix) {
  size_t n = std::strlen(prefix);
  return n <= length(s) && sameBytes(data(s), prefix, n);
}

bool String::endsWith(const Value& s, const Value& suffix) {
  size_t n = length(suffix);
  return n <= length(s) && sameBytes(data(s) + length(s) - n, data(suffix), n);
}

bool String::endsWithCString(const Value& s, const char* suffix) {
  size_t n = std::strlen(suffix);
  return n <= length(s) && sameBytes(data(s) + length(s) - n, suffix, n);
}

// --- Needle searches ---

int32_t String::indexOf(const Value& s, const Value& needle, uint32_t from, uint32_t to) {
  return indexIn(stringView(s), stringView(needle), from, to);
}

int32_t String::indexOfBuffer(const Value& s, const Value& buffer, uint32_t from, uint32_t to) {
  return indexIn(stringView(s), bufferView(buffer), from, to);
}

int32_t String::indexOfBytes(const Value& s, const char* needle, size_t length, uint32_t from,
                             uint32_t to) {
  return indexIn(stringView(s), ByteView{needle, length}, from, to);
}

int32_t String::indexOfCString(const Value& s, const char* needle, uint32_t from) {
  return indexIn(stringView(s), cStringView(needle), from, kEnd);
}

int32_t String::indexOfChar(const Value& s, char c, uint32_t from, uint32_t to) {
  return indexIn(stringView(s), ByteView{&c, 1}, from, to);
}

int32_t String::lastIndexOf(const Value& s, const Value& needle, uint32_t to, uint32_t from) {
  return lastIndexIn(stringView(s), stringView(needle), to, from);
}

int32_t String::lastIndexOfBuffer(const Value& s, const Value& buffer, uint32_t to, uint32_t from) {
  return lastIndexIn(stringView(s), bufferView(buffer), to, from);
}

int32_t String::lastIndexOfBytes(const Value& s, const char* needle, size_t length, uint32_t to,
                                 uint32_t from) {
  return lastIndexIn(stringView(s), ByteView{needle, length}, to, from);
}

int32_t String::lastIndexOfCString(const Value& s, const char* needle, uint32_t to) {
  size_t end = (to == kEnd || to > length(s)) ? length(s) : to;
  return findBackward(stringView(s), cStringView(needle), 0, end);
}

int32_t String::lastIndexOfChar(const Value& s, char c, uint32_t to, uint32_t from) {
  return lastIndexIn(stringView(s), ByteView{&c, 1}, to, from);
}

// --- Byte-set searches ---

int32_t String::indexOfAnyString(const Value& s, const Value& set, uint32_t from, uint32_t to) {
  return anyIn(stringView(s), stringView(set), from, to);
}

int32_t String::indexOfAnyBuffer(const Value& s, const Value& buffer, uint32_t from, uint32_t to) {
  return anyIn(stringView(s), bufferView(buffer), from, to);
}

int32_t String::indexOfAnyBytes(const Value& s, const char* set, size_t length, uint32_t from,
                                uint32_t to) {
  return anyIn(stringView(s), ByteView{set, length}, from, to);
}

int32_t String::indexOfAny(const Value& s, const char* set, uint32_t from) {
  return anyIn(stringView(s), cStringView(set), from, kEnd);
}

int32_t String::lastIndexOfAnyString(const Value& s, const Value& set, uint32_t to, uint32_t from) {
  return lastAnyIn(stringView(s), stringView(set), to, from);
}

int32_t String::lastIndexOfAnyBuffer(const Value& s, const Value& buffer, uint32_t to,
                                     uint32_t from) {
  return lastAnyIn(stringView(s), bufferView(buffer), to, from);
}

int32_t String::lastIndexOfAnyBytes(const Value& s, const char* set, size_t length, uint32_t to,
                                    uint32_t from) {
  return lastAnyIn(stringView(s), ByteView{set, length}, to, from);
}

int32_t String::lastIndexOfAny(const Value& s, const char* set, uint32_t to, uint32_t from) {
  return lastAnyIn(stringView(s), cStringView(set), to, from);
}

int32_t String::indexOfNotAnyString(const Value& s, const Value& set, uint32_t from, uint32_t to) {
  return notAnyIn(stringView(s), stringView(set), from, to);
}

int32_t String::indexOfNotAnyBuffer(const Value& s, const Value& buffer, uint32_t from,
                                    uint32_t to) {
  return notAnyIn(stringView(s), bufferView(buffer), from, to);
}

int32_t String::indexOfNotAnyBytes(const Value& s, const char* set, size_t length, uint32_t from,
                                   uint32_t to) {
  return notAnyIn(stringView(s), ByteView{set, length}, from, to);
}

int32_t String::indexOfNotAny(const Value& s, const char* set, uint32_t from) {
  return notAnyIn(stringView(s), cStringView(set), from, kEnd);
}

}  // namespace uft
