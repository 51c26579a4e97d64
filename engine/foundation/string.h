#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/value.h"

namespace uft {

// UTF-8 string values: blocks of kind 0 (any bytes) or kind 1 (every byte
// below 0x80). The payload is the atom-index word (0 unless the string is an
// atom), the bytes, then one NUL byte that is not part of the string.
//
// Indexes and lengths are byte counts; where characters are counted they are
// UTF-16 code units (a character outside the Basic Multilingual Plane counts
// 2). An upper bound of kEnd (-1) means the end of the text; bounds beyond the
// text are clamped, so no operation reads outside it.
//
// Every maker returns a new Value holding one reference, owned by the caller;
// the operations that may answer with their argument say so, and then return
// it with one reference added. String, UTF-16 and buffer arguments must not be
// null unless a comment says otherwise. Nothing here raises except allocation
// failure (std::bad_alloc), and nothing reports errors: malformed text is
// converted by the rules of foundation/utf.h.
class String {
 public:
  static constexpr uint32_t kEnd = 0xFFFFFFFFu;
  // Atom-index word plus the terminating NUL byte.
  static constexpr size_t kPayloadExtra = kStringAtomIndexSize + 1;

  // --- Layout ---
  static const char* data(const Value& s) { return stringBytes(s.block()); }
  static size_t length(const Value& s) { return stringLength(s.block()); }
  // True for kind 1: bytes, characters and UTF-16 units coincide.
  static bool isASCII(const Value& s) { return s.block()->kind() == kKindASCII; }
  // The bytes of a string the caller has just made and holds alone (a string
  // made by fromBytes with no source bytes), for filling.
  static char* writableData(const Value& s) { return stringBytes(s.block()); }

  // --- Making 8-bit strings ---
  // The bytes up to the first NUL; null for a null pointer. Kind 1 when every
  // byte is below 0x80 (the empty string included), else kind 0.
  [[nodiscard]] static Value fromCString(const char* text);
  // Exactly `length` bytes (NUL bytes inside stay part of the string). A null
  // `bytes` gives a kind-0 string of `length` unspecified bytes and the final
  // NUL, for the caller to fill through writableData().
  [[nodiscard]] static Value fromBytes(const char* bytes, size_t length);
  // The general maker: kind 1 when `knownASCII` is set, `length` is 0 or every
  // byte is below 0x80; else kind 2 when `kind2` is set, otherwise kind 0. A
  // null `bytes` gives `length` unspecified bytes of kind 2 or 0.
  [[nodiscard]] static Value fromBytesWithKind(const char* bytes, size_t length, bool knownASCII,
                                               bool kind2);
  // Kind-2 strings (kind 1 when the bytes are ASCII); nothing in the engine
  // needs them.
  [[nodiscard]] static Value fromCStringKind2(const char* text);
  [[nodiscard]] static Value fromBytesKind2(const char* bytes, size_t length);

  // --- UTF-16 to UTF-8 ---
  // The units before the first zero unit; `units` must not be null.
  [[nodiscard]] static Value fromUTF16(const uint16_t* units);
  // Exactly `count` units; null for a null pointer.
  [[nodiscard]] static Value fromUTF16Units(const uint16_t* units, size_t count);
  // A kind-0 or kind-1 string: the argument itself, or for kind 2 a UTF-8
  // string of the same bytes.
  [[nodiscard]] static Value utf8Form(const Value& s);

  // UTF-16 code units the string decodes to (the byte length for kind 1).
  [[nodiscard]] static size_t charCount(const Value& s);

  // --- Atoms ---
  [[nodiscard]] static Value atomFromCString(const char* text);
  [[nodiscard]] static Value atomFromBytes(const char* bytes, size_t length);

  // --- Decimal forms ("%d", "%lld", "%g" in the C locale; kind 1) ---
  [[nodiscard]] static Value fromInt(int32_t value);
  [[nodiscard]] static Value fromInt64(int64_t value);
  [[nodiscard]] static Value fromFloat(float value);
  [[nodiscard]] static Value fromDouble(double value);
  // The number at the start of the string's bytes (not null), as a float; 0
  // when there is none. Read by the number scanners (scanner.cc).
  [[nodiscard]] static float toFloat(const Value& s);

