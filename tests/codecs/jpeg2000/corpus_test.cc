// Real conformance files decoded by the engine and by opj_decompress (the
// independent oracle), compared component by component at full resolution
// and at two reductions.
#ifdef BOOKENGINE_CORPUS_DIR

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "codecs/jpeg2000/jp2k_image.h"
#include "oracle_support.h"
#include "test_support.h"

namespace quorrin::jp2k {
namespace {

using namespace test;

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
  // Through the client wrapper: every read and seek goes through the
  // forwarding table to the client's own table.
  ASSERT_EQ(image.openWithCallbacks(&source, JP2KMemorySourceCallbacks()), 0) << image.lastError().line;
  EXPECT_EQ(image.getClient(), &source);
  EXPECT_NE(image.getClientCallbacks(), JP2KMemorySourceCallbacks());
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

// A corpus file opened with its header information.
struct WithHeader {
  std::vector<uint8_t> file;
  JP2KMemorySource source{};
  JP2KImage image;
  JP2KDecodeParams header;
  int32_t result = -1;
  explicit WithHeader(const std::string& name) : file(readFile(kCorpus + name)) {
    source = {file.data(), static_cast<int64_t>(file.size()), 0};
    JP2KDecodeOptions options;
    options.header = &header;
    result = image.open(&source, JP2KMemorySourceCallbacks(), &options);
  }
};

// The header information open hands out equals opj_dump's reading of the
// main header: progression order, layers, component transform, levels and
// wavelet of the default coding style, region of interest, size, uneven
// sampling of the first three components, and the file kind. (qmfbid is left
// out: the dump reports it after COC.)
TEST_P(CorpusTest, HeaderInformationMatchesOpjDump) {
  if (std::system("command -v opj_dump >/dev/null 2>&1") != 0) GTEST_SKIP() << "opj_dump not installed";
  const Case& c = GetParam();
  WithHeader opened(c.file);
  ASSERT_EQ(opened.result, 0);
  const std::vector<uint8_t>& file = opened.file;
  const JP2KDecodeParams& header = opened.header;
  // The first value of each key in the dump (the default tile and its
  // component 0); any non-zero ROI shift.
  std::map<std::string, long> dump;
  bool roi = false;
  FILE* pipe = popen(("opj_dump -i " + kCorpus + c.file + " 2>/dev/null").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[512];
  std::vector<std::string> sampling;  // "dx=.., dy=.." of each component
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    if (text.find("dx=") != std::string::npos && text.find("tdx=") == std::string::npos) sampling.push_back(text);
    for (const char* key : {"x1", "y1", "numcomps", "prg", "numlayers", "mct", "numresolutions", "roishift"}) {
      const std::string prefix = std::string(key) + "=";
      size_t at = text.find(prefix);
      if (at == std::string::npos || (at > 0 && std::isalnum(static_cast<unsigned char>(text[at - 1])))) continue;
      const long value = std::strtol(text.c_str() + at + prefix.size(), nullptr, 0);
      if (std::string(key) == "roishift") roi = roi || value != 0;
      dump.emplace(key, value);
    }
  }
  pclose(pipe);
  ASSERT_EQ(dump.size(), 8u);
  EXPECT_EQ(header.geometry.width(), dump["x1"]);
  EXPECT_EQ(header.geometry.height(), dump["y1"]);
  EXPECT_EQ(header.geometry.components(), dump["numcomps"]);
  EXPECT_EQ(header.progressionOrder, dump["prg"]);
  EXPECT_EQ(header.layers, dump["numlayers"]);
  EXPECT_EQ(header.multiComponentTransform, dump["mct"] != 0);
  EXPECT_EQ(header.decompositionLevels, dump["numresolutions"] - 1);
  // The dump shows component 0 after its COC: the default wavelet is read
  // from the COD marker itself (its transformation byte, 0 for 9-7).
  const uint8_t cod[] = {0xFF, 0x52};
  auto at = std::search(file.begin(), file.end(), cod, cod + 2);
  ASSERT_LT(at + 13, file.end());
  EXPECT_EQ(header.irreversible, at[13] == 0);
  EXPECT_EQ(header.hasRegionOfInterest, roi);
  ASSERT_EQ(static_cast<long>(sampling.size()), dump["numcomps"]);
  EXPECT_EQ(opened.image.hasUnevenSampling(),
            sampling.size() >= 3 && (sampling[0] != sampling[1] || sampling[0] != sampling[2]));
  const bool jp2 = std::string(c.file).find(".jp2") != std::string::npos;
  EXPECT_EQ(header.fileKind, jp2 ? 3 : 0);
  EXPECT_EQ(header.colourSpecs.empty(), !jp2);
  auto hasBox = [&](const char* type) { return std::search(file.begin(), file.end(), type, type + 4) != file.end(); };
  EXPECT_EQ(header.hasPalette, jp2 && hasBox("pclr"));
  EXPECT_EQ(header.hasChannelDefs, jp2 && hasBox("cdef"));
}

// A palette image is delivered as its indexes; looked up in the palette of
// the header information they give opj_decompress's colours.
TEST(CorpusPaletteTest, IndexesThroughThePaletteGiveTheOraclesColours) {
  if (!haveOracle()) GTEST_SKIP() << "opj_decompress not installed";
  WithHeader opened("file9.jp2");
  ASSERT_EQ(opened.result, 0);
  JP2KImage& image = opened.image;
  const JP2KDecodeParams& header = opened.header;
  ASSERT_TRUE(header.hasPalette);
  ASSERT_EQ(header.palette.columns, 3);
  ASSERT_EQ(image.numTiles(), 1);
  JP2KImageData out;
  ASSERT_EQ(image.decodeRegion(0, image.numLevels(), 8, 255, 0, &out), 0);
  ASSERT_EQ(image.regionChannels(), 1);
  const std::string ppm = scratchPath("palette.ppm");
  ASSERT_EQ(std::system(("opj_decompress -i " + kCorpus + "file9.jp2 -o " + ppm + " >/dev/null 2>&1").c_str()), 0);
  std::vector<uint8_t> want = readFile(ppm);
  std::remove(ppm.c_str());
  const size_t pixels = static_cast<size_t>(out.width()) * static_cast<size_t>(out.height());
  ASSERT_GE(want.size(), pixels * 3);
  want.erase(want.begin(), want.end() - static_cast<long>(pixels * 3));  // the PPM header
  const auto* index = static_cast<const uint8_t*>(out.samples());
  size_t differing = 0;
  for (size_t i = 0; i < pixels; ++i) {
    ASSERT_LT(index[i], header.palette.entries);
    for (int k = 0; k < 3; ++k) differing += header.palette.values[size_t{index[i]} * 3 + k] != want[i * 3 + k];
  }
  EXPECT_EQ(differing, 0u);
}

// The tiled files decoded whole in stream order: the samples each tile's
// records hold equal that tile decoded alone (16-bit output, so that every
// precision counts), and, at 8 bits for 8-bit components that are not
// sub-sampled, opj_decompress's samples (exact for reversible files, within
// the file's tolerance otherwise).
TEST(CorpusDecodeAllTest, EveryTileAsDecodedAloneAndAsTheOracle) {
  int compared = 0;  // components checked against the oracle
  for (const char* name : {"p0_10.j2k", "p1_04.j2k", "p1_05.j2k", "p1_06.j2k", "b2_mono.j2c", "d2_colr.j2c",
                           "e1_colr.j2c", "g1_colr.j2c"}) {
    const Case* c = std::find_if(std::begin(kCases), std::end(kCases),
                                 [&](const Case& k) { return std::string(k.file) == name; });
    SCOPED_TRACE(c->file);
    const std::vector<uint8_t> file = readFile(kCorpus + c->file);
    JP2KMemorySource source{file.data(), static_cast<int64_t>(file.size()), 0};
    JP2KImage whole;
    ASSERT_EQ(whole.open(&source, JP2KMemorySourceCallbacks()), 0);
    ASSERT_GT(whole.numTiles(), 1);
    JP2KMemorySource again{file.data(), static_cast<int64_t>(file.size()), 0};
    JP2KImage alone;
    ASSERT_EQ(alone.open(&again, JP2KMemorySourceCallbacks()), 0);
    ASSERT_EQ(whole.decodeAll(16, 65535, 0), 0) << whole.lastError().line;
    const int comps = whole.numComponents();
    for (int t = 0; t < whole.numTiles(); ++t) {
      ASSERT_EQ(alone.decodeTile(t, alone.numLevels(), 16, 65535, 0), 0);
      for (int k = 0; k < comps; ++k) {
        JP2KImageData& a = whole.getTileComponent(t, k)->samples();
        JP2KImageData* b = alone.tileSamples(k);
        if (b == nullptr) {
          EXPECT_FALSE(a.hasData());
          continue;
        }
        if (!a.hasData()) {
          // A tile without tile-parts (b2_mono's first row): decodeAll
          // leaves it alone, decodeTile gives mid-grey.
          const auto* q = static_cast<const uint16_t*>(b->samples());
          EXPECT_TRUE(std::all_of(q, q + int64_t{b->width()} * b->height(), [](uint16_t v) { return v == 32768; }))
              << "tile " << t;
          continue;
        }
        ASSERT_EQ(a.width(), b->width());
        ASSERT_EQ(a.height(), b->height());
        EXPECT_EQ(std::memcmp(a.samples(), b->samples(), size_t{2} * a.width() * a.height()), 0) << "tile " << t;
      }
    }
    // 8-bit output against the oracle.
    if (!haveOracle() || whole.geometry().component(0).depth != 8) continue;
    ASSERT_EQ(whole.decodeAll(8, 255, 0), 0);
    const std::vector<Plane> want = oracle(c->file, codestreamOf(file), 0, comps);
    ASSERT_EQ(static_cast<int>(want.size()), comps);
    const JP2KGeometry& g = whole.geometry();
    for (int k = 0; k < comps; ++k) {
      const JP2KComponentInfo& info = g.component(k);
      if (info.depth != 8 || info.dx != 1 || info.dy != 1) continue;
      double peak = 0;
      for (int t = 0; t < whole.numTiles(); ++t) {
        JP2KTileComponentRecord* r = whole.getTileComponent(t, k);
        if (!r->samples().hasData()) continue;
        const auto* p = static_cast<const uint8_t*>(r->samples().samples());
        for (int y = 0; y < r->height(); ++y) {
          for (int x = 0; x < r->width(); ++x) {
            const size_t at = static_cast<size_t>(r->rect().y0 - g.yOrigin() + y) * static_cast<size_t>(want[k].width) +
                              static_cast<size_t>(r->rect().x0 - g.xOrigin() + x);
            peak = std::max(peak, std::fabs(static_cast<double>(p[y * r->width() + x]) - want[k].values[at]));
          }
        }
      }
      EXPECT_LE(peak, c->exact ? 0 : c->peak) << "component " << k;
      ++compared;
    }
  }
  if (haveOracle()) {
    EXPECT_GE(compared, 10);
  }
}

// The PNG suite's RGBA picture, encoded losslessly by opj_compress (colour
// under the component transform, opacity beside it, a 1 x 1 lowest
// resolution): every component equals the oracle's at every reduction.
TEST(CorpusRgbaTest, LosslessRgbaPictureAtEveryReduction) {
  if (!haveOracle() || std::system("command -v opj_compress >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "openjpeg tools not installed";
  }
  const std::string j2k = scratchPath("basn6a08.j2k");
  ASSERT_EQ(std::system(("opj_compress -i " + std::string(BOOKENGINE_CORPUS_DIR) +
                         "/images/png/basn6a08.png -o " + j2k + " >/dev/null 2>&1").c_str()), 0);
  const std::vector<uint8_t> codestream = readFile(j2k);
  std::remove(j2k.c_str());
  JP2KMemorySource source{codestream.data(), static_cast<int64_t>(codestream.size()), 0};
  JP2KImage image;
  ASSERT_EQ(image.open(&source, JP2KMemorySourceCallbacks()), 0);
  ASSERT_EQ(image.numComponents(), 4);
  for (int reduce = 0; reduce <= image.numLevels(); ++reduce) {
    SCOPED_TRACE(reduce);
    const std::vector<Plane> want = oracle("basn6a08", codestream, reduce, 4);
    ASSERT_EQ(want.size(), 4u);
    const std::vector<Plane> got = engine(image, image.numLevels() - reduce);
    for (size_t k = 0; k < want.size(); ++k) EXPECT_EQ(got[k].values, want[k].values) << "component " << k;
  }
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
}  // namespace quorrin::jp2k

#endif  // BOOKENGINE_CORPUS_DIR
