/*
 * Checks the conversions between UTF-8 and UTF-16 and the helpers that measure or cut UTF-8 text.
 * Two tables, one of well-formed and one of malformed input, drive both decoding routes: the
 * general one replaces bad sequences with U+FFFD, and the fast one must refuse them. Each
 * conversion first asks for the output length and then fills a buffer of that size, so the length
 * functions and the converters are tested against each other. The last tests cover short buffers,
 * sequences cut by the end of the text, and stepping by UTF-16 units.
 */
#include "foundation/utf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exact_copy.h"

namespace {

using Units = std::vector<uint16_t>;

// The code units of a UTF-16 literal.
Units units(const std::u16string& text) { return Units(text.begin(), text.end()); }

Units toUTF16(const std::string& utf8) {
  auto input = exactCopy(utf8);
  size_t count = uft::utf16LengthOfUTF8(input.begin(), utf8.size());
  Units out(count);
  // The decoder must return exactly the count computed beforehand, for malformed text as well, or
  // buffers sized by that count would not fit.
  EXPECT_EQ(uft::decodeUTF8To16(input.begin(), utf8.size(), out.data(), count), count);
  return out;
}

std::string toUTF8(const Units& utf16) {
  auto input = exactCopy(utf16);
  // The encoder takes no capacity, so the string must have its full length before the call.
  std::string out(uft::utf8LengthOfUTF16(input.begin(), utf16.size()), '\0');
  uft::encodeUTF16To8(input.begin(), utf16.size(), out.data());
  return out;
}

struct DecodeCase {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

// Well-formed text of every sequence length.
const DecodeCase kWellFormed[] = {
    {"empty", "", u""},
    {"ascii", "A", u"\x0041"},
    {"two bytes", "\xC3\xA9", u"\x00E9"},
    {"three bytes", "\xE2\x82\xAC", u"\x20AC"},
    {"four bytes", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
    {"smallest two-byte", "\xC2\x80", u"\x0080"},
    {"largest BMP", "\xEF\xBF\xBF", u"\xFFFF"},
    {"replacement character itself", "\xEF\xBF\xBD", u"\xFFFD"},
    {"largest code point", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
    {"embedded NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    {"long ascii runs", "abcdefghijklmnopq\xC3\xA9xyz0123456789",
     u"abcdefghijklmnopq\x00E9xyz0123456789"},
};

// Malformed sequences: one U+FFFD each, the next valid character kept.
// Overlong forms never decode, to ASCII or anything else.
const DecodeCase kMalformed[] = {
    {"stray continuation", "\x80\x41", u"\xFFFD\x0041"},
    {"cut two-byte before ascii", "\xC3\x41", u"\xFFFD\x0041"},
    {"cut three-byte before ascii", "\xE2\x82\x41", u"\xFFFD\x0041"},
    {"cut four-byte before ascii", "\xF0\x9F\x98\x41", u"\xFFFD\x0041"},
    {"cut before a lead byte", "\xE2\x82\xC3\xA9", u"\xFFFD\x00E9"},
    {"cut by the end", "a\xE2\x82", u"a\xFFFD"},
    {"lead byte F5", "\xF5\x41", u"\xFFFD\x0041"},
    {"lead byte FF", "\xFF", u"\xFFFD"},
    {"overlong A", "\xC1\x81", u"\xFFFD\xFFFD"},
    {"overlong slash 2", "\xC0\xAF", u"\xFFFD\xFFFD"},
    {"overlong slash 3", "\xE0\x80\xAF", u"\xFFFD\xFFFD\xFFFD"},
    {"overlong slash 4", "\xF0\x80\x80\xAF", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
    {"overlong U+07FF", "\xE0\x9F\xBF", u"\xFFFD\xFFFD\xFFFD"},
    {"encoded surrogate", "\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
    {"more continuations than leads", "\xC3\xA9\xA9\xA9", u"\x00E9\xFFFD\xFFFD"},
};

// The single-pass path must accept exactly the well-formed texts.
void expectFastPath(const DecodeCase& c, bool wellFormed) {
  auto input = exactCopy(c.utf8);
  // The guess is the right length just for well-formed text. For other input it merely sizes the
  // buffer, and the decoder has to stay within it and return false.
  size_t guess = uft::utf16LengthIfWellFormed(input.begin(), c.utf8.size());
  Units out(guess);
  bool accepted = uft::decodeWellFormedUTF8To16(input.begin(), c.utf8.size(), out.data(), guess);
  EXPECT_EQ(accepted, wellFormed);
  // After a refusal the buffer may hold anything, so it is compared only on success.
  if (accepted) {
    EXPECT_EQ(out, units(c.utf16));
  }
}

TEST(UTFTest, UTF8ToUTF16) {
  for (const DecodeCase& c : kWellFormed) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(toUTF16(c.utf8), units(c.utf16));
    expectFastPath(c, true);
  }
  for (const DecodeCase& c : kMalformed) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(toUTF16(c.utf8), units(c.utf16));
    // The length pass must count one unit for each U+FFFD that decoding will write.
    EXPECT_EQ(uft::utf16LengthOfUTF8(exactCopy(c.utf8).begin(), c.utf8.size()), c.utf16.size());
    expectFastPath(c, false);
  }
}

// The decoders read ASCII a word of eight bytes at a time and count units
// in blocks of 64: each case must decode the same wherever it falls in a
// word, with ASCII on both sides and text running past a block's end.
TEST(UTFTest, SequencesDecodeTheSameAtEveryOffsetOfAWord) {
  const std::string suffix(70, 'z');
  for (bool wellFormed : {true, false}) {
    // The two tables differ in length and so in type; copying each into a vector gives the
    // conditional one type to return.
    for (const DecodeCase& c : wellFormed ? std::vector<DecodeCase>(std::begin(kWellFormed), std::end(kWellFormed))
                                          : std::vector<DecodeCase>(std::begin(kMalformed), std::end(kMalformed))) {
      // Offsets 0 to 7 cover each position in an eight-byte word; 8 and 9 put a whole word of
      // ASCII before the case.
      for (size_t offset = 0; offset <= 9; ++offset) {
        SCOPED_TRACE(std::string(c.name) + " at offset " + std::to_string(offset));
        std::string prefix(offset, 'a');
        // The added letters are ASCII, so each is one byte and one unit. A row ending in a cut
        // sequence keeps its expected units, since the 'z' that follows breaks it off just as the
        // end of the text did.
        DecodeCase placed{c.name, prefix + c.utf8 + suffix,
                          std::u16string(prefix.begin(), prefix.end()) + c.utf16 +
                              std::u16string(suffix.begin(), suffix.end())};
        EXPECT_EQ(toUTF16(placed.utf8), units(placed.utf16));
        expectFastPath(placed, wellFormed);
      }
    }
  }
}

TEST(UTFTest, DecodingStopsAtTheCapacity) {
  const std::string text =
      "ab\xF0\x9F\x98\x80"
      "cdefghijkl";
  auto input = exactCopy(text);
  // The filler 0x7777 reveals whether a slot was written.
  Units out(3, 0x7777);
  // "ab" takes two of the three units and the next character needs two more, so decoding stops at
  // 2. It does not skip ahead to put 'c' in the free slot.
  EXPECT_EQ(uft::decodeUTF8To16(input.begin(), text.size(), out.data(), 3), 2u);  // no half pair
  EXPECT_EQ(out, (Units{'a', 'b', 0x7777}));
}

struct EncodeCase {
  const char* name;
  std::u16string utf16;
  std::string utf8;
};

// The first rows sit on the edges of the sequence lengths: 0x7F is the last one-byte unit, 0x7FF
// the last two-byte one and 0x800 the first three-byte one. In "two highs then low" the first
// 0xD800 is alone and becomes U+FFFD, while the second pairs with 0xDC00 to give U+10000, the
// bytes F0 90 80 80.
const EncodeCase kEncodeCases[] = {
    {"empty", u"", ""},
    {"one byte", u"\x0041\x007F", "\x41\x7F"},
    {"two bytes", u"\x00E9\x07FF", "\xC3\xA9\xDF\xBF"},
    {"three bytes", u"\x0800\x20AC\xFFFF", "\xE0\xA0\x80\xE2\x82\xAC\xEF\xBF\xBF"},
    {"pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
    {"largest pair", u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
    {"NUL unit", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
    // Lone surrogates become U+FFFD and the next unit is kept.
    {"high surrogate last", u"\xD800", "\xEF\xBF\xBD"},
    {"low surrogate before ascii", u"\xDC00\x0041", "\xEF\xBF\xBD\x41"},
    {"high surrogate before ascii", u"\xD800\x0041", "\xEF\xBF\xBD\x41"},
    {"two highs then low", u"\xD800\xD800\xDC00", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
    {"reversed pair", u"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD"},
};

TEST(UTFTest, UTF16ToUTF8) {
  for (const EncodeCase& c : kEncodeCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(toUTF8(units(c.utf16)), c.utf8);
  }
}

TEST(UTFTest, WellFormedTextRoundTrips) {
  // Holds one character of each UTF-8 length from one to four bytes, plus a final ASCII letter.
  const std::string text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
  EXPECT_EQ(toUTF8(toUTF16(text)), text);
}

TEST(UTFTest, WholeLength) {
  struct Case {
    std::string bytes;
    size_t want;
  };
  // The result is the length without a sequence that the end cuts off. In "ab\xE2" the lead byte
  // asks for three bytes and has one, so 2 is left; with all three present the whole 5 bytes
  // count.
  const Case kCases[] = {
      {"", 0},          {"ab\xE2", 2}, {"ab\xE2\x82\xAC", 5}, {"a\xF0\x9F\x98", 1},
      {"a\x80", 2},      // a stray byte is complete: it decodes to U+FFFD
      {"a\xC3\x41", 3},  // a broken sequence is not a cut one
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(uft::utf8WholeLength(exactCopy(c.bytes).begin(), c.bytes.size()), c.want);
  }
}

TEST(UTFTest, Advance) {
  struct Case {
    std::string bytes;
    size_t units;
    size_t want;
  };
  // Each row gives a budget of UTF-16 units and the number of bytes it covers. The first character
  // takes four bytes and two units, so a budget of 1 covers nothing, 2 covers 4 bytes and 3 also
  // takes the 'a' for 5. A budget beyond the text, such as 9, stops at its end.
  const Case kCases[] = {
      {"\xF0\x9F\x98\x80\x61", 0, 0},
      {"\xF0\x9F\x98\x80\x61", 1, 0},  // never splits a pair
      {"\xF0\x9F\x98\x80\x61", 2, 4},
      {"\xF0\x9F\x98\x80\x61", 3, 5},
      {"\xF0\x9F\x98\x80\x61", 9, 5},
      {"\xC3\xA9\xE2\x82\xAC", 1, 2},
      {"\x80\x41", 1, 1},
      {"a\xF0\x9F", 2, 3},  // a cut sequence counts one unit and ends the text
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.units);
    EXPECT_EQ(uft::utf8Advance(exactCopy(c.bytes).begin(), c.bytes.size(), c.units), c.want);
  }
}

}  // namespace