  // --- Comparison ---
  // 0 for the same Value; else memcmp over the shorter length, then the
  // length difference.
  [[nodiscard]] static int32_t compare(const Value& a, const Value& b);
  [[nodiscard]] static int32_t compareCString(const Value& a, const char* b);
  // memcmp of a's first n bytes with b's bytes from `offset`. A side that
  // holds fewer than n bytes there is compared as far as it goes and then
  // counts as shorter.
  [[nodiscard]] static int32_t compareRegion(const Value& a, const Value& b, uint32_t offset,
                                             uint32_t n);
  // memcmp of n bytes of the string from `offset` with `bytes`, under the
  // same rule.
  [[nodiscard]] static int32_t compareAt(const Value& s, uint32_t offset, const char* bytes,
                                         uint32_t n);
  // Same word, or (unless both are atoms) same length and bytes.
  [[nodiscard]] static bool equals(const Value& a, const Value& b);
  // 1 when not equal, else 0.
  [[nodiscard]] static int32_t differs(const Value& a, const Value& b) {
    return equals(a, b) ? 0 : 1;
  }
  [[nodiscard]] static bool equalsCString(const Value& s, const char* text);
  [[nodiscard]] static int32_t differsCString(const Value& s, const char* text) {
    return equalsCString(s, text) ? 0 : 1;
  }
  [[nodiscard]] static bool startsWith(const Value& s, const Value& prefix);
  [[nodiscard]] static bool startsWithCString(const Value& s, const char* prefix);
  [[nodiscard]] static bool endsWith(const Value& s, const Value& suffix);
  [[nodiscard]] static bool endsWithCString(const Value& s, const char* suffix);

  // --- Search: byte index or -1 ---
  // First needle inside [from, to); to = kEnd, to > length or to < from
  // search to the end. An empty needle matches at `from`.
  [[nodiscard]] static int32_t indexOf(const Value& s, const Value& needle, uint32_t from = 0,
                                       uint32_t to = kEnd);
  [[nodiscard]] static int32_t indexOfBuffer(const Value& s, const Value& buffer, uint32_t from = 0,
                                             uint32_t to = kEnd);
  [[nodiscard]] static int32_t indexOfBytes(const Value& s, const char* needle, size_t length,
                                            uint32_t from = 0, uint32_t to = kEnd);
  [[nodiscard]] static int32_t indexOfCString(const Value& s, const char* needle,
                                              uint32_t from = 0);
  [[nodiscard]] static int32_t indexOfChar(const Value& s, char c, uint32_t from = 0,
                                           uint32_t to = kEnd);
  // Last needle lying wholly inside [from, to), bounds as above.
  [[nodiscard]] static int32_t lastIndexOf(const Value& s, const Value& needle, uint32_t to = kEnd,
                                           uint32_t from = 0);
  [[nodiscard]] static int32_t lastIndexOfBuffer(const Value& s, const Value& buffer,
                                                 uint32_t to = kEnd, uint32_t from = 0);
  [[nodiscard]] static int32_t lastIndexOfBytes(const Value& s, const char* needle, size_t length,
                                                uint32_t to = kEnd, uint32_t from = 0);
  [[nodiscard]] static int32_t lastIndexOfCString(const Value& s, const char* needle,
                                                  uint32_t to = kEnd);
  [[nodiscard]] static int32_t lastIndexOfChar(const Value& s, char c, uint32_t to = kEnd,
                                               uint32_t from = 0);
  // First / last byte of [min(from, length), to) that is in the set; to =
  // kEnd, to > length or to below the lower bound search to the end.
  [[nodiscard]] static int32_t indexOfAnyString(const Value& s, const Value& set, uint32_t from = 0,
                                                uint32_t to = kEnd);
  [[nodiscard]] static int32_t indexOfAnyBuffer(const Value& s, const Value& buffer,
                                                uint32_t from = 0, uint32_t to = kEnd);
  [[nodiscard]] static int32_t indexOfAnyBytes(const Value& s, const char* set, size_t length,
                                               uint32_t from = 0, uint32_t to = kEnd);
  [[nodiscard]] static int32_t indexOfAny(const Value& s, const char* set, uint32_t from = 0);
  [[nodiscard]] static int32_t lastIndexOfAnyString(const Value& s, const Value& set,
                                                    uint32_t to = kEnd, uint32_t from = 0);
  [[nodiscard]] static int32_t lastIndexOfAnyBuffer(const Value& s, const Value& buffer,
                                                    uint32_t to = kEnd, uint32_t from = 0);
  [[nodiscard]] static int32_t lastIndexOfAnyBytes(const Value& s, const char* set, size_t length,
                                                   uint32_t to = kEnd, uint32_t from = 0);
  [[nodiscard]] static int32_t lastIndexOfAny(const Value& s, const char* set, uint32_t to = kEnd,
                                              uint32_t from = 0);
  // First byte of [min(from, length), min(to, length)) that is in no position
  // of the set: -1 for an empty range, the lower bound for an empty set.
  [[nodiscard]] static int32_t indexOfNotAnyString(const Value& s, const Value& set,
                                                   uint32_t from = 0, uint32_t to = kEnd);
  [[nodiscard]] static int32_t indexOfNotAnyBuffer(const Value& s, const Value& buffer,
                                                   uint32_t from = 0, uint32_t to = kEnd);
  [[nodiscard]] static int32_t indexOfNotAnyBytes(const Value& s, const char* set, size_t length,
                                                  uint32_t from = 0, uint32_t to = kEnd);
  [[nodiscard]] static int32_t indexOfNotAny(const Value& s, const char* set, uint32_t from = 0);

