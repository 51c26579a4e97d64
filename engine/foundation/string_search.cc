// Comparison and search over UTF-8 string values (byte indexes).

#include "foundation/string.h"

#include <algorithm>
#include <cstring>

#include "foundation/byte_search_internal.h"
#include "foundation/string_internal.h"

namespace uft {

using byte_search::ByteView;
using byte_search::sameBytes;
using byte_search::searchEnd;
using string_internal::bufferView;
using string_internal::stringView;

// kEnd goes to searchEnd and findAny unchanged, so it must be the very value that byte_search
// tests for.
static_assert(String::kEnd == byte_search::kToEnd, "one end-of-text bound");

namespace {

// The length excludes the terminator, and `text` must not be null because strlen reads it at once.
ByteView cStringView(const char* text) { return {text, std::strlen(text)}; }

// The bytes of `view` from `offset`, at most `n` of them; empty past its end.
ByteView window(ByteView view, size_t offset, size_t n) {
  // With 5 bytes, offset 3 and n 4 give start 3 and length min(4, 2) = 2; offset 9 gives start 5
  // and length 0. Clamping the start first keeps the subtraction below from wrapping, and offset +
  // n is never formed, so a huge n cannot overflow.
  size_t start = std::min(offset, view.length);
  return {view.data + start, std::min(n, view.length - start)};
}

// A start past the end finds nothing, except an empty needle at the very end.
int32_t indexIn(ByteView text, ByteView needle, uint32_t from, uint32_t to) {
  // Unlike the string buffer searches, there is no early return for a start at the end, which is
  // what lets an empty needle match there.
  return byte_search::findForward(text, needle, from, searchEnd(text.length, from, to));
}

// Parameters arrive upper bound first, as in the public lastIndexOf methods, and are put back in
// lower, upper order for findBackward.
int32_t lastIndexIn(ByteView text, ByteView needle, uint32_t to, uint32_t from) {
  return byte_search::findBackward(text, needle, from, searchEnd(text.length, from, to));
}

// Unlike the other searches, an end below the start is an empty range here.
int32_t notAnyIn(ByteView text, ByteView set, uint32_t from, uint32_t to) {
  // Both bounds are clamped to the text before they are compared. With 5 bytes, from 2 and to 9
  // search [2, 5), while from 4 and to 2 return kNotFound. kEnd gets no test of its own, so this
  // relies on it not being smaller than a text's length.
  size_t start = std::min<size_t>(from, text.length);
  size_t end = std::min<size_t>(to, text.length);
  if (end < start) return byte_search::kNotFound;
  return byte_search::findNotAny(text, set, start, end);
}

}  // namespace

// --- Comparison ---

int32_t String::compare(const Value& a, const Value& b) {
  // A shortcut: when the two values are already equal by ==, no byte needs reading.
  if (a == b) return 0;
  return byte_search::compare(stringView(a), stringView(b));
}

int32_t String::compareCString(const Value& a, const char* b) {
  return byte_search::compare(stringView(a), cStringView(b));
}

// `offset` applies to `b` only; `a` is read from its start. Both sides are cut to what exists, so
// a of "abc" against b of "xxab" with offset 2 and n 3 compares "abc" with "ab".
int32_t String::compareRegion(const Value& a, const Value& b, uint32_t offset, uint32_t n) {
  return byte_search::compare(window(stringView(a), 0, n), window(stringView(b), offset, n));
}

// Only the side from `s` is clamped; `bytes` counts as n long in any case. If `s` ends early, a
// shorter window is compared with the full n bytes.
int32_t String::compareAt(const Value& s, uint32_t offset, const char* bytes, uint32_t n) {
  return byte_search::compare(window(stringView(s), offset, n), ByteView{bytes, n});
}

// The tests run from cheapest to dearest, and the bytes are read only when the others have not
// settled the answer.
bool String::equals(const Value& a, const Value& b) {
  if (a == b) return true;
  // The atom table keeps one block per text: two atoms differ.
  if (a.atomIndex() != 0 && b.atomIndex() != 0) return false;
  // Reached when at least one side is not an atom, since an atom may still have the same text as a
  // plain string. Equal payload lengths also let sameBytes use length(a) for both sides without
  // running past the end of `b`.
  if (a.block()->payloadLength() != b.block()->payloadLength()) return false;
  return sameBytes(data(a), data(b), length(a));
}

bool String::equalsCString(const Value& s, const char* text) {
  return byte_search::equal(stringView(s), cStringView(text));
}

bool String::startsWith(const Value& s, const Value& prefix) {
  return byte_search::hasPrefix(stringView(s), stringView(prefix));
}

bool String::startsWithCString(const Value& s, const char* prefix) {
  return byte_search::hasPrefix(stringView(s), cStringView(prefix));
}

// Both lengths are known from the views, so NUL bytes inside either string are part of the match.
bool String::endsWith(const Value& s, const Value& suffix) {
  return byte_search::hasSuffix(stringView(s), stringView(suffix));
}

bool String::endsWithCString(const Value& s, const char* suffix) {
  return byte_search::hasSuffix(stringView(s), cStringView(suffix));
}
// --- Needle searches ---

int32_t String::indexOf(const Value& s, const Value& needle, uint32_t from, uint32_t to) {
  return indexIn(stringView(s), stringView(needle), from, to);
}

// The needle is the buffer's present content, viewed in place rather than first turned into a
// string.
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

// The view points at the parameter `c`, which outlives the call, and its length of 1 makes '\0' a
// valid needle.
int32_t String::indexOfChar(const Value& s, char c, uint32_t from, uint32_t to) {
  return indexIn(stringView(s), ByteView{&c, 1}, from, to);
}

// Note the order `to`, `from`: swapping them compiles without complaint, as both are uint32_t.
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

// Only the upper bound can be chosen; the search may go back as far as byte 0.
int32_t String::lastIndexOfCString(const Value& s, const char* needle, uint32_t to) {
  return lastIndexIn(stringView(s), cStringView(needle), to, 0);
}

int32_t String::lastIndexOfChar(const Value& s, char c, uint32_t to, uint32_t from) {
  return lastIndexIn(stringView(s), ByteView{&c, 1}, to, from);
}

// --- Byte-set searches ---

int32_t String::indexOfAnyString(const Value& s, const Value& set, uint32_t from, uint32_t to) {
  // Bounds go to findAny as given, with no clamping here, in contrast to the notAnyIn searches
  // further down.
  return byte_search::findAny(stringView(s), stringView(set), from, to);
}

int32_t String::indexOfAnyBuffer(const Value& s, const Value& buffer, uint32_t from, uint32_t to) {
  return byte_search::findAny(stringView(s), bufferView(buffer), from, to);
}

int32_t String::indexOfAnyBytes(const Value& s, const char* set, size_t length, uint32_t from,
                                uint32_t to) {
  return byte_search::findAny(stringView(s), ByteView{set, length}, from, to);
}

int32_t String::indexOfAny(const Value& s, const char* set, uint32_t from) {
  return byte_search::findAny(stringView(s), cStringView(set), from, kEnd);
}

int32_t String::lastIndexOfAnyString(const Value& s, const Value& set, uint32_t to, uint32_t from) {
  return byte_search::findLastAny(stringView(s), stringView(set), to, from);
}

int32_t String::lastIndexOfAnyBuffer(const Value& s, const Value& buffer, uint32_t to,
                                     uint32_t from) {
  return byte_search::findLastAny(stringView(s), bufferView(buffer), to, from);
}

int32_t String::lastIndexOfAnyBytes(const Value& s, const char* set, size_t length, uint32_t to,
                                    uint32_t from) {
  return byte_search::findLastAny(stringView(s), ByteView{set, length}, to, from);
}

int32_t String::lastIndexOfAny(const Value& s, const char* set, uint32_t to, uint32_t from) {
  return byte_search::findLastAny(stringView(s), cStringView(set), to, from);
}

// This method and its three variants differ only in how the set is supplied; notAnyIn clamps the
// range for all of them.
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

// A set given as a C string cannot name the NUL byte, so a NUL in `s` counts as outside the set.
int32_t String::indexOfNotAny(const Value& s, const char* set, uint32_t from) {
  return notAnyIn(stringView(s), cStringView(set), from, kEnd);
}

}  // namespace uft
