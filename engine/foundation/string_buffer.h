#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/value.h"

namespace uft {

struct StructDescriptor;

// A string buffer (struct type "StringBuffer") builds byte strings piece by
// piece and views part of an existing string or byte buffer without copying.
// The content is the `length` bytes at `chars`, inside the bytes of the
// backing value; it is NUL-terminated only after cString().
//
// There is no owning/view flag: each write decides by looking at the backing.
// The buffer writes in place only into a UTF-8 string that nobody else sees
// (one holder, not an atom) or into a byte buffer it alone holds that is
// writable and growable and starts at the content; any other backing is
// copied into a fresh string on the first write.
//
// All holders of one string buffer value share it: writes change the buffer
// they are given. Indices and lengths are byte counts relative to chars;
// kToEnd as an upper bound means the end of the content. Views, replaces and
// region comparisons do not check their bounds: callers keep
// from <= to <= length. Nothing raises except allocation failure
// (std::bad_alloc). A write that would make the content longer than
// kMaxLength bytes is refused: it changes nothing and answers false (or null).
class StringBuffer {
 public:
  static constexpr uint32_t kToEnd = 0xFFFFFFFFu;
  // The longest content a buffer can hold.
  static constexpr uint32_t kMaxLength = 0xFFFFFFFEu;

  // The payload of a "StringBuffer" value.
  struct Payload {
    Value backing;     // owns the bytes: a UTF-8 string, a BufferStruct, or null
    char* chars;       // first content byte
    uint32_t length;   // content bytes
  };

  [[nodiscard]] static const StructDescriptor* descriptor();
  // True when the value is a string buffer.
  [[nodiscard]] static bool isStringBuffer(const Value& value);

  // --- Creation and views: each returns a new buffer value ---
  // An owning buffer over a fresh string of `capacity` bytes, length 0.
  [[nodiscard]] static Value create(uint32_t capacity);
  // Views sharing a (non-null) UTF-8 string: the whole of it, [from, end) or
  // [from, to).
  [[nodiscard]] static Value fromString(const Value& string);
  [[nodiscard]] static Value substring(const Value& string, uint32_t from, uint32_t to = kToEnd);
  // A view over bytes [from, to) of a byte buffer, which it pins while it is
  // the backing.
  [[nodiscard]] static Value fromBufferRange(const Value& byteBuffer, uint32_t from, uint32_t to);
  // A view over caller bytes owned by `owner` (one reference; a byte-buffer
  // owner is pinned). A null owner leaves the bytes to the caller.
  [[nodiscard]] static Value fromValueBytes(const Value& owner, const char* bytes, uint32_t length);
  // Views sharing another buffer's backing: [index, length); [from, to) with
  // both ends moved forward to UTF-8 character boundaries; the content without
  // leading and trailing C-locale white space.
  [[nodiscard]] static Value viewFrom(const Value& buffer, uint32_t index);
  [[nodiscard]] static Value substringUTF8(const Value& buffer, uint32_t from, uint32_t to = kToEnd);
  [[nodiscard]] static Value trim(const Value& buffer);

  // --- Access ---
  // The content; valid until the next write, cString or writableChars.
  [[nodiscard]] static const char* chars(const Value& buffer);
  [[nodiscard]] static uint32_t length(const Value& buffer);
  // The content followed by a NUL (re-points to a fresh string when needed).
  static const char* cString(const Value& buffer);
  // The content, now private to this buffer and writable.
  static char* writableChars(const Value& buffer);
  // Sets the length to newLength, making room; returns chars. The caller
  // writes the bytes from the old length on. When newLength is below the old
  // length, the old bytes stay readable up to the old length. Null (nothing
  // changed) when newLength exceeds kMaxLength.
  static char* reserveAppend(const Value& buffer, uint32_t newLength);
  // UTF-16 code units the content converts to.
  [[nodiscard]] static uint32_t utf16Length(const Value& buffer);
  // True when the content is an XML name; false for a null buffer.
  [[nodiscard]] static bool isXMLName(const Value& buffer);

