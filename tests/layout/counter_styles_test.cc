// Marker texts against the model of CSS counter styles in
// counter_style_model.py (tests/data/layout/counter_styles.txt).

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "foundation/string.h"
#include "layout/counter_styles.h"

namespace layout {
namespace {

// A row holds a style name, an integer and the expected text, split at the first two spaces only,
// so the text may itself contain spaces.
TEST(CounterStylesTest, AgreesWithTheModelOfCssCounterStyles) {
  std::ifstream table(BOOKENGINE_TEST_DATA "/layout/counter_styles.txt");
  ASSERT_TRUE(table.good());
  std::string line;
  int rows = 0;
  while (std::getline(table, line)) {
    const size_t first = line.find(' ');
    const size_t second = line.find(' ', first + 1);
    // One check covers both separators: in a line without a space, first is npos, first + 1 wraps
    // to 0, and the second search fails as well.
    ASSERT_NE(second, std::string::npos) << line;
    const std::string style = line.substr(0, first);
    const int32_t value = std::stoi(line.substr(first + 1, second - first - 1));
    const std::string expected = line.substr(second + 1);
    SCOPED_TRACE(line);
    const uft::Value text = formatCounter(uft::String::atomFromCString(style.c_str()), uft::Value::fromInt(value));
    if (expected == "-") {
      EXPECT_TRUE(text.isNull());
    } else {
      ASSERT_FALSE(text.isNull());
      EXPECT_EQ(std::string(uft::String::data(text), uft::String::length(text)), expected);
    }
    ++rows;
  }
  // A table that opens but holds no rows would otherwise pass with nothing compared.
  EXPECT_GT(rows, 0);
}

// A float is refused even when whole, as 3.0 is here.
TEST(CounterStylesTest, OnlyIntegersHaveAText) {
  const uft::Value decimal = uft::String::atomFromCString("decimal");
  EXPECT_TRUE(formatCounter(decimal, uft::Value::fromFloat(3)).isNull());
  EXPECT_TRUE(formatCounter(decimal, uft::String::fromCString("3")).isNull());
  EXPECT_TRUE(formatCounter(decimal, uft::Value()).isNull());
}

}  // namespace
}  // namespace layout
