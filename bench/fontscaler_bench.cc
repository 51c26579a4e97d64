// Rendering every glyph of a CFF font (and of DejaVu Sans, TrueType) at 12,
// 24 and 48 pixels per em: the font scaler's grayscale renderer against
// FreeType's smooth rendering on the same glyphs, each unhinted and hinted
// (FreeType's TrueType hinting by its classic interpreter, the one the
// engine's matches). Loading and
// hinting every glyph of a hinted TrueType font at 16 pixels per em: the
// TrueType scaler against FreeType's bytecode interpreter (outlines only).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/fontscaler/renderer_fixture.h"
#include "../tests/test_io.h"
#include "fontscaler/font.h"
#include "fontscaler/font_instance.h"
#include "fontscaler/font_stream.h"
#include "fontscaler/truetype_scaler.h"

#ifdef BOOKENGINE_HAVE_FREETYPE
#include "freetype_face.h"
#endif

namespace {

using namespace mtext::cts;

struct FontFile {
  const char* path;
  uint32_t face;
};
const FontFile kFonts[] = {
    {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 0},
    {"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", 0},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0},
};

// One glyph (glyph 40) of the CFF font and of the hinted TrueType font at
// 100, 400 and 2000 pixels per em (the last some 2 million pixels), in each
// mode: the passes over the pixels (coverage rows, the LCD filter, the
// packing to one bit) against FreeType's renderer in the same mode.
// Arguments: font, mode (0 one bit, 1 grey, 2 LCD), pixels per em.
constexpr uint32_t kLargeGlyph = 40;

// Every glyph of the CJK font is 65535 glyphs; a fixed stride keeps one
// iteration near a second while covering the whole glyph range.
uint32_t strideFor(uint32_t glyphs) { return glyphs > 4000 ? 16 : 1; }

// False, with the benchmark skipped, when the font file is missing or the
// engine could not open a renderer over it.
bool openedOrSkipped(benchmark::State& state, const testing::Renderer& opened) {
  if (opened.bytes.empty()) {
    state.SkipWithError("font not installed");
    return false;
  }
  if (opened.instance == nullptr) {
    state.SkipWithError("font did not open");
    return false;
  }
  return true;
}

// Arguments: font, pixels per em, 1 hinted or 0 unhinted.
void BM_EngineRenderAllGlyphs(benchmark::State& state) {
  const FontFile& file = kFonts[state.range(0)];
  const int32_t ppem = int32_t(state.range(1));
  const int32_t flags = state.range(2) != 0 ? FontInstance::kHinting : 0;
  const testing::Renderer opened(file.path, file.face, FontInstance::kGray, flags);
  if (!openedOrSkipped(state, opened)) return;
  FontInstance* renderer = opened.instance;
  int32_t status = 0;
  const DeviceTransform transform{ppem << 16, 0, 0, -(ppem << 16), 0, 0};
  GlyphBitmap bitmap;
  const uint32_t glyphs = renderer->glyphCount(), stride = strideFor(glyphs);
  int64_t rendered = 0;
  for (auto _ : state) {
    for (uint32_t g = 0; g < glyphs; g += stride) {
      status = 0;
      renderer->renderGlyphBitmap(&status, g, transform, &bitmap);
      benchmark::DoNotOptimize(bitmap.buffer);
      ++rendered;
    }
  }
  state.SetItemsProcessed(rendered);
  std::free(bitmap.buffer);
}

