#pragma once

// Byte comparison and search shared by strings and string buffers. Indexes
// are byte offsets into the text; a search answers the match's index or
// kNotFound. The needle searches and findNotAny take an exact range
// [from, end) with end <= text.length, so that each API keeps its own rules
// for the bounds it is given; the any-of searches share one rule.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace uft {
namespace byte_search {

// Bytes that somebody else owns; used only as a parameter or a local.
struct ByteView {
  const char* data;
  size_t length;
};

constexpr int32_t kNotFound = -1;
// An upper bound meaning the end of the text.
constexpr uint32_t kToEnd = 0xFFFFFFFFu;

// The upper end of a search over `length` bytes: `to`, or the length when
// `to` is kToEnd, beyond the length or below `from`.
inline size_t searchEnd(size_t length, size_t from, uint32_t to) {
  return (to == kToEnd || to > length || to < from) ? length : to;
}

// memcmp that accepts n == 0 with any pointers.
inline bool sameBytes(const char* a, const char* b, size_t n) {
  return n == 0 || std::memcmp(a, b, n) == 0;
}

// memcmp over the common length (bytes unsigned), then the length
// difference, saturated to the int32_t range.
[[nodiscard]] int32_t compare(ByteView a, ByteView b);

inline bool equal(ByteView a, ByteView b) {
  return a.length == b.length && sameBytes(a.data, b.data, a.length);
}
inline bool hasPrefix(ByteView text, ByteView prefix) {
  return prefix.length <= text.length && sameBytes(text.data, prefix.data, prefix.length);
}
inline bool hasSuffix(ByteView text, ByteView suffix) {
  return suffix.length <= text.length &&
         sameBytes(text.data + text.length - suffix.length, suffix.data, suffix.length);
}

// The first / last needle lying wholly inside [from, end). An empty needle
// matches at `from` / at `end`. kNotFound when from > end.
[[nodiscard]] int32_t findForward(ByteView text, ByteView needle, size_t from, size_t end);
[[nodiscard]] int32_t findBackward(ByteView text, ByteView needle, size_t from, size_t end);

// The any-of searches of strings and string buffers, with their one range
// rule: the start is clamped to the text; an end of kToEnd, past the text or
// below the start means the text's end. The first / last index in range
// whose byte is in `set`; an empty set never matches. The backward search
// takes its bounds upper first, as the backward searches of the APIs do.
[[nodiscard]] int32_t findAny(ByteView text, ByteView set, uint32_t from, uint32_t to);
[[nodiscard]] int32_t findLastAny(ByteView text, ByteView set, uint32_t to, uint32_t from);
// The first index of [from, end) whose byte is not in `set` (with an empty
// set, `from` itself when from < end).
[[nodiscard]] int32_t findNotAny(ByteView text, ByteView set, size_t from, size_t end);

}  // namespace byte_search
}  // namespace uft
