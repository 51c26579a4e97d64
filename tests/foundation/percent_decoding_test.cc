/*
 * Runs percent decoding under four option sets and compares the results on escapes where those
 * sets differ. One table drives the appending form, and a separate test covers the form that
 * writes into a fixed buffer.
 */
#include "foundation/percent_decoding.h"

#include <gtest/gtest.h>

#include <string>

namespace uft {
namespace {

// The first flag turns a plus sign into a space. The third makes an escaped slash or zero byte
// fail, and the fourth leaves those two escaped, with upper-case hex digits.
constexpr PercentDecoding kText = {true, LoneEscape::kText, false, false};
constexpr PercentDecoding kDigitNeeded = {true, LoneEscape::kFailWithoutDigit, false, false};
constexpr PercentDecoding kPath = {false, LoneEscape::kFail, true, false};
constexpr PercentDecoding kUrlPart = {false, LoneEscape::kReplace, false, true};

struct Case {
  const PercentDecoding* how;
  const char* text;
  const char* want;  // null: the decoding fails
};

// Each caller's options on the escapes that tell them apart.
const Case kCases[] = {
    {&kText, "a%20b+c", "a b c"},
    {&kText, "%4g%", "%4g%"},
    {&kText, "%e2%82%AC", "\xE2\x82\xAC"},
    {&kDigitNeeded, "%4g", "%4g"},
    {&kDigitNeeded, "%zz", nullptr},
    {&kDigitNeeded, "50%", nullptr},
    {&kPath, "a+b%20c", "a+b c"},
    {&kPath, "a%2Fb", nullptr},
    {&kPath, "a%00", nullptr},
    {&kPath, "%4", nullptr},
    {&kUrlPart, "a%2fb%00c%41", "a%2Fb%00cA"},
    {&kUrlPart, "%4gx", "\x04x"},
    {&kUrlPart, "%zzx", "?x"},
    {&kUrlPart, "ab%4", "ab?"},
    {&kUrlPart, "a+b", "a+b"},
};

TEST(PercentDecodingTest, EveryModeOnItsEscapes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    // The leading "<" shows that decoding appends to what is there, and that a failure leaves the
    // string as it was.
    std::string out = "<";
    bool decoded =
        percentDecodeAppend(c.text, std::char_traits<char>::length(c.text), *c.how, &out);
    ASSERT_EQ(decoded, c.want != nullptr);
    EXPECT_EQ(out, c.want ? std::string("<") + c.want : std::string("<"));
  }
}

TEST(PercentDecodingTest, CountsPastTheCapacityAndStoresWhatFits) {
  const char text[] = "%41%42%43";
  uint8_t buffer[2] = {0, 0};
  // The result is the full decoded length, 3, although only 2 bytes are stored; a result above the
  // capacity tells the caller that the output was cut.
  EXPECT_EQ(percentDecodeRange(text, text + 9, kText, buffer, sizeof buffer), 3);
  EXPECT_EQ(buffer[0], 'A');
  EXPECT_EQ(buffer[1], 'B');
}

}  // namespace
}  // namespace uft