#ifdef BOOKENGINE_HAVE_FREETYPE
void BM_FreeTypeRenderAllGlyphs(benchmark::State& state) {
  const FontFile& file = kFonts[state.range(0)];
  const int32_t ppem = int32_t(state.range(1));
  const bool hinted = state.range(2) != 0;
  const benchfonts::FreeTypeFace freeType(file.path, ppem, file.face, benchfonts::TrueTypeInterpreter::kClassic);
  FT_Face face = freeType.face();
  if (face == nullptr) {
    state.SkipWithError("font not installed");
    return;
  }
  const FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_NO_BITMAP | (hinted ? 0 : FT_LOAD_NO_HINTING);
  const uint32_t glyphs = uint32_t(face->num_glyphs), stride = strideFor(glyphs);
  int64_t rendered = 0;
  for (auto _ : state) {
    for (uint32_t g = 0; g < glyphs; g += stride) {
      FT_Load_Glyph(face, g, flags);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
      ++rendered;
    }
  }
  state.SetItemsProcessed(rendered);
}
BENCHMARK(BM_FreeTypeRenderAllGlyphs)
    ->ArgsProduct({{0, 1, 2}, {12, 24, 48}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_FreeTypeRenderLargeGlyph(benchmark::State& state) {
  const FontFile& file = kFonts[state.range(0)];
  static const FT_Render_Mode kModes[] = {FT_RENDER_MODE_MONO, FT_RENDER_MODE_NORMAL, FT_RENDER_MODE_LCD};
  const FT_Render_Mode mode = kModes[state.range(1)];
  const benchfonts::FreeTypeFace freeType(file.path, state.range(2), file.face);
  FT_Face face = freeType.face();
  if (face == nullptr) {
    state.SkipWithError("font not installed");
    return;
  }
  for (auto _ : state) {
    FT_Load_Glyph(face, kLargeGlyph, FT_LOAD_NO_BITMAP);
    FT_Render_Glyph(face->glyph, mode);
    benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
  }
  state.counters["pixels"] = double(face->glyph->bitmap.width) * face->glyph->bitmap.rows;
}
BENCHMARK(BM_FreeTypeRenderLargeGlyph)
    ->ArgsProduct({{1, 2}, {0, 1, 2}, {100, 400, 2000}})
    ->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_EngineRenderAllGlyphs)->ArgsProduct({{0, 1, 2}, {12, 24, 48}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_EngineRenderLargeGlyph(benchmark::State& state) {
  const FontFile& file = kFonts[state.range(0)];
  const int32_t mode = int32_t(state.range(1));
  const testing::Renderer opened(file.path, file.face, mode, 1);
  if (!openedOrSkipped(state, opened)) return;
  FontInstance* renderer = opened.instance;
  int32_t status = 0;
  const auto ppem = int32_t(state.range(2));
  const DeviceTransform transform{ppem << 16, 0, 0, -(ppem << 16), 0, 0};
  GlyphBitmap bitmap;
  for (auto _ : state) {
    status = 0;
    renderer->renderGlyphBitmap(&status, kLargeGlyph, transform, &bitmap);
    benchmark::DoNotOptimize(bitmap.buffer);
  }
  state.counters["pixels"] = double(bitmap.width) * bitmap.height;
  std::free(bitmap.buffer);
}
BENCHMARK(BM_EngineRenderLargeGlyph)
    ->ArgsProduct({{1, 2}, {FontInstance::kMonochrome, FontInstance::kGray, FontInstance::kLcd}, {100, 400, 2000}})
    ->Unit(benchmark::kMillisecond);

const char* const kHintedFonts[] = {
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

// range(0): font, range(1): 1 hinted, 0 unhinted.
void BM_EngineLoadTrueTypeGlyphs(benchmark::State& state) {
  const testing::Renderer opened(kHintedFonts[state.range(0)], 0, FontInstance::kGray, 1);
  if (!openedOrSkipped(state, opened)) return;
  FontInstance* renderer = opened.instance;
  TrueTypeScaler scaler;
  ScalerInput input;
  ScalerOutput output;
  GlyphRequest request;
  input.memory[0] = &scaler;
  input.getFragment = FontInstance::getTableFragment;
  input.releaseFragment = FontInstance::releaseTableFragment;
  input.client = renderer;
  input.font = opened.font;
  std::vector<uint64_t> work, fontBlock;
  if (TrueTypeScaler::openFont(&input, &output) != 0) {
    state.SkipWithError("font did not open");
    return;
  }
  work.resize(output.workSize / 8 + 1);
  fontBlock.resize(output.fontSize / 8 + 1);
  input.memory[3] = work.data();
  input.memory[4] = fontBlock.data();
  input.transform = request.transform;
  input.pointSize = 16 << 16;
  input.pixelDiameter = 92682;
  TrueTypeScaler::setTransform(&input, &output, &request);
  const bool hinted = state.range(1) != 0;
  const uint32_t glyphs = renderer->glyphCount();
  int64_t loaded = 0;
  for (auto _ : state) {
    for (uint32_t g = 0; g < glyphs; ++g) {
      input.glyphIndex = uint16_t(g);
      TrueTypeScaler::selectGlyph(&input, &output);
      benchmark::DoNotOptimize(hinted ? TrueTypeScaler::loadGlyphHinted(&input, &output, &request)
                                      : TrueTypeScaler::loadGlyph(&input, &output, &request));
      ++loaded;
    }
  }
  state.SetItemsProcessed(loaded);
}
BENCHMARK(BM_EngineLoadTrueTypeGlyphs)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

#ifdef BOOKENGINE_HAVE_FREETYPE
// FreeType's version 35 interpreter (the one the scaler's hinting matches),
// outlines only.
void BM_FreeTypeLoadTrueTypeGlyphs(benchmark::State& state) {
  const benchfonts::FreeTypeFace freeType(kHintedFonts[state.range(0)], 16, 0,
                                          benchfonts::TrueTypeInterpreter::kClassic);
  FT_Face face = freeType.face();
  if (face == nullptr) {
    state.SkipWithError("font not installed");
    return;
  }
  const FT_Int32 flags = FT_LOAD_NO_BITMAP | FT_LOAD_NO_AUTOHINT |
                         (state.range(1) != 0 ? FT_LOAD_TARGET_MONO : FT_LOAD_NO_HINTING);
  const uint32_t glyphs = uint32_t(face->num_glyphs);
  int64_t loaded = 0;
  for (auto _ : state) {
    for (uint32_t g = 0; g < glyphs; ++g) {
      benchmark::DoNotOptimize(FT_Load_Glyph(face, g, flags));
      ++loaded;
    }
  }
  state.SetItemsProcessed(loaded);
}
BENCHMARK(BM_FreeTypeLoadTrueTypeGlyphs)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
#endif

}  // namespace
