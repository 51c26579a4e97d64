#include "foundation/string.h"

#include <cstring>

#include "foundation/number_format.h"
#include "foundation/runtime.h"
#include "foundation/runtime_internal.h"
#include "foundation/string_internal.h"
#include "foundation/utf.h"

namespace uft {

using byte_search::ByteView;
using string_internal::bufferView;
using string_internal::clampRange;
using string_internal::Range;
using string_internal::stringView;

namespace {

bool allASCII(const char* bytes, size_t length) {
  // Blocks are OR-ed together without a branch per byte, so that the
  // compiler can vectorise them.
  constexpr size_t kBlock = 64;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  size_t i = 0;
  for (; length - i >= kBlock; i += kBlock) {
    unsigned char any = 0;
    for (size_t k = 0; k < kBlock; ++k) any = static_cast<unsigned char>(any | p[i + k]);
    if (any & 0x80) return false;
  }
  unsigned char any = 0;
  for (; i < length; ++i) any = static_cast<unsigned char>(any | p[i]);
  return (any & 0x80) == 0;
}

bool allASCII(const uint16_t* units, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (units[i] >= 0x80) return false;
  }
  return true;
}

// Copies `length` bytes and tells whether every one is below 0x80: one pass
// instead of a scan and a copy (blocks OR-ed as in allASCII).
bool copyNotingASCII(char* out, const char* bytes, size_t length) {
  constexpr size_t kBlock = 64;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  auto* q = reinterpret_cast<unsigned char*>(out);
  unsigned char any = 0;
  size_t i = 0;
  for (; length - i >= kBlock; i += kBlock) {
    for (size_t k = 0; k < kBlock; ++k) {
      q[i + k] = p[i + k];
      any = static_cast<unsigned char>(any | p[i + k]);
    }
  }
  for (; i < length; ++i) {
    q[i] = p[i];
    any = static_cast<unsigned char>(any | p[i]);
  }
  return (any & 0x80) == 0;
}

// A new UTF-8 string block of `kind` and `length` bytes (count 0), only the
// terminating NUL set.
Block* allocStringBlock(unsigned kind, size_t length) {
  Block* block = Value::allocBlock(kind, checkedSizeAdd(length, String::kPayloadExtra));
  *stringAtomIndexSlot(block) = 0;
  stringBytes(block)[length] = '\0';
  return block;
}

Value allocString(unsigned kind, size_t length, char** bytes) {
  Block* block = allocStringBlock(kind, length);
  *bytes = stringBytes(block);
  return Value::fromBlock(block);
}

// A new UTF-16 string of `count` units, only the terminating zero unit set.
Value allocUTF16(size_t count, uint16_t** units) {
  Block* block = Value::allocBlock(kKindUTF16, checkedSizeMul(checkedSizeAdd(count, 1), sizeof(uint16_t)));
  *units = static_cast<uint16_t*>(block->payload());
  (*units)[count] = 0;
  return Value::fromBlock(block);
}

// ASCII text widens byte for byte.
Value utf16FromASCII(const char* bytes, size_t length) {
  uint16_t* units;
  Value result = allocUTF16(length, &units);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < length; ++i) units[i] = p[i];
  return result;
}

Value utf16FromUTF8(const char* bytes, size_t length) {
  if (allASCII(bytes, length)) return utf16FromASCII(bytes, length);
  // Well-formed text, the usual case, needs a single decoding pass.
  uint16_t* units;
  size_t guess = utf16LengthIfWellFormed(bytes, length);
  Value result = allocUTF16(guess, &units);
  if (decodeWellFormedUTF8To16(bytes, length, units, guess)) return result;
  size_t count = utf16LengthOfUTF8(bytes, length);
  if (count != guess) result = allocUTF16(count, &units);
  decodeUTF8To16(bytes, length, units, count);
  return result;
}

Value fromNumberText(const NumberText& text) {
  return String::fromBytesWithKind(text.text, text.length, true, false);
}

