/*
 * Checks the conversion between PDF date texts and milliseconds in both directions, and two small
 * helpers for integer text and blend mode names. Expected times are built from UTC components
 * through one helper, so parsed values can be compared as plain integers. Rejected texts must also
 * leave the caller's output alone.
 */
#include "pdf/annotations/pdf_date.h"

#include <gtest/gtest.h>

#include "foundation/date.h"

namespace empdf {
namespace {

int64_t at(int y, int mo, int d, int h, int mi, int s) { return uft::Date::fromComponents(y, mo, d, h, mi, s, 0); }

TEST(PDFDateTest, ReadsFieldsDefaultsAndTimeZones) {
  struct Case {
    const char* text;
    int64_t expected;
  } cases[] = {
      {"D:20230115083005Z", at(2023, 1, 15, 8, 30, 5)},
      {"20230115083005", at(2023, 1, 15, 8, 30, 5)},
      {"D:2023", at(2023, 1, 1, 0, 0, 0)},
      {"D:202307", at(2023, 7, 1, 0, 0, 0)},
      // The offset is applied: 08:30:05 at +05'00' is 03:30:05 UTC.
      {"D:20230115083005+05'00'", at(2023, 1, 15, 3, 30, 5)},
      {"D:20230115083005-01'30", at(2023, 1, 15, 10, 0, 5)},
      {"D:2023AB15", at(2023, 1, 15, 0, 0, 0)},
      {"D:20230115083", at(2023, 1, 15, 8, 0, 0)},
  };
  // Missing or unreadable months and days become 1, and times 0. Fields sit at fixed places, so 15
  // is still the day after the unreadable AB, and a lone last digit is dropped.
  for (const Case& c : cases) {
    int64_t millis = -1;
    ASSERT_TRUE(parsePDFDate(c.text, millis)) << c.text;
    EXPECT_EQ(millis, c.expected) << c.text;
  }
}

TEST(PDFDateTest, RejectsTextsThatAreNoDateOrOutOfRange) {
  for (const char* text : {"D:23", "D:YYYY0101", "", "D:20231301", "D:20230001", "D:20230132", "D:2023011525"}) {
    // A sentinel that shows whether a failed parse wrote to its output.
    int64_t millis = 7;
    EXPECT_FALSE(parsePDFDate(text, millis)) << text;
    EXPECT_EQ(millis, 7) << text;
  }
}

TEST(PDFDateTest, WritesUTCWithItsZoneAndReadsBack) {
  // The text holds whole seconds, so the extra 250 ms are lost.
  const int64_t value = at(2023, 1, 15, 8, 30, 5) + 250;
  EXPECT_EQ(formatPDFDate(value), "D:20230115083005Z");
  int64_t back = 0;
  ASSERT_TRUE(parsePDFDate(formatPDFDate(value), back));
  EXPECT_EQ(back, value - 250);
}

TEST(PDFDateTest, IntegerTextAndBlendModeNames) {
  char buffer[4];
  EXPECT_EQ(intToText(buffer, 4, 123), 3);
  EXPECT_STREQ(buffer, "123");
  // Four digits and the terminator need five bytes, so a star replaces the number.
  EXPECT_EQ(intToText(buffer, 4, 1234), 1);
  EXPECT_STREQ(buffer, "*");
  EXPECT_EQ(intToText(buffer, 4, -12), 3);
  EXPECT_STREQ(buffer, "-12");
  EXPECT_EQ(intToText(buffer, 1, 5), 0);
  EXPECT_EQ(blendModeName(0), "Normal");
  EXPECT_EQ(blendModeName(1), "Multiply");
  EXPECT_EQ(blendModeName(15), "Luminosity");
  EXPECT_EQ(blendModeName(16), "Normal");
  EXPECT_EQ(blendModeName(-1), "Normal");
}

}  // namespace
}  // namespace empdf