  // --- Appending: false (nothing appended) when the content would be too long ---
  // A null string or null buffer appends "null". A buffer may append itself.
  static bool appendString(const Value& buffer, const Value& string);
  static bool appendBuffer(const Value& buffer, const Value& other);
  static bool appendCString(const Value& buffer, const char* text);
  static bool appendBytes(const Value& buffer, const char* bytes, uint32_t count);
  static bool appendChar(const Value& buffer, char byte);
  static bool appendInt(const Value& buffer, int32_t value);  // "%d"
  static bool appendFloat(const Value& buffer, float value);  // "%g", C locale
  // The value's string form (a string buffer contributes its content).
  // Defined with the string forms of values.
  static bool appendValue(const Value& buffer, const Value& value);

  // --- Replacing content [from, to) (to = kToEnd: to the end) ---
  // The source must not be the target buffer itself.
  static bool replaceString(const Value& buffer, uint32_t from, uint32_t to, const Value& string);
  static bool replaceStringRange(const Value& buffer, uint32_t from, uint32_t to,
                                 const Value& string, uint32_t stringFrom, uint32_t stringTo);
  static bool replaceBuffer(const Value& buffer, uint32_t from, uint32_t to, const Value& other);
  static bool replaceBufferRange(const Value& buffer, uint32_t from, uint32_t to,
                                 const Value& other, uint32_t otherFrom, uint32_t otherTo);
  // A null text deletes the range.
  static bool replaceCString(const Value& buffer, uint32_t from, uint32_t to, const char* text);
  static bool replaceBytes(const Value& buffer, uint32_t from, uint32_t to, const char* bytes,
                           uint32_t count);
  // The value's string form (not null). Defined with the string forms of values.
  static bool replaceValue(const Value& buffer, uint32_t from, uint32_t to, const Value& value);

  // --- Searching: the byte index of the match, or -1 ---
  // Forward (from, to): -1 when from >= length; the upper end is the length
  // when to is kToEnd, beyond the length or below from.
  [[nodiscard]] static int32_t indexOf(const Value& buffer, const Value& needle, uint32_t from = 0,
                                       uint32_t to = kToEnd);
  [[nodiscard]] static int32_t indexOfBuffer(const Value& buffer, const Value& needle,
                                             uint32_t from = 0, uint32_t to = kToEnd);
  [[nodiscard]] static int32_t indexOfBytes(const Value& buffer, const char* needle,
                                            uint32_t needleLength, uint32_t from = 0,
                                            uint32_t to = kToEnd);
  [[nodiscard]] static int32_t indexOfCString(const Value& buffer, const char* needle,
                                              uint32_t from = 0);
  [[nodiscard]] static int32_t indexOfChar(const Value& buffer, char byte, uint32_t from = 0,
                                           uint32_t to = kToEnd);
  // Backward (before, after): the last match inside [after, before); -1 when
  // after >= length; the upper end is the length when before is kToEnd,
  // beyond the length or below after.
  [[nodiscard]] static int32_t lastIndexOf(const Value& buffer, const Value& needle,
                                           uint32_t before = kToEnd, uint32_t after = 0);
  [[nodiscard]] static int32_t lastIndexOfBuffer(const Value& buffer, const Value& needle,
                                                 uint32_t before = kToEnd, uint32_t after = 0);
  [[nodiscard]] static int32_t lastIndexOfBytes(const Value& buffer, const char* needle,
                                                uint32_t needleLength, uint32_t before = kToEnd,
                                                uint32_t after = 0);
  [[nodiscard]] static int32_t lastIndexOfCString(const Value& buffer, const char* needle,
                                                  uint32_t before = kToEnd);
  [[nodiscard]] static int32_t lastIndexOfChar(const Value& buffer, char byte,
                                               uint32_t before = kToEnd, uint32_t after = 0);
  // Any byte of a set (an empty set never matches). Forward-any has no early
  // -1: its range is [min(from, length), upper end).
  [[nodiscard]] static int32_t indexOfAnyString(const Value& buffer, const Value& set,
                                                uint32_t from = 0, uint32_t to = kToEnd);
  [[nodiscard]] static int32_t indexOfAnyBuffer(const Value& buffer, const Value& set,
                                                uint32_t from = 0, uint32_t to = kToEnd);
  [[nodiscard]] static int32_t indexOfAnyBytes(const Value& buffer, const char* set,
                                               uint32_t setLength, uint32_t from = 0,
                                               uint32_t to = kToEnd);
  [[nodiscard]] static int32_t indexOfAny(const Value& buffer, const char* set, uint32_t from = 0);
  [[nodiscard]] static int32_t lastIndexOfAnyString(const Value& buffer, const Value& set,
                                                    uint32_t before = kToEnd, uint32_t after = 0);
  [[nodiscard]] static int32_t lastIndexOfAnyBuffer(const Value& buffer, const Value& set,
                                                    uint32_t before = kToEnd, uint32_t after = 0);
  [[nodiscard]] static int32_t lastIndexOfAnyBytes(const Value& buffer, const char* set,
                                                   uint32_t setLength, uint32_t before = kToEnd,
                                                   uint32_t after = 0);
  [[nodiscard]] static int32_t lastIndexOfAny(const Value& buffer, const char* set,
                                              uint32_t before = kToEnd, uint32_t after = 0);
  // The backward-any scan over plain bytes.
  [[nodiscard]] static int32_t lastIndexOfAnyInBytes(const char* bytes, uint32_t length,
                                                     const char* set, uint32_t setLength,
                                                     uint32_t before = kToEnd, uint32_t after = 0);

