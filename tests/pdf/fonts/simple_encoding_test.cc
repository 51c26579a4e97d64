/*
 * Checks the ways from a one-byte character code to Unicode: straight through a text table, or
 * through a glyph name that is looked up in the glyph list. The table tests call free functions
 * and compare what the two ways give, with 0 or a null name standing for a code without a
 * character. The map tests parse small PDF arrays, lay them over a base table in an
 * EncodingTextMap and read the codes back through nextUnicode. Malformed input has to raise
 * kMalformedData rather than yield a partial result.
 */
#include "pdf/fonts/simple_encoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../store/pdf_test_support.h"
#include "fonts/font_tables.h"
#include "pdf/fonts/glyph_list.h"
#include "pdf/fonts/text_map.h"

namespace quorrin::pdf::text {
namespace {

using store::testing::raisedCode;

TEST(GlyphList, IsSortedByteWiseWithOneValuePerName) {
  // Each entry is compared with the one before it, so the loop starts at the second. The strict
  // comparison rejects a repeated name as well as a wrong order.
  for (const GlyphListEntry* e = standardGlyphListBegin() + 1; e != standardGlyphListEnd(); ++e) {
    EXPECT_LT(std::strcmp(e[-1].name, e->name), 0) << e->name;
  }
  struct Case {
    const char* name;
    uint16_t unicode;
  };
  const Case cases[] = {
      // Names the published list maps twice keep one value.
      {"Delta", 0x2206}, {"Omega", 0x2126}, {"mu", 0x00B5}, {"Scedilla", 0x015E},
      {"Tcommaaccent", 0x0162}, {"periodcentered", 0x00B7}, {"hyphen", 0x002D},
      {"fraction", 0x2044}, {"space", 0x0020},
      // Ligatures, expert and Cyrillic names.
      {"ff", 0xFB00}, {"ffl", 0xFB04}, {"Asmall", 0xF761}, {"zerooldstyle", 0xF730},
      {"commaaccent", 0xF6C3}, {"dotlessj", 0xF6BE}, {"afii10017", 0x0410}, {"A", 0x0041},
      {"zcaron", 0x017E}, {"Euro", 0x20AC},
      // Names outside the list.
      {".notdef", 0}, {"nbspace", 0}, {"sfthyphen", 0}, {"uni0041", 0}, {"g42", 0}, {"", 0},
      {"zzzz", 0}, {"\xff", 0},
  };
  // strcmp compares bytes as unsigned, so "\xff" sorts behind the ASCII names and tries a lookup
  // past the end of the list.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(unicodeForGlyphName(c.name), c.unicode);
  }
}

TEST(SimpleEncoding, TextTables) {
  struct Case {
    const char* encoding;
    uint8_t code;
    uint16_t unicode;
  };
  // The text table may differ from the glyph name's own value: MacExpertEncoding gives 0x0061 for
  // code 0x61, while its name table has "Asmall" there, which the glyph list maps to 0xF761.
  const Case cases[] = {
      {"MacRomanEncoding", 0xCA, 0},      {"MacRomanEncoding", 0x80, 0x00C4},
      {"MacRomanEncoding", 0xDB, 0x00A4}, {"MacRomanEncoding", 0xAD, 0},
      {"WinAnsiEncoding", 0x81, 0x2022},  {"WinAnsiEncoding", 0x80, 0x20AC},
      {"WinAnsiEncoding", 0xA0, 0x0020},  {"WinAnsiEncoding", 0xAD, 0x002D},
      {"WinAnsiEncoding", 0x1F, 0},       {"MacExpertEncoding", 0x61, 0x0061},
      {"MacExpertEncoding", 0x23, 0xF7A2}, {"MacExpertEncoding", 0x40, 0},
      {"MacExpertEncoding", 0xFB, 0xF6FC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.encoding) + " " + std::to_string(c.code));
    const uint16_t* table = textTableForEncoding(c.encoding);
    // The next check reads through the pointer, so a null table has to end the test here.
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[c.code], c.unicode);
  }
  // An encoding without a text table is answered with null, not with an error.
  // glyphNamesForEncoding differs: it raises for the last two of these names and gives the WinAnsi
  // names for the first.
  for (const char* other : {"PDFDocEncoding", "StandardEncoding", "Identity-H"}) {
    EXPECT_EQ(textTableForEncoding(other), nullptr) << other;
  }
}

