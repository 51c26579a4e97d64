/*
 * Checks the two conversions of UTF-8 password text into bytes: one to single-byte PDFDocEncoding,
 * one to normalized UTF-8. The encoding table is first checked in both directions, then each
 * conversion runs over a list of inputs, where an empty optional means the password is refused.
 */
#include "pdf/store/password_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "pdf/store/pdf_doc_encoding.h"

namespace quorrin::pdf::security {
namespace {

// Keeps a refused password (nullopt) distinct from an empty one, which becomes an empty string.
// The length comes from size(), so no terminator is needed.
std::optional<std::string> text(const std::optional<SecretBytes>& bytes) {
  if (!bytes) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

TEST(PdfDocEncodingTest, EveryDefinedByteRoundTrips) {
  const auto& table = pdfDocEncodingToUnicode();
  int defined = 0;
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    if (table[byte] == 0xFFFD) {
      EXPECT_TRUE(byte == 0x00 || byte == 0x7F || byte == 0x9F || byte == 0xAD);
      continue;
    }
    ++defined;
    // Holds only if no two bytes share a code point, since the reverse lookup returns a single
    // byte.
    EXPECT_EQ(pdfDocEncodingByte(table[byte]), byte);
  }
  // 256 bytes less the four undefined ones. The check inside the loop would not notice one of
  // those four gaining a mapping; this count does.
  EXPECT_EQ(defined, 252);
  // Characters whose byte differs from the code point, and some without one.
  const std::pair<uint32_t, int> kCases[] = {
      {0x02D8, 0x18}, {0x02DC, 0x1F}, {0x2022, 0x80}, {0x0192, 0x86}, {0x0131, 0x9A}, {0x017E, 0x9E},
      {0x20AC, 0xA0}, {0xFB02, 0x94}, {0x00E9, 0xE9}, {0x0018, -1},   {0x0080, -1},   {0x00AD, -1},
      {0x0100, -1},   {0x4E2D, -1},   {0x1F600, -1},  {0x0000, -1},
  };
  for (const auto& [codePoint, byte] : kCases) {
    // -1 means no byte encodes the code point. U+0018 has none because byte 0x18 stands for
    // U+02D8.
    EXPECT_EQ(pdfDocEncodingByte(codePoint), byte) << std::hex << codePoint;
  }
}

TEST(PasswordTextTest, PdfDocEncodedPasswords) {
  struct Case {
    const char* input;
    std::optional<std::string> want;
  };
  // One bad character refuses the whole password, even after a valid "a". The bullet, euro sign
  // and U+0152 take eight bytes of UTF-8 and become three: 0x80, 0xA0, 0x96.
  const Case kCases[] = {
      {"", std::string()},
      {"plain", std::string("plain")},
      {"h\xc3\xb4tel", std::string("h\xf4tel")},
      {"\xe2\x80\xa2\xe2\x82\xac\xc5\x92", std::string("\x80\xa0\x96")},
      {"\xcb\x98", std::string("\x18")},
      {"\xe4\xb8\xad", std::nullopt},        // no PDFDocEncoding byte
      {"\x7f", std::nullopt},                // undefined byte
      {"\xc3\x28", std::nullopt},            // cut sequence
      {"\xc0\xaf", std::nullopt},            // overlong '/'
      {"\xed\xa0\x80", std::nullopt},        // encoded surrogate
      {"a\xf4\x90\x80\x80", std::nullopt},   // beyond U+10FFFF
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(text(pdfDocEncodedPassword(c.input)), c.want);
  }
}

TEST(PasswordTextTest, SaslPreparedPasswords) {
  struct Case {
    const char* input;
    std::optional<std::string> want;
  };
  // Some literals are split because a hex escape takes in every hex digit after it: "\xa0b" would
  // be read as one escape.
  const Case kCases[] = {
      {"h\xc3\xb4tel", std::string("h\xc3\xb4tel")},
      {"a\xc2\xa0" "b\xe3\x80\x80" "c", std::string("a b c")},   // non-ASCII spaces
      {"a\xc2\xad" "b\xe2\x80\x8d" "c\xef\xbb\xbf", std::string("abc")},  // mapped to nothing
      {"\xe4\xb8\xad\xf0\x9f\x98\x80", std::string("\xe4\xb8\xad\xf0\x9f\x98\x80")},
      {"S\xc2\xaaSL\xc2\xadprep", std::string("SaSLprep")},        // form KC after mapping
      {"e\xcc\x81\xe2\x85\xa3", std::string("\xc3\xa9IV")},          // composed, compatibility
      {"\xef\xb9\x9f", std::string("#")},                             // small number sign
      {"bell\x07", std::nullopt},              // ASCII control
      {"\xc2\x85", std::nullopt},              // non-ASCII control
      {"\xee\x80\x80", std::nullopt},          // private use
      {"\xef\xbf\xbe", std::nullopt},          // non-character
      {"\xe2\x80\x8f", std::nullopt},          // change of display direction
      {"\xf3\xa0\x80\x81", std::nullopt},      // language tag
      {"x\xff", std::nullopt},                 // malformed
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(text(saslPreparedPassword(c.input)), c.want);
  }
}

}  // namespace
}  // namespace quorrin::pdf::security