Value asciiFromUTF16(const uint16_t* units, size_t count) {
  if (!allASCII(units, count)) return Value();
  char* out;
  Value result = allocString(kKindASCII, count, &out);
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<char>(units[i]);
  return result;
}

}  // namespace

// --- Making 8-bit strings ---

Value String::fromBytesWithKind(const char* bytes, size_t length, bool knownASCII, bool kind2) {
  unsigned kind = kind2 ? kKindBytes8 : kKindUTF8;
  if (bytes == nullptr) return Value::fromBlock(allocStringBlock(kind, length));
  if (knownASCII) kind = kKindASCII;
  Block* block = allocStringBlock(kind, length);
  if (knownASCII) {
    std::memcpy(stringBytes(block), bytes, length);
  } else if (copyNotingASCII(stringBytes(block), bytes, length)) {
    // The kind is known once the bytes are copied; the block has no holder yet.
    block->header = Block::makeHeader(kKindASCII, 0);
  }
  return Value::fromBlock(block);
}

Value String::fromCString(const char* text) {
  if (text == nullptr) return Value();
  return fromBytesWithKind(text, std::strlen(text), false, false);
}

Value String::fromBytes(const char* bytes, size_t length) {
  return fromBytesWithKind(bytes, length, false, false);
}

Value String::fromCStringKind2(const char* text) {
  if (text == nullptr) return Value();
  return fromBytesWithKind(text, std::strlen(text), false, true);
}

Value String::fromBytesKind2(const char* bytes, size_t length) {
  return fromBytesWithKind(bytes, length, false, true);
}

// --- UTF-16 to UTF-8 ---

Value String::fromUTF16(const uint16_t* units) {
  return fromUTF16Units(units, UTF16String::unitCount(units));
}

Value String::fromUTF16Units(const uint16_t* units, size_t count) {
  if (units == nullptr) return Value();
  Value result = fromBytes(nullptr, utf8LengthOfUTF16(units, count));
  encodeUTF16To8(units, count, writableData(result));
  return result;
}

Value String::utf8Form(const Value& s) {
  if (s.block()->kind() != kKindBytes8) return s;
  // Kind 2 has the same layout and no other meaning: the same bytes.
  return fromBytes(data(s), length(s));
}

size_t String::charCount(const Value& s) {
  if (isASCII(s)) return length(s);
  return utf16LengthOfUTF8(data(s), length(s));
}

// --- Atoms ---

Value Value::atomize() const { return Runtime::instance()->intern(*this); }

Value Value::atomByIndex(uint32_t index) { return Runtime::instance()->atomByIndex(index); }

Value String::atomFromCString(const char* text) {
  Value string = fromCString(text);
  if (string.isNull()) return string;
  return string.atomize();
}

Value String::atomFromBytes(const char* bytes, size_t length) {
  // Text that is already an atom costs no string.
  if (bytes != nullptr) {
    Value found = findAtom(bytes, length);
    if (!found.isNull()) return found;
  }
  return fromBytes(bytes, length).atomize();
}

// --- Decimal forms ---

Value String::fromInt(int32_t value) { return fromNumberText(formatInteger(value)); }
Value String::fromInt64(int64_t value) { return fromNumberText(formatInteger(value)); }
Value String::fromFloat(float value) { return fromNumberText(formatDouble(value)); }
Value String::fromDouble(double value) { return fromNumberText(formatDouble(value)); }

// --- ASCII-only copies ---
// A UTF-8 byte of 0x80 or above always decodes to a character at or above
// U+0080 (a malformed one to U+FFFD, overlong forms included), so the bytes
// decide without decoding.

Value String::asciiOnlyFromBytes(const char* bytes, size_t length) {
  if (bytes == nullptr || !allASCII(bytes, length)) return Value();
  return fromBytesWithKind(bytes, length, true, false);
}

