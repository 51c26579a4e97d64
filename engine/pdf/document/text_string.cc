/*
 * Converts between PDF text strings, UTF-16, UTF-8 and password bytes. Reading picks the encoding
 * from the leading bytes and sends each decoded code point through appendUTF8. Going the other
 * way, nextUTF8Char does the decoding, and its callers decide whether a malformed sequence is
 * replaced or ends the conversion. UTF-16 text strings pass through a reader that drops language
 * escapes, and its end flags have to be checked before its unit is used.
 */
#include "pdf/document/text_string.h"

#include "pdf/store/pdf_doc_encoding.h"

namespace empdf {

namespace {

constexpr uint16_t kEscape = 0x001B;
constexpr char kBadUnit = '?';

bool isHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

uint32_t combineSurrogates(uint32_t high, uint32_t low) {
  // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
  return 0x10000 + ((high & 0x3FF) << 10) + (low & 0x3FF);
}

}  // namespace

uint16_t pdfDocEncodingUnit(uint8_t byte) {
  // A text string's NUL stays NUL; the encoding's table leaves byte 0 undefined.
  return byte == 0 ? 0 : quorrin::pdf::pdfDocEncodingToUnicode()[byte];
}

uint16_t TextStringReader::readUnit() {
  if (m_cursor == m_end) {
    m_pastEnd = true;
    return 0;
  }
  if (m_end - m_cursor == 1) {
    ++m_cursor;
    return kBadUnit;
  }
  const auto high = static_cast<uint8_t>(m_cursor[0]);
  const auto low = static_cast<uint8_t>(m_cursor[1]);
  m_cursor += 2;
  return static_cast<uint16_t>(high << 8 | low);
}

void TextStringReader::readTextStringUnit() {
  uint16_t unit = readUnit();
  // A language escape: a code of up to four units between two escapes. One
  // that is not closed within four units ends at the fifth unit, which is
  // the character read.
  while (unit == kEscape) {
    // An escape as the very last unit opens nothing. The unit stays 0x001B, and atEnd tells the
    // caller that it is not text.
    if (exhausted()) {
      m_atEnd = true;
      break;
    }
    bool closed = false;
    for (int i = 0; i < 4 && !closed; ++i) {
      closed = readUnit() == kEscape;
      if (exhausted()) m_atEnd = true;
    }
    if (!closed) {
      // The loop took four units without meeting an escape. If the fifth is an escape it closes a
      // four-unit code such as "enUS"; otherwise it is already the character to return.
      unit = readUnit();
      if (unit != kEscape) break;
    }
    if (exhausted()) {
      m_atEnd = true;
      unit = kEscape;
      break;
    }
    // Another escape may follow directly, so the loop condition tests this unit again.
    unit = readUnit();
  }
  m_unit = unit;
}

// The lead byte carries the length and the top bits, and each later byte carries six bits: U+20AC
// becomes E2 82 AC.
void appendUTF8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string textStringToUTF8(std::string_view bytes) {
  std::string out;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    for (size_t at = 3; at < bytes.size();) {
      const int32_t cp = nextUTF8Char(bytes, at);
      appendUTF8(out, cp < 0 ? '?' : static_cast<uint32_t>(cp));
    }
    return out;
  }
  if (bytes.size() < 2 || static_cast<uint8_t>(bytes[0]) != 0xFE ||
      static_cast<uint8_t>(bytes[1]) != 0xFF) {
    out.reserve(bytes.size());
    for (char byte : bytes) appendUTF8(out, pdfDocEncodingUnit(static_cast<uint8_t>(byte)));
    return out;
  }
  TextStringReader reader(bytes.substr(2));
  bool pending = false;  // a unit read after a lone high surrogate waits
  // The pending test keeps the loop going for a waiting unit even when the reader has no bytes
  // left: D83D 0041 gives "?A".
  while (pending || !reader.exhausted()) {
    if (!pending) reader.readTextStringUnit();
    pending = false;
    // Either flag means that unit() holds no character, so this check must come before the unit is
    // used.
    if (reader.pastEnd() || reader.atEnd()) break;
    const uint16_t unit = reader.unit();
    if (isHighSurrogate(unit)) {
      if (reader.exhausted()) {
        out += kBadUnit;
        break;
      }
      reader.readTextStringUnit();
      if (reader.pastEnd() || reader.atEnd()) {
        out += kBadUnit;
        break;
      }
      if (isLowSurrogate(reader.unit())) {
        appendUTF8(out, combineSurrogates(unit, reader.unit()));
      } else {
        // Not the low half: the high one alone is replaced and the unit
        // after it is a character of its own.
        out += kBadUnit;
        pending = true;
      }
    } else if (isLowSurrogate(unit)) {
      out += kBadUnit;
    } else {
      appendUTF8(out, unit);
    }
  }
  return out;
}

