// Font programs of the core font engine: the first byte picks a CFF (even) or an
// sfnt (odd) program over the rest, or with bit 2 the program the loader
// makes of the format the bytes show (Type 1 among them); then names,
// encodings, code maps and the outlines of the first glyphs under a few
// matrices, and a few coverage bitmaps.
#include <cstddef>
#include <cstdint>

#include "../../tests/pdf/store/memory_source.h"
#include "fonts/cff_font_program.h"
#include "fonts/font_program_loader.h"
#include "fonts/glyph_renderer.h"
#include "fonts/sfnt_font_program.h"
#include "runtime/block.h"
#include "raster/path.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

using namespace quorrin;

namespace {

void exercise(AppContext& context, fonts::FontProgram& program) {
  const imaging::Matrix matrices[] = {{12, 0, 0, 12, 0, 0}, {0, 30, -30, 0, 0, 0},
                                      {700, 300, -200, 900, 0.5f, 0.25f}};
  (void)program.getGlyphNames();
  (void)program.getBuiltinEncoding();
  try {
    const char* const* names = nullptr;
    (void)program.getCodeToGlyphTable(1, false, &names);
    (void)program.getCodeToGlyphTable(3, true, &names);
  } catch (const ErrorRecord&) {
  }
  try {
    auto renderer = program.renderer(imaging::Matrix{14, 0, 0, -14, 0, 0});
    for (uint32_t glyph = 0; glyph < 6; ++glyph) {
      (void)renderer->renderGlyph(program, glyph, 1, nullptr);
    }
  } catch (const ErrorRecord&) {
  }
  uint32_t glyphs = program.getGlyphCount();
  for (uint32_t glyph = 0; glyph < 24 && glyph <= glyphs; ++glyph) {
    for (const imaging::Matrix& base : matrices) {
      TransientHeapMark mark(context.transientHeap());
      imaging::Path path(context.transientHeap());
      imaging::Matrix matrix, residual;
      imaging::concatMatrix(matrix, program.getFontMatrix(), base);
      try {
        program.getGlyphOutline(path, residual, glyph, matrix);
      } catch (const ErrorRecord&) {
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static AppContext* context = new AppContext();
  if (size < 1) return 0;
  TransientHeapMark mark(context->transientHeap());
  try {
    auto source = pdf::store::testing::memorySource(*context, data + 1, size - 1);
    if ((data[0] & 4) != 0) {
      RCPtr<fonts::FontProgram> program =
          fonts::createFontProgram(*context, fonts::sniffProgramFormat(*source), *source);
      if (program) exercise(*context, *program);
    } else if ((data[0] & 1) == 0) {
      auto program = RCPtr<fonts::CffFontProgram>::adopt(
          *context, constructInBlock<fonts::CffFontProgram>(*context, *context, *source,
                                                            (data[0] & 2) != 0));
      exercise(*context, *program);
    } else {
      auto program = RCPtr<fonts::SfntFontProgram>::adopt(
          *context, constructInBlock<fonts::SfntFontProgram>(*context, *context, *source));
      exercise(*context, *program);
    }
  } catch (const ErrorRecord&) {
  }
  return 0;
}
