/*
 * Compares byte strings and searches them for a substring or for members of a byte set, forwards
 * or backwards. Set searches first turn the set into a 256-entry table, so each text byte costs
 * one lookup however large the set is. Results are indexes from the start of the text, not of the
 * searched range, or kNotFound.
 */
#include "foundation/byte_search_internal.h"

#include <algorithm>
#include <limits>

namespace uft {
namespace byte_search {

namespace {

int32_t asIndex(size_t index) { return static_cast<int32_t>(index); }

// Clamps the difference to the int32_t range, so that a gap of 3 GiB keeps its sign instead of
// wrapping.
int32_t lengthDifference(size_t a, size_t b) {
  constexpr size_t kMax = std::numeric_limits<int32_t>::max();
  if (a >= b) return static_cast<int32_t>(std::min(a - b, kMax));
  return -static_cast<int32_t>(std::min(b - a, kMax));
}

// A set of bytes, looked up by value.
class ByteSet {
 public:
  // The cast matters where char is signed: byte 0xE9 would otherwise be a negative index.
  explicit ByteSet(ByteView set) {
    for (size_t i = 0; i < set.length; ++i) m_has[static_cast<unsigned char>(set.data[i])] = true;
  }
  bool has(char byte) const { return m_has[static_cast<unsigned char>(byte)]; }

 private:
  bool m_has[256] = {};
};

// The first index of [from, end) whose byte is (or, with `member` false, is
// not) in the set.
int32_t scanForward(ByteView text, ByteView set, size_t from, size_t end, bool member) {
  ByteSet bytes(set);
  for (size_t i = from; i < end; ++i) {
    if (bytes.has(text.data[i]) == member) return asIndex(i);
  }
  return kNotFound;
}

struct AnyRange {
  size_t from;
  size_t end;
};
AnyRange anyRange(size_t length, uint32_t from, uint32_t to) {
  size_t start = std::min<size_t>(from, length);
  return {start, searchEnd(length, start, to)};
}

}  // namespace

int32_t compare(ByteView a, ByteView b) {
  size_t common = std::min(a.length, b.length);
  // The lengths decide only when the common prefix is equal, so "ab" sorts before "abc". With no
  // common bytes memcmp is skipped, as its pointers might be null.
  int result = common == 0 ? 0 : std::memcmp(a.data, b.data, common);
  if (result != 0) return result;
  return lengthDifference(a.length, b.length);
}

int32_t findForward(ByteView text, ByteView needle, size_t from, size_t end) {
  if (from > end || needle.length > end - from) return kNotFound;
  if (needle.length == 0) return asIndex(from);
  // memchr finds candidates for the first byte; only those are compared.
  const char* at = text.data + from;
  // One past the last possible start: with end 5 and a needle of 2, starts 0 to 3 are tried.
  const char* stop = text.data + (end - needle.length) + 1;
  while (at < stop) {
    at = static_cast<const char*>(std::memchr(at, needle.data[0], stop - at));
    if (at == nullptr) return kNotFound;
    if (sameBytes(at + 1, needle.data + 1, needle.length - 1)) return asIndex(at - text.data);
    ++at;
  }
  return kNotFound;
}

int32_t findBackward(ByteView text, ByteView needle, size_t from, size_t end) {
  if (from > end || needle.length > end - from) return kNotFound;
  // The decrement happens in the test, so with from 0, end 5 and a needle of 2, at runs 3, 2, 1, 0
  // without wrapping below zero. An empty needle matches at end.
  for (size_t at = end - needle.length + 1; at-- > from;) {
    if (sameBytes(text.data + at, needle.data, needle.length)) return asIndex(at);
  }
  return kNotFound;
}

int32_t findAny(ByteView text, ByteView set, uint32_t from, uint32_t to) {
  AnyRange range = anyRange(text.length, from, to);
  return scanForward(text, set, range.from, range.end, true);
}

// Takes the upper bound before the lower one, the reverse of findAny.
int32_t findLastAny(ByteView text, ByteView set, uint32_t to, uint32_t from) {
  AnyRange range = anyRange(text.length, from, to);
  ByteSet bytes(set);
  // i stays one above the byte tested, so the unsigned counter can stop at 0.
  for (size_t i = range.end; i > range.from; --i) {
    if (bytes.has(text.data[i - 1])) return asIndex(i - 1);
  }
  return kNotFound;
}

int32_t findNotAny(ByteView text, ByteView set, size_t from, size_t end) {
  return scanForward(text, set, from, end, false);
}

}  // namespace byte_search
}  // namespace uft
