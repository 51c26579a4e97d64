#include "textlayout/line_breaks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace mtext {
namespace {

// Actions for a row of classes, the byte before them AL.
std::vector<int> actions(std::vector<uint8_t> classes) {
  classes.insert(classes.begin(), kLbAL);
  std::vector<uint8_t> breaks(classes.size() - 1, 9);
  EXPECT_EQ(resolveLineBreaks(classes.data() + 1, breaks.data(), breaks.size()), breaks.size());
  return std::vector<int>(breaks.begin(), breaks.end());
}

TEST(LineBreaksTest, PairsAndSpacesResolveAsTheTableSays) {
  struct Case {
    std::vector<uint8_t> classes;
    std::vector<int> breaks;
  };
  const std::vector<Case> cases = {
      {{kLbAL, kLbSP, kLbAL}, {3, 1, 0}},
      {{kLbAL, kLbSP, kLbSP, kLbAL}, {3, 3, 1, 0}},
      {{kLbAL, kLbAL}, {3, 0}},
      {{kLbAL, kLbOP}, {0, 0}},
      {{kLbCL, kLbAL}, {0, 0}},
      {{kLbOP, kLbSP, kLbAL}, {3, 3, 0}},
      {{kLbAL, kLbSP, kLbCM}, {0, 3, 0}},
      {{kLbSP, kLbAL}, {1, 0}},  // the class before the leading space is AL
      {{kLbID, kLbID}, {0, 0}},
      // Mandatory breaks: after BK, LF, NL and a lone CR; never before them,
      // nor between CR and LF; the scan goes on after them.
      {{kLbBK, kLbAL, kLbAL}, {0, 3, 0}},
      {{kLbAL, kLbLF, kLbAL}, {3, 0, 0}},
      {{kLbAL, kLbCR, kLbLF, kLbAL}, {3, 3, 0, 0}},
      {{kLbCR, kLbAL}, {0, 0}},
      {{kLbAL, kLbSP, kLbNL, kLbSP, kLbAL}, {3, 3, 0, 1, 0}},
      {{kLbAL}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<int>(c.classes.begin(), c.classes.end())));
    EXPECT_EQ(actions(c.classes), c.breaks);
  }
  EXPECT_EQ(resolveLineBreaks(nullptr, nullptr, 0), 0u);
}

TEST(LineBreaksTest, ClassesOfTellingCharacters) {
  const std::map<uint32_t, uint8_t> rows = {
      {0x20, kLbSP},   {0x09, kLbBA},   {0x0A, kLbLF},   {0x0D, kLbCR},     {0x28, kLbOP},
      {0x29, kLbCL},   {0x2D, kLbHY},   {0x30, kLbNU},   {0x41, kLbAL},     {0xA0, kLbGL},
      {0xAD, kLbWJ},   {0x300, kLbCM},  {0x5D0, kLbAL},  {0x200B, kLbZW},   {0x2014, kLbB2},
      {0x2060, kLbWJ}, {0x3001, kLbCL}, {0x3041, kLbNS}, {0x4E00, kLbID},   {0xFF01, kLbEX},
      {0xFFFC, kLbCB}, {0xAC00, kLbID}, {0xD800, kLbSG}, {0x10FFFF, kLbXX}, {0x1FFFFF, kLbXX},
  };
  for (auto [code, expected] : rows) EXPECT_EQ(lineBreakClass(code), expected) << std::hex << code;
  const std::vector<std::pair<uint8_t, uint8_t>> resolved = {
      {kLbAI, kLbAL}, {kLbSG, kLbAL}, {kLbXX, kLbAL}, {kLbSA, kLbAL}, {kLbCB, kLbID},
      {kLbOP, kLbOP}, {kLbBK, kLbBK}, {kLbSP, kLbSP}, {200, kLbAL},
  };
  for (auto [raw, expected] : resolved) EXPECT_EQ(resolvedLineBreakClass(raw), expected) << int(raw);
}

#ifdef BOOKENGINE_UNICODE_DIR