std::string utf16ToUTF8(const uint16_t* units, size_t count) {
  std::string out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const uint16_t unit = units[i];
    // The bound on i + 1 keeps a high surrogate in the last place from reading past the array; it
    // falls through to '?'.
    if (isHighSurrogate(unit) && i + 1 < count && isLowSurrogate(units[i + 1])) {
      appendUTF8(out, combineSurrogates(unit, units[i + 1]));
      ++i;
    } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
      out += kBadUnit;
    } else {
      appendUTF8(out, unit);
    }
  }
  return out;
}

int32_t nextUTF8Char(std::string_view text, size_t& position) {
  // The lead byte is read unchecked, so the position must lie inside the text. It is stepped over
  // before any test, so every call advances and the callers' loops end even on malformed input.
  const auto lead = static_cast<uint8_t>(text[position++]);
  if (lead < 0x80) return lead;
  int more;
  uint32_t cp;
  uint32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    more = 1, cp = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2, cp = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3, cp = lead & 0x07, minimum = 0x10000;
  } else {
    return -1;
  }
  for (int i = 0; i < more; ++i) {
    // A byte that is no continuation is left for the next character.
    if (position >= text.size() || (static_cast<uint8_t>(text[position]) & 0xC0) != 0x80) return -1;
    cp = cp << 6 | (static_cast<uint8_t>(text[position++]) & 0x3F);
  }
  // The minimum rejects overlong forms: C0 80 decodes to 0, which is below the 0x80 that a
  // two-byte form must reach.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  return static_cast<int32_t>(cp);
}

int nextPDFDocChar(std::string_view text, size_t& position) {
  const int32_t cp = nextUTF8Char(text, position);
  return cp < 0 ? -1 : quorrin::pdf::pdfDocEncodingByte(static_cast<uint32_t>(cp));
}

std::string encodeTextString(std::string_view utf8) {
  std::string single;
  bool fits = true;
  for (size_t at = 0; at < utf8.size() && fits;) {
    const int byte = nextPDFDocChar(utf8, at);
    // A result of 0 fails just as -1 does, so a string returned in the single-byte form never
    // contains a NUL byte. On failure the partial result is dropped and the text is encoded again
    // from its start.
    fits = byte > 0;
    single += static_cast<char>(byte);
  }
  // Bytes FE FF would read back as UTF-16.
  if (fits && !(single.size() >= 2 && single[0] == '\xFE' && single[1] == '\xFF')) return single;
  std::string units = "\xFE\xFF";
  auto unit = [&](uint32_t u) {
    units += static_cast<char>(u >> 8);
    units += static_cast<char>(u & 0xFF);
  };
  for (size_t at = 0; at < utf8.size();) {
    int32_t cp = nextUTF8Char(utf8, at);
    if (cp < 0) cp = 0xFFFD;
    if (cp >= 0x10000) {
      // U+1F600 leaves v = 0xF600, which splits into D83D and DE00.
      const uint32_t v = static_cast<uint32_t>(cp) - 0x10000;
      unit(0xD800 + (v >> 10));
      unit(0xDC00 + (v & 0x3FF));
    } else {
      unit(static_cast<uint32_t>(cp));
    }
  }
  return units;
}

std::optional<std::string> passwordBytes(std::string_view utf8, bool unicode) {
  std::string out;
  for (size_t at = 0; at < utf8.size();) {
    const size_t start = at;
    const int32_t cp = nextUTF8Char(utf8, at);
    if (cp < 0) return std::nullopt;
    if (unicode) {
      // The position is already past the character here, so one that would cross the limit is left
      // out whole: after 126 bytes, a two-byte character moves it to 128 and the result stays at
      // 126 bytes.
      if (at > kMaxUnicodePassword) break;
      out.append(utf8.substr(start, at - start));
      continue;
    }
    // This test comes before the encoding lookup, so a character after the 32nd byte cannot fail
    // for lacking a PDFDocEncoding byte. Malformed UTF-8 at that place still does, because it is
    // decoded first.
    if (cp == 0 || out.size() == kMaxLegacyPassword) break;
    const int byte = quorrin::pdf::pdfDocEncodingByte(static_cast<uint32_t>(cp));
    if (byte < 0) return std::nullopt;
    out += static_cast<char>(byte);
  }
  return out;
}

}  // namespace empdf