TEST(SimpleEncoding, GlyphNameTables) {
  // The pointers are compared, not the strings: both encodings have to share one table.
  EXPECT_EQ(glyphNamesForEncoding("PDFDocEncoding"), glyphNamesForEncoding("WinAnsiEncoding"));
  const char* const* win = glyphNamesForEncoding("WinAnsiEncoding");
  EXPECT_STREQ(win[128], "Euro");
  EXPECT_EQ(win[24], nullptr);
  // The WinAnsi names read through the glyph list give the WinAnsi text.
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    // A code without a name counts as 0, so the two tables must also agree on which codes are
    // empty. Code 128 goes by "Euro" to 0x20AC, code 24 has no name and must be 0.
    EXPECT_EQ(win[code] ? unicodeForGlyphName(win[code]) : 0, fonts::kWinAnsiToUnicode[code]);
  }
  const char* const* mac = glyphNamesForEncoding("MacRomanEncoding");
  EXPECT_EQ(mac[240], nullptr);
  EXPECT_STREQ(mac[219], "currency");
  const char* const* expert = glyphNamesForEncoding("MacExpertEncoding");
  EXPECT_STREQ(expert[0x61], "Asmall");
  EXPECT_STREQ(expert[0x23], "centoldstyle");
  const char* const* standard = standardEncodingNames();
  int named = 0;
  for (int code = 0; code < 256; ++code) named += standard[code] != nullptr;
  EXPECT_EQ(named, 149);
  EXPECT_STREQ(standard[0x27], "quoteright");
  EXPECT_STREQ(standard[0xE1], "AE");
  for (const char* other : {"StandardEncoding", "Identity-H", ""}) {
    EXPECT_EQ(raisedCode([&] { (void)glyphNamesForEncoding(other); }), kMalformedData) << other;
  }
}

class EncodingTextMapTest : public store::testing::PdfTest {
 protected:
  // The values of codes 0-255 through the map's nextUnicode.
  static std::vector<uint32_t> read(const TextMap& map) {
    std::vector<uint32_t> values;
    for (int code = 0; code < 256; ++code) {
      uint8_t byte = static_cast<uint8_t>(code);
      const uint8_t* cursor = &byte;
      // nextUnicode moves the cursor it is given. With a single byte on offer it must use up
      // exactly that byte, which the next check confirms. The null argument means that the space
      // flag is not wanted.
      values.push_back(map.nextUnicode(cursor, &byte + 1, nullptr).value);
      EXPECT_EQ(cursor, &byte + 1);
    }
    return values;
  }
};

TEST_F(EncodingTextMapTest, AppliesDifferencesThroughTheGlyphList) {
  const uint16_t* win = textTableForEncoding("WinAnsiEncoding");
  struct Case {
    const char* differences;
    std::vector<std::pair<int, uint32_t>> changed;
  };
  // A number sets the current code; each name after it takes that code and moves on by one, even
  // if the name stands for nothing. In the first case B and C land on 65 and 66, and D at 300 is
  // dropped. In the long case /u1F600 uses up 66 without changing it, so /uni0041.sc lands on 67.
  // /B after 255 would be code 256 and is dropped too.
  const Case cases[] = {
      {"[65 /B /C 300 /D]", {{65, 'B'}, {66, 'C'}}},
      // A name that stands for no character keeps the base value.
      {"[97 /g42 /fi]", {{98, 0xFB01}}},
      // The uni and u forms, before a suffix too; invalid hexadecimal,
      // surrogates and values past U+FFFF stand for nothing.
      {"[65 /uni05D0 /u1F600 /uni0041.sc /a.sc /uniD800 /uni00420043 /uni004a /u0416 /uni05D]",
       {{65, 0x05D0}, {67, 'A'}, {68, 'a'}, {70, 'B'}, {72, 0x0416}}},
      {"[255 /A /B]", {{255, 'A'}}},
      {"[-1 /A 32 /Euro]", {{32, 0x20AC}}},
      {"[]", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.differences);
    EncodingTextMap map(win, store::Array(parse(c.differences)));
    // The expectation starts as a copy of the whole base table, so a change to a code that the
    // case does not list fails as well.
    std::vector<uint32_t> want(win, win + 256);
    for (const auto& [code, value] : c.changed) want[code] = value;
    EXPECT_EQ(read(map), want);
    EXPECT_TRUE(map.hasUnicode());
  }
  // A string or an array among the names is refused, and so is a code that is not an integer. The
  // constructor does the reading, so it has to run inside the lambda.
  for (const char* bad : {"[65 (B)]", "[65 [/B]]", "[1.5 /A]"}) {
    EXPECT_EQ(raisedCode([&] { EncodingTextMap map(win, store::Array(parse(bad))); }),
              kMalformedData)
        << bad;
  }
}

TEST_F(EncodingTextMapTest, IdentityMapIsNotUnicode) {
  RCPtr<EncodingTextMap> map = makeIdentityTextMap(context);
  std::vector<uint32_t> want;
  for (uint32_t code = 0; code < 256; ++code) want.push_back(code);
  EXPECT_EQ(read(*map), want);
  EXPECT_FALSE(map->hasUnicode());
  EXPECT_EQ(map->memoryCost(), 524u);
  const uint8_t bytes[] = {32, 33};
  // Both calls share the cursor: the first reads 32 and leaves it at 33 for the second. The flag
  // is still true from the first call, so the last check shows that the map clears it for other
  // codes and does not merely set it.
  const uint8_t* cursor = bytes;
  bool space = false;
  (void)map->nextUnicode(cursor, bytes + 2, &space);
  EXPECT_TRUE(space);
  (void)map->nextUnicode(cursor, bytes + 2, &space);
  EXPECT_FALSE(space);
}

}  // namespace
}  // namespace quorrin::pdf::text