  // --- Transformations: the argument itself when nothing changes ---
  // ASCII letters mapped before the first NUL byte; other bytes unchanged.
  [[nodiscard]] static Value toLowerASCII(const Value& s);
  [[nodiscard]] static Value toUpperASCII(const Value& s);
  // Every byte x replaced by y.
  [[nodiscard]] static Value replaceChar(const Value& s, char x, char y);
  // Every non-overlapping needle, found left to right, replaced; a null
  // replacement inserts "null". An empty needle changes nothing.
  [[nodiscard]] static Value replaceAll(const Value& s, const Value& needle,
                                        const Value& replacement);
  // A form safe as a file name: control bytes and "'*/:<>?\`| dropped, a
  // leading "." prefixed by "_", cut after `maxChars` characters (whole
  // UTF-8 characters kept).
  [[nodiscard]] static Value toFileName(const Value& s, uint32_t maxChars);

  // --- ASCII-only copies: kind 1 when every character is below U+0080, else
  // null (overlong forms are not ASCII) ---
  [[nodiscard]] static Value asciiOnly(const Value& s);  // kind 1: the argument
  [[nodiscard]] static Value asciiOnlyRange(const Value& s, uint32_t from, uint32_t to);
  [[nodiscard]] static Value asciiOnlyFromBuffer(const Value& buffer);
  [[nodiscard]] static Value asciiOnlyFromBytes(const char* bytes, size_t length);  // null ok
  [[nodiscard]] static Value asciiOnlyFromUTF16(const uint16_t* units);
  [[nodiscard]] static Value asciiOnlyFromUTF16Units(const uint16_t* units,
                                                     size_t count);  // null ok
  [[nodiscard]] static Value asciiOnlyFromUTF16String(const Value& utf16);
  [[nodiscard]] static Value asciiOnlyFromUTF16Range(const Value& utf16, uint32_t from,
                                                     uint32_t to);
};

// UTF-16 string values: blocks of kind 3 holding the code units in machine
// byte order, then one zero unit that is not counted. Same conventions as
// String; indexes and lengths count code units.
class UTF16String {
 public:
  static const uint16_t* data(const Value& s) {
    return static_cast<const uint16_t*>(s.block()->payload());
  }
  static size_t length(const Value& s) { return s.block()->payloadLength() / 2 - 1; }
  // Units before the first zero unit of a NUL-terminated array.
  [[nodiscard]] static size_t unitCount(const uint16_t* units);
  // The shared empty UTF-16 string, held until exit.
  [[nodiscard]] static const Value& empty();

  // --- Making UTF-16 strings ---
  // Units before the first zero unit; null for a null pointer.
  [[nodiscard]] static Value fromCodeUnits(const uint16_t* units);
  // Exactly `count` units; a null pointer gives `count` zero units.
  [[nodiscard]] static Value fromCodeUnits(const uint16_t* units, size_t count);

  // --- UTF-8 to UTF-16 ---
  [[nodiscard]] static Value fromUTF8(const char* text);
  [[nodiscard]] static Value fromUTF8Bytes(const char* bytes, size_t length);
  [[nodiscard]] static Value fromString(const Value& s);
  [[nodiscard]] static Value fromStringRange(const Value& s, uint32_t from, uint32_t to);
  [[nodiscard]] static Value fromBuffer(const Value& buffer);
  [[nodiscard]] static Value fromBufferRange(const Value& buffer, uint32_t from, uint32_t to);

  // --- UTF-16 to UTF-8 ---
  [[nodiscard]] static Value toUTF8(const Value& s);
  [[nodiscard]] static Value rangeToUTF8(const Value& s, uint32_t from, uint32_t to);
};

}  // namespace uft
