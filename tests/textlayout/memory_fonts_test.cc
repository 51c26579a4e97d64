#include "textlayout/memory_fonts.h"

#include <gtest/gtest.h>

#include <vector>

#include "fontscaler/font.h"
#include "foundation/string.h"
#include "textlayout/font_core.h"
#include "textlayout/font_dict.h"
#include "textlayout/font_set.h"

namespace mtext {
namespace {

TEST(MemoryFonts, FacesOpenCoverTheirCharactersAndKeepTheirOwnUrl) {
  struct Case {
    uft::Value face;
    const char* url;
    uint32_t unitsPerEm;
    std::vector<uint32_t> covered;
    int32_t advance;  // of every covered glyph
  };
  const Case cases[] = {
      {zeroWidthFace(), "urn:uuid:72bab1ef-e2f3-467e-bd81-c7c1b889cf5d", 1024,
       {0x20, 0x200B, 0x200C, 0x200D, 0x2060, 0xFEFF}, 0},
      {emphasisFace(), "urn:uuid:4952fbc2-549c-41a8-b947-240376fc9e4c", 1000,
       {0x2022, 0x25B2, 0x25B3, 0x25C9, 0x25CB, 0x25CE, 0x25CF, 0x25E6, 0xFE45, 0xFE46}, 1000},
  };
  const int64_t before = embeddedFontBytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const FontFaceInfo* info = FontFaceInfo::fromValue(c.face);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->style, kStyleNormal);
    EXPECT_EQ(info->weight, 400);
    EXPECT_TRUE(uft::String::equalsCString(urlCacheText(FontDict::fromValue(info->face)->url), c.url));
    const cts::FontCore* core = ensureFontCore(info->face);
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->unitsPerEm(), c.unitsPerEm);
    for (uint32_t code : c.covered) {
      int32_t status = 0;
      const uint32_t glyph = core->font()->glyphForChar(&status, code);
      EXPECT_NE(glyph, 0u) << std::hex << code;
      EXPECT_EQ(static_cast<int32_t>(core->font()->horizontalAdvance(&status, glyph)), c.advance);
      EXPECT_EQ(status, 0);
    }
  }
  // Made once; the library's own bytes never count as embedded data.
  EXPECT_EQ(zeroWidthFace(), cases[0].face);
  EXPECT_EQ(embeddedFontBytes(), before);
}

}  // namespace
}  // namespace mtext
