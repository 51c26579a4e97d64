/*
 * Checks the scanners that read numbers, names, tokens and blanks from a range of bytes given by a
 * begin and an end pointer. Most of them return the position where they stopped, so the tests turn
 * that into a count of consumed bytes and compare it together with the value written. The tables
 * cover the grammar and its limits, and a later sweep cuts sample inputs at every length and sends
 * the pieces through the scanners. The name and token tests and that sweep create Values and
 * therefore run in the balance fixture. The last test repeats a few number cases under a locale
 * with a decimal comma.
 */
#include "foundation/scanner.h"

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "exact_copy.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "runtime_balance.h"
#include "test_text.h"

namespace {

using uft::String;
using uft::Value;

constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Preset for out arguments. No table expects 7777, so a value that is still there proves that the
// scanner wrote nothing.
constexpr int32_t kUntouched = 7777;

// --- Integers ---

TEST(ScannerTest, Integers) {
  struct Case {
    const char* text;
    size_t consumed;  // 0: nothing, out untouched
    int32_t value;
  };
  // A sign without a digit consumes nothing, not even the sign. Overflow does not end the scan
  // early: 2147483648 is one above the maximum, yet its 10 bytes are consumed and the value stays
  // at 2147483647.
  const Case kCases[] = {
      {"", 0, 0},
      {"-", 0, 0},
      {"+", 0, 0},
      {" 5", 0, 0},  // blanks are not skipped
      {"x1", 0, 0},
      {"+12x", 3, 12},
      {"-0", 2, 0},
      {"007", 3, 7},
      {"-42", 3, -42},
      {"2147483647", 10, kInt32Max},
      {"-2147483648", 11, kInt32Min},
      // Overflow saturates instead of wrapping to the other sign.
      {"2147483648", 10, kInt32Max},
      {"-2147483649", 11, kInt32Min},
      {"99999999999999999999999", 23, kInt32Max},
      {"-99999999999999999999999", 24, kInt32Min},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const auto bytes = exactCopy(std::string(c.text));
    int32_t out = kUntouched;
    const char* stop = uft::parseInt(bytes.begin(), &out, bytes.end());
    EXPECT_EQ(static_cast<size_t>(stop - bytes.begin()), c.consumed);
    EXPECT_EQ(out, c.consumed == 0 ? kUntouched : c.value);
  }
}

TEST(ScannerTest, Integers64) {
  struct Case {
    const char* text;
    size_t consumed;
    int64_t value;
  };
  // 9007199254740993 is 2^53 + 1, which a double cannot hold; a detour through floating point
  // would give 9007199254740992.
  const Case kCases[] = {
      {"-", 0, 0},
      {"+9007199254740993", 17, 9007199254740993LL},
      {"9223372036854775807", 19, kInt64Max},
      {"-9223372036854775808", 20, kInt64Min},
      {"9223372036854775808", 19, kInt64Max},
      {"-9223372036854775809", 20, kInt64Min},
      {"123456789012345678901234567890", 30, kInt64Max},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const auto bytes = exactCopy(std::string(c.text));
    int64_t out = kUntouched;
    const char* stop = uft::parseInt64(bytes.begin(), &out, bytes.end());
    EXPECT_EQ(static_cast<size_t>(stop - bytes.begin()), c.consumed);
    EXPECT_EQ(out, c.consumed == 0 ? kUntouched : c.value);
  }
}

// --- The number grammar ---

TEST(ScannerTest, Doubles) {
  struct Case {
    const char* text;
    size_t consumed;  // 0: no number
    double value;
  };
  // A point needs a digit on at least one side, so "1." and ".5" are numbers while "." is not. The
  // exponent 4294967297 is 2^32 + 1: wrapped to 32 bits it would become 1 and give 10 instead of
  // infinity. A zero mantissa has to stay 0 even with a huge exponent, where multiplying by
  // infinity would give NaN.
  const Case kCases[] = {
      // No number.
      {"", 0, 0},
      {".", 0, 0},
      {"-", 0, 0},
      {"+", 0, 0},
      {"-.", 0, 0},
      {"-.x", 0, 0},
      {"x1", 0, 0},
      {" 1", 0, 0},
      {"e5", 0, 0},
      // Mantissas.
      {"1.", 2, 1},
      {".5", 2, 0.5},
      {"-.5", 3, -0.5},
      {"+2", 2, 2},
      {"1.x", 2, 1},
      {"12.5.3", 4, 12.5},
      {"1 ", 1, 1},
      {"3.14159", 7, 3.14159},
      {"-12345678", 9, -12345678},         // 9 bytes: the exact integer path
      {"1234567890", 10, 1234567890},      // 10 bytes: the double path
      {"0.000000001", 11, 1e-9},
      {"-123456.7890", 12, -123456.789},
      // Exponents.
      {"1.5e2", 5, 150},
      {"1E-2", 4, 0.01},
      {"2e+3", 4, 2000},
      {".5e1", 4, 5},
      {"1.e1", 4, 10},
      {"1e", 2, 1},     // the range ends after the e: the e is consumed
      {"1e+", 1, 1},    // no digit after the sign: the e stays
      {"1ex", 1, 1},
      {"2em", 1, 2},    // a CSS unit that begins with e stays for the caller
      {"1e400", 5, kInf},
      {"-1e400", 6, -kInf},
      {"1e-400", 6, 0},
      // Exponents beyond any range saturate instead of wrapping around.
      {"1e4294967297", 12, kInf},
      {"1e-4294967297", 13, 0},
      {"0e99999999999", 13, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const auto bytes = exactCopy(std::string(c.text));
    double out = kUntouched;
    const char* stop = uft::parseDouble(bytes.begin(), &out, bytes.end());
    EXPECT_EQ(static_cast<size_t>(stop - bytes.begin()), c.consumed);
    // This comparison allows a difference of a few units in the last place, and equal infinities
    // pass.
    EXPECT_DOUBLE_EQ(out, c.consumed == 0 ? kUntouched : c.value);

    float outFloat = kUntouched;
    const char* stopFloat = uft::parseFloat(bytes.begin(), &outFloat, bytes.end());
    EXPECT_EQ(stopFloat, stop);
    // Unlike parseDouble, parseFloat does write when it finds no number: the expected result is
    // then 0, not the preset. A caller has to look at the returned position to tell this from a
    // real zero.
    EXPECT_FLOAT_EQ(outFloat, static_cast<float>(c.consumed == 0 ? 0.0 : c.value));
  }
}

TEST(ScannerTest, NulTerminatedNumbers) {
  struct Case {
    const char* text;
    double value;
  };
  // There is no end pointer here, so the terminating NUL bounds the text. Text without a number
  // gives 0, the same answer as a written zero, and trailing letters such as "px" are ignored.
  const Case kCases[] = {
      {"", 0}, {"x", 0}, {"1e2", 100}, {"-.5px", -0.5}, {"2.5abc", 2.5}, {"7e", 7},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(uft::cStringToDouble(c.text), c.value);
    EXPECT_FLOAT_EQ(String::toFloat(String::fromCString(c.text)), static_cast<float>(c.value));
  }
}

TEST(ScannerTest, BytesToFloat) {
  struct Case {
    const char* text;
    float value;
  };
  // Leading blanks are skipped for plain decimals, but an exponent hands the whole range to the
  // grammar, so " 13" gives 13 and " 1e3" gives 0. The literal with byte 0x80 is split in two
  // because the hex escape would otherwise take in the digit 5.
  const Case kCases[] = {
      {"", 0},
      {".", 0},
      {" 13", 13},
      {"  -2.5", -2.5f},
      {"+7", 7},
      {"\x80" "5", 5},           // bytes 0x80 and above count as blanks before the number
      {"12345.6789", 12345.6789f},  // 10 bytes: the double path
      {"1e3", 1000},             // exponents take the grammar
      {"1.5e-1", 0.15f},
      {" 1e3", 0},               // the grammar skips no blank
      {"1.2.3", 1.2f},           // a second point: the grammar reads 1.2
      {"1 2", 1},                // a blank inside: the grammar reads 1
      {"- 2", 0},
      {"abc", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const auto bytes = exactCopy(std::string(c.text));
    EXPECT_FLOAT_EQ(uft::bytesToFloat(bytes.begin(), bytes.length()), c.value);
  }
}

TEST(ScannerTest, BytesToFloatLeavesTheNextByteAlone) {
  // A number token inside a longer text: nothing after the range is read or
  // written, even on the path that handles exponents.
  char text[] = "1e3,5";
  EXPECT_FLOAT_EQ(uft::bytesToFloat(text, 3), 1000);
  EXPECT_STREQ(text, "1e3,5");
  char digitAfter[] = "1e37";
  // The length 3 covers "1e3" only. Reading one byte too far would take the exponent as 37.
  EXPECT_FLOAT_EQ(uft::bytesToFloat(digitAfter, 3), 1000);
  EXPECT_STREQ(digitAfter, "1e37");
}

// --- Names, tokens and blanks ---

class ScannerValueTest : public RuntimeBalanceTest {};

TEST_F(ScannerValueTest, NameTokens) {
  struct Case {
    const char* text;
    bool allowHyphen;
    size_t consumed;
    const char* name;
  };
  // The flag decides whether a hyphen belongs to the name: "font-size:" gives 9 bytes with it and
  // 4 without. A name may begin with a digit, and with the flag also with a hyphen, but the bytes
  // of a non-ASCII letter end it.
  const Case kCases[] = {
      {"font-size:", true, 9, "font-size"},
      {"font-size:", false, 4, "font"},
      {":x", true, 0, nullptr},
      {"", true, 0, nullptr},
      {"9ab_c d", false, 5, "9ab_c"},
      {"-x", true, 2, "-x"},
      {"\xC3\xA9", true, 0, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const auto bytes = exactCopy(std::string(c.text));
    // The integer 3 is a marker that must survive when no name is found.
    Value out = Value::fromInt(3);
    const char* stop = uft::scanNameToken(bytes.begin(), &out, c.allowHyphen, bytes.end());
    EXPECT_EQ(static_cast<size_t>(stop - bytes.begin()), c.consumed);
    if (c.name == nullptr) {
      EXPECT_EQ(out, Value::fromInt(3));
      continue;
    }
    ASSERT_TRUE(out.isString());
    // Names come back interned, shown by an atom index other than 0, whereas scanToken below
    // returns strings with index 0.
    EXPECT_NE(out.atomIndex(), 0u);
    EXPECT_EQ(textOf(out), c.name);
    EXPECT_EQ(out, String::atomFromCString(c.name)) << "the same atom";
  }
}

TEST_F(ScannerValueTest, Tokens) {
  struct Case {
    const char* text;
    size_t consumed;
    unsigned kind;
  };
  // A token runs to the next blank or to the end of the range. In the second case the tab stops it
  // after 3 bytes, two for the accented letter and one for x, and the non-ASCII bytes make the
  // string UTF-8.
  const Case kCases[] = {
      {"abc def", 3, uft::kKindASCII},
      {"\xC3\xA9x\ty", 3, uft::kKindUTF8},
      {" x", 0, 0},
      {"", 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const auto bytes = exactCopy(std::string(c.text));
    Value out;
    const char* stop = uft::scanToken(bytes.begin(), &out, bytes.end());
    EXPECT_EQ(static_cast<size_t>(stop - bytes.begin()), c.consumed);
    // A null out argument is allowed and skips the token, stopping at the same place.
    EXPECT_EQ(uft::scanToken(bytes.begin(), nullptr, bytes.end()), stop);
    if (c.consumed == 0) {
      EXPECT_TRUE(out.isNull());
      continue;
    }
    ASSERT_TRUE(out.isString());
    EXPECT_EQ(out.atomIndex(), 0u) << "a token is a plain string";
    EXPECT_EQ(out.block()->kind(), c.kind);
    EXPECT_EQ(textOf(out), std::string(c.text, c.consumed));
  }
}

TEST(ScannerTest, BlanksAndComma) {
  struct Case {
    // A std::string with an explicit length is needed for the case that begins with a NUL, which a
    // C string would cut to nothing.
    std::string text;
    size_t afterSpaces;
    size_t afterComma;
    int sawComma;
  };
  // At most one comma is taken, with blanks on either side: " , x" advances 3 bytes, while ",,x"
  // stops after the first comma. Byte 0x01 counts as a blank, but 0x80 does not, although
  // bytesToFloat skips it.
  const Case kCases[] = {
      {" , x", 1, 3, 1},
      {" x", 1, 1, 0},
      {",,x", 0, 1, 1},
      {"   ", 3, 3, 0},
      {"", 0, 0, 0},
      {"\x01 a", 2, 2, 0},
      {std::string("\0a", 2), 0, 0, 0},  // NUL is not a blank
      {"\x80", 0, 0, 0},
      {" ,", 1, 2, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const auto bytes = exactCopy(std::string(c.text));
    EXPECT_EQ(static_cast<size_t>(uft::skipSpaces(bytes.begin(), bytes.end()) - bytes.begin()),
              c.afterSpaces);
    // Starting from 9 shows that the flag is written in both cases, as 0 when there is no comma.
    int sawComma = 9;
    const char* stop = uft::skipSpacesAndComma(bytes.begin(), &sawComma, bytes.end());
    EXPECT_EQ(static_cast<size_t>(stop - bytes.begin()), c.afterComma);
    EXPECT_EQ(sawComma, c.sawComma);
    EXPECT_EQ(uft::skipSpacesAndComma(bytes.begin(), nullptr, bytes.end()), stop);
  }
}

TEST(ScannerTest, XMLNames) {
  struct Case {
    const char* text;
    bool isName;
  };
  // An empty range passes as a name, so a caller that needs at least one character has to check
  // the length itself. Digits, hyphens and points are accepted inside a name but not at its start.
  const Case kCases[] = {
      {"", true},         {"a1", true},  {"xml:lang", true}, {"\xC3\xA9t\xC3\xA9", true},
      {"_x.y-z", true},   {":", true},   {"1a", false},      {"-a", false},
      {".a", false},      {"a b", false}, {"a/b", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const auto bytes = exactCopy(std::string(c.text));
    EXPECT_EQ(uft::isXMLName(bytes.begin(), bytes.length()), c.isName);
  }
}

TEST(ScannerTest, CharClass) {
  // The White_Space code points of Unicode 6.2.
  const std::set<uint32_t> kWhiteSpace = {
      0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680, 0x180E,
      0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009,
      0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  // The bound lies beyond 0x3000, the highest white space in the set, so the gaps between the
  // listed code points are checked too.
  for (uint32_t cp = 0; cp < 0x3100; ++cp) {
    // Class 1 means white space and 0 anything else. The assertion ends the test at the first
    // mismatch instead of reporting thousands.
    ASSERT_EQ(uft::lookupCharClass(cp), kWhiteSpace.count(cp) ? 1 : 0) << std::hex << cp;
  }
  // Values past the last Unicode code point, 0x10FFFF, must also answer 0, so the lookup has to
  // cope with any 32-bit number.
  for (uint32_t cp : {0xFEFFu, 0xFFFFu, 0x10FFFFu, 0x110000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(uft::lookupCharClass(cp), 0) << std::hex << cp;
  }
}

// --- Truncated input: every prefix of every input, in a block of exactly its
// size, through every scanner. Under the address sanitizer any read or write
// past the end fails the test; the positions must stay inside the range.

TEST_F(ScannerValueTest, EveryPrefixStaysInsideItsRange) {
  // Cutting these texts leaves awkward endings, such as "+1.5e-" with a sign and no exponent
  // digit, or a lone 0xC3, the first half of a two-byte letter.
  const char* kInputs[] = {
      "-12345678", "1234567890123", "+1.5e-3x", "1e+", ".5E", "0.000000001e99", "12.5.3",
      "  -2.5",    "font-size: 12px", " , ,x",  "\xC3\xA9t\xC3\xA9 x", "9223372036854775808",
  };
  for (const char* input : kInputs) {
    const std::string text(input);
    // The bound is inclusive, so both the empty range and the full text are scanned.
    for (size_t n = 0; n <= text.size(); ++n) {
      const std::string prefix = text.substr(0, n);
      SCOPED_TRACE(prefix);
      const auto bytes = exactCopy(prefix);
      const char* b = bytes.begin();
      const char* e = bytes.end();
      int32_t i32 = 0;
      int64_t i64 = 0;
      double d = 0;
      float f = 0;
      int flag = 0;
      Value out;
      // Both scanNameToken and scanToken store into the same Value. Where both find something, the
      // second store must release the first string, or the fixture reports the missing bytes.
      for (const char* stop :
           {uft::parseInt(b, &i32, e), uft::parseInt64(b, &i64, e), uft::parseDouble(b, &d, e),
            uft::parseFloat(b, &f, e), uft::scanNameToken(b, &out, true, e),
            uft::scanToken(b, &out, e), uft::skipSpaces(b, e), uft::skipSpacesAndComma(b, &flag, e)}) {
        EXPECT_GE(stop, b);
        EXPECT_LE(stop, e);
      }
      (void)uft::bytesToFloat(b, bytes.length());
      (void)uft::isXMLName(b, bytes.length());
      // Catches a scanner that changes the input in place, for example by ending a number with a
      // temporary NUL.
      EXPECT_EQ(std::string(b, bytes.length()), prefix) << "the input is left as it was";
    }
  }
}

// --- Locale independence ---

TEST(ScannerTest, NumbersIgnoreTheLocale) {
  const char* kCommaLocales[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"};
  const char* chosen = nullptr;
  for (const char* name : kCommaLocales) {
    // A successful call already switches the locale of the whole process; a failed one returns
    // null and changes nothing, so skipping the test below leaves no trace.
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      chosen = name;
      break;
    }
  }
  if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";
  const auto bytes = exactCopy(std::string("2.5"));
  double out = 0;
  // A conversion that followed the locale would expect a comma, stop at the point and return 2
  // after one byte.
  EXPECT_EQ(uft::parseDouble(bytes.begin(), &out, bytes.end()), bytes.end());
  EXPECT_DOUBLE_EQ(out, 2.5);
  EXPECT_FLOAT_EQ(uft::bytesToFloat("1.5e1", 5), 15.0f);
  // Later tests in the same process would inherit the comma locale without this. The checks above
  // are EXPECTs, which do not return early, so a failure still reaches this line.
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace
