/*
 * Checks the case mappers against a hand-written table that covers the options and, when
 * BOOKENGINE_UNICODE_DIR is defined, against the Unicode data files over the whole code space with
 * no options. Both tests call the full mappers through one helper, which turns their buffer and
 * count into a vector that compares directly. The database test first builds its tables of simple
 * and full mappings, then looks up the expected answers there.
 */
#include "text/case_mapping.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifdef BOOKENGINE_UNICODE_DIR
#include "unicode_data_files.h"
#endif

namespace mtext::cts {
namespace {

using Codes = std::vector<int32_t>;

// A count outside 1 to 3 records a failure and yields an empty vector, so the buffer is not read
// past its end and the comparison in the caller fails too.
Codes full(int32_t (*map)(int32_t, int32_t, int32_t*), int32_t cp, int32_t options) {
  int32_t out[3] = {-1, -1, -1};
  int32_t count = map(cp, options, out);
  EXPECT_TRUE(count >= 1 && count <= 3) << std::hex << cp;
  return Codes(out, out + (count >= 1 && count <= 3 ? count : 0));
}

TEST(CaseMapping, FullAndSimpleMappingsWithOptions) {
  struct Case {
    int32_t (*map)(int32_t, int32_t, int32_t*);
    int32_t cp;
    int32_t options;
    Codes expected;
  };
  // Expansion depends on the options: U+00DF uppercases to two code points, 53 53, but to the
  // single 1E9E with kCaseCapitalSharpS. U+1F80 likewise gives 1F08 0399, or 1F88 alone when the
  // iota is kept. The value -1 is no code point and must come back unchanged.
  const Case cases[] = {
      {toUpperFull, 0x00DF, 0, {0x53, 0x53}},
      {toUpperFull, 0x00DF, kCaseCapitalSharpS, {0x1E9E}},
      {toTitleFull, 0x00DF, 0, {0x53, 0x73}},
      {toTitleFull, 0x01C4, 0, {0x01C5}},
      {toTitleFull, 0x01C5, 0, {0x01C5}},
      {toTitleFull, 0x01C6, 0, {0x01C5}},
      {toLowerFull, 0x0130, 0, {0x69, 0x0307}},
      {toLowerFull, 0x0130, kCaseTurkic, {0x69}},
      {toLowerFull, 0x0049, kCaseTurkic, {0x0131}},
      {toLowerFull, 0x0049, 0, {0x69}},
      {toUpperFull, 0x0069, kCaseTurkic, {0x0130}},
      {toTitleFull, 0x0069, kCaseTurkic, {0x0130}},
      {foldCaseFull, 0x0049, kCaseTurkic, {0x69}},
      {toUpperFull, 0x03B0, 0, {0x03A5, 0x0308, 0x0301}},
      {foldCaseFull, 0x00DF, 0, {0x73, 0x73}},
      {foldCaseFull, 0x03C2, 0, {0x03C3}},
      {foldCaseFull, 0x1E9E, 0, {0x73, 0x73}},
      {toUpperFull, 0x1F80, 0, {0x1F08, 0x0399}},
      {toUpperFull, 0x1F80, kCaseKeepIota, {0x1F88}},
      {toTitleFull, 0x1F88, 0, {0x1F88}},
      {toUpperFull, 0x0345, kCaseKeepIota, {0x0345}},
      {toLowerFull, 0x03A3, 0, {0x03C3}},
      {toUpperFull, 0x10428, 0, {0x10400}},
      {toUpperFull, -1, 0, {-1}},
  };
  for (const Case& c : cases) EXPECT_EQ(full(c.map, c.cp, c.options), c.expected) << std::hex << c.cp;
  // A simple mapper returns one code point, so a character whose mapping exists only as an
  // expansion stays as it is, such as U+00DF in uppercase.
  EXPECT_EQ(toUpperSimple(0x00DF, 0), 0x00DF);
  EXPECT_EQ(foldCaseSimple(0x0130, 0), 0x0130);
  EXPECT_EQ(toLowerSimple(0x1E9E, 0), 0x00DF);
  EXPECT_EQ(toLowerSimple(0x0049, kCaseTurkic), 0x0131);
  EXPECT_EQ(toUpperSimple(0x1F80, 0), 0x1F88);
}

#ifdef BOOKENGINE_UNICODE_DIR

// Reads hexadecimal numbers separated by white space. An empty field gives an empty vector, so
// callers that take element 0 need a field that is filled.
Codes parseCodes(const std::string& text) {
  Codes codes;
  std::stringstream in(text);
  std::string code;
  while (in >> code) codes.push_back(static_cast<int32_t>(std::stol(code, nullptr, 16)));
  return codes;
}

// Every code point's mappings without options against UnicodeData (simple),
// SpecialCasing (unconditional full mappings) and CaseFolding (C, S, F).
TEST(CaseMappingDatabase, EveryCodePointWithoutOptions) {
  constexpr int32_t kCodeSpace = 0x110000;
  // upper, title, lower, fold; a character without a fold entry folds to itself.
  std::vector<std::array<int32_t, 4>> simple(kCodeSpace);
  for (int32_t cp = 0; cp < kCodeSpace; ++cp) simple[cp] = {cp, cp, cp, cp};
  for (auto f : dataLines("UnicodeData.txt")) {
    // Fields up to index 14 are read below; a shorter row is padded with empty strings.
    f.resize(15);
    int32_t cp = static_cast<int32_t>(std::stol(f[0], nullptr, 16));
    // Titlecase follows uppercase unless field 14 names its own, so that field has to be applied
    // afterwards. U+01C6 gets 01C4 for both here, then 01C5 as its title.
    if (!f[12].empty()) simple[cp][0] = simple[cp][1] = parseCodes(f[12])[0];
    if (!f[14].empty()) simple[cp][1] = parseCodes(f[14])[0];
    if (!f[13].empty()) simple[cp][2] = parseCodes(f[13])[0];
  }
  std::map<int32_t, std::array<Codes, 4>> fullMaps;
  for (const auto& f : dataLines("CaseFolding.txt")) {
    int32_t cp = parseCodes(f[0])[0];
    // C entries serve both kinds of folding, S only the simple and F only the full one. Entries
    // with another status, such as the Turkic T, are passed over because the mappers run without
    // options.
    if (f[1] == "C" || f[1] == "S") simple[cp][3] = parseCodes(f[2])[0];
    if (f[1] == "C" || f[1] == "F") fullMaps[cp][3] = parseCodes(f[2]);
  }
  for (const auto& f : dataLines("SpecialCasing.txt")) {
    if (f.size() > 4 && !f[4].empty()) continue;  // conditional mappings are not applied
    int32_t cp = parseCodes(f[0])[0];
    // SpecialCasing lists lower, title, upper, while the tables here are indexed upper, title,
    // lower, fold.
    fullMaps[cp][0] = parseCodes(f[3]);
    fullMaps[cp][1] = parseCodes(f[2]);
    fullMaps[cp][2] = parseCodes(f[1]);
  }
  int32_t (*const fullMappers[])(int32_t, int32_t, int32_t*) = {toUpperFull, toTitleFull,
                                                               toLowerFull, foldCaseFull};
  int32_t (*const simpleMappers[])(int32_t, int32_t) = {toUpperSimple, toTitleSimple,
                                                       toLowerSimple, foldCaseSimple};
  int32_t failures = 0;
  // The limit is tested between code points, so the last one can still bring the total to 13.
  for (int32_t cp = 0; cp < kCodeSpace && failures < 10; ++cp) {
    auto found = fullMaps.find(cp);
    for (int32_t m = 0; m < 4; ++m) {
      Codes expected{simple[cp][m]};
      // An entry may fill some of the four slots: U+0041 has just a fold from CaseFolding, so its
      // other full mappings fall back to the simple ones.
      if (found != fullMaps.end() && !found->second[m].empty()) expected = found->second[m];
      if (expected.empty()) expected = {cp};
      Codes gotFull = full(fullMappers[m], cp, 0);
      int32_t gotSimple = simpleMappers[m](cp, 0);
      if (gotFull != expected || gotSimple != simple[cp][m]) {
        ADD_FAILURE() << "mapping " << m << " of U+" << std::hex << cp << ": simple " << gotSimple
                      << " expected " << simple[cp][m];
        ++failures;
      }
    }
  }
}

#endif  // BOOKENGINE_UNICODE_DIR

}  // namespace
}  // namespace mtext::cts
