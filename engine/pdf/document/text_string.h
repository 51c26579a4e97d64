#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace empdf {

// The Unicode value of a PDFDocEncoding byte in a text string (ISO 32000-2
// Annex D): 0 for byte 0, U+FFFD for the undefined bytes 0x7F, 0x9F and 0xAD.
// The encoding's table and its inverse are pdf/store/pdf_doc_encoding.h.
[[nodiscard]] uint16_t pdfDocEncodingUnit(uint8_t byte);

// Reads the UTF-16BE code units of a text string (the bytes after the byte
// order mark FE FF), skipping language escapes: a unit 0x001B opens one and
// the next 0x001B closes it.
class TextStringReader {
 public:
  explicit TextStringReader(std::string_view units) : m_cursor(units.data()), m_end(units.data() + units.size()) {}

  // Advances by one character and leaves its code unit in unit(): 0 at the
  // end, '?' for a lone trailing byte, 0x001B (with atEnd set) for an escape
  // the string ends inside.
  void readTextStringUnit();
  [[nodiscard]] uint16_t unit() const { return m_unit; }
  // True once the cursor has run out inside an escape.
  [[nodiscard]] bool atEnd() const { return m_atEnd; }
  [[nodiscard]] bool exhausted() const { return m_cursor == m_end; }
  // True once a unit was asked for with no byte left: the last unit() read
  // is no character of the string.
  [[nodiscard]] bool pastEnd() const { return m_pastEnd; }

 private:
  // One code unit, without escape handling.
  uint16_t readUnit();

  const char* m_cursor;
  const char* m_end;
  uint16_t m_unit = 0;
  bool m_atEnd = false;
  bool m_pastEnd = false;
};

// The UTF-8 text of a PDF text string: UTF-16BE after the bytes FE FF
// (language escapes dropped), UTF-8 after EF BB BF (PDF 2.0; malformed
// sequences as '?'), PDFDocEncoding otherwise. Malformed UTF-16 (a
// lone trailing byte, a surrogate without its partner) gives '?', and the
// unit after a lone high surrogate is read as a character of its own.
[[nodiscard]] std::string textStringToUTF8(std::string_view bytes);

// The UTF-8 text of UTF-16 code units, lone surrogates as '?'.
[[nodiscard]] std::string utf16ToUTF8(const uint16_t* units, size_t count);

// Appends the UTF-8 bytes of a code point (at most U+10FFFF).
void appendUTF8(std::string& out, uint32_t codePoint);

// Decodes one UTF-8 character at `position` and advances past it. Answers
// the code point, or -1 for a malformed sequence (a stray continuation byte,
// a missing continuation, an overlong form, a surrogate or a value above
// U+10FFFF), after which `position` has moved past the bytes examined so the
// next valid character is not swallowed.
[[nodiscard]] int32_t nextUTF8Char(std::string_view text, size_t& position);

// The PDFDocEncoding byte of the UTF-8 character at `position` (advancing
// past it), or -1 when it is malformed or has no byte.
[[nodiscard]] int nextPDFDocChar(std::string_view text, size_t& position);

// The bytes of a text string holding `utf8`: PDFDocEncoding when every
// character has a byte there (and the text does not begin as a byte order
// mark would), else FE FF and UTF-16BE. Malformed UTF-8 becomes U+FFFD.
[[nodiscard]] std::string encodeTextString(std::string_view utf8);

// Longest password of each form, in bytes.
inline constexpr size_t kMaxLegacyPassword = 32;
inline constexpr size_t kMaxUnicodePassword = 127;

// The bytes the standard security handler takes for a UTF-8 password: for
// the AES-256 handler (`unicode`) the UTF-8 itself, cut after the last whole
// character within 127 bytes; otherwise one PDFDocEncoding byte per
// character, ending at U+0000 or after 32 bytes. Nothing when the text is
// malformed UTF-8 or holds a character PDFDocEncoding lacks.
[[nodiscard]] std::optional<std::string> passwordBytes(std::string_view utf8, bool unicode);

}  // namespace empdf
