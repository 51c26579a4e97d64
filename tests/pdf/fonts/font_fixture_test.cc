// PDF files of each font kind written by font_fixtures.py (simple fonts
// with Differences, a symbolic TrueType font with a (3,0) cmap, Type 3, CID
// fonts with Identity-H, a predefined vertical CMap and an embedded CMap):
// their fonts agree with pdffonts, and each shown code selects the glyph
// fontTools finds for it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../../test_io.h"
#include "font_listing.h"
#include "../../fontscaler/test_support.h"
#include "runtime/app_context.h"

namespace quorrin::pdf::text {
namespace {

struct Expected {
  int object;
  uint32_t code;
  uint32_t glyph;
};

TEST(FontFixtureTest, FixturesAgreeWithPdffontsAndFontTools) {
  const std::string folder = testio::scratchPath("font_fixtures");
  std::istringstream lines(mtext::cts::testing::runPythonScript(
      std::string(BOOKENGINE_TEST_DATA) + "/../pdf/fonts/font_fixtures.py", "'" + folder + "'"));
  std::map<std::string, std::vector<Expected>> expected;
  std::string file;
  Expected e{};
  while (lines >> file >> e.object >> e.code >> e.glyph) expected[file].push_back(e);
  ASSERT_EQ(expected.size(), 4u) << "the fixture script failed";
  AppContext context;
  for (const auto& entry : expected) {
    const std::string& name = entry.first;
    const std::vector<Expected>& glyphs = entry.second;
    SCOPED_TRACE(name);
    const testing::PdffontsComparison result = testing::compareWithPdffonts(
        context, folder + "/" + name, "", "", [&](store::Store& document, FontCache& cache) {
          for (const Expected& want : glyphs) {
            RCPtr<Font> font = cache.get(store::Dictionary(document.resolveReference({want.object, 0})));
            ASSERT_NE(font->decoder(), nullptr);
            EXPECT_TRUE(font->usable());
            const bool twoBytes = font->kind() == Font::Kind::kType0 && want.code < 65;
            const uint8_t bytes[2] = {static_cast<uint8_t>(twoBytes ? want.code >> 8 : want.code),
                                      static_cast<uint8_t>(want.code)};
            const uint8_t* cursor = bytes;
            GlyphInfo info;
            font->decoder()->decodeNext(cursor, bytes + (twoBytes ? 2 : 1), info);
            EXPECT_EQ(info.glyph, want.glyph) << "object " << want.object << " code " << want.code;
          }
        });
    EXPECT_EQ(result.skipped, "");
    EXPECT_GT(result.fonts, 0);
    for (const std::string& difference : result.differences) ADD_FAILURE() << difference;
    std::remove((folder + "/" + name).c_str());
  }
  rmdir(folder.c_str());
}

}  // namespace
}  // namespace quorrin::pdf::text
