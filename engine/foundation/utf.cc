#include "foundation/utf.h"

#include <cstring>

namespace uft {

namespace {

constexpr uint32_t kFirstSupplementary = 0x10000;

bool isHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool isSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

uint32_t utf16UnitsOf(uint32_t codePoint) { return codePoint >= kFirstSupplementary ? 2 : 1; }

// How many of the 8 bytes at `bytes` lie below 0x80 before the first that
// does not (8 when all do). Reading a word at a time keeps ASCII runs cheap,
// and counting instead of testing all eight keeps text with scattered
// non-ASCII letters on the fast path; memcpy keeps the load alignment-free.
size_t leadingAscii(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof(word));
  const uint64_t high = word & 0x8080808080808080ull;
  return high == 0 ? 8 : asciiBytesBefore(high);
}

// One decoded UTF-16 character.
struct UTF16Char {
  uint32_t codePoint;  // kReplacementCharacter for a lone surrogate
  uint32_t unitCount;  // 1 or 2 units consumed
};

UTF16Char decodeUTF16(const uint16_t* units, size_t available) {
  uint32_t unit = units[0];
  if (!isSurrogate(unit)) return {unit, 1};
  if (isHighSurrogate(unit) && available > 1 && isLowSurrogate(units[1])) {
    return {(((unit & 0x3FF) << 10) | (units[1] & 0x3FFu)) + kFirstSupplementary, 2};
  }
  return {kReplacementCharacter, 1};
}

uint32_t utf8LengthOf(uint32_t codePoint) {
  if (codePoint < 0x80) return 1;
  if (codePoint < 0x800) return 2;
  if (codePoint < kFirstSupplementary) return 3;
  return 4;
}

// Writes the code point's UTF-8 form; returns the bytes written.
uint32_t encodeUTF8(uint32_t codePoint, char* out) {
  uint32_t length = utf8LengthOf(codePoint);
  static constexpr uint8_t kLeadMark[] = {0, 0, 0xC0, 0xE0, 0xF0};
  for (uint32_t i = length - 1; i > 0; --i) {
    out[i] = static_cast<char>(0x80 | (codePoint & 0x3F));
    codePoint >>= 6;
  }
  out[0] = static_cast<char>(kLeadMark[length] | codePoint);
  return length;
}

// The full decoder: every malformed sequence becomes one U+FFFD covering its
// longest well-formed prefix.
UTF8Sequence decodeAny(const uint8_t* bytes, size_t available) {
  uint32_t lead = bytes[0];
  if (lead < 0x80) return {lead, 1, false, false};
  // Lead bytes C0 and C1 could only start overlong forms; F5 and above only
  // values beyond U+10FFFF; 80 to BF are continuation bytes.
  if (lead < 0xC2 || lead > 0xF4) return {kReplacementCharacter, 1, true, false};
  uint32_t following;
  uint32_t codePoint;
  // The second byte's range also excludes the overlong three- and four-byte
  // forms (E0, F0), encoded surrogates (ED) and values past U+10FFFF (F4).
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  if (lead < 0xE0) {
    following = 1;
    codePoint = lead & 0x1F;
  } else if (lead < 0xF0) {
    following = 2;
    codePoint = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else {
    following = 3;
    codePoint = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  for (uint32_t i = 1; i <= following; ++i) {
    if (i >= available) return {kReplacementCharacter, i, true, true};
    uint8_t next = bytes[i];
    if (next < low || next > high) return {kReplacementCharacter, i, true, false};
    low = 0x80;
    high = 0xBF;
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  return {codePoint, following + 1, false, false};
}

bool isContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The decoder behind every UTF-8 walk: well-formed sequences take a short
// path that the loops inline; anything else goes to decodeAny. The code
// point ranges exclude overlong forms, surrogates and values past U+10FFFF.
inline UTF8Sequence decodeSequence(const uint8_t* bytes, size_t available) {
  uint32_t lead = bytes[0];
  if (lead < 0x80) return {lead, 1, false, false};
  if (lead >= 0xC2 && lead < 0xE0 && available >= 2 && isContinuation(bytes[1])) {
    return {((lead & 0x1F) << 6) | (bytes[1] & 0x3Fu), 2, false, false};
  }
  if ((lead & 0xF0) == 0xE0 && available >= 3 && isContinuation(bytes[1]) &&
      isContinuation(bytes[2])) {
    uint32_t codePoint = ((lead & 0x0F) << 12) | ((bytes[1] & 0x3Fu) << 6) | (bytes[2] & 0x3Fu);
    if (codePoint >= 0x800 && !isSurrogate(codePoint)) return {codePoint, 3, false, false};
  }
  if ((lead & 0xF8) == 0xF0 && available >= 4 && isContinuation(bytes[1]) &&
      isContinuation(bytes[2]) && isContinuation(bytes[3])) {
    uint32_t codePoint = ((lead & 0x07) << 18) | ((bytes[1] & 0x3Fu) << 12) |
                         ((bytes[2] & 0x3Fu) << 6) | (bytes[3] & 0x3Fu);
    if (codePoint >= kFirstSupplementary && codePoint <= 0x10FFFF)
      return {codePoint, 4, false, false};
  }
  return decodeAny(bytes, available);
}

// Decodes into `out` (at most `capacity` units). The strict form stops at the
// first malformed sequence and answers kNotWellFormed; the lenient form
// writes U+FFFD for it and goes on.
constexpr size_t kNotWellFormed = static_cast<size_t>(-1);

template <bool kStrict>
size_t decodeTo16(const uint8_t* bytes, size_t length, uint16_t* out, size_t capacity) {
  uint16_t* const start = out;
  uint16_t* const end = out + capacity;
  size_t i = 0;
  while (i < length) {
    if (bytes[i] < 0x80) {
      // A lone ASCII byte (a blank between ideographs) is copied alone.
      if (length - i >= 8 && bytes[i + 1] < 0x80 && static_cast<size_t>(end - out) >= 8) {
        // All eight are widened; only the ASCII ones before the first other
        // byte count (the rest are written again by what decodes them).
        for (size_t k = 0; k < 8; ++k) out[k] = bytes[i + k];
        size_t ascii = leadingAscii(bytes + i);
        out += ascii;
        i += ascii;
      } else {
        if (out == end) break;
        *out++ = bytes[i++];
      }
      continue;
    }
    UTF8Sequence sequence = decodeSequence(bytes + i, length - i);
    if (kStrict && sequence.malformed) return kNotWellFormed;
    uint32_t codePoint = sequence.codePoint;
    if (codePoint >= kFirstSupplementary) {
      if (end - out < 2) break;
      codePoint -= kFirstSupplementary;
      *out++ = static_cast<uint16_t>(0xD800 | (codePoint >> 10));
      *out++ = static_cast<uint16_t>(0xDC00 | (codePoint & 0x3FF));
    } else {
      if (out == end) break;
      *out++ = static_cast<uint16_t>(codePoint);
    }
    i += sequence.byteLength;
  }
  if (kStrict && i < length) return kNotWellFormed;
  return static_cast<size_t>(out - start);
}

}  // namespace

UTF8Sequence decodeUTF8(const uint8_t* bytes, size_t available) {
  return decodeSequence(bytes, available);
}

size_t utf16LengthOfUTF8(const char* text, size_t length) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
  size_t units = 0;
  size_t i = 0;
  while (i < length) {
    if (bytes[i] < 0x80) {
      size_t step = length - i >= 8 ? leadingAscii(bytes + i) : 1;
      units += step;
      i += step;
      continue;
    }
    UTF8Sequence sequence = decodeSequence(bytes + i, length - i);
    units += utf16UnitsOf(sequence.codePoint);
    i += sequence.byteLength;
  }
  return units;
}

size_t utf8WholeLength(const char* text, size_t length) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
  size_t i = 0;
  while (i < length) {
    UTF8Sequence sequence = decodeSequence(bytes + i, length - i);
    if (sequence.cut) return i;
    i += sequence.byteLength;
  }
  return length;
}

size_t utf8Advance(const char* text, size_t length, size_t units) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
  size_t i = 0;
  while (units > 0 && i < length) {
    UTF8Sequence sequence = decodeSequence(bytes + i, length - i);
    uint32_t taken = utf16UnitsOf(sequence.codePoint);
    if (taken > units) break;
    units -= taken;
    i += sequence.byteLength;
  }
  return i;
}

