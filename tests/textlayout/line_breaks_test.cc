#include "textlayout/line_breaks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifdef BOOKENGINE_UNICODE_DIR
#include "../text/break_walk.h"
#include "../text/unicode_data_files.h"
#include "text/unicode_properties.h"
#endif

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
      // A mark breaks as the character it follows: a number before PO
      // holds; after a space or ZW it is a letter of its own.
      {{kLbNU, kLbCM, kLbPO}, {3, 3, 0}},
      {{kLbID, kLbCM, kLbCM, kLbID}, {3, 3, 0, 0}},
      {{kLbOP, kLbCM, kLbSP, kLbAL}, {3, 3, 3, 0}},
      {{kLbZW, kLbCM, kLbAL}, {3, 3, 0}},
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
// rules the pair table does not follow: a mark after a space that breaks
// before the space, the Hangul syllable rules, and the cells where the table
// is older than the 5.1 rules (ZW SP before a prohibited class, PO and PR
// before letters and digits, SY and IS before digits, CB). 4629 of the 4914
// lines agree.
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
  EXPECT_GE(agreeing, 4629u);
}

// The speed engine's breaks after each character of a line of
// LineBreakTest.txt, the class before the line AL.
std::vector<bool> speedBreaks(const std::vector<int32_t>& codes) {
  std::vector<uint8_t> classes{kLbAL};
  for (const int32_t code : codes) classes.push_back(resolvedLineBreakClass(lineBreakClass(uint32_t(code))));
  std::vector<uint8_t> breaks(codes.size());
  resolveLineBreaks(classes.data() + 1, breaks.data(), breaks.size());
  std::vector<bool> out;
  for (const uint8_t action : breaks) out.push_back(action < 2);
  return out;
}

// The quality engine's breaks after each character of the same line.
std::vector<bool> qualityBreaks(const std::vector<int32_t>& codes) {
  std::vector<int32_t> classes;
  for (const int32_t code : codes) classes.push_back(cts::defaultLineBreakClass(code));
  std::vector<bool> out(codes.size(), false);
  for (const auto& [position, kind] : cts::walk(classes)) out[size_t(position) - 1] = true;
  return out;
}

// The lines of LineBreakTest.txt where the speed engine breaks otherwise
// than the quality engine, each by a rule of its own; every other line
// breaks alike in both.
TEST(LineBreaksTest, SpeedEngineBreaksAsTheQualityEngine) {
  struct Difference {
    const char* why;
    std::set<int> lines;
  };
  const Difference differences[] = {
      {"a mark after a space: the break falls before the space, not after it",
       {52,   54,   192,  194,  332,  334,  472,  474,  612,  614,  752,  754,  892,  894,  1032, 1034, 1172,
        1174, 1312, 1314, 1452, 1454, 1592, 1594, 1732, 1734, 1872, 1874, 2012, 2014, 2152, 2154, 2292, 2294,
        2432, 2434, 2572, 2574, 2712, 2714, 2852, 2854, 2992, 2994, 3132, 3134, 3272, 3274, 3552, 3554, 3692,
        3694, 3832, 3834, 3945, 3946, 3949, 3950, 3953, 3954, 3957, 3958, 3961, 3962, 3965, 3966, 3969, 3970,
        3971, 3972, 3973, 3974, 3977, 3978, 3981, 3982, 3985, 3986, 3989, 3990, 3993, 3994, 3997, 3998, 4001,
        4002, 4005, 4006, 4009, 4010, 4013, 4014, 4017, 4018, 4021, 4022, 4025, 4026, 4029, 4030, 4033, 4034,
        4037, 4038, 4041, 4042, 4045, 4046, 4049, 4050, 4053, 4054, 4057, 4058, 4061, 4062, 4065, 4066, 4069,
        4070, 4073, 4074, 4077, 4078, 4081, 4082, 4112, 4114, 4252, 4254, 4392, 4394, 4532, 4534, 4672, 4674,
        4812, 4814, 4935}},
      {"ZW before a mark: the table's cell keeps them together",
       {4365, 4366, 4369, 4370, 4373, 4374, 4377, 4378, 4381, 4382, 4385, 4386, 4389, 4390, 4391,
        4393, 4397, 4398, 4401, 4402, 4405, 4406, 4409, 4410, 4413, 4414, 4417, 4418, 4421, 4422,
        4425, 4426, 4429, 4430, 4433, 4434, 4437, 4438, 4441, 4442, 4445, 4446, 4449, 4450, 4453,
        4454, 4457, 4458, 4461, 4462, 4465, 4466, 4469, 4470, 4473, 4474, 4477, 4478, 4481, 4482,
        4485, 4486, 4489, 4490, 4493, 4494, 4497, 4498, 4501, 4502}},
      {"U+FFFC breaks as an ideograph",
       {463, 465, 731, 733, 775, 777, 783, 785, 811, 813, 823, 825, 3683, 3685}},
      {"Hangul jamo and syllables are ideographs",
       {1635, 1637, 1639, 1641, 1775, 1777, 2447, 2449, 2451, 2453, 2471, 2473, 2479, 2481, 2615, 2617, 2755,
        2757, 2759, 2761}},
      {"the pair table's cells (BA GL, CL B2, CL BB, CL PR, HY GL, NU PR, PO AL, PO NU, PO OP, SY AL)",
       {343,  345,  867,  869,  875,  877,  967,  969,  1883, 1885, 3347, 3349, 3523, 3525, 3615, 3617,
        3619, 3621, 3651, 3653, 3655, 3657, 3659, 3661, 4083, 4085, 4211, 4213, 4215, 4217, 4219, 4221}},
  };
  size_t lines = 0;
  for (const cts::BreakTestCase& c : cts::breakTestCases("LineBreakTest.txt")) {
    ++lines;
    const char* why = nullptr;
    for (const Difference& d : differences) {
      if (d.lines.count(c.line) != 0) why = d.why;
    }
    const bool differ = speedBreaks(c.codes) != qualityBreaks(c.codes);
    if (why != nullptr) {
      EXPECT_TRUE(differ) << "line " << c.line << " is listed (" << why << ") but breaks alike";
    } else {
      EXPECT_FALSE(differ) << "line " << c.line << " breaks otherwise in the two engines";
    }
  }
  EXPECT_EQ(lines, 4914u);
}

#endif

}  // namespace
}  // namespace mtext
