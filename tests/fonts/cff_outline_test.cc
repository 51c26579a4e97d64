#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font_test_support.h"
#include "fonts/cff_font_program.h"
#include "raster/path.h"

namespace quorrin::fonts {
namespace {

using testing::compareOutlines;
using testing::FontTest;
using testing::oracleOutlines;
using testing::pathOutline;
using testing::readFile;
using testing::scaled;

// The 'CFF ' table of face `face` of an OpenType collection, as bare CFF data.
std::vector<uint8_t> cffTableOfCollection(const std::vector<uint8_t>& file, uint32_t face) {
  auto u32 = [&](size_t at) {
    return uint32_t{file[at]} << 24 | uint32_t{file[at + 1]} << 16 | uint32_t{file[at + 2]} << 8 |
           file[at + 3];
  };
  size_t font = u32(12 + 4 * face);
  uint32_t tables = uint32_t{file[font + 4]} << 8 | file[font + 5];
  for (uint32_t i = 0; i < tables; ++i) {
    size_t record = font + 12 + 16 * i;
    if (u32(record) == 0x43464620) {
      size_t offset = u32(record + 8), length = u32(record + 12);
      return std::vector<uint8_t>(file.begin() + offset, file.begin() + offset + length);
    }
  }
  return {};
}

class CffOutlineTest : public FontTest {
 protected:
  static constexpr float kEmScale = 64000;

  // Compares glyphs first .. first + count - 1 of `program` with FreeType's
  // unhinted outlines of `oracleFont`. The engine draws at 64 000 device
  // units per em (64 per unit of a 1000-unit font), so the hinting moves y by
  // less than one device unit: x must agree within FreeType's rounding, y
  // within one device unit more.
  void compareWithOracle(CffFontProgram& program, const std::string& oracleFont, int face,
                         int first, int count, bool exact = false) {
    auto glyphs = oracleOutlines(oracleFont, face, first, count, exact);
    ASSERT_FALSE(glyphs.empty()) << oracleFont;
    int compared = 0;
    for (const auto& [glyph, want] : glyphs) {
      std::string difference = compareOutlines(
          scaled(want, kEmScale), engineOutline(program, static_cast<uint32_t>(glyph), kEmScale), 0.3, 1.3);
      EXPECT_EQ(difference, "") << oracleFont << " glyph " << glyph;
      if (!difference.empty() && ++compared > 5) return;  // enough to diagnose
    }
  }
};

#ifdef BOOKENGINE_CORPUS_DIR
TEST_F(CffOutlineTest, OpenTypeNameKeyedFontMatchesExactEvaluation) {
  std::string font = std::string(BOOKENGINE_CORPUS_DIR) + "/fonts/OldStandard-Regular.otf";
  std::vector<uint8_t> bytes = readFile(font);
  ASSERT_FALSE(bytes.empty());
  auto program = openCff(bytes, false);
  EXPECT_EQ(program->getProgramKind(), kProgramCff);
  // Its charstrings carry fractional operands, which FreeType rounds to whole
  // units: the exact evaluation of fonttools is the oracle here.
  compareWithOracle(*program, font, 0, 1, 600, true);
}

TEST_F(CffOutlineTest, CidKeyedSubsetMatchesFreeType) {
  std::string font = std::string(BOOKENGINE_CORPUS_DIR) + "/fonts/NotoSansSC-Regular.subset.otf";
  std::vector<uint8_t> bytes = readFile(font);
  ASSERT_FALSE(bytes.empty());
  auto program = openCff(bytes, true);
  EXPECT_EQ(program->getProgramKind(), kProgramCidCff);
  EXPECT_EQ(program->getGlyphNames(), nullptr);
  EXPECT_EQ(program->getBuiltinEncoding(), nullptr);
  compareWithOracle(*program, font, 0, 0, 100000);
}
#endif

TEST_F(CffOutlineTest, CollectionCidFontMatchesFreeType) {
  const std::string font = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
  std::vector<uint8_t> file = readFile(font);
  if (file.empty()) GTEST_SKIP() << "fonts-noto-cjk is not installed";
  std::vector<uint8_t> cff = cffTableOfCollection(file, 0);
  ASSERT_FALSE(cff.empty());
  auto program = openCff(cff, true);
  EXPECT_TRUE(program->isCidKeyed());
  EXPECT_FALSE(program->fdSelect().empty());
  // Latin, kana and ideographs, each range under its own font DICT.
  for (int first : {1, 1400, 16000, 30000, 60000}) compareWithOracle(*program, font, 0, first, 150);
}

TEST_F(CffOutlineTest, SystemOpenTypeFontsMatchFreeType) {
  for (const char* name : {"NimbusSans-Regular.otf", "NimbusRoman-Italic.otf", "C059-Bold.otf"}) {
    std::string font = std::string("/usr/share/fonts/opentype/urw-base35/") + name;
    std::vector<uint8_t> bytes = readFile(font);
    if (bytes.empty()) continue;
    auto program = openCff(bytes, false);
    compareWithOracle(*program, font, 0, 1, 400);
  }
}

}  // namespace
}  // namespace quorrin::fonts
