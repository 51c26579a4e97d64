// Rendering every glyph of a CFF and a TrueType font into 8-bit coverage at
// 12, 24 and 48 pixels per em: the engine's glyph renderers (which hint)
// against FreeType's loading, unhinted and hinted, and anti-aliased rendering
// in the same run, and one large glyph at 400 to 2000 pixels per em against
// FreeType's rendering of it. Predefined CMaps: reading one from its compressed table
// against reading the published resource text (poppler-data) it expands to,
// and looking codes up through a Type 0 font's text map. Loading every font
// of the corpus files with the most fonts (programs parsed, decoders and
// widths built) against pdffonts and `mutool info -F` listing them.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "../tests/test_io.h"
#include "../tests/pdf/store/memory_source.h"
#include "fonts/cff_font_program.h"
#include "pdf/fonts/cid_text_map.h"
#include "pdf/fonts/cid_widths.h"
#include "pdf/fonts/cmap_cache.h"
#include "pdf/fonts/compressed_cmap.h"
#include "pdf/fonts/embedded_cmap.h"
#include "pdf/fonts/font_cache.h"
#include "pdf/fonts/predefined_cmaps.h"
#include "fonts/glyph_renderer.h"
#include "fonts/sfnt_font_program.h"
#include "runtime/block.h"
#include "pdf/store/store.h"
#include "raster/path.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"

#ifdef BOOKENGINE_HAVE_FREETYPE
#include "freetype_face.h"
#endif

