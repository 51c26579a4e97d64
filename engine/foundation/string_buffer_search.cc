// Searching and comparing the content of string buffers.

#include "foundation/string_buffer.h"

#include <cstring>

#include "foundation/byte_search_internal.h"
#include "foundation/string.h"

namespace uft {

using byte_search::ByteView;
using byte_search::searchEnd;

// The methods below hand `to` and `before` to byte_search untranslated, so both names for "until
// the end" must have one value; if they differed, kToEnd would be read there as an ordinary
// position.
static_assert(StringBuffer::kToEnd == byte_search::kToEnd, "one end-of-content bound");

namespace {

// Borrows the content as a pointer and a length, so NUL bytes inside it count like any others. The
// view holds no reference and must be used up before the buffer changes or goes away.
ByteView contentOf(const Value& buffer) {
  return {StringBuffer::chars(buffer), StringBuffer::length(buffer)};
}
ByteView bytesOfString(const Value& string) { return {String::data(string), String::length(string)}; }
// strlen fixes the length, so `text` must be non-null and NUL-terminated, and a needle or set
// given this way cannot contain a NUL byte.
ByteView bytesOfCString(const char* text) { return {text, std::strlen(text)}; }

// Forward (from, to): a start at or past the end finds nothing, not even an
// empty needle.
int32_t searchForward(ByteView text, ByteView needle, uint32_t from, uint32_t to) {
  // Tested before searchEnd and findForward run, so neither sees a start past the content. With 5
  // bytes, from 5 gives kNotFound, and an empty buffer never matches because 0 >= 0.
  if (from >= text.length) return byte_search::kNotFound;
  return byte_search::findForward(text, needle, from, searchEnd(text.length, from, to));
}

// Backward (before, after): the last match inside [after, upper end); a
// lower end at or past the end finds nothing.
int32_t searchBackward(ByteView text, ByteView needle, uint32_t before, uint32_t after) {
  // `after` is the lower bound: it is checked here and then passed on as the start, while `before`
  // goes through searchEnd to become the upper end.
  if (after >= text.length) return byte_search::kNotFound;
  return byte_search::findBackward(text, needle, after, searchEnd(text.length, after, before));
}

// Regions are not bounds-checked: both sides have `count` bytes.
int32_t compareRegionBytes(const char* a, const char* b, uint32_t count) {
  // Both views get the same length, so a non-zero result can only come from differing bytes, not
  // from one side being shorter.
  return byte_search::compare({a, count}, {b, count});
}

}  // namespace

// --- Searching ---

int32_t StringBuffer::indexOf(const Value& buffer, const Value& needle, uint32_t from, uint32_t to) {
  return searchForward(contentOf(buffer), bytesOfString(needle), from, to);
}

// The needle is itself a string buffer whose current content is read in place. Nothing is written,
// so `buffer` and `needle` may be the same value.
int32_t StringBuffer::indexOfBuffer(const Value& buffer, const Value& needle, uint32_t from,
                                    uint32_t to) {
  return searchForward(contentOf(buffer), contentOf(needle), from, to);
}

// The explicit length lets the needle contain NUL bytes, which the C string form cannot do.
int32_t StringBuffer::indexOfBytes(const Value& buffer, const char* needle, uint32_t needleLength,
                                   uint32_t from, uint32_t to) {
  return searchForward(contentOf(buffer), {needle, needleLength}, from, to);
}

int32_t StringBuffer::indexOfCString(const Value& buffer, const char* needle, uint32_t from) {
  return searchForward(contentOf(buffer), bytesOfCString(needle), from, kToEnd);
}

// The needle is a one-byte view of the parameter itself, which lives until the search returns. Its
// length is 1 whatever the byte, so '\0' can be searched for too.
int32_t StringBuffer::indexOfChar(const Value& buffer, char byte, uint32_t from, uint32_t to) {
  return searchForward(contentOf(buffer), {&byte, 1}, from, to);
}

// The bounds come upper first, the reverse of indexOf: to search bytes 2 to 7, pass before 8 and
// after 2.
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

// The lower bound is fixed at 0, so the start check in searchBackward turns away only an empty
// buffer.
int32_t StringBuffer::lastIndexOfCString(const Value& buffer, const char* needle, uint32_t before) {
  return searchBackward(contentOf(buffer), bytesOfCString(needle), before, 0);
}

int32_t StringBuffer::lastIndexOfChar(const Value& buffer, char byte, uint32_t before,
                                      uint32_t after) {
  return searchBackward(contentOf(buffer), {&byte, 1}, before, after);
}

// The set searches do not go through searchForward: the bounds reach findAny as given, so a start
// past the end and kToEnd are left to it.
int32_t StringBuffer::indexOfAnyString(const Value& buffer, const Value& set, uint32_t from,
                                       uint32_t to) {
  return byte_search::findAny(contentOf(buffer), bytesOfString(set), from, to);
}

int32_t StringBuffer::indexOfAnyBuffer(const Value& buffer, const Value& set, uint32_t from,
                                       uint32_t to) {
  return byte_search::findAny(contentOf(buffer), contentOf(set), from, to);
}

int32_t StringBuffer::indexOfAnyBytes(const Value& buffer, const char* set, uint32_t setLength,
                                      uint32_t from, uint32_t to) {
  return byte_search::findAny(contentOf(buffer), {set, setLength}, from, to);
}

// The set stops at its first NUL; to look for a NUL byte, use indexOfAnyBytes with a length.
int32_t StringBuffer::indexOfAny(const Value& buffer, const char* set, uint32_t from) {
  return byte_search::findAny(contentOf(buffer), bytesOfCString(set), from, kToEnd);
}

// findLastAny takes its bounds upper first, like this method, so they pass straight through;
// findBackward takes the lower one first, which is why searchBackward swaps them.
int32_t StringBuffer::lastIndexOfAnyString(const Value& buffer, const Value& set, uint32_t before,
                                           uint32_t after) {
  return byte_search::findLastAny(contentOf(buffer), bytesOfString(set), before, after);
}

int32_t StringBuffer::lastIndexOfAnyBuffer(const Value& buffer, const Value& set, uint32_t before,
                                           uint32_t after) {
  return byte_search::findLastAny(contentOf(buffer), contentOf(set), before, after);
}

int32_t StringBuffer::lastIndexOfAnyBytes(const Value& buffer, const char* set, uint32_t setLength,
                                          uint32_t before, uint32_t after) {
  return byte_search::findLastAny(contentOf(buffer), {set, setLength}, before, after);
}

int32_t StringBuffer::lastIndexOfAny(const Value& buffer, const char* set, uint32_t before,
                                     uint32_t after) {
  return byte_search::findLastAny(contentOf(buffer), bytesOfCString(set), before, after);
}

// Takes plain memory instead of a buffer value, so the caller vouches for both lengths.
int32_t StringBuffer::lastIndexOfAnyInBytes(const char* bytes, uint32_t length, const char* set,
                                            uint32_t setLength, uint32_t before, uint32_t after) {
  return byte_search::findLastAny({bytes, length}, {set, setLength}, before, after);
}

// --- Comparing ---

int32_t StringBuffer::compare(const Value& buffer, const Value& string) {
  return byte_search::compare(contentOf(buffer), bytesOfString(string));
}

int32_t StringBuffer::compareBuffer(const Value& buffer, const Value& other) {
  return byte_search::compare(contentOf(buffer), contentOf(other));
}

// The text ends at its first NUL but the buffer does not: a buffer holding 'a', NUL, 'b' is
// compared as three bytes against the single byte of "a".
int32_t StringBuffer::compareCString(const Value& buffer, const char* text) {
  return byte_search::compare(contentOf(buffer), bytesOfCString(text));
}

// `offset` applies to `string`; the buffer is read from its start. Offset 2 and count 3 set buffer
// bytes 0 to 2 against string bytes 2 to 4, so the buffer must hold at least 3 bytes and the
// string at least 5.
int32_t StringBuffer::compareRegion(const Value& buffer, const Value& string, uint32_t offset,
                                    uint32_t count) {
  return compareRegionBytes(chars(buffer), String::data(string) + offset, count);
}

int32_t StringBuffer::compareRegionBuffer(const Value& buffer, const Value& other, uint32_t offset,
                                          uint32_t count) {
  return compareRegionBytes(chars(buffer), chars(other) + offset, count);
}

// Here `offset` moves the buffer side, the reverse of compareRegion, and `bytes` is read from its
// start. The buffer must hold at least offset + count bytes.
int32_t StringBuffer::compareAt(const Value& buffer, uint32_t offset, const char* bytes,
                                uint32_t count) {
  return compareRegionBytes(chars(buffer) + offset, bytes, count);
}

bool StringBuffer::equals(const Value& buffer, const Value& string) {
  return byte_search::equal(contentOf(buffer), bytesOfString(string));
}

bool StringBuffer::equalsBuffer(const Value& buffer, const Value& other) {
  return byte_search::equal(contentOf(buffer), contentOf(other));
}

bool StringBuffer::equalsCString(const Value& buffer, const char* text) {
  return byte_search::equal(contentOf(buffer), bytesOfCString(text));
}

// Defined through equals, as the two variants below are through theirs, so a change to equality
// carries over and the pair cannot disagree.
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
  return byte_search::hasPrefix(contentOf(buffer), bytesOfString(string));
}

