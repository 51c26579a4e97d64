/*
 * Compares the metrics FontCore reads from real fonts with those a Python script reports for the
 * same files, and checks that input which is no font is refused. The fonts found on the machine go
 * to the script in one command, and each line it prints is then matched against a core opened from
 * that file's bytes.
 */
#include "textlayout/font_core.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "../test_io.h"
#include "foundation/buffer.h"

namespace mtext::cts {
namespace {

uft::Value bufferOf(const std::string& bytes) {
  return uft::Buffer::fromBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// System fonts of the set-up's packages and the corpus fonts in sfnt form.
std::vector<std::string> fontPaths() {
  std::vector<std::string> paths = {
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
      "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
      "/usr/share/fonts/truetype/liberation2/LiberationMono-Italic.ttf",
      "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf",
      "/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf",
      "/usr/share/fonts/opentype/urw-base35/NimbusMonoPS-Regular.otf",
      "/usr/share/fonts/opentype/urw-base35/StandardSymbolsPS.otf",
  };
#ifdef BOOKENGINE_CORPUS_DIR
  for (const char* name : {"Ahem.ttf", "NotoSansSC-Regular.subset.otf", "OldStandard-Regular.otf",
                           "UbuntuMono-R.ttf"}) {
    paths.push_back(std::string(BOOKENGINE_CORPUS_DIR) + "/fonts/" + name);
  }
#endif
  return paths;
}

TEST(FontCore, MetricsEqualFontTools) {
  std::string command = "/usr/bin/python3 " + std::string(BOOKENGINE_TEST_DATA) +
                        "/../textlayout/font_metrics.py";
  std::vector<std::string> present;
  for (const std::string& path : fontPaths()) {
    // Fonts that are not installed are left out here, so that the count at the end covers just the
    // files the script was given.
    if (testio::readFile(path).empty()) continue;
    present.push_back(path);
    command += " '" + path + "'";
  }
  const std::string oracle = testio::commandOutput(command + " 2>/dev/null");
  if (present.empty() || oracle.empty()) GTEST_SKIP() << "fonts or python3-fonttools missing";
  std::istringstream lines(oracle);
  std::string path;
  double upm, ascender, descender, lineGap, xHeight, underline;
  int compared = 0;
  // Fields end at white space, so the font paths must hold none. A line that does not parse ends
  // the loop early.
  while (lines >> path >> upm >> ascender >> descender >> lineGap >> xHeight >> underline) {
    SCOPED_TRACE(path);
    std::shared_ptr<FontCore> core = FontCore::open(bufferOf(testio::readFile(path)));
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->unitsPerEm(), upm);
    const VerticalMetrics metrics = core->metrics();
    // The signs flip because FontCore measures downwards in ems: an ascender of 800 in 1000 units
    // is an ascent of -0.8.
    EXPECT_FLOAT_EQ(metrics.ascent, static_cast<float>(-ascender / upm));
    EXPECT_FLOAT_EQ(metrics.descent, static_cast<float>(-descender / upm));
    EXPECT_FLOAT_EQ(metrics.lineGap, static_cast<float>(lineGap / upm));
    // Without an x-height the scaler takes 0.438 em.
    const double wantX = xHeight >= 1 ? xHeight : static_cast<int>(upm * 0.438f + 0.5);
    // With 2048 units and no x-height, 897.02 + 0.5 is cut to 897, and 897 / 2048 is expected.
    EXPECT_FLOAT_EQ(core->xHeight(), static_cast<float>(wantX / upm));
    EXPECT_FLOAT_EQ(core->underlinePosition(), static_cast<float>(underline / upm));
    ++compared;
  }
  // Catches a script that stopped partway, which the loop alone would pass over.
  EXPECT_EQ(compared, static_cast<int>(present.size()));
}

TEST(FontCore, RefusesBytesThatAreNoFontAndUnpins) {
  // The explicit length of 6 is needed because a C string would end at its first zero byte.
  for (const std::string& bytes : {std::string(), std::string("OTTO"), std::string(64, '\0'),
                                   std::string("\x00\x01\x00\x00\x00\x01", 6)}) {
    uft::Value buffer = bufferOf(bytes);
    EXPECT_EQ(FontCore::open(buffer), nullptr);
    // Nothing stays pinned: the buffer can still grow.
    EXPECT_TRUE(uft::Buffer::resize(&buffer, 128));
  }
  // A value that is not a buffer at all gives null too.
  EXPECT_EQ(FontCore::open(uft::Value::fromInt(1)), nullptr);
}

}  // namespace
}  // namespace mtext::cts
