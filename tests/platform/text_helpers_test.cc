/*
 * Checks base64, percent and URL coding and date text against fixed inputs with known results. The
 * forms that return an object are checked for the difference between null and empty, the Into
 * forms for the count they return and for the bytes they must leave alone beyond the capacity.
 * Table loops put the current input into SCOPED_TRACE, so a failure tells which row broke. The
 * tests share nothing but constant data and can run in any order.
 */
#include "platform/text_helpers.h"

#include <string>

#include <gtest/gtest.h>

#include "recording_stream_client.h"

namespace dp {
namespace {

using dptest::bytesOf;

// RFC 4648 section 10.
struct Base64Vector {
  const char* bytes;
  const char* encoded;
};
constexpr Base64Vector kRfc4648[] = {
    {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
};

TEST(Base64Test, Rfc4648Vectors) {
  for (const Base64Vector& v : kRfc4648) {
    SCOPED_TRACE(v.bytes);
    // strlen leaves out the terminator, so the first vector is a Data of length zero over a real
    // pointer and must encode to an empty text.
    EXPECT_EQ(bytesOf(base64Encode(Data(v.bytes, strlen(v.bytes)))), v.encoded);
    Data decoded = base64Decode(String(v.encoded));
    // The empty vector decodes to no bytes but still to an object; null is kept for null input.
    EXPECT_FALSE(decoded.isNull());
    EXPECT_EQ(bytesOf(decoded), v.bytes);
  }
}

TEST(Base64Test, AllByteValuesRoundTrip) {
  std::string bytes;
  // Running down from 255 puts the bytes with the high bit first and the zero byte last, so sign
  // extension or stopping at a zero would both show.
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(255 - i));
  String encoded = base64Encode(Data(bytes.data(), bytes.size()));
  // 256 bytes are 85 groups of three and one byte over, which makes 86 groups of four characters:
  // 344.
  EXPECT_EQ(encoded.length(), 344u);
  EXPECT_EQ(bytesOf(base64Decode(encoded)), bytes);
}

// Foreign bytes are dropped before the characters are grouped, so a space inside a group does not
// shift it. Of an incomplete last group, two characters give one byte and three give two.
TEST(Base64Test, DecodingSkipsForeignBytesAndStopsAtPad) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case kCases[] = {
      {"QUJD", "ABC"},
      {"QU JD", "ABC"},
      {"Q\r\nUJ\tD\n", "ABC"},
      {"QQ==", "A"},
      {"QQ", "A"},              // no padding
      {"QUI", "AB"},
      {"QUJDRA==QUJD", "ABCD"},  // stops at the first "="
      {"Q", ""},                 // a lone character gives nothing
      {"-_*!", ""},              // URL-safe characters are not in the alphabet
      {"=QUJD", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(bytesOf(base64Decode(String(c.text))), c.want);
  }
}

TEST(Base64Test, IntoFormsCountAllAndStoreWhatFits) {
  uint8_t bytes[4] = {9, 9, 9, 9};
  // The eight characters hold four bytes. The capacity limits only what is stored, not the count
  // returned, so a call with null and 0 measures the size needed.
  EXPECT_EQ(base64DecodeInto("QUJDRA==", bytes, 2), 4);
  EXPECT_EQ(bytes[0], 'A');
  EXPECT_EQ(bytes[1], 'B');
  EXPECT_EQ(bytes[2], 9);  // beyond the capacity: untouched
  EXPECT_EQ(base64DecodeInto("QUJDRA==", nullptr, 0), 4);

  char text[5] = "____";
  // Four bytes make eight characters, of which three fit. No terminator is added: text[3] keeps
  // its underscore, and the string below ends at the zero that came with the literal.
  EXPECT_EQ(base64EncodeInto(reinterpret_cast<const uint8_t*>("ABCD"), 4, text, 3), 8u);
  EXPECT_EQ(std::string(text), "QUJ_");
  EXPECT_EQ(base64EncodeInto(reinterpret_cast<const uint8_t*>("ABCD"), 4, nullptr, 0), 8u);
}

TEST(Base64Test, NullGivesNull) {
  EXPECT_TRUE(base64Decode(String()).isNull());
  EXPECT_TRUE(base64Encode(Data()).isNull());
  Data empty = base64Decode(String(""));
  EXPECT_FALSE(empty.isNull());
  EXPECT_EQ(empty.length(), 0u);
}

TEST(PercentDecodeTest, Cases) {
  struct Case {
    const char* text;
    // Number of decoded bytes, or -1 when a "%" has no hexadecimal digit after it.
    ptrdiff_t wantCount;
    const char* want;
  };
  const Case kCases[] = {
      {"a%20b+c", 5, "a b c"},
      {"%41%62%7e", 3, "Ab~"},
      {"100%25", 4, "100%"},
      {"%4g", 3, "%4g"},     // one digit: kept as text, the g is not swallowed
      {"%4", 2, "%4"},       // one digit at the end
      {"x%a%41", 4, "x%aA"},
      {"%zz", -1, ""},       // no digit after "%"
      {"ab%", -1, ""},
      {"%%41", -1, ""},
      {"", 0, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    uint8_t buffer[16] = {};
    ptrdiff_t count = percentDecodeInto(c.text, buffer, sizeof buffer);
    EXPECT_EQ(count, c.wantCount);
    // A count of -1 would turn into a huge length in the std::string constructor, so only valid
    // results are compared. The measuring call must agree with the storing one.
    if (count >= 0) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), count), c.want);
      EXPECT_EQ(percentDecodeInto(c.text, nullptr, 0), count);
    }
  }
}

