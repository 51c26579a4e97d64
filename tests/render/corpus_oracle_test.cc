// Real files decoded by our decoders, whole, one byte at a time and in random
// pieces, against independent decoders: djpeg for JPEG, Pillow for PNG, BMP
// and GIF.
#ifdef BOOKENGINE_CORPUS_DIR

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "decode_test_support.h"

namespace image {
namespace {

using imagetest::Bytes;
using imagetest::Decoded;

const std::string kImages = std::string(BOOKENGINE_CORPUS_DIR) + "/images/";

std::vector<std::string> filesIn(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> names;
  if (DIR* dir = opendir((kImages + folder).c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        names.push_back(folder + "/" + name);
      }
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Decodes whole, one byte at a time (files up to `byteLimit` bytes) and in
// random pieces; all three must agree. Returns the whole decode.
Decoded decodeEveryWay(const char* type, const Bytes& file, size_t byteLimit = 200000) {
  const Decoded whole = imagetest::decode(type, file);
  if (file.size() <= byteLimit) {
    EXPECT_TRUE(imagetest::decode(type, file, 1) == whole) << "byte at a time";
  }
  EXPECT_TRUE(imagetest::decode(type, file, -700, 7) == whole) << "random pieces";
  return whole;
}

std::vector<std::string> pathsOf(const std::vector<std::string>& names) {
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back(kImages + name);
  return paths;
}

TEST(CorpusOracleTest, JpegMatchesDjpeg) {
  const std::vector<std::string> names = {
      "jpeg/testorig.jpg",                  // baseline
      "jpeg/testimgari.jpg",                // arithmetic coding
      "jpeg/jpg-progressive.jpg",
      "jpeg/progressive3.jpg",
      "jpeg/progressive-missing-ac.jpg",
      "jpeg/jpg-gray.jpg",                  // greyscale, widened to RGB
      "jpeg/grayscale_24x16_sampling2x2.jpg",
      "jpeg/restarts.jpg",
      "jpeg/non-interleaved-mcu.jpg",
      "jpeg/jpg-size-1x1.jpg",
      "jpeg/jpg-size-17x17.jpg",
      "jpeg/16bit-qtables.jpg",
      "jpeg/extraneous-data.jpg",
      "jpeg/jpg-srgb-icc.jpg",
      "jpeg/rgb-app14-transform0.jpg",      // RGB components
      "jpeg/mjpeg-no-dht.jpg",              // default Huffman tables
      "jpeg/partial_progressive.jpg",       // a scan cut short: libjpeg warns and goes on
      "jpeg/jpg-cmyk-1.jpg",                // CMYK (inverted, as usual encoders write it)
      "jpeg/jpg-cmyk-2.jpg",
      "jpeg/ycck-app14.jpg",                // YCCK
  };
  const std::vector<imagetest::Oracle> oracles = imagetest::runOracles("jpeg", pathsOf(names));
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const Decoded image = decodeEveryWay("image/jpeg", imagetest::readFile(kImages + names[i]));
    EXPECT_TRUE(image.complete);
    EXPECT_EQ(image.format, "RGB");
    imagetest::expectSameAsOracle(image, oracles[i]);
  }
}

TEST(CorpusOracleTest, JpegRefusedFiles) {
  // 12-bit samples and broken structure are libjpeg errors: each gives the
  // error value (the integer 0) and true.
  for (const char* name : {"jpeg/monkey12.jpg", "jpeg/corrupt-missing-sos.jpg",
                           "jpeg/corrupt-huffman-overflow.jpg", "jpeg/corrupt-invalid-dimensions.jpg"}) {
    SCOPED_TRACE(name);
    const Decoded image = decodeEveryWay("image/jpeg", imagetest::readFile(kImages + name), 4000);
    EXPECT_TRUE(image.errorValue);
    EXPECT_TRUE(image.anyTrue);
  }
  // Data that ends early: every feed answers false (the end-of-stream call
  // answers true, as it does unless decoding failed) and nothing is published.
  const Decoded cut = decodeEveryWay("image/jpeg", imagetest::readFile(kImages + "jpeg/truncated-testorig-60pct.jpg"));
  EXPECT_FALSE(cut.anyTrue);
  EXPECT_FALSE(cut.errorValue);
  EXPECT_EQ(cut.width, 0);
  EXPECT_TRUE(cut.pixels.empty());
}

TEST(CorpusOracleTest, PngSuiteMatchesPillow) {
  // Every colour type and bit depth, interlaced or not, with tRNS; the files
  // named x* are invalid on purpose.
  std::vector<std::string> valid, invalid;
  for (const std::string& name : filesIn("png", ".png")) (name[4] == 'x' ? invalid : valid).push_back(name);
  const std::vector<imagetest::Oracle> oracles = imagetest::runOracles("pillow", pathsOf(valid));
  for (size_t i = 0; i < valid.size(); ++i) {
    SCOPED_TRACE(valid[i]);
    const Decoded image = decodeEveryWay("image/png", imagetest::readFile(kImages + valid[i]));
    EXPECT_TRUE(image.complete);
    imagetest::expectSameAsOracle(image, oracles[i]);
  }
  for (const std::string& name : invalid) {
    SCOPED_TRACE(name);
    const Decoded image = decodeEveryWay("image/png", imagetest::readFile(kImages + name));
    EXPECT_FALSE(image.complete);
    EXPECT_TRUE(image.errorValue || image.pixels.empty());
  }
}

TEST(CorpusOracleTest, BmpSuiteMatchesPillow) {
  // 16-bit channels are scaled to 0..255 rounding to the nearest value; the
  // oracles repeat the high bits, which can give 1 less. Pixels that a
  // run-length file never sets keep the line's earlier indices here and are
  // black there. Pillow refuses the unusual masks of rgb32bf and misreads
  // absolute runs of RLE4: ImageMagick decodes those.
  const std::vector<std::string> names = filesIn("bmp/g", ".bmp");
  auto byMagick = [](const std::string& name) {
    return name == "bmp/g/rgb32bf.bmp" || name.find("rle") != std::string::npos;
  };
  std::vector<std::string> pillowNames, magickNames;
  for (const std::string& name : names) (byMagick(name) ? magickNames : pillowNames).push_back(name);
  const std::vector<imagetest::Oracle> pillow = imagetest::runOracles("pillow", pathsOf(pillowNames));
  const std::vector<imagetest::Oracle> magick = imagetest::runOracles("magick", pathsOf(magickNames));
  size_t nextPillow = 0, nextMagick = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const imagetest::Oracle& oracle = byMagick(name) ? magick[nextMagick++] : pillow[nextPillow++];
    const Decoded image = decodeEveryWay("image/bmp", imagetest::readFile(kImages + name));
    EXPECT_TRUE(image.complete);
    EXPECT_EQ(image.format, "ARGB");
    const bool sixteen = name.find("rgb16") != std::string::npos;
    const bool runLength = name.find("rle") != std::string::npos;
    imagetest::expectSameAsOracle(image, oracle, sixteen ? 1 : 0, runLength);
  }
}

TEST(CorpusOracleTest, BmpQuestionableAndBadFilesNeverFailUnsafely) {
  // Outcomes vary (decoded, partial, refused); every way of feeding agrees.
  for (const char* folder : {"bmp/q", "bmp/b"}) {
    for (const std::string& name : filesIn(folder, ".bmp")) {
      SCOPED_TRACE(name);
      decodeEveryWay("image/bmp", imagetest::readFile(kImages + name));
    }
  }
}

TEST(CorpusOracleTest, GifFilesMatchPillow) {
  // The oracle draws the first frame on the logical screen; files whose first
  // image is not the whole screen are compared for chunking only.
  const std::vector<std::string> names = filesIn("gif", ".gif");
  const std::vector<imagetest::Oracle> oracles = imagetest::runOracles("pillow", pathsOf(names));
  int compared = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const Decoded image = decodeEveryWay("image/gif", imagetest::readFile(kImages + names[i]));
    const imagetest::Oracle& oracle = oracles[i];
    if (!oracle.ok || !image.complete || oracle.width != image.width || oracle.height != image.height) continue;
    // Colour indices past the table: black here, Pillow's default palette there.
    if (names[i] == "gif/invalid-colors.gif") continue;
    imagetest::expectSameAsOracle(image, oracle);
    ++compared;
  }
  EXPECT_GT(compared, 40);
}

TEST(CorpusOracleTest, GifFirstFramesMatchTheSuitesExpectedPixels) {
  // Each .conf of the GIF suite names the screen size and the RGBA file of
  // the picture after its first frame: transparent where no image is drawn.
  int compared = 0;
  for (const std::string& conf : filesIn("gif", ".conf")) {
    SCOPED_TRACE(conf);
    std::ifstream in(kImages + conf);
    std::string line, section, gif, pixels;
    int width = -1, height = -1;
    while (std::getline(in, line)) {
      if (!line.empty() && line[0] == '[') section = line;
      auto value = [&](const char* key) {
        const std::string prefix = std::string(key) + " = ";
        return line.compare(0, prefix.size(), prefix) == 0 ? line.substr(prefix.size()) : std::string();
      };
      if (section == "[config]" && !value("input").empty()) gif = value("input");
      if (section == "[config]" && !value("width").empty()) width = std::stoi(value("width"));
      if (section == "[config]" && !value("height").empty()) height = std::stoi(value("height"));
      if (section == "[frame0]" && !value("pixels").empty()) pixels = value("pixels");
    }
    if (pixels.empty() || gif.empty()) continue;  // a file the suite expects no picture from
    // Where the suite's first frame is made of several image blocks, only the
    // first block is drawn here; an empty or data-less first block is refused.
    static const std::set<std::string> kOtherRule = {
        "high-color.gif", "images-combine.gif", "images-overlap.gif", "dispose-restore-previous.gif",
        "image-zero-size.gif", "no-data.gif"};
    if (kOtherRule.count(gif) != 0) continue;
    const Decoded image = decodeEveryWay("image/gif", imagetest::readFile(kImages + "gif/" + gif));
    if (image.width != width || image.height != height) {
      // The suite keeps the screen's size where the first image passes it.
      EXPECT_TRUE(image.width >= width && image.height >= height);
      continue;
    }
    imagetest::Oracle expected;
    expected.ok = true, expected.width = width, expected.height = height, expected.hasAlpha = true;
    expected.rgba = imagetest::readFile(kImages + "gif/" + pixels);
    imagetest::expectSameAsOracle(image, expected);
    ++compared;
  }
  EXPECT_GT(compared, 30);
}

}  // namespace
}  // namespace image

#endif  // BOOKENGINE_CORPUS_DIR
