#pragma once

#include <cstddef>
#include <cstdint>

// UTF-8 and UTF-16 decoding and encoding over caller-owned arrays. No function
// reads or writes outside the ranges it is given.
//
// Malformed input is never rejected. A malformed UTF-8 sequence (a stray
// continuation byte, a lead byte that no sequence starts with, an overlong
// form, an encoded surrogate, a value above U+10FFFF, or a sequence cut by the
// end of the input) becomes one U+FFFD covering its longest well-formed
// prefix; decoding resumes at the first byte that does not belong to that
// prefix, so no valid character after it is lost. Overlong forms therefore
// never decode to ASCII. A UTF-16 surrogate without its partner becomes
// U+FFFD and the next unit is decoded on its own.
//
// Characters are counted in UTF-16 code units: one outside the Basic
// Multilingual Plane counts 2.
namespace uft {

constexpr uint32_t kReplacementCharacter = 0xFFFD;

// One decoded UTF-8 sequence.
struct UTF8Sequence {
  uint32_t codePoint;   // kReplacementCharacter for a malformed sequence
  uint32_t byteLength;  // 1 to 4 bytes consumed
  bool malformed;       // decoded to U+FFFD because it is broken
  bool cut;             // malformed only because the input ended inside it
};

// How many ASCII bytes open eight bytes loaded from memory as one word,
// given the word's top bits (0x80 of each byte; some set).
inline size_t asciiBytesBefore(uint64_t topBits) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return static_cast<size_t>(__builtin_clzll(topBits)) / 8;
#else
  return static_cast<size_t>(__builtin_ctzll(topBits)) / 8;
#endif
}

// Decodes the sequence at bytes[0]; `available` (at least 1) bounds the read.
[[nodiscard]] UTF8Sequence decodeUTF8(const uint8_t* bytes, size_t available);

// Number of UTF-16 code units the UTF-8 bytes decode to.
[[nodiscard]] size_t utf16LengthOfUTF8(const char* bytes, size_t length);
// Length of the longest prefix that ends on a sequence boundary: the offset
// where a sequence cut by the end of the range starts, else `length`.
[[nodiscard]] size_t utf8WholeLength(const char* bytes, size_t length);
// Byte offset after `units` UTF-16 code units' worth of sequences, never past
// `length`; stops before a character that needs two units when only one is
// left to take.
[[nodiscard]] size_t utf8Advance(const char* bytes, size_t length, size_t units);
// Decodes UTF-8 into `out`, writing at most `capacity` units (enough when it
// is utf16LengthOfUTF8()); returns the units written.
size_t decodeUTF8To16(const char* bytes, size_t length, uint16_t* out, size_t capacity);

// The fast path for text that is expected to be well-formed, which spares
// the full decoding pass of utf16LengthOfUTF8():
// The UTF-16 length of the bytes if they are well-formed (one unit per byte
// that is not a continuation byte, two for a four-byte lead byte); some
// other number for malformed bytes.
[[nodiscard]] size_t utf16LengthIfWellFormed(const char* bytes, size_t length);
// Decodes well-formed UTF-8 into `out`, which holds `capacity` units. True
// when the bytes are well-formed and fill exactly `capacity` units; false,
// with `out` partly written, otherwise.
[[nodiscard]] bool decodeWellFormedUTF8To16(const char* bytes, size_t length, uint16_t* out,
                                            size_t capacity);

// Number of UTF-8 bytes the UTF-16 code units encode to.
[[nodiscard]] size_t utf8LengthOfUTF16(const uint16_t* units, size_t count);
// Encodes UTF-16 into `out`, which holds exactly utf8LengthOfUTF16() bytes.
void encodeUTF16To8(const uint16_t* units, size_t count, char* out);

}  // namespace uft
