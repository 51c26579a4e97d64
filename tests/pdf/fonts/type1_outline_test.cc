#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font_test_support.h"
#include "raster/path.h"
#include "type1_test_program.h"

namespace quorrin::fonts {
namespace {

using testing::compareOutlines;
using testing::FontTest;
using testing::oracleOutlines;
using testing::pathOutline;
using testing::readFile;
using testing::scaled;
using testing::Type1TestProgram;

// Type 1 charstrings (hsbw, closepath, flex and hint replacement through
// othersubrs, seac accents, nested subroutines) of real fonts, PFA and PFB,
// against FreeType's unhinted outlines.
class Type1OutlineTest : public FontTest {};

TEST_F(Type1OutlineTest, FontsMatchFreeType) {
  std::vector<std::string> fonts = {"/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1",
                                    "/usr/share/fonts/type1/urw-base35/P052-Italic.t1"};
#ifdef BOOKENGINE_CORPUS_DIR
  fonts.push_back(std::string(BOOKENGINE_CORPUS_DIR) + "/fonts/C059-Roman.pfb");
  // The same font without PFB segments: cleartext, binary eexec, zeros.
  fonts.push_back(std::string(BOOKENGINE_CORPUS_DIR) + "/fonts/C059-Roman.t1");
#endif
  constexpr float kEmScale = 64000;
  for (const std::string& font : fonts) {
    SCOPED_TRACE(font);
    std::vector<uint8_t> bytes = readFile(font);
    if (bytes.empty()) continue;
    auto source = memorySource(bytes);
    auto program = RCPtr<Type1TestProgram>::adopt(
        context, constructInBlock<Type1TestProgram>(context, context, *source, bytes));
    ASSERT_GT(program->getGlyphCount(), 100u);
    auto glyphs = oracleOutlines(font, 0, 0, 100000);
    ASSERT_EQ(glyphs.size(), program->getGlyphCount());
    int failures = 0;
    for (const auto& [glyph, want] : glyphs) {
      std::string difference = compareOutlines(
          scaled(want, kEmScale), engineOutline(*program, static_cast<uint32_t>(glyph), kEmScale), 0.3, 1.3);
      EXPECT_EQ(difference, "") << "glyph " << glyph << " " << program->glyphName(glyph);
      if (!difference.empty() && ++failures > 5) break;
    }
  }
}

}  // namespace
}  // namespace quorrin::fonts
