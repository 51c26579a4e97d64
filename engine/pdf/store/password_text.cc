/*
 * Turns an application's UTF-8 password into the bytes a security handler compares. Both
 * conversions run the text through one decoding loop, which hands over a character at a time and
 * gives up at the first malformed sequence or refused character. One looks up a single byte per
 * character; the other maps, normalises and tests whole text, then writes it back as UTF-8 by way
 * of UTF-16. Either returns nothing instead of a partial result.
 */
#include "pdf/store/password_text.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "foundation/utf.h"
#include "pdf/store/compatibility_normalizer.h"
#include "pdf/store/pdf_doc_encoding.h"
#include "pdf/store/security_crypto.h"

namespace quorrin::pdf::security {

namespace {

// Both ends are inclusive, so a single character has `first` equal to `last`.
struct Range {
  uint32_t first;
  uint32_t last;
};

// RFC 3454 table C.1.2: non-ASCII space characters.
constexpr std::array<Range, 6> kSpaces{{
    {0x00A0, 0x00A0}, {0x1680, 0x1680}, {0x2000, 0x200B}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
}};

// RFC 3454 table B.1: commonly mapped to nothing.
constexpr std::array<Range, 8> kMappedToNothing{{
    {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x1806, 0x1806}, {0x180B, 0x180D},
    {0x200B, 0x200D}, {0x2060, 0x2060}, {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF},
}};

// RFC 3454 tables C.2.1 to C.9 as RFC 4013 2.3 prohibits them (the spaces of
// C.1.2 are mapped before this test, and C.1.1, the ASCII space, is allowed).
constexpr std::array<Range, 31> kProhibited{{
    {0x0000, 0x001F}, {0x007F, 0x009F}, {0x0340, 0x0341}, {0x06DD, 0x06DD}, {0x070F, 0x070F},
    {0x180E, 0x180E}, {0x200C, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x2063}, {0x206A, 0x206F},
    {0x2FF0, 0x2FFB}, {0xD800, 0xDFFF}, {0xE000, 0xF8FF}, {0xFDD0, 0xFDEF}, {0xFEFF, 0xFEFF},
    {0xFFF9, 0xFFFF}, {0x1D173, 0x1D17A}, {0x1FFFE, 0x1FFFF}, {0x2FFFE, 0x2FFFF}, {0x3FFFE, 0x3FFFF},
    {0x4FFFE, 0x4FFFF}, {0x5FFFE, 0x5FFFF}, {0x6FFFE, 0x6FFFF}, {0x7FFFE, 0x7FFFF}, {0x8FFFE, 0x8FFFF},
    {0x9FFFE, 0x9FFFF}, {0xAFFFE, 0xAFFFF}, {0xBFFFE, 0xBFFFF}, {0xCFFFE, 0xCFFFF}, {0xDFFFE, 0xDFFFF},
    {0xE0001, 0xE0001},
}};

// Planes 14 to 16: tags (C.9), private use (C.3) and the last
// non-characters (C.4).
constexpr bool inHighProhibitedPlanes(uint32_t c) {
  return (c >= 0xE0020 && c <= 0xE007F) || (c >= 0xEFFFE && c <= 0xEFFFF) || c >= 0xF0000;
}

// A linear scan: the tables are short and need no order.
template <size_t N>
bool inRanges(const std::array<Range, N>& ranges, uint32_t c) {
  return std::any_of(ranges.begin(), ranges.end(), [c](const Range& r) { return c >= r.first && c <= r.last; });
}

// Calls `take` with each character of well-formed UTF-8 `text`; false at the
// first malformed sequence or when `take` refuses a character.
template <typename Take>
bool forEachCharacter(std::string_view text, Take&& take) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t at = 0; at < text.size();) {
    uft::UTF8Sequence sequence = uft::decodeUTF8(bytes + at, text.size() - at);
    if (sequence.malformed || !take(sequence.codePoint, bytes + at, sequence.byteLength)) return false;
    at += sequence.byteLength;
  }
  return true;
}

}  // namespace

bool SecretBytes::operator==(std::string_view bytes) const {
  // An empty vector may hold a null pointer, which memcmp must not be given, so two empty values
  // compare equal before the call.
  return bytes.size() == m_bytes.size() && (m_bytes.empty() || std::memcmp(bytes.data(), m_bytes.data(), m_bytes.size()) == 0);
}

std::optional<SecretBytes> pdfDocEncodedPassword(std::string_view text) {
  SecretBytes encoded;
  bool valid = forEachCharacter(text, [&](uint32_t codePoint, const uint8_t*, size_t) {
    int byte = pdfDocEncodingByte(codePoint);
    // The lookup gives -1 for a character without a byte, and U+0000 is among them because the
    // table leaves byte 0 undefined.
    if (byte <= 0) return false;
    encoded.push(static_cast<uint8_t>(byte));
    return true;
  });
  if (!valid) return std::nullopt;
  return encoded;
}

std::optional<SecretBytes> saslPreparedPassword(std::string_view text) {
  SecretCodePoints mapped;
  bool valid = forEachCharacter(text, [&](uint32_t codePoint, const uint8_t*, size_t) {
    // U+200B stands in both tables. Spaces are tested first, so it becomes a space and is not
    // dropped.
    if (inRanges(kSpaces, codePoint)) {
      mapped.push_back(' ');
    } else if (!inRanges(kMappedToNothing, codePoint)) {
      mapped.push_back(codePoint);
    }
    return true;
  });
  if (!valid) return std::nullopt;
  // Runs on the whole text and before the prohibited test, so that characters normalisation brings
  // in are tested too.
  normalizeNfkc(mapped);
  std::vector<uint16_t, WipingAllocator<uint16_t>> units;
  for (char32_t c : mapped) {
    if (inRanges(kProhibited, c) || inHighProhibitedPlanes(c)) return std::nullopt;
    if (c < 0x10000) {
      units.push_back(static_cast<uint16_t>(c));
    } else {
      // 0xD7C0 is 0xD800 less 0x10000 >> 10, which saves a subtraction from `c`. U+1F600 gives
      // 0xD7C0 + 0x7D = 0xD83D, then 0xDC00 | 0x200 = 0xDE00. Surrogates were refused above, so
      // the units hold only whole pairs.
      units.push_back(static_cast<uint16_t>(0xD7C0 + (c >> 10)));
      units.push_back(static_cast<uint16_t>(0xDC00 | (c & 0x3FF)));
    }
  }
  // Measured first, so the encoder writes into a block of the final size.
  SecretBytes prepared(uft::utf8LengthOfUTF16(units.data(), units.size()));
  uft::encodeUTF16To8(units.data(), units.size(), reinterpret_cast<char*>(prepared.data()));
  return prepared;
}

}  // namespace quorrin::pdf::security
