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

// The one-pass fold of search gives the bytes of the string folds run one
// after the other (case, accents, compatibility) and composes their offset
// maps, for each combination of folds, over letters that fold into several,
// into ASCII or away, and over malformed UTF-8.
TEST(SearchFoldingTest, SearchFoldIsTheStringFoldsInTurn) {
  const std::string texts[] = {
      "Plain ASCII, no change",
      "\xC3\x9F\xC4\xB0\xC3\x89\xC5\x92uvre \xEF\xAC\x83x",  // sharp s, I with dot, E acute, OE, ffi
      "soft\xC2\xADhyphen \xE2\x80\x98Q\xE2\x80\x99 \xC4\xB2 \xC7\x85",  // curly quotes, IJ, Dz
      "\xE1\xBA\x9E\xC7\xB0\xE1\xBA\x96 \xCE\x91",                   // capital sharp s, j caron, h line, alpha
      "\xC3",
      "ab\xE2\x82Z",
      "\x80\x80X\xFF\xC3\xA9\xC3",
      "\xC3\xA9\xEF\xAC",
  };
  using Fold = uft::Value (*)(const uft::Value&);
  using Map = int32_t (*)(const uft::Value&, int32_t);
  struct Step {
    Fold fold;
    Map forward;
    Map inverse;
  };
  const Step caseStep{foldCaseString, foldCaseOffset, unfoldCaseOffset};
  const Step accentStep{foldLatinString, foldLatinOffset, unfoldLatinOffset};
  const Step compatStep{foldCompatString, foldCompatOffset, unfoldCompatOffset};
  for (const bool foldsCase : {false, true}) {
    for (const bool foldsAccents : {false, true}) {
      std::vector<Step> steps;
      if (foldsCase) steps.push_back(caseStep);
      if (foldsAccents) steps.push_back(accentStep);
      steps.push_back(compatStep);
      SearchFold searchFold(foldsCase, foldsAccents);
      for (const std::string& bytes : texts) {
        SCOPED_TRACE(testing::PrintToString(bytes) + (foldsCase ? " case" : "") + (foldsAccents ? " accents" : ""));
        // Each step's input, the unfolded text first.
        std::vector<uft::Value> stages{string(bytes)};
        for (const Step& step : steps) stages.push_back(step.fold(stages.back()));
        std::string folded = "stale";
        searchFold.fold(bytes.data(), bytes.size(), &folded);
        EXPECT_EQ(folded, bytesOf(stages.back()));
        for (int32_t offset = 0; offset <= static_cast<int32_t>(bytes.size()); ++offset) {
          int32_t want = offset;
          for (size_t i = 0; i < steps.size(); ++i) want = steps[i].forward(stages[i], want);
          EXPECT_EQ(searchFold.foldedOffset(bytes.data(), bytes.size(), offset), want) << "offset " << offset;
        }
        for (int32_t offset = 0; offset <= static_cast<int32_t>(folded.size()); ++offset) {
          int32_t want = offset;
          for (size_t i = steps.size(); i-- > 0;) want = steps[i].inverse(stages[i], want);
          EXPECT_EQ(searchFold.unfoldedOffset(bytes.data(), bytes.size(), offset), want) << "folded " << offset;
        }
      }
    }
  }
}

// ASCII is folded eight bytes at a time: each ASCII byte before, between
// and after characters beyond ASCII, at every place of those words, folds
// as it does alone, and the neighbours of the capitals ('@', '[') and of
// the small letters ('`', '{') stay as they are.
TEST(SearchFoldingTest, AsciiNextToOtherCharactersAtEveryPlace) {
  const std::string ascii = "@AZ[`az{Mx0 ~\x7FQRSTUVWXY";
  const auto lowered = [](std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return text;
  };
  for (const bool foldsCase : {false, true}) {
    for (const bool foldsAccents : {false, true}) {
      SearchFold searchFold(foldsCase, foldsAccents);
      const std::string capitalE = foldsAccents ? (foldsCase ? "e" : "E") : (foldsCase ? "\xC3\xA9" : "\xC3\x89");
      for (size_t place = 0; place <= ascii.size(); ++place) {
        const std::string before = ascii.substr(0, place);
        const std::string after = ascii.substr(place);
        // E acute, then a right single quote (folded to ').
        const std::string text = before + "\xC3\x89" + after + "\xE2\x80\x99" + before;
        const auto fold = [&](const std::string& part) { return foldsCase ? lowered(part) : part; };
        std::string folded;
        searchFold.fold(text.data(), text.size(), &folded);
        EXPECT_EQ(folded, fold(before) + capitalE + fold(after) + "'" + fold(before))
            << "place " << place << (foldsCase ? " case" : "") << (foldsAccents ? " accents" : "");
      }
    }
  }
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
