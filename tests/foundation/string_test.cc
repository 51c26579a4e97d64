#include "foundation/string.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/runtime.h"
#include "foundation/string_buffer.h"
#include "test_text.h"

namespace {

using uft::String;
using uft::UTF16String;
using uft::Value;

unsigned kindOf(const Value& v) { return v.block()->kind(); }
std::vector<uint16_t> units(const Value& utf16) {
  return std::vector<uint16_t>(UTF16String::data(utf16),
                               UTF16String::data(utf16) + UTF16String::length(utf16));
}

constexpr unsigned kUTF8 = uft::kKindUTF8;
constexpr unsigned kASCII = uft::kKindASCII;
constexpr unsigned kBytes8 = uft::kKindBytes8;

// --- Kinds and layout ---

TEST(StringTest, KindsAndLayout) {
  struct Case {
    const char* name;
    Value made;
    unsigned kind;
    std::string bytes;
  };
  const Case kCases[] = {
      {"empty C string", String::fromCString(""), kASCII, ""},
      {"ASCII C string", String::fromCString("abc"), kASCII, "abc"},
      {"C string with 0xC3", String::fromCString("a\xC3\xA9"), kUTF8, "a\xC3\xA9"},
      {"bytes with NUL inside", String::fromBytes("a\0b", 3), kASCII, std::string("a\0b", 3)},
      {"kind-2 flag, non-ASCII", String::fromBytesWithKind("\x41\xC3", 2, false, true), kBytes8,
       "\x41\xC3"},
      {"no flag, non-ASCII", String::fromBytesWithKind("\x41\xC3", 2, false, false), kUTF8,
       "\x41\xC3"},
      {"kind-2 flag, ASCII", String::fromBytesWithKind("AB", 2, false, true), kASCII, "AB"},
      {"known ASCII", String::fromBytesWithKind("AB", 2, true, false), kASCII, "AB"},
      {"null bytes, length 0", String::fromBytesWithKind(nullptr, 0, false, false), kUTF8, ""},
      {"null bytes, kind 2", String::fromBytesWithKind(nullptr, 0, false, true), kBytes8, ""},
      {"kind-2 C string", String::fromCStringKind2("\xC3\xA9"), kBytes8, "\xC3\xA9"},
      {"kind-2 bytes, ASCII", String::fromBytesKind2("ab", 2), kASCII, "ab"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kindOf(c.made), c.kind);
    EXPECT_EQ(textOf(c.made), c.bytes);
    EXPECT_EQ(c.made.block()->payloadLength(), c.bytes.size() + 5);
    EXPECT_EQ(c.made.block()->count(), 1u);
    EXPECT_EQ(c.made.atomIndex(), 0u);
    EXPECT_EQ(String::data(c.made)[c.bytes.size()], '\0');
  }
  EXPECT_TRUE(String::fromCString(nullptr).isNull());
  EXPECT_TRUE(String::fromCStringKind2(nullptr).isNull());
}

// Long texts are scanned for non-ASCII bytes in blocks: a non-ASCII
// character anywhere, inside a block, at its edges or in the tail after the
// last block, makes the text UTF-8 and converts to its code point.
TEST(StringTest, NonASCIIFoundAnywhereInLongText) {
  for (size_t at : {size_t{0}, size_t{62}, size_t{63}, size_t{64}, size_t{127}, size_t{128},
                    size_t{150}, size_t{198}}) {
    SCOPED_TRACE(at);
    std::string text(200, 'a');
    text.replace(at, 2, "\xC3\xA9");
    Value made = String::fromBytes(text.data(), text.size());
    EXPECT_EQ(kindOf(made), kUTF8);
    std::vector<uint16_t> expected(199, 'a');
    expected[at] = 0xE9;
    EXPECT_EQ(units(UTF16String::fromString(made)), expected);
    EXPECT_EQ(units(UTF16String::fromUTF8Bytes(text.data(), text.size())), expected);
  }
  std::string ascii(200, 'b');
  Value made = String::fromBytes(ascii.data(), ascii.size());
  EXPECT_EQ(kindOf(made), kASCII);
  EXPECT_EQ(units(UTF16String::fromString(made)), std::vector<uint16_t>(200, 'b'));
}

TEST(StringTest, UnfilledBytesEndWithNUL) {
  Value s = String::fromBytes(nullptr, 3);
  EXPECT_EQ(kindOf(s), kUTF8);
  EXPECT_EQ(s.block()->payloadLength(), 8u);
  EXPECT_EQ(String::data(s)[3], '\0');
}

// --- Conversions between UTF-8 and UTF-16 values ---

TEST(StringTest, UTF16ToUTF8Values) {
  const uint16_t kEmpty[] = {0};
  Value empty = String::fromUTF16(kEmpty);
  ASSERT_FALSE(empty.isNull());
  EXPECT_EQ(String::length(empty), 0u);
  EXPECT_TRUE(String::fromUTF16Units(nullptr, 3).isNull());

  const uint16_t kText[] = {0x41, 0xE9, 0x20AC, 0xD83D, 0xDE00, 0};
  const std::string kUTF8Text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  EXPECT_EQ(textOf(String::fromUTF16(kText)), kUTF8Text);
  EXPECT_EQ(units(UTF16String::fromString(str(kUTF8Text))),
            std::vector<uint16_t>(kText, kText + 5));

  // A lone surrogate becomes U+FFFD and the unit after it is kept.
  const uint16_t kLone[] = {0xDC00, 0x41};
  EXPECT_EQ(textOf(String::fromUTF16Units(kLone, 2)), "\xEF\xBF\xBD\x41");
  // Conversions build kind 0 even for ASCII results.
  const uint16_t kHi[] = {0x48, 0x69};
  EXPECT_EQ(kindOf(String::fromUTF16Units(kHi, 2)), kUTF8);
}

TEST(StringTest, UTF16Values) {
  const uint16_t kZero[] = {0};
  Value empty = UTF16String::fromCodeUnits(kZero);
  ASSERT_FALSE(empty.isNull());
  EXPECT_EQ(kindOf(empty), uft::kKindUTF16);
  EXPECT_EQ(empty.block()->payloadLength(), 2u);
  EXPECT_TRUE(UTF16String::fromCodeUnits(nullptr).isNull());
  EXPECT_EQ(units(UTF16String::fromCodeUnits(nullptr, 2)), (std::vector<uint16_t>{0, 0}));
  EXPECT_EQ(UTF16String::unitCount(kZero), 0u);

  const uint16_t kAbc[] = {'a', 'b', 'c', 0};
  Value abc = UTF16String::fromCodeUnits(kAbc);
  EXPECT_EQ(UTF16String::length(abc), 3u);
  EXPECT_EQ(UTF16String::data(abc)[3], 0);

  EXPECT_EQ(UTF16String::length(UTF16String::empty()), 0u);
  EXPECT_EQ(UTF16String::empty(), UTF16String::empty());
}

TEST(StringTest, ConversionRanges) {
  Value s = str("h\xC3\xA9llo");
  const uint16_t kUnits[] = {'h', 0xE9, 'l', 'l', 'o'};
  Value utf16 = UTF16String::fromCodeUnits(kUnits, 5);
  Value buffer = uft::StringBuffer::substring(s, 1, 4);
  struct Case {
    const char* name;
    Value got;
    std::vector<uint16_t> want;
  };
  const Case kCases[] = {
      {"string range", UTF16String::fromStringRange(s, 1, 3), {0xE9}},
      {"string range to -1", UTF16String::fromStringRange(s, 3, String::kEnd), {'l', 'l', 'o'}},
      {"string range past the end", UTF16String::fromStringRange(s, 4, 99), {'l', 'o'}},
      {"string range from past to", UTF16String::fromStringRange(s, 5, 2), {}},
      {"cut sequence", UTF16String::fromStringRange(s, 0, 2), {'h', 0xFFFD}},
      {"buffer", UTF16String::fromBuffer(buffer), {0xE9, 'l'}},
      {"buffer range", UTF16String::fromBufferRange(buffer, 2, String::kEnd), {'l'}},
      {"C string", UTF16String::fromUTF8("h\xC3\xA9"), {'h', 0xE9}},
      {"bytes", UTF16String::fromUTF8Bytes("a\0b", 3), {'a', 0, 'b'}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(units(c.got), c.want);
  }
  EXPECT_EQ(textOf(UTF16String::toUTF8(utf16)), "h\xC3\xA9llo");
  EXPECT_EQ(textOf(UTF16String::rangeToUTF8(utf16, 1, 3)), "\xC3\xA9l");
  EXPECT_EQ(textOf(UTF16String::rangeToUTF8(utf16, 3, String::kEnd)), "lo");
  EXPECT_EQ(textOf(UTF16String::rangeToUTF8(utf16, 9, 2)), "");
}

TEST(StringTest, CharCountAndUTF8Form) {
  EXPECT_EQ(String::charCount(str("a\xE2\x82\xAC\xF0\x9F\x98\x80")), 4u);
  EXPECT_EQ(String::charCount(str("hello")), 5u);
  EXPECT_EQ(String::charCount(str("\x80\x41")), 2u);

  Value ascii = str("ab");
  EXPECT_EQ(String::utf8Form(ascii), ascii);
  Value kind2 = String::fromBytesKind2("\xC3\xA9", 2);
  Value form = String::utf8Form(kind2);
  EXPECT_EQ(kindOf(form), kUTF8);
  EXPECT_EQ(textOf(form), "\xC3\xA9");
}

// --- Atoms and decimal forms ---

TEST(StringTest, Atoms) {
  Value first = String::atomFromCString("strings-test-atom");
  Value second = String::atomFromBytes("strings-test-atom", 17);
  EXPECT_NE(first.atomIndex(), 0u);
  EXPECT_EQ(first, second);
  EXPECT_TRUE(String::atomFromCString(nullptr).isNull());
  EXPECT_EQ(str("strings-test-atom").atomize(), first);
  EXPECT_EQ(first.atomize(), first);
  EXPECT_EQ(Value::atomByIndex(first.atomIndex()), first);
  // Text that is already an atom is found without making a string; a
  // shorter text is another atom.
  int64_t inUse = uft::Runtime::instance()->bytesInUse();
  EXPECT_EQ(String::atomFromBytes("strings-test-atom", 17), first);
  EXPECT_EQ(uft::Runtime::instance()->bytesInUse(), inUse);
  Value shorter = String::atomFromBytes("strings-test-atom", 7);
  EXPECT_NE(shorter, first);
  EXPECT_EQ(textOf(shorter), "strings");
  EXPECT_EQ(String::atomFromBytes("a\0b", 3), String::atomFromBytes("a\0b", 3));
  EXPECT_NE(String::atomFromBytes("a\0b", 3), String::atomFromBytes("a", 1));
}

TEST(StringTest, DecimalForms) {
  struct Case {
    Value got;
    const char* want;
  };
  const Case kCases[] = {
      {String::fromInt(-5), "-5"},
      {String::fromInt(0), "0"},
      {String::fromInt(INT32_MIN), "-2147483648"},
      {String::fromInt64(INT64_MIN), "-9223372036854775808"},
      {String::fromDouble(0.1), "0.1"},
      {String::fromDouble(1e10), "1e+10"},
      {String::fromDouble(-0.0), "-0"},
      {String::fromDouble(123456789.0), "1.23457e+08"},
      {String::fromDouble(0.0001), "0.0001"},
      {String::fromFloat(1e20f), "1e+20"},
      {String::fromFloat(0.5f), "0.5"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(textOf(c.got), c.want);
    EXPECT_EQ(kindOf(c.got), kASCII);
  }
}

TEST(StringTest, DecimalFormsIgnoreTheLocale) {
  const char* kCommaLocales[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"};
  std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  bool changed = false;
  for (const char* name : kCommaLocales) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      changed = true;
      break;
    }
  }
  if (!changed) GTEST_SKIP() << "no locale with a decimal comma is installed";
  std::string form = textOf(String::fromDouble(0.5));
  std::setlocale(LC_NUMERIC, previous.c_str());
  EXPECT_EQ(form, "0.5");
}

// --- Comparison ---

TEST(StringTest, Comparison) {
  Value ab = str("ab");
  Value abc = str("abc");
  Value b = str("b");
  EXPECT_LT(String::compare(ab, abc), 0);
  EXPECT_GT(String::compare(b, abc), 0);
  EXPECT_EQ(String::compare(ab, ab), 0);
  EXPECT_EQ(String::compare(ab, str("ab")), 0);
  EXPECT_LT(String::compareCString(ab, "abc"), 0);
  EXPECT_EQ(String::compareCString(abc, "abc"), 0);

  Value abcabc = str("abcabc");
  EXPECT_EQ(String::compareRegion(abc, abcabc, 3, 3), 0);
  EXPECT_NE(String::compareRegion(abc, abcabc, 1, 3), 0);
  // Regions past either end compare only the bytes that exist.
  EXPECT_GT(String::compareRegion(abc, str("xxab"), 2, 3), 0);
  EXPECT_GT(String::compareRegion(abc, abcabc, 99, 3), 0);
  EXPECT_EQ(String::compareAt(abcabc, 3, "ab", 2), 0);
  EXPECT_LT(String::compareAt(abcabc, 5, "cx", 2), 0);
  EXPECT_LT(String::compareAt(abcabc, 6, "c", 1), 0);
}

TEST(StringTest, Equality) {
  Value atom = String::atomFromCString("strings-test-equal");
  Value other = String::atomFromCString("strings-test-other");
  Value plain = str("strings-test-equal");
  EXPECT_TRUE(String::equals(atom, plain));
  EXPECT_TRUE(String::equals(plain, atom));
  EXPECT_TRUE(String::equals(atom, atom));
  EXPECT_FALSE(String::equals(atom, other));
  EXPECT_EQ(String::differs(atom, other), 1);
  EXPECT_EQ(String::differs(atom, plain), 0);
  EXPECT_FALSE(String::equals(str("ab"), str("abc")));
  EXPECT_FALSE(String::equals(str("ab"), str("ac")));
  EXPECT_TRUE(String::equalsCString(plain, "strings-test-equal"));
  EXPECT_FALSE(String::equalsCString(str(std::string("a\0b", 3)), "a"));
  EXPECT_EQ(String::differsCString(plain, "x"), 1);

  Value s = str("prefix-body");
  EXPECT_TRUE(String::startsWith(s, str("prefix")));
  EXPECT_TRUE(String::startsWith(s, str("")));
  EXPECT_FALSE(String::startsWith(str("pre"), str("prefix")));
  EXPECT_TRUE(String::startsWithCString(s, "pre"));
  EXPECT_TRUE(String::endsWith(s, str("body")));
  EXPECT_FALSE(String::endsWith(str("dy"), str("body")));
  EXPECT_TRUE(String::endsWithCString(s, "-body"));
  EXPECT_FALSE(String::endsWithCString(s, "prefix"));
}

// --- Search ---

TEST(StringTest, NeedleSearch) {
  constexpr uint32_t kEnd = String::kEnd;
  Value s = str("abcabc");
  Value bc = str("bc");
  Value none = str("");
  Value view = uft::StringBuffer::substring(str("xbcx"), 1, 3);
  struct Case {
    const char* name;
    int32_t got;
    int32_t want;
  };
  const Case kCases[] = {
      {"from 2 to end", String::indexOf(s, bc, 2, kEnd), 4},
      {"to below from searches to the end", String::indexOf(s, bc, 3, 1), 4},
      {"match must end before to", String::indexOf(s, bc, 2, 5), -1},
      {"to past the length", String::indexOf(s, bc, 0, 99), 1},
      {"from past the length", String::indexOf(s, bc, 9), -1},
      {"empty needle at from", String::indexOf(s, none, 3), 3},
      {"empty needle at the end", String::indexOf(s, none, 6), 6},
      {"empty needle past the end", String::indexOf(s, none, 7), -1},
      {"needle longer than the text", String::indexOf(bc, s), -1},
      {"buffer needle", String::indexOfBuffer(s, view, 2), 4},
      {"bytes needle", String::indexOfBytes(s, "ca", 2), 2},
      {"C string needle", String::indexOfCString(s, "abc", 1), 3},
      {"char", String::indexOfChar(s, 'c', 3), 5},
      {"char outside the range", String::indexOfChar(s, 'c', 3, 5), -1},
      {"last, to -1", String::lastIndexOf(s, bc, kEnd, 0), 4},
      {"last, to 4", String::lastIndexOf(s, bc, 4, 0), 1},
      {"last, match must start at from", String::lastIndexOf(s, bc, kEnd, 2), 4},
      {"last, from past the match", String::lastIndexOf(s, bc, 4, 2), -1},
      {"last, empty needle gives the end", String::lastIndexOf(s, none, 5), 5},
      {"last buffer", String::lastIndexOfBuffer(s, view), 4},
      {"last bytes", String::lastIndexOfBytes(s, "ab", 2, 5), 3},
      {"last C string", String::lastIndexOfCString(s, "ab", 4), 0},
      {"last C string, to -1", String::lastIndexOfCString(s, "ab"), 3},
      {"last char", String::lastIndexOfChar(s, 'a'), 3},
      {"last char in range", String::lastIndexOfChar(s, 'a', 3, 1), -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
}

TEST(StringTest, ByteSetSearch) {
  constexpr uint32_t kEnd = String::kEnd;
  Value s = str("  ab");
  Value blank = str(" ");
  Value vowels = str("ea");
  Value set = uft::StringBuffer::fromString(str("b"));
  struct Case {
    const char* name;
    int32_t got;
    int32_t want;
  };
  const Case kCases[] = {
      {"not any blank", String::indexOfNotAny(s, " ", 0), 2},
      {"not any, empty set gives the lower bound", String::indexOfNotAny(s, "", 1), 1},
      {"not any, to below from is empty", String::indexOfNotAnyString(s, blank, 3, 1), -1},
      {"not any, from past the end", String::indexOfNotAnyString(s, blank, 9, kEnd), -1},
      {"not any buffer", String::indexOfNotAnyBuffer(str("bba"), set), 2},
      {"not any bytes", String::indexOfNotAnyBytes(s, " a", 2, 0, 3), -1},
      {"any, to below from searches to the end", String::indexOfAnyString(s, vowels, 1, 0), 2},
      {"any within range", String::indexOfAnyString(s, vowels, 0, 2), -1},
      {"any, from past the end", String::indexOfAny(s, "ab", 9), -1},
      {"any C string", String::indexOfAny(s, "ba", 0), 2},
      {"any buffer", String::indexOfAnyBuffer(s, set), 3},
      {"any bytes with NUL", String::indexOfAnyBytes(str(std::string("a\0", 2)), "\0", 1), 1},
      {"any, empty set", String::indexOfAny(s, ""), -1},
      {"last any", String::lastIndexOfAnyString(s, blank), 1},
      {"last any in range", String::lastIndexOfAny(s, "ab", 3, 0), 2},
      {"last any buffer", String::lastIndexOfAnyBuffer(s, set), 3},
      {"last any bytes, from", String::lastIndexOfAnyBytes(s, " ", 1, kEnd, 2), -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
}

// --- Transformations ---

TEST(StringTest, TransformationsAnswerTheArgumentWhenNothingChanges) {
  Value lower = str("abc-123");
  Value upper = str("ABC");
  Value dashes = str("a-b-c");
  EXPECT_EQ(String::toLowerASCII(lower), lower);
  EXPECT_EQ(String::toUpperASCII(upper), upper);
  EXPECT_EQ(String::replaceChar(lower, 'x', 'y'), lower);
  EXPECT_EQ(String::replaceAll(dashes, str("+"), str("-")), dashes);
  EXPECT_EQ(String::replaceAll(dashes, str(""), str("x")), dashes);
  EXPECT_EQ(String::asciiOnly(lower), lower);
}

TEST(StringTest, Transformations) {
  struct Case {
    const char* name;
    Value got;
    std::string want;
  };
  const Case kCases[] = {
      {"lower", String::toLowerASCII(str("AbC")), "abc"},
      {"lower keeps non-ASCII", String::toLowerASCII(str("\xC3\x80\x42")), "\xC3\x80\x62"},
      {"lower stops at NUL", String::toLowerASCII(str(std::string("A\0B", 3))),
       std::string("a\0B", 3)},
      {"upper", String::toUpperASCII(str("aZ\xC3\xA9")), "AZ\xC3\xA9"},
      {"replace char", String::replaceChar(str("a-b-c"), '-', '+'), "a+b+c"},
      {"replace all", String::replaceAll(str("a-b-c"), str("-"), str("+")), "a+b+c"},
      {"replace all, null", String::replaceAll(str("a-b-c"), str("-"), Value()), "anullbnullc"},
      {"replace all, no overlap", String::replaceAll(str("aaaaa"), str("aa"), str("b")), "bba"},
      {"replace all, deleting", String::replaceAll(str("x--y--"), str("--"), str("")), "xy"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(textOf(c.got), c.want);
  }
}

TEST(StringTest, FileName) {
  const std::string kLetters(70, 'x');
  const std::string kAccented = std::string(63, 'a') + "\xC3\xA9\x62";
  struct Case {
    const char* name;
    std::string input;
    uint32_t max;
    std::string want;
  };
  const Case kCases[] = {
      {"separators dropped", "a/b:c", 64, "abc"},
      {"every unsafe byte dropped", "\"'*/:<>?\\`|\x01\x1Fok", 64, "ok"},
      {"leading dot", ".profile", 64, "_.profile"},
      {"dot after a dropped byte", "/.x", 64, "_.x"},
      {"inner dot", "a.txt", 64, "a.txt"},
      {"cut after max", kLetters, 64, std::string(64, 'x')},
      {"multi-byte character counts once", kAccented, 64, std::string(63, 'a') + "\xC3\xA9"},
      {"stops at NUL", std::string("ab\0cd", 5), 64, "ab"},
      {"max 0", "abc", 0, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(textOf(String::toFileName(str(c.input), c.max)), c.want);
  }
}

// --- ASCII-only copies ---

TEST(StringTest, ASCIIOnlyCopies) {
  const uint16_t kAB[] = {'A', 'B', 0};
  const uint16_t kAE[] = {'A', 0xE9, 0};
  Value utf16 = UTF16String::fromCodeUnits(kAE);
  struct Case {
    const char* name;
    Value got;
    const char* want;  // null: no copy
  };
  const Case kCases[] = {
      {"non-ASCII string", String::asciiOnly(str("\xC3\xA9")), nullptr},
      {"overlong A is not ASCII", String::asciiOnly(str("\xC1\x81")), nullptr},
      {"range", String::asciiOnlyRange(str("\xC3\xA9\x61\x62"), 2, String::kEnd), "ab"},
      {"range past the end", String::asciiOnlyRange(str("ab"), 5, 9), ""},
      {"buffer", String::asciiOnlyFromBuffer(uft::StringBuffer::fromString(str("xy"))), "xy"},
      {"bytes", String::asciiOnlyFromBytes("ab", 2), "ab"},
      {"null bytes", String::asciiOnlyFromBytes(nullptr, 2), nullptr},
      {"empty bytes", String::asciiOnlyFromBytes("", 0), ""},
      {"UTF-16", String::asciiOnlyFromUTF16(kAB), "AB"},
      {"UTF-16 non-ASCII", String::asciiOnlyFromUTF16(kAE), nullptr},
      {"UTF-16 units", String::asciiOnlyFromUTF16Units(kAB, 1), "A"},
      {"null UTF-16 units", String::asciiOnlyFromUTF16Units(nullptr, 1), nullptr},
      {"UTF-16 string", String::asciiOnlyFromUTF16String(utf16), nullptr},
      {"UTF-16 range", String::asciiOnlyFromUTF16Range(utf16, 0, 1), "A"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.want == nullptr) {
      EXPECT_TRUE(c.got.isNull());
      continue;
    }
    ASSERT_FALSE(c.got.isNull());
    EXPECT_EQ(textOf(c.got), c.want);
    EXPECT_EQ(kindOf(c.got), kASCII);
  }
}

}  // namespace
