// Real conformance files decoded by the engine and by opj_decompress (the
// independent oracle), compared component by component at full resolution
// and at two reductions.
#ifdef BOOKENGINE_CORPUS_DIR

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codecs/jpeg2000/jp2k_image.h"
#include "oracle_support.h"
#include "test_support.h"

namespace {

using namespace jp2ktest;

const std::string kCorpus = std::string(BOOKENGINE_CORPUS_DIR) + "/jp2/";

struct Case {
  const char* file;
  bool exact;       // reversible: every sample equal
  double peak;      // otherwise: largest difference allowed
  double mse;       // and mean squared error
};

// Tolerances of the irreversible files: peak error and mean squared error
// in the component's own sample range.
const Case kCases[] = {
    {"p0_01.j2k", true, 0, 0},     {"p0_02.j2k", false, 2, 0.1},  {"p0_04.j2k", false, 5, 0.8},
    {"p0_05.j2k", false, 2, 0.4},  {"p0_06.j2k", false, 48, 60},  {"p0_09.j2k", false, 4, 0.4},
    {"p0_10.j2k", true, 0, 0},     {"p0_11.j2k", true, 0, 0},     {"p0_12.j2k", true, 0, 0},
    {"p0_13.j2k", true, 0, 0},     {"p0_14.j2k", true, 0, 0},     {"p0_16.j2k", true, 0, 0},
    {"p1_01.j2k", true, 0, 0},     {"p1_02.j2k", false, 4, 0.7},  {"p1_04.j2k", false, 64, 80},
    {"p1_05.j2k", false, 4, 0.7},  {"p1_06.j2k", false, 4, 0.7},  {"p1_07.j2k", true, 0, 0},
    {"b2_mono.j2c", true, 0, 0},   {"c1_mono.j2c", true, 0, 0},   {"c2_mono.j2c", true, 0, 0},
    {"d2_colr.j2c", true, 0, 0},   {"e1_colr.j2c", true, 0, 0},   {"g1_colr.j2c", true, 0, 0},
    {"file1.jp2", false, 4, 0.7},  {"file2.jp2", false, 4, 0.7},  {"file4.jp2", false, 4, 0.7},
    {"file8.jp2", false, 4, 0.7},  {"file9.jp2", false, 4, 0.7},
};

void checkFile(const Case& c) {
  const std::vector<uint8_t> file = readFile(kCorpus + c.file);
  ASSERT_FALSE(file.empty());
  JP2KMemorySource source{file.data(), static_cast<int64_t>(file.size()), 0};
  JP2KImage image;
  ASSERT_EQ(image.open(&source, JP2KMemorySourceCallbacks()), 0) << image.lastError().line;
  const std::vector<uint8_t> codestream = codestreamOf(file);
  for (int reduce = 0; reduce <= 2 && reduce <= image.numLevels(); ++reduce) {
    SCOPED_TRACE(reduce);
    const std::vector<Plane> want = oracle(c.file, codestream, reduce, image.numComponents());
    // The oracle refuses some reductions of tiny tiles (p1_06 at 2).
    if (want.empty() && reduce > 0) continue;
    ASSERT_EQ(static_cast<int>(want.size()), image.numComponents());
    const std::vector<Plane> got = engine(image, image.numLevels() - reduce);
    for (size_t k = 0; k < want.size(); ++k) {
      SCOPED_TRACE(k);
      ASSERT_EQ(got[k].width, want[k].width);
      ASSERT_EQ(got[k].height, want[k].height);
      double peak = 0;
      double sum = 0;
      for (size_t i = 0; i < want[k].values.size(); ++i) {
        const double d = std::fabs(static_cast<double>(got[k].values[i]) - want[k].values[i]);
        peak = d > peak ? d : peak;
        sum += d * d;
      }
      const double mse = want[k].values.empty() ? 0 : sum / static_cast<double>(want[k].values.size());
      if (c.exact) {
        EXPECT_EQ(peak, 0) << "mse " << mse;
      } else {
        EXPECT_LE(peak, c.peak) << "mse " << mse;
        EXPECT_LE(mse, c.mse) << "peak " << peak;
      }
    }
  }
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.file; }

class CorpusTest : public ::testing::TestWithParam<Case> {};

TEST_P(CorpusTest, MatchesTheOracle) {
  if (!haveOracle()) GTEST_SKIP() << "opj_decompress not installed";
  checkFile(GetParam());
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = info.param.file;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Conformance, CorpusTest, ::testing::ValuesIn(kCases), caseName);

}  // namespace

#endif  // BOOKENGINE_CORPUS_DIR