namespace {

using namespace quorrin;

const char* const kFonts[] = {"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
                              "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};

RCPtr<BlockSource> memorySource(AppContext& context, const std::vector<uint8_t>& bytes) {
  return pdf::store::testing::memorySource(context, bytes.data(), bytes.size());
}

// Font `font` of kFonts (0 CFF, 1 TrueType) read into memory and opened as
// a program; `program` is null when the font is not installed.
struct BenchFont {
  explicit BenchFont(int64_t font) : bytes(testio::readFileBytes(kFonts[font])) {
    if (bytes.empty()) return;
    source = memorySource(context, bytes);
    if (font == 0) {
      program = RCPtr<fonts::FontProgram>::adopt(
          context, constructInBlock<fonts::CffFontProgram>(context, context, *source, false));
    } else {
      program = RCPtr<fonts::FontProgram>::adopt(context,
                                                 constructInBlock<fonts::SfntFontProgram>(context, context, *source));
    }
  }

  AppContext context;
  std::vector<uint8_t> bytes;
  RCPtr<BlockSource> source;
  RCPtr<fonts::FontProgram> program;
};

// Arguments: font (0 CFF, 1 TrueType), pixels per em.
void BM_EngineGlyphs(benchmark::State& state) {
  BenchFont font(state.range(0));
  if (!font.program) {
    state.SkipWithError("font not installed");
    return;
  }
  fonts::FontProgram* program = font.program.get();
  const auto ppem = static_cast<float>(state.range(1));
  const uint32_t glyphs = program->getGlyphCount();
  for (auto _ : state) {
    auto renderer = fonts::createRenderer(*program, imaging::Matrix{ppem, 0, 0, -ppem, 0, 0});
    for (uint32_t g = 1; g < glyphs; ++g) {
      benchmark::DoNotOptimize(renderer->renderGlyph(*program, g, 0, nullptr));
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * glyphs);
}
BENCHMARK(BM_EngineGlyphs)->ArgsProduct({{0, 1}, {12, 24, 48}})->Unit(benchmark::kMillisecond);

#ifdef BOOKENGINE_HAVE_FREETYPE
// FreeType's face of font state.range(0) of kFonts at state.range(1) pixels
// per em, TrueType hinted by the classic interpreter as the engine hints;
// its face() is null when the font is not installed.
benchfonts::FreeTypeFace freeTypeFace(const benchmark::State& state) {
  return benchfonts::FreeTypeFace(kFonts[state.range(0)], state.range(1), 0, benchfonts::TrueTypeInterpreter::kClassic);
}

// Arguments: font, pixels per em, hinting (0 none; 1 as the engine: the CFF
// hinter, or the TrueType bytecode with the classic interpreter).
void BM_FreeTypeGlyphs(benchmark::State& state) {
  const benchfonts::FreeTypeFace freeType = freeTypeFace(state);
  FT_Face face = freeType.face();
  if (face == nullptr) {
    state.SkipWithError("font not installed");
    return;
  }
  const FT_Int32 flags = state.range(2) != 0 ? FT_LOAD_NO_BITMAP | FT_LOAD_NO_AUTOHINT
                                             : FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
  const auto glyphs = static_cast<uint32_t>(face->num_glyphs);
  for (auto _ : state) {
    for (uint32_t g = 1; g < glyphs; ++g) {
      FT_Load_Glyph(face, g, flags);
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * glyphs);
}
BENCHMARK(BM_FreeTypeGlyphs)->ArgsProduct({{0, 1}, {12, 24, 48}, {0, 1}})->Unit(benchmark::kMillisecond);
#endif

// One glyph (glyph 40) at 400, 1000 and 2000 pixels per em (the last some
// 2 million pixels; sizes the renderer does not cache), each time anew: the
// coverage rows of large glyphs. Arguments: font, pixels per em.
constexpr uint32_t kLargeGlyph = 40;
const IntRect kLargeGlyphClip{-4000, -4000, 4000, 4000};

void BM_EngineLargeGlyph(benchmark::State& state) {
  BenchFont font(state.range(0));
  if (!font.program) {
    state.SkipWithError("font not installed");
    return;
  }
  AppContext& context = font.context;
  fonts::FontProgram* program = font.program.get();
  const auto ppem = static_cast<float>(state.range(1));
  auto renderer = fonts::createRenderer(*program, imaging::Matrix{ppem, 0, 0, -ppem, 0, 0});
  double pixels = 0;
  for (auto _ : state) {
    TransientHeapMark mark(context.transientHeap());
    const imaging::GlyphImage* image =
        renderer->renderGlyph(context.transientHeap(), kLargeGlyph, 0, 0, &kLargeGlyphClip);
    benchmark::DoNotOptimize(image);
    pixels = double(image->right - image->left) * (image->bottom - image->top);
  }
  state.counters["pixels"] = pixels;
}
BENCHMARK(BM_EngineLargeGlyph)->ArgsProduct({{0, 1}, {400, 1000, 2000}})->Unit(benchmark::kMillisecond);

#ifdef BOOKENGINE_HAVE_FREETYPE
void BM_FreeTypeLargeGlyph(benchmark::State& state) {
  const benchfonts::FreeTypeFace freeType = freeTypeFace(state);
  FT_Face face = freeType.face();
  if (face == nullptr) {
    state.SkipWithError("font not installed");
    return;
  }
  for (auto _ : state) {
    FT_Load_Glyph(face, kLargeGlyph, FT_LOAD_NO_BITMAP | FT_LOAD_NO_AUTOHINT);
    FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
    benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
  }
  state.counters["pixels"] = double(face->glyph->bitmap.width) * face->glyph->bitmap.rows;
}
BENCHMARK(BM_FreeTypeLargeGlyph)->ArgsProduct({{0, 1}, {400, 1000, 2000}})->Unit(benchmark::kMillisecond);
#endif

// Hinted TrueType outlines of every glyph: the engine hints at four times
// the requested size (argument: requested pixels per em), so FreeType's
// classic interpreter loads at that size too.
void BM_EngineHintedOutlines(benchmark::State& state) {
  std::vector<uint8_t> bytes = testio::readFileBytes(kFonts[1]);
  if (bytes.empty()) {
    state.SkipWithError("font not installed");
    return;
  }
  AppContext context;
  RCPtr<BlockSource> source = memorySource(context, bytes);
  auto program = RCPtr<fonts::SfntFontProgram>::adopt(
      context, constructInBlock<fonts::SfntFontProgram>(context, context, *source));
  const auto ppem = static_cast<float>(state.range(0));
  imaging::Matrix matrix;
  imaging::concatMatrix(matrix, program->getFontMatrix(), imaging::Matrix{ppem, 0, 0, -ppem, 0, 0});
  const uint32_t glyphs = program->getGlyphCount();
  for (auto _ : state) {
    for (uint32_t g = 1; g < glyphs; ++g) {
      TransientHeapMark mark(context.transientHeap());
      imaging::Path path(context.transientHeap());
      imaging::Matrix residual;
      program->getGlyphOutline(path, residual, g, matrix);
      benchmark::DoNotOptimize(path);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * glyphs);
}
BENCHMARK(BM_EngineHintedOutlines)->Arg(3)->Arg(6)->Arg(12)->Unit(benchmark::kMillisecond);

#ifdef BOOKENGINE_HAVE_FREETYPE
void BM_FreeTypeHintedOutlines(benchmark::State& state) {
  const benchfonts::FreeTypeFace freeType(kFonts[1], 4 * state.range(0), 0, benchfonts::TrueTypeInterpreter::kClassic);
  FT_Face face = freeType.face();
  if (face == nullptr) {
    state.SkipWithError("font not installed");
    return;
  }
  const auto glyphs = static_cast<uint32_t>(face->num_glyphs);
  for (auto _ : state) {
    for (uint32_t g = 1; g < glyphs; ++g) {
      FT_Load_Glyph(face, g, FT_LOAD_NO_BITMAP | FT_LOAD_NO_AUTOHINT);
      benchmark::DoNotOptimize(face->glyph->outline.points);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * glyphs);
}
BENCHMARK(BM_FreeTypeHintedOutlines)->Arg(3)->Arg(6)->Arg(12)->Unit(benchmark::kMillisecond);
#endif

// Predefined CMaps of each kind: a CID-to-Unicode map, a Unicode encoding
// and a two-byte legacy encoding.
struct CMapCase {
  const char* name;
  const char* resource;  // in poppler-data
  pdf::text::EmbeddedCMap::Mode mode;
};
const CMapCase kCMaps[] = {
    {"Adobe-Japan1-UCS2", "/usr/share/poppler/cMap/Adobe-Japan1/Adobe-Japan1-UCS2",
     pdf::text::EmbeddedCMap::kCodeToUnicode},
    {"UniJIS-UCS2-H", "/usr/share/poppler/cMap/Adobe-Japan1/UniJIS-UCS2-H", pdf::text::EmbeddedCMap::kCodeToCid},
    {"90ms-RKSJ-H", "/usr/share/poppler/cMap/Adobe-Japan1/90ms-RKSJ-H", pdf::text::EmbeddedCMap::kCodeToCid},
};

// Argument: CMap.
void BM_CMapFromCompressedTable(benchmark::State& state) {
  const CMapCase& c = kCMaps[state.range(0)];
  AppContext context;
  unsigned int size = 0;
  const uint8_t* table = pdf::text::findPredefinedCMap(pdf::text::kCollectionJapan1, c.name, size);
  for (auto _ : state) {
    auto text = newCounted<pdf::text::CompressedCMapStream>(context, context, table, size);
    auto cmap = newCounted<pdf::text::EmbeddedCMap>(context, context, *text, c.mode);
    benchmark::DoNotOptimize(cmap.get());
  }
  state.SetLabel(c.name);
}
BENCHMARK(BM_CMapFromCompressedTable)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Argument: CMap. The baseline: the same CMap read from its resource text.
void BM_CMapFromResourceText(benchmark::State& state) {
  const CMapCase& c = kCMaps[state.range(0)];
  std::vector<uint8_t> bytes = testio::readFileBytes(c.resource);
  if (bytes.empty()) {
    state.SkipWithError("poppler-data not installed");
    return;
  }
  AppContext context;
  RCPtr<BlockSource> source = memorySource(context, bytes);
  for (auto _ : state) {
    auto text = newCounted<BlockSourceStream>(context, *source);
    auto cmap = newCounted<pdf::text::EmbeddedCMap>(context, context, *text, c.mode);
    benchmark::DoNotOptimize(cmap.get());
  }
  state.SetLabel(c.name);
}
BENCHMARK(BM_CMapFromResourceText)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Two-byte Shift-JIS codes (fixed-seed xorshift) mapped to Unicode through
// 90ms-RKSJ-H and Adobe-Japan1-UCS2.
void BM_CIDTextMapLookup(benchmark::State& state) {
  AppContext context;
  pdf::text::CMapCache cmaps(context);
  auto toUnicode =
      cmaps.get(pdf::text::kCollectionJapan1, "Adobe-Japan1-UCS2", pdf::text::EmbeddedCMap::kCodeToUnicode);
  auto encoding = cmaps.get(pdf::text::kCollectionJapan1, "90ms-RKSJ-H", pdf::text::EmbeddedCMap::kCodeToCid);
  pdf::text::CIDTextMap map(encoding.get(), *toUnicode);
  std::vector<uint8_t> codes;
  uint32_t seed = 2463534242u;
  for (int i = 0; i < 65536; ++i) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    codes.push_back(static_cast<uint8_t>(0x88 + seed % 0x18));
    codes.push_back(static_cast<uint8_t>(0x40 + (seed >> 8) % 0xBC));
  }
  for (auto _ : state) {
    uint32_t sum = 0;
    const uint8_t* end = codes.data() + codes.size();
    for (const uint8_t* cursor = codes.data(); cursor < end;) {
      sum += map.nextUnicode(cursor, end, nullptr).value;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(codes.size()));
}
BENCHMARK(BM_CIDTextMapLookup)->Unit(benchmark::kMicrosecond);

// A CID font's widths read from its descendant font: a W array listing
// 16,000 CIDs one by one (as CJK and Arabic fonts write them), with widths
// that change every few CIDs.
void BM_CIDWidthsRead(benchmark::State& state) {
  AppContext context;
  std::string dictionary = "<< /DW 1000 /W [1 [";
  for (int cid = 1; cid <= 16000; ++cid) dictionary += std::to_string(500 + (cid / 3) % 7 * 50) + ' ';
  dictionary += "]] >>";
  const pdf::store::Dictionary descendant(pdf::store::testing::parseObject(context, dictionary));
  for (auto _ : state) {
    pdf::text::CIDWidths widths(descendant);
    benchmark::DoNotOptimize(widths.width(8000));
  }
}
BENCHMARK(BM_CIDWidthsRead)->Unit(benchmark::kMillisecond);

#ifdef BOOKENGINE_CORPUS_DIR
const char* const kFontFiles[] = {"annot-many-kinds-cjk.pdf", "font-cid-truetype-arabic.pdf", "annot-many-kinds-2.pdf",
                                  "shading-type4-freeform.pdf"};

std::string fontFilePath(int index) { return std::string(BOOKENGINE_CORPUS_DIR "/pdf/") + kFontFiles[index]; }

// Argument: the file. Each round loads every font dictionary of the file
// into a new font cache.
void BM_EngineLoadFonts(benchmark::State& state) {
  const std::string bytes = testio::readFile(fontFilePath(static_cast<int>(state.range(0))));
  AppContext context;
  RCPtr<BlockSource> source = pdf::store::testing::memorySource(context, bytes);
  pdf::store::FileSource description(static_cast<int64_t>(bytes.size()), false);
  pdf::store::Store store(*source, description);
  store.openFileStructure();
  std::vector<pdf::store::Reference> fonts;
  for (int32_t n = 1; n <= store.highestObjectNumber(); ++n) {
    const pdf::store::XRefEntry entry = store.crossReferences().findEntry(n);
    if (entry.kind != pdf::store::XRefEntry::kInUse && entry.kind != pdf::store::XRefEntry::kCompressed) continue;
    pdf::store::Object value = store.resolveReference(pdf::store::Reference{n, entry.generation});
    if (!value.is(pdf::store::ObjectType::kDictionary)) continue;
    pdf::store::Dictionary dictionary(value);
    pdf::store::Object subtype = dictionary.get("Subtype");
    if (dictionary.get("Type").isName("Font") && !subtype.isName("CIDFontType0") && !subtype.isName("CIDFontType2")) {
      fonts.push_back(pdf::store::Reference{n, entry.generation});
    }
  }
  for (auto _ : state) {
    pdf::text::FontCache cache(context);
    for (const pdf::store::Reference& reference : fonts) {
      RCPtr<pdf::text::Font> font = cache.get(pdf::store::Dictionary(store.resolveReference(reference)));
      benchmark::DoNotOptimize(font->decoder());
    }
  }
  state.counters["fonts"] = static_cast<double>(fonts.size());
  state.SetLabel(kFontFiles[state.range(0)]);
}
BENCHMARK(BM_EngineLoadFonts)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void runPeer(benchmark::State& state, const std::string& command) {
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
  state.SetLabel(kFontFiles[state.range(0)]);
}

void BM_PdffontsListFonts(benchmark::State& state) {
  runPeer(state, "pdffonts '" + fontFilePath(static_cast<int>(state.range(0))) + "' > /dev/null 2>&1");
}
BENCHMARK(BM_PdffontsListFonts)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_MutoolInfoFonts(benchmark::State& state) {
  runPeer(state, "mutool info -F '" + fontFilePath(static_cast<int>(state.range(0))) + "' > /dev/null 2>&1");
}
BENCHMARK(BM_MutoolInfoFonts)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