size_t decodeUTF8To16(const char* text, size_t length, uint16_t* out, size_t capacity) {
  return decodeTo16<false>(reinterpret_cast<const uint8_t*>(text), length, out, capacity);
}

size_t utf16LengthIfWellFormed(const char* text, size_t length) {
  // Branch-free and counted in bytes per block of 64 (at most 128 units), so
  // that the compiler can vectorise it.
  constexpr size_t kBlock = 64;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  auto unitsOf = [](uint8_t byte) {
    return static_cast<uint8_t>(((byte & 0xC0) != 0x80) + (byte >= 0xF0));
  };
  size_t units = 0;
  size_t i = 0;
  for (; length - i >= kBlock; i += kBlock) {
    uint8_t block = 0;
    for (size_t k = 0; k < kBlock; ++k) block = static_cast<uint8_t>(block + unitsOf(bytes[i + k]));
    units += block;
  }
  for (; i < length; ++i) units += unitsOf(bytes[i]);
  return units;
}

bool decodeWellFormedUTF8To16(const char* text, size_t length, uint16_t* out, size_t capacity) {
  return decodeTo16<true>(reinterpret_cast<const uint8_t*>(text), length, out, capacity) ==
         capacity;
}

size_t utf8LengthOfUTF16(const uint16_t* units, size_t count) {
  size_t bytes = 0;
  size_t i = 0;
  while (i < count) {
    UTF16Char c = decodeUTF16(units + i, count - i);
    bytes += utf8LengthOf(c.codePoint);
    i += c.unitCount;
  }
  return bytes;
}

void encodeUTF16To8(const uint16_t* units, size_t count, char* out) {
  size_t i = 0;
  while (i < count) {
    UTF16Char c = decodeUTF16(units + i, count - i);
    out += encodeUTF8(c.codePoint, out);
    i += c.unitCount;
  }
}

}  // namespace uft
