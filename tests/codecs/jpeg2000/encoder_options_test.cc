// Pictures coded by opj_compress with the options scanners and publishers
// use (tiles, quality layers, progression orders, SOP and EPH markers,
// precincts, the 9/7 wavelet, code-block style flags), decoded by the
// engine and by opj_decompress, component by component, at full size and
// reduced.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "codecs/jpeg2000/jp2k_image.h"
#include "oracle_support.h"
#include "test_support.h"

namespace quorrin::jp2k {
namespace {

using namespace test;

// An RGB picture of `width` x `height` as a binary PPM at `path`: blocks of
// colour, darker bars between them and ramps across, so that every band of
// the wavelet carries something.
void writePicture(const std::string& path, int width, int height) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  std::vector<char> row(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int cx = x * 8 / width;
      const int cy = y * 8 / height;
      const bool bar = (x % (width / 8 + 1)) < width / 80 + 1 || (y % (height / 8 + 1)) < height / 80 + 1;
      const int shade = bar ? 2 : 1;
      row[3 * size_t(x)] = static_cast<char>((30 + 25 * cx) / shade);
      row[3 * size_t(x) + 1] = static_cast<char>((210 - 25 * cy) / shade);
      row[3 * size_t(x) + 2] = static_cast<char>((x * 200 / width + (x ^ y) % 16) / shade);
    }
    out.write(row.data(), static_cast<std::streamsize>(row.size()));
  }
}

struct Coding {
  const char* name;
  int width;
  int height;
  const char* options;  // opj_compress's
  double peak;          // largest difference allowed (0: every sample equal)
};

const Coding kCodings[] = {
    {"plain", 640, 480, "", 0},
    {"tiles-layers-rpcl-markers", 700, 530, "-t 256,256 -n 4 -r 80,40,20,1 -p RPCL -SOP -EPH -c [128,128],[64,64]", 0},
    {"irreversible-segmentation", 700, 530, "-I -M 32 -n 5 -r 40,10,1", 4},
    {"every-style-flag", 520, 380, "-M 63 -n 4 -r 20,5,1 -p PCRL -SOP -EPH", 0},
    // The scanned page of a reader's report: 1024 x 1024 tiles, six
    // layers, RPCL, SOP and EPH, 256 x 256 precincts, the 9/7 wavelet and
    // segmentation symbols.
    {"scanned-page", 2717, 3701, "-t 1024,1024 -n 6 -r 160,80,40,20,10,1 -p RPCL -SOP -EPH -c [256,256] -I -M 32", 4},
};

class EncoderOptionsTest : public ::testing::TestWithParam<Coding> {};

TEST_P(EncoderOptionsTest, DecodesAsTheOracle) {
  if (!haveOracle() || std::system("command -v opj_compress >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "openjpeg tools not installed";
  }
  const Coding& c = GetParam();
  const std::string picture = scratchPath(std::string(c.name) + ".ppm");
  const std::string coded = scratchPath(std::string(c.name) + ".jp2");
  writePicture(picture, c.width, c.height);
  ASSERT_EQ(std::system(("opj_compress -i " + picture + " -o " + coded + " " + c.options + " >/dev/null 2>&1").c_str()),
            0);
  std::remove(picture.c_str());
  const std::vector<uint8_t> file = readFile(coded);
  std::remove(coded.c_str());
  JP2KMemorySource source{file.data(), static_cast<int64_t>(file.size()), 0};
  JP2KImage image;
  ASSERT_EQ(image.open(&source, JP2KMemorySourceCallbacks()), 0) << image.lastError().line;
  ASSERT_EQ(image.numComponents(), 3);
  for (int reduce = 0; reduce <= 2; ++reduce) {
    SCOPED_TRACE("reduced by " + std::to_string(reduce));
    const std::vector<Plane> want = oracle(c.name, codestreamOf(file), reduce, 3);
    ASSERT_EQ(want.size(), 3u);
    const std::vector<Plane> got = engine(image, image.numLevels() - reduce);
    for (size_t k = 0; k < want.size(); ++k) {
      SCOPED_TRACE("component " + std::to_string(k));
      ASSERT_EQ(got[k].width, want[k].width);
      ASSERT_EQ(got[k].height, want[k].height);
      double peak = 0;
      double mse = 0;
      compare(got[k], want[k], peak, mse);
      EXPECT_LE(peak, c.peak) << "mse " << mse;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Codings, EncoderOptionsTest, ::testing::ValuesIn(kCodings),
                         [](const ::testing::TestParamInfo<Coding>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) ch = ch == '-' ? '_' : ch;
                           return name;
                         });

}  // namespace
}  // namespace quorrin::jp2k
