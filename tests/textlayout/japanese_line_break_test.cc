#include "textlayout/japanese_line_break.h"

#include <gtest/gtest.h>

#include "text/unicode_properties.h"

namespace mtext::cts {
namespace {

TEST(JapaneseLineBreak, NormalAndStrictClasses) {
  struct Case {
    int32_t code;
    int32_t normal;  // -1: the default class
    int32_t strict;
  };
  const Case cases[] = {
      {0x3041, 12, 4},  // small a: its own class, or a closing one under strict rules
      {0x0021, 11, 4},  {0x0028, 11, 0}, {0xFF08, 0, 0}, {0x2026, 13, 13},
      {0x00A7, 32, 0},  {0xFFE5, 12, 0}, {0x3002, 4, 4}, {0x0041, -1, -1},
      {0x3042, -1, -1},  // a full-size kana is not in the tables
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const int32_t fallback = defaultLineBreakClass(c.code);
    EXPECT_EQ(japaneseNormalLineBreakClass(nullptr, c.code), c.normal < 0 ? fallback : c.normal);
    EXPECT_EQ(japaneseStrictLineBreakClass(nullptr, c.code), c.strict < 0 ? fallback : c.strict);
  }
}

}  // namespace
}  // namespace mtext::cts