bool StringBuffer::startsWithBuffer(const Value& buffer, const Value& other) {
  return byte_search::hasPrefix(contentOf(buffer), contentOf(other));
}

bool StringBuffer::startsWithCString(const Value& buffer, const char* text) {
  return byte_search::hasPrefix(contentOf(buffer), bytesOfCString(text));
}

// The prefix is exactly `count` bytes, and a NUL among them does not end it.
bool StringBuffer::startsWithBytes(const Value& buffer, const char* bytes, uint32_t count) {
  return byte_search::hasPrefix(contentOf(buffer), {bytes, count});
}

bool StringBuffer::endsWith(const Value& buffer, const Value& string) {
  return byte_search::hasSuffix(contentOf(buffer), bytesOfString(string));
}

bool StringBuffer::endsWithBuffer(const Value& buffer, const Value& other) {
  return byte_search::hasSuffix(contentOf(buffer), contentOf(other));
}

bool StringBuffer::endsWithCString(const Value& buffer, const char* text) {
  return byte_search::hasSuffix(contentOf(buffer), bytesOfCString(text));
}

bool StringBuffer::endsWithBytes(const Value& buffer, const char* bytes, uint32_t count) {
  return byte_search::hasSuffix(contentOf(buffer), {bytes, count});
}

}  // namespace uft