TEST(LineBreaksTest, ClassesFollowTheUnicodeData) {
  const std::map<std::string, uint8_t> names = {
      {"SA", kLbSA}, {"XX", kLbXX}, {"AI", kLbAI}, {"OP", kLbOP}, {"CL", kLbCL}, {"QU", kLbQU},
      {"GL", kLbGL}, {"NS", kLbNS}, {"EX", kLbEX}, {"SY", kLbSY}, {"IS", kLbIS}, {"PR", kLbPR},
      {"PO", kLbPO}, {"NU", kLbNU}, {"AL", kLbAL}, {"ID", kLbID}, {"IN", kLbIN}, {"HY", kLbHY},
      {"BA", kLbBA}, {"BB", kLbBB}, {"B2", kLbB2}, {"ZW", kLbZW}, {"CM", kLbCM}, {"WJ", kLbWJ},
      {"CR", kLbCR}, {"LF", kLbLF}, {"NL", kLbNL}, {"SG", kLbSG}, {"CB", kLbCB}, {"BK", kLbBK},
      {"SP", kLbSP}, {"JL", kLbID}, {"JV", kLbID}, {"JT", kLbID}, {"H2", kLbID}, {"H3", kLbID},
  };
  std::vector<uint8_t> expected(0x110000, kLbXX);
  std::ifstream in(BOOKENGINE_UNICODE_DIR "/LineBreak.txt");
  ASSERT_TRUE(in);
  for (std::string line; std::getline(in, line);) {
    line = line.substr(0, line.find('#'));
    const size_t semicolon = line.find(';');
    if (semicolon == std::string::npos) continue;
    const std::string points = line.substr(0, semicolon);
    std::string name = line.substr(semicolon + 1);
    name.erase(name.find_last_not_of(" \t") + 1);
    const size_t dots = points.find("..");
    const uint32_t first = std::stoul(points.substr(0, dots), nullptr, 16);
    const uint32_t last = dots == std::string::npos ? first : std::stoul(points.substr(dots + 2), nullptr, 16);
    for (uint32_t code = first; code <= last; ++code) expected[code] = names.at(name);
  }
  expected[0xAD] = kLbWJ;
  size_t mismatches = 0;
  for (uint32_t code = 0; code < expected.size(); ++code) {
    if (lineBreakClass(code) != expected[code] && ++mismatches < 5) {
      ADD_FAILURE() << std::hex << "U+" << code << ": " << int(lineBreakClass(code)) << " against "
                    << int(expected[code]);
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

// LineBreakTest.txt: the opportunities of each line ("÷" after a character)
// against those of the resolved classes. The lines that differ are those of
// rules the pair table does not follow: a combining mark taking its base's
// class, the Hangul syllable rules, and the cells where the table is older
// than the 5.1 rules (ZW SP before a prohibited class, PO and PR before
// letters and digits, SY and IS before digits, CB), plus the soft hyphen,
// which the engine never breaks at. 4462 of the 4914 lines agree.
TEST(LineBreaksTest, OpportunitiesAgainstTheUnicodeTest) {
  std::ifstream in(BOOKENGINE_UNICODE_DIR "/LineBreakTest.txt");
  ASSERT_TRUE(in);
  size_t lines = 0, agreeing = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::vector<uint8_t> classes{kLbAL};  // the byte before the first class
    std::vector<bool> expected;           // a break after each character
    std::string word;
    words >> word;  // the mark before the first character
    while (words >> word) {
      classes.push_back(resolvedLineBreakClass(lineBreakClass(std::stoul(word, nullptr, 16))));
      words >> word;
      expected.push_back(word == "\xC3\xB7");
    }
    if (expected.empty()) continue;
    ++lines;
    std::vector<uint8_t> breaks(expected.size());
    resolveLineBreaks(classes.data() + 1, breaks.data(), breaks.size());
    bool same = true;
    for (size_t i = 0; i < expected.size(); ++i) same = same && (breaks[i] < 2) == expected[i];
    agreeing += same ? 1 : 0;
  }
  EXPECT_EQ(lines, 4914u);
  EXPECT_GE(agreeing, 4462u);
}

#endif

}  // namespace
}  // namespace mtext
