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
#include "test_support.h"

namespace {

const std::string kCorpus = std::string(BOOKENGINE_CORPUS_DIR) + "/jp2/";

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool haveOracle() { return std::system("command -v opj_decompress >/dev/null 2>&1") == 0; }

struct Plane {
  int depth = 0;
  int width = 0;
  int height = 0;
  std::vector<int32_t> values;
};

Plane readPGX(const std::string& path) {
  Plane p;
  const std::vector<uint8_t> bytes = readFile(path);
  if (bytes.empty()) return p;
  size_t eol = 0;
  while (eol < bytes.size() && bytes[eol] != '\n') ++eol;
  const std::string head(bytes.begin(), bytes.begin() + static_cast<long>(eol));
  char endian[3] = {};
  char sign = '+';
  if (std::sscanf(head.c_str(), "PG %2s %c %d %d %d", endian, &sign, &p.depth, &p.width, &p.height) != 5) {
    std::sscanf(head.c_str(), "PG %2s %d %d %d", endian, &p.depth, &p.width, &p.height);
  }
  const int bytesPer = p.depth <= 8 ? 1 : (p.depth <= 16 ? 2 : 4);
  size_t at = eol + 1;
  for (int i = 0; i < p.width * p.height && at + static_cast<size_t>(bytesPer) <= bytes.size(); ++i) {
    uint32_t v = 0;
    for (int k = 0; k < bytesPer; ++k) v = (v << 8) | bytes[at++];
    p.values.push_back(static_cast<int32_t>(v));
  }
  return p;
}

// The codestream of a file: itself, or the contents of a JP2 file's jp2c box.
std::vector<uint8_t> codestreamOf(const std::vector<uint8_t>& file) {
  if (file.size() > 2 && file[0] == 0xFF && file[1] == 0x4F) return file;
  size_t at = 0;
  while (at + 8 <= file.size()) {
    uint64_t length = (uint64_t{file[at]} << 24) | (file[at + 1] << 16) | (file[at + 2] << 8) | file[at + 3];
    const std::string type(file.begin() + static_cast<long>(at + 4), file.begin() + static_cast<long>(at + 8));
    size_t header = 8;
    if (length == 1) {
      length = 0;
      for (int k = 0; k < 8; ++k) length = (length << 8) | file[at + 8 + static_cast<size_t>(k)];
      header = 16;
    }
    if (length == 0) length = file.size() - at;
    if (type == "jp2c") {
      return std::vector<uint8_t>(file.begin() + static_cast<long>(at + header),
                                  file.begin() + static_cast<long>(at + length));
    }
    at += length;
  }
  return {};
}

// opj_decompress of a codestream at reduction `reduce`: one plane per
// component.
std::vector<Plane> oracle(const std::string& name, const std::vector<uint8_t>& codestream, int reduce,
                          int components) {
  // Cases run in parallel: every file has names of its own.
  const std::string dir = ::testing::TempDir() + "jp2k_" + name + "_";
  const std::string in = dir + "oracle.j2k";
  {
    std::ofstream out(in, std::ios::binary);
    out.write(reinterpret_cast<const char*>(codestream.data()), static_cast<long>(codestream.size()));
  }
  for (int c = 0; c < components; ++c) std::remove((dir + "oracle_" + std::to_string(c) + ".pgx").c_str());
  const std::string command = "opj_decompress -i " + in + " -o " + dir + "oracle.pgx -r " +
                              std::to_string(reduce) + " >/dev/null 2>&1";
  std::vector<Plane> planes;
  if (std::system(command.c_str()) != 0) return planes;
  for (int c = 0; c < components; ++c) {
    const std::string path = dir + "oracle_" + std::to_string(c) + ".pgx";
    planes.push_back(readPGX(path));
    std::remove(path.c_str());
  }
  std::remove(in.c_str());
  return planes;
}

// The engine's decode of every tile at `level`, each component placed into
// its component image at that level, level-shifted and clamped.
std::vector<Plane> engine(JP2KImage& image, int level) {
  const JP2KGeometry& g = image.geometry();
  const int reduction = image.numLevels() - level;
  std::vector<Plane> planes(static_cast<size_t>(image.numComponents()));
  for (int c = 0; c < image.numComponents(); ++c) {
    const JP2KComponentInfo& info = g.component(c);
    const JP2KRect full = JP2KRect{g.xOrigin(), g.yOrigin(), g.width(), g.height()}.toComponent(info.dx, info.dy);
    const JP2KRect r = full.atResolution(reduction);
    planes[static_cast<size_t>(c)] = {info.depth, r.width(), r.height(),
                                      std::vector<int32_t>(static_cast<size_t>(r.width()) * static_cast<size_t>(r.height()), -1)};
  }
  for (int t = 0; t < image.numTiles(); ++t) {
    EXPECT_EQ(image.decodeTileSamples(t, level), 0)
        << "tile " << t << " line " << image.lastError().line << " " << (image.lastError().module ? image.lastError().module : "");
    const JP2KRect tile = g.tileRect(g.tileColumn(t), g.tileRow(t));
    for (int c = 0; c < image.numComponents(); ++c) {
      const JP2KComponentInfo& info = g.component(c);
      JP2KImageData* d = image.tileSamples(c);
      if (d == nullptr) continue;
      const JP2KRect full = JP2KRect{g.xOrigin(), g.yOrigin(), g.width(), g.height()}.toComponent(info.dx, info.dy);
      const JP2KRect origin = full.atResolution(reduction);
      const JP2KRect tc = tile.toComponent(info.dx, info.dy).atResolution(reduction);
      Plane& p = planes[static_cast<size_t>(c)];
      const double half = std::ldexp(1.0, info.depth - 1);
      const double top = std::ldexp(1.0, info.depth) - 1;
      for (int y = 0; y < d->height(); ++y) {
        for (int x = 0; x < d->width(); ++x) {
          const int64_t i = static_cast<int64_t>(y) * d->width() + x;
          double v = d->sampleKind() == JP2KImageData::kFloat ? std::round(static_cast<float*>(d->samples())[i])
                                                              : static_cast<int32_t*>(d->samples())[i];
          v += half;
          v = v < 0 ? 0 : (v > top ? top : v);
          const int px = tc.x0 - origin.x0 + x;
          const int py = tc.y0 - origin.y0 + y;
          if (px >= 0 && py >= 0 && px < p.width && py < p.height) {
            p.values[static_cast<size_t>(py) * static_cast<size_t>(p.width) + static_cast<size_t>(px)] = static_cast<int32_t>(v);
          }
        }
      }
    }
  }
  return planes;
}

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
