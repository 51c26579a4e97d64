/*
 * Checks the conversions between PDF text strings, UTF-16 and UTF-8, and the bytes made from a
 * password, mostly through tables of named cases run in a loop. The tables pin damaged input as
 * firmly as good input: an unpaired surrogate becomes '?', a byte that PDFDocEncoding leaves
 * undefined becomes U+FFFD, and a password that cannot be converted gives no value. Byte strings
 * that hold a zero carry the s suffix, because a plain literal would end at that zero.
 */
#include "pdf/document/text_string.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "pdf/store/pdf_doc_encoding.h"

namespace empdf {
namespace {

using std::string_literals::operator""s;

TEST(TextStringTest, ConvertsTextStringsToUTF8) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string utf8;
  };
  // The leading bytes choose the decoding: FE FF means UTF-16BE, EF BB BF means UTF-8, and
  // anything else is PDFDocEncoding, so a single FE is just the letter U+00FE. Units between two
  // 001B units are a language code and yield no text. The pair D840 DC00 gives 0x10000 + (0x40 <<
  // 10) + 0 = U+20000, which is F0 A0 80 80.
  const Case cases[] = {
      // UTF-16BE after the byte order mark.
      {"ascii", "\xFE\xFF\x00\x41"s, "A"},
      {"language escape", "\xFE\xFF\x00\x1B\x00\x65\x00\x6E\x00\x1B\x00\x41"s, "A"},
      {"two escapes", "\xFE\xFF\x00\x1B\x00\x65\x00\x1B\x00\x1B\x00\x66\x00\x1B\x00\x42"s, "B"},
      {"escape without end", "\xFE\xFF\x00\x1B"s, ""},
      {"lone trailing byte", "\xFE\xFF\x00"s, "?"},
      {"three units", "\xFE\xFF\x00\xE9\x20\xAC\x4E\x2D"s, "\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD"},
      {"surrogate pair", "\xFE\xFF\xD8\x40\xDC\x00"s, "\xF0\xA0\x80\x80"},
      {"first supplementary", "\xFE\xFF\xD8\x00\xDC\x00"s, "\xF0\x90\x80\x80"},
      // A high surrogate without its low half is replaced and the unit after
      // it stays a character.
      {"high surrogate then letter", "\xFE\xFF\xD8\x00\x00\x41"s, "?A"},
      {"high surrogate at the end", "\xFE\xFF\x00\x41\xD8\x00"s, "A?"},
      {"lone low surrogate", "\xFE\xFF\xDC\x00\x00\x41"s, "?A"},
      {"byte order mark alone", "\xFE\xFF"s, ""},
      // PDFDocEncoding.
      {"empty", "", ""},
      {"latin-1", "Ren\xE9"s, "Ren\xC3\xA9"},
      {"bullet", "\x80"s, "\xE2\x80\xA2"},
      {"ring accent", "\x1E"s, "\xCB\x9A"},
      {"euro", "\xA0"s, "\xE2\x82\xAC"},
      {"undefined bytes", "\x7F\x9F\xAD"s, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"one byte FE", "\xFE"s, "\xC3\xBE"},
      {"utf-8 after its mark", "\xEF\xBB\xBF\xE0\xB9\x84" "A"s, "\xE0\xB9\x84" "A"},
      {"malformed utf-8", "\xEF\xBB\xBF\xC3" "A"s, "?A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(textStringToUTF8(c.bytes), c.utf8);
  }
}

TEST(TextStringTest, ReaderSkipsLanguageEscapes) {
  struct Case {
    const char* name;
    std::string units;
    uint16_t unit;
    // True only when the input runs out inside an escape. The other cases expect false although no
    // unit follows the one they return.
    bool atEnd;
  };
  const Case cases[] = {
      {"escaped language", "\x00\x1B\x65\x6E\x00\x1B\x00\x41"s, 0x41, false},
      {"ends after the opening escape", "\x00\x1B"s, 0x1B, true},
      {"odd byte", "\x41"s, '?', false},
      // An escape not closed within four units ends at the fifth.
      {"unclosed escape", "\x00\x1B\x00\x01\x00\x02\x00\x03\x00\x04\x00\x43"s, 0x43, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextStringReader reader(c.units);
    // One call has to pass the whole escape and stop on the unit after it: 001B 656E 001B 0041
    // leaves 0x41.
    reader.readTextStringUnit();
    EXPECT_EQ(reader.unit(), c.unit);
    EXPECT_EQ(reader.atEnd(), c.atEnd);
  }
}

TEST(TextStringTest, EncodesAsPDFDocEncodingWhenItCanElseAsUTF16) {
  // UTF-16 is also chosen when each character has a byte but the result would start like a mark:
  // U+00FE U+00FF would encode as FE FF and read back as an empty UTF-16 string.
  const struct {
    const char* name;
    std::string utf8;
    std::string bytes;
  } cases[] = {
      {"latin-1 and euro", "Ren\xC3\xA9 \xE2\x82\xAC", "Ren\xE9 \xA0"s},
      {"outside the encoding", "\xE6\xB3\xA8", "\xFE\xFF\x6C\xE8"s},
      {"supplementary", "\xF0\xA0\x80\x80", "\xFE\xFF\xD8\x40\xDC\x00"s},
      {"bytes that would read as a mark", "\xC3\xBE\xC3\xBF", "\xFE\xFF\x00\xFE\x00\xFF"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(encodeTextString(c.utf8), c.bytes);
    EXPECT_EQ(textStringToUTF8(encodeTextString(c.utf8)), c.utf8);
  }
}

TEST(TextStringTest, UTF16ReplacesLoneSurrogates) {
  const uint16_t pair[] = {0xD840, 0xDC00, 0x41};
  EXPECT_EQ(utf16ToUTF8(pair, 3), "\xF0\xA0\x80\x80" "A");
  // The length counts units, and a high surrogate in the last one has no partner to read.
  const uint16_t trailingHigh[] = {0x41, 0xD800};
  EXPECT_EQ(utf16ToUTF8(trailingHigh, 2), "A?");
  const uint16_t highThenLetter[] = {0xD800, 0x42};
  EXPECT_EQ(utf16ToUTF8(highThenLetter, 2), "?B");
  const uint16_t lowAlone[] = {0xDFFF};
  EXPECT_EQ(utf16ToUTF8(lowAlone, 1), "?");
}

// Every defined byte maps to a distinct character that maps back.
TEST(TextStringTest, PdfDocEncodingHasAnInverseForEveryDefinedByte) {
  for (int byte = 1; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const uint16_t unit = pdfDocEncodingUnit(static_cast<uint8_t>(byte));
    const bool undefined = byte == 0x7F || byte == 0x9F || byte == 0xAD;
    // Getting the same byte back also shows that no two defined bytes share a character, since the
    // inverse could return only one of them.
    EXPECT_EQ(quorrin::pdf::pdfDocEncodingByte(unit), undefined ? -1 : byte);
  }
  // The loop starts at 1, so zero is checked here: it has no byte.
  EXPECT_EQ(quorrin::pdf::pdfDocEncodingByte(0), -1);
  EXPECT_EQ(quorrin::pdf::pdfDocEncodingByte(0x00B0), 0xB0);  // the degree sign is not the ring accent
  EXPECT_EQ(quorrin::pdf::pdfDocEncodingByte(0x4E2D), -1);
}

TEST(TextStringTest, PasswordsBecomeTheBytesTheHandlerTakes) {
  struct Case {
    const char* name;
    std::string utf8;
    // Selects the form: true keeps the UTF-8 bytes, false converts to PDFDocEncoding and cuts at
    // 32 bytes.
    bool unicode;
    std::optional<std::string> bytes;
  };
  const std::string forty(40, 'p');
  std::string longUnicode;
  // PDF limits such a password to 127 bytes, which would split the 64th two-byte character, so 63
  // characters or 126 bytes remain.
  for (int i = 0; i < 100; ++i) longUnicode += "\xC3\xA9";  // 200 bytes
  const Case cases[] = {
      {"ascii", "secret", false, "secret"},
      {"e acute", "caf\xC3\xA9", false, "caf\xE9"s},
      {"y diaeresis", "\xC3\xBF", false, "\xFF"s},
      {"euro", "\xE2\x82\xAC", false, "\xA0"s},
      {"oe ligature", "\xC5\x92", false, "\x96"s},
      {"en dash", "\xE2\x80\x93", false, "\x85"s},
      {"cut to 32", forty, false, forty.substr(0, 32)},
      {"ends at NUL", "ab\0cd"s, false, "ab"},
      {"han", "\xE4\xB8\xAD", false, std::nullopt},
      {"soft hyphen", "\xC2\xAD", false, std::nullopt},
      {"stray continuation", "a\x80", false, std::nullopt},
      {"overlong slash", "\xC0\xAF", false, std::nullopt},
      {"unicode kept", "\xE4\xB8\xAD", true, "\xE4\xB8\xAD"},
      {"unicode cut at a whole character", longUnicode, true, longUnicode.substr(0, 126)},
      {"unicode malformed", "\xE4\xB8", true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(passwordBytes(c.utf8, c.unicode), c.bytes);
  }
}

}  // namespace
}  // namespace empdf