TEST(PercentDecodeTest, StoresOnlyWhatFits) {
  uint8_t buffer[3] = {7, 7, 7};
  // The escape becomes one byte, so the text decodes to five: a, space, b, c, d.
  EXPECT_EQ(percentDecodeInto("a%20bcd", buffer, 2), 5);
  EXPECT_EQ(buffer[0], 'a');
  EXPECT_EQ(buffer[1], ' ');
  EXPECT_EQ(buffer[2], 7);
}

// Slash, colon and tilde pass through unescaped, while the other punctuation in this text is
// escaped. Escaping "+" matters because decoding turns a bare "+" into a space.
TEST(UrlCodingTest, EncodeAndDecode) {
  EXPECT_EQ(bytesOf(urlEncode(String("a b/c:d@e+f%g#h?i&j;k^l~"))),
            "a%20b/c:d%40e%2Bf%25g%23h%3Fi%26j%3Bk%5El~");
  // Encoding works on UTF-8 bytes: the last letter is two bytes and gives two escapes, with
  // capital digits.
  EXPECT_EQ(bytesOf(urlEncode(String("caf\xC3\xA9"))), "caf%C3%A9");
  EXPECT_EQ(bytesOf(urlDecode(String("a%20b+c%2Fd%2B"))), "a b c/d+");
  // A "%" not followed by two hexadecimal digits stays as text.
  EXPECT_EQ(bytesOf(urlDecode(String("%4g %zz 100% %%41 %4"))), "%4g %zz 100% %A %4");
  EXPECT_EQ(bytesOf(urlDecode(urlEncode(String("x y+z")))), "x y+z");
  EXPECT_TRUE(urlEncode(String()).isNull());
  EXPECT_TRUE(urlDecode(String()).isNull());
}

TEST(DateTest, FormatAndParse) {
  struct Case {
    const char* text;
    // Milliseconds since the start of 1970 in UTC; earlier moments are negative.
    int64_t millis;
  };
  const Case kCases[] = {
      {"1970-01-01T00:00:01Z", 1000},
      {"2001-09-09T01:46:40Z", 1000000000000},
      {"1969-12-31T23:59:59Z", -1000},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseDate(String(c.text)), c.millis);
    EXPECT_EQ(bytesOf(formatDate(c.millis)), c.text);
  }
  // An offset is subtracted: 03:46:40 at two hours ahead is 01:46:40 UTC, the second row of the
  // table.
  EXPECT_EQ(parseDate(String("2001-09-09T03:46:40+02:00")), 1000000000000);
  // Zero stands both for the epoch itself and for text that is no date, so the result alone does
  // not tell the two apart.
  EXPECT_EQ(parseDate(String("1970-01-01T00:00:00Z")), 0);
  EXPECT_EQ(parseDate(String("not a date")), 0);
  EXPECT_EQ(parseDate(String("99")), 0);
  EXPECT_EQ(parseDate(String()), 0);
  // A Java long at its limits prints without wrapping.
  EXPECT_EQ(bytesOf(formatDate(INT64_MAX)), "292277024-08-17T07:12:55Z");
  // Seconds are rounded down, also below zero: the value ends in 808 milliseconds before the
  // epoch, which is 192 milliseconds after the second printed.
  EXPECT_EQ(bytesOf(formatDate(INT64_MIN)), "-292275055-05-16T16:47:04Z");
}

}  // namespace
}  // namespace dp
