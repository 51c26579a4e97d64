#include "textlayout/memory_fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fontscaler/font.h"
#include "foundation/string.h"
#include "raster/path.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"
#include "textlayout/font_core.h"
#include "textlayout/font_dict.h"
#include "textlayout/font_set.h"
#include "textlayout/scaler_font_program.h"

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
      {zeroWidthFace(),
       "urn:uuid:72bab1ef-e2f3-467e-bd81-c7c1b889cf5d",
       1024,
       {0x20, 0x200B, 0x200C, 0x200D, 0x2060, 0xFEFF},
       0},
      {emphasisFace(),
       "urn:uuid:4952fbc2-549c-41a8-b947-240376fc9e4c",
       1000,
       {0x2022, 0x25B2, 0x25B3, 0x25C9, 0x25CB, 0x25CE, 0x25CF, 0x25E6, 0xFE45, 0xFE46},
       1000},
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

// Marks are set at half the text's size beside it: each is centred on its
// em box (the middle of the 880 above and 120 below the baseline) and, but
// for the two bullets, spans at least 0.4 em, so that it still reads at a
// few pixels; the sesame dot once spanned a fifth of an em and painted as a
// speck.
TEST(MemoryFonts, EmphasisMarksAreCentredAndLegible) {
  const FontFaceInfo* info = FontFaceInfo::fromValue(emphasisFace());
  ASSERT_NE(info, nullptr);
  quorrin::RCPtr<quorrin::fonts::FontProgram> program = cts::renderingProgram(info->face);
  ASSERT_TRUE(program);
  const cts::FontCore* core = ensureFontCore(info->face);
  ASSERT_NE(core, nullptr);
  const struct {
    uint32_t code;
    float span;  // the least extent of the longer side, in ems
  } kMarks[] = {{0x2022, 0.2f}, {0x25E6, 0.2f}, {0x25B2, 0.4f}, {0x25B3, 0.4f}, {0x25C9, 0.4f},
                {0x25CB, 0.4f}, {0x25CE, 0.4f}, {0x25CF, 0.4f}, {0xFE45, 0.4f}, {0xFE46, 0.4f}};
  for (const auto& mark : kMarks) {
    SCOPED_TRACE(testing::Message() << std::hex << mark.code);
    int32_t status = 0;
    const uint32_t glyph = core->font()->glyphForChar(&status, mark.code);
    quorrin::TransientHeap& heap = quorrin::defaultAppContext().transientHeap();
    quorrin::TransientHeapMark heapMark(heap);
    quorrin::imaging::Path path(heap);
    quorrin::imaging::Matrix residual;
    // Font units, y down.
    program->getGlyphOutline(path, residual, glyph, quorrin::imaging::Matrix{1000, 0, 0, -1000, 0, 0});
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    path.forEach([&](const quorrin::imaging::PathPoint& p) {
      if (p.kind == quorrin::imaging::kClose) return;
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    });
    ASSERT_LT(x0, x1);
    EXPECT_NEAR((x0 + x1) / 2, 500, 100);
    EXPECT_NEAR((y0 + y1) / 2, -380, 100);
    EXPECT_GE(std::min(x1 - x0, y1 - y0), 200);
    EXPECT_GE(std::max(x1 - x0, y1 - y0), 1000 * mark.span);
  }
}

}  // namespace
}  // namespace mtext