  // --- Comparing (arguments not null) ---
  // memcmp of the common prefix (bytes unsigned); when equal, the length
  // difference.
  [[nodiscard]] static int32_t compare(const Value& buffer, const Value& string);
  [[nodiscard]] static int32_t compareBuffer(const Value& buffer, const Value& other);
  [[nodiscard]] static int32_t compareCString(const Value& buffer, const char* text);
  // memcmp of the buffer's first count bytes with the other side's bytes from
  // offset (unchecked bounds).
  [[nodiscard]] static int32_t compareRegion(const Value& buffer, const Value& string,
                                             uint32_t offset, uint32_t count);
  [[nodiscard]] static int32_t compareRegionBuffer(const Value& buffer, const Value& other,
                                                   uint32_t offset, uint32_t count);
  // memcmp of the buffer's bytes from offset with count given bytes.
  [[nodiscard]] static int32_t compareAt(const Value& buffer, uint32_t offset, const char* bytes,
                                         uint32_t count);
  [[nodiscard]] static bool equals(const Value& buffer, const Value& string);
  [[nodiscard]] static bool equalsBuffer(const Value& buffer, const Value& other);
  [[nodiscard]] static bool equalsCString(const Value& buffer, const char* text);
  [[nodiscard]] static bool differs(const Value& buffer, const Value& string);
  [[nodiscard]] static bool differsBuffer(const Value& buffer, const Value& other);
  [[nodiscard]] static bool differsCString(const Value& buffer, const char* text);
  [[nodiscard]] static bool startsWith(const Value& buffer, const Value& string);
  [[nodiscard]] static bool startsWithBuffer(const Value& buffer, const Value& other);
  [[nodiscard]] static bool startsWithCString(const Value& buffer, const char* text);
  [[nodiscard]] static bool startsWithBytes(const Value& buffer, const char* bytes, uint32_t count);
  [[nodiscard]] static bool endsWith(const Value& buffer, const Value& string);
  [[nodiscard]] static bool endsWithBuffer(const Value& buffer, const Value& other);
  [[nodiscard]] static bool endsWithCString(const Value& buffer, const char* text);
  [[nodiscard]] static bool endsWithBytes(const Value& buffer, const char* bytes, uint32_t count);

  // --- ASCII case mapping in place: returns the same buffer ---
  // The content is made private first, so a shared string is never changed.
  [[nodiscard]] static Value toLowerASCII(const Value& buffer);
  [[nodiscard]] static Value toUpperASCII(const Value& buffer);

  // --- Payload routines (creation and the descriptor use them) ---
  // Fill an uninitialised payload.
  static void initFromBufferRange(void* payload, const Value& byteBuffer, uint32_t from,
                                  uint32_t to);
  static void initFromValueBytes(void* payload, const Value& owner, const char* bytes,
                                 uint32_t length);
  // The descriptor's destroy: unpins a byte-buffer backing, releases it.
  static void destroyPayload(const StructDescriptor* descriptor, void* payload);
};

}  // namespace uft