Value String::asciiOnly(const Value& s) {
  if (isASCII(s)) return s;
  return asciiOnlyFromBytes(data(s), length(s));
}

Value String::asciiOnlyRange(const Value& s, uint32_t from, uint32_t to) {
  Range range = clampRange(length(s), from, to);
  return asciiOnlyFromBytes(data(s) + range.from, range.to - range.from);
}

Value String::asciiOnlyFromBuffer(const Value& buffer) {
  ByteView view = bufferView(buffer);
  return asciiOnlyFromBytes(view.data, view.length);
}

Value String::asciiOnlyFromUTF16(const uint16_t* units) {
  return asciiOnlyFromUTF16Units(units, UTF16String::unitCount(units));
}

Value String::asciiOnlyFromUTF16Units(const uint16_t* units, size_t count) {
  if (units == nullptr) return Value();
  return asciiFromUTF16(units, count);
}

Value String::asciiOnlyFromUTF16String(const Value& utf16) {
  return asciiFromUTF16(UTF16String::data(utf16), UTF16String::length(utf16));
}

Value String::asciiOnlyFromUTF16Range(const Value& utf16, uint32_t from, uint32_t to) {
  Range range = clampRange(UTF16String::length(utf16), from, to);
  return asciiFromUTF16(UTF16String::data(utf16) + range.from, range.to - range.from);
}

// --- UTF-16 strings ---

size_t UTF16String::unitCount(const uint16_t* units) {
  if (units == nullptr) return 0;
  size_t count = 0;
  while (units[count] != 0) ++count;
  return count;
}

const Value& UTF16String::empty() {
  // Made on first use, so that static values of other units may use it
  // whatever order their initialisers run in; released at exit.
  static const Value kEmpty = fromCodeUnits(nullptr, 0);
  return kEmpty;
}

Value UTF16String::fromCodeUnits(const uint16_t* units) {
  if (units == nullptr) return Value();
  return fromCodeUnits(units, unitCount(units));
}

Value UTF16String::fromCodeUnits(const uint16_t* units, size_t count) {
  uint16_t* out;
  Value result = allocUTF16(count, &out);
  if (units != nullptr) {
    std::memcpy(out, units, count * sizeof(uint16_t));
  } else {
    std::memset(out, 0, count * sizeof(uint16_t));
  }
  return result;
}

Value UTF16String::fromUTF8(const char* text) {
  if (text == nullptr) return Value();
  return utf16FromUTF8(text, std::strlen(text));
}

Value UTF16String::fromUTF8Bytes(const char* bytes, size_t length) {
  if (bytes == nullptr) return Value();
  return utf16FromUTF8(bytes, length);
}

Value UTF16String::fromString(const Value& s) {
  // A string made of ASCII bytes says so.
  if (String::isASCII(s)) return utf16FromASCII(String::data(s), String::length(s));
  return utf16FromUTF8(String::data(s), String::length(s));
}

Value UTF16String::fromStringRange(const Value& s, uint32_t from, uint32_t to) {
  Range range = clampRange(String::length(s), from, to);
  return utf16FromUTF8(String::data(s) + range.from, range.to - range.from);
}

Value UTF16String::fromBuffer(const Value& buffer) {
  ByteView view = bufferView(buffer);
  return utf16FromUTF8(view.data, view.length);
}

Value UTF16String::fromBufferRange(const Value& buffer, uint32_t from, uint32_t to) {
  ByteView view = bufferView(buffer);
  Range range = clampRange(view.length, from, to);
  return utf16FromUTF8(view.data + range.from, range.to - range.from);
}

Value UTF16String::toUTF8(const Value& s) { return String::fromUTF16Units(data(s), length(s)); }

Value UTF16String::rangeToUTF8(const Value& s, uint32_t from, uint32_t to) {
  Range range = clampRange(length(s), from, to);
  return String::fromUTF16Units(data(s) + range.from, range.to - range.from);
}

}  // namespace uft
