// The search folds: code-point cases, the string folds and their offset
// maps (also over malformed and truncated UTF-8), and the whole Latin range
// against a reference built from the Unicode data files.

#include "reflow/search_folding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../test_io.h"
#include "foundation/string.h"

namespace unicode {
namespace {

std::vector<uint32_t> listOf(const FoldedCodePoints& folded) {
  std::vector<uint32_t> list;
  for (const uint32_t c : {folded.first, folded.second, folded.third}) {
    if (c != 0) list.push_back(c);
  }
  return list;
}

uft::Value string(const std::string& bytes) { return uft::String::fromBytes(bytes.data(), bytes.size()); }

std::string bytesOf(const uft::Value& value) {
  return std::string(uft::String::data(value), uft::String::length(value));
}

TEST(SearchFoldingTest, CodePoints) {
  struct Case {
    const char* what;
    FoldedCodePoints (*fold)(uint32_t);
    uint32_t codePoint;
    std::vector<uint32_t> want;
  };
  const Case cases[] = {
      {"capital A", foldCase, 0x41, {0x61}},
      {"alternating capital", foldCase, 0x100, {0x101}},
      {"alternating small stays", foldCase, 0x101, {0x101}},
      {"sharp s", foldCase, 0xDF, {'s', 's'}},
      {"capital I with dot", foldCase, 0x130, {'i', 0x307}},
      {"h with line below", foldCase, 0x1E96, {'h', 0x331}},
      {"Greek stays", foldCase, 0x391, {0x391}},
      {"e acute", foldLatinToAscii, 0xE9, {'e'}},
      {"AE ligature", foldLatinToAscii, 0xC6, {'A', 'E'}},
      {"thorn stays", foldLatinToAscii, 0xFE, {0xFE}},
      {"outside the table", foldLatinToAscii, 0x250, {0x250}},
      {"y with tilde", foldLatinToAscii, 0x1EF9, {'y'}},
      {"title-case Dz", foldLatinToAscii, 0x1C5, {'D', 'z'}},
      {"ffi ligature", foldCompat, 0xFB03, {'f', 'f', 'i'}},
      {"soft hyphen removed", foldCompat, 0xAD, {}},
      {"right single quote", foldCompat, 0x2019, {0x27}},
      {"left double quote", foldCompat, 0x201C, {0x22}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(listOf(c.fold(c.codePoint)), c.want);
  }
}

TEST(SearchFoldingTest, StringsAndOffsetMaps) {
  const uft::Value ascii = string("plain text");
  EXPECT_EQ(foldLatinString(ascii), ascii);
  EXPECT_EQ(foldCompatString(ascii), ascii);
  EXPECT_EQ(foldCaseString(ascii), ascii);
  EXPECT_NE(foldCaseString(string("Plain")), string("Plain"));
  EXPECT_EQ(bytesOf(foldCaseString(string("Plain"))), "plain");

  const uft::Value ligature = string("\xEF\xAC\x83x");  // U+FB03 x
  EXPECT_EQ(bytesOf(foldCompatString(ligature)), "ffix");
  for (const int32_t folded : {1, 2, 3}) EXPECT_EQ(unfoldCompatOffset(ligature, folded), 3) << folded;
  EXPECT_EQ(unfoldCompatOffset(ligature, 4), 4);
  EXPECT_EQ(foldCompatOffset(ligature, 3), 3);
  EXPECT_EQ(foldCompatOffset(ligature, 4), 4);
  EXPECT_EQ(bytesOf(foldCompatString(string("soft\xC2\xADhyphen"))), "softhyphen");

  const uft::Value accented = string("Caf\xC3\xA9!");  // Café!
  EXPECT_EQ(bytesOf(foldLatinString(accented)), "Cafe!");
  EXPECT_EQ(foldLatinOffset(accented, 5), 4);
  EXPECT_EQ(unfoldLatinOffset(accented, 4), 5);
}

// A sequence cut by the end of the text, stray continuation bytes and bad
// lead bytes are copied as they are, and the offset maps agree with the
// folded text: no read past the end of the string (the sanitizers watch).
TEST(SearchFoldingTest, MalformedAndTruncatedUtf8StaysInBounds) {
  const std::string texts[] = {"\xC3",      "ab\xE2\x82",       "\xF0\x9F\x98",
                               "\x80\x80X", "\xFF\xC3\xA9\xC3", "\xC3\xA9\xEF\xAC"};
  using Fold = uft::Value (*)(const uft::Value&);
  using Map = int32_t (*)(const uft::Value&, int32_t);
  struct Kind {
    Fold fold;
    Map forward;
    Map inverse;
  };
  const Kind kinds[] = {{foldCaseString, foldCaseOffset, unfoldCaseOffset},
                        {foldLatinString, foldLatinOffset, unfoldLatinOffset},
                        {foldCompatString, foldCompatOffset, unfoldCompatOffset}};
  for (const std::string& bytes : texts) {
    for (const Kind& kind : kinds) {
      SCOPED_TRACE(testing::PrintToString(bytes));
      // A string of its own, so that the sanitizer sees its exact end.
      const uft::Value text = string(bytes);
      const uft::Value folded = kind.fold(text);
      const auto length = static_cast<int32_t>(uft::String::length(text));
      EXPECT_EQ(kind.forward(text, length), static_cast<int32_t>(uft::String::length(folded)));
      EXPECT_EQ(kind.inverse(text, kind.forward(text, length)), length);
      EXPECT_EQ(kind.inverse(text, 1 << 20), length);
    }
  }
  EXPECT_EQ(bytesOf(foldLatinString(string("\xC3\xA9\xC3"))), "e\xC3");
}

#ifdef BOOKENGINE_UNICODE_DIR

std::vector<uint32_t> parseList(const std::string& text) {
  std::vector<uint32_t> list;
  std::stringstream stream(text);
  std::string item;
  while (std::getline(stream, item, '+')) list.push_back(static_cast<uint32_t>(std::stoul(item, nullptr, 16)));
  return list;
}

// Every code point from U+0041 to U+1EFF folds as the reference (full case
// folding of the Latin letters; decomposition or name base letters).
TEST(SearchFoldingTest, LatinRangeMatchesUnicodeReference) {
  const std::string script = std::string(BOOKENGINE_TEST_DATA) + "/../reflow/search_fold_oracle.py";
  const std::string output = testio::scratchPath("search_fold_oracle.txt");
  const std::string command = "python3 " + script + " " + BOOKENGINE_UNICODE_DIR + " > " + output;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream lines(output);
  std::string codePoint, caseFold, accentFold;
  int checked = 0;
  while (lines >> codePoint >> caseFold >> accentFold) {
    const auto c = static_cast<uint32_t>(std::stoul(codePoint, nullptr, 16));
    EXPECT_EQ(listOf(foldCase(c)), parseList(caseFold)) << "case U+" << codePoint;
    EXPECT_EQ(listOf(foldLatinToAscii(c)), parseList(accentFold)) << "accent U+" << codePoint;
    ++checked;
  }
  EXPECT_EQ(checked, 0x1F00 - 0x41);
  std::remove(output.c_str());
}

#endif  // BOOKENGINE_UNICODE_DIR

}  // namespace
}  // namespace unicode
