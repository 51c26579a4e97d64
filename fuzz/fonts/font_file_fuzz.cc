// Text-engine font files: the bytes open as a font file, then every query
// the text engines make: metrics, the advances of the first glyphs and past
// the last metric, the glyphs of a sample text and of the input's own last
// bytes read as UTF-8, and the outline of one glyph through the program.
#include <cstddef>
#include <cstdint>

#include "foundation/buffer.h"
#include "fonts/font_program.h"
#include "fonts/sfnt_font_file.h"
#include "raster/path.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

using namespace quorrin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  mtext::FontFileRef file =
      fonts::openFontFile(uft::Buffer::fromBytes(data, static_cast<uint32_t>(size)));
  if (!file) return 0;
  float metrics[4];
  file->verticalMetrics(&metrics[0], &metrics[1], &metrics[2]);
  file->fontBBox(metrics);
  (void)file->xHeight();
  (void)file->panose();
  for (uint32_t glyph = 0; glyph < 8; ++glyph) (void)file->advanceWidth(glyph);
  (void)file->advanceWidth(0xFFFFFFFFu);
  static const uint8_t kSample[] = "Hello (w)? \xC3\xA9\xE2\x82\xAC\xF0\x9D\x90\x80\xE2";
  uint32_t first = 0;
  for (size_t at = 0; at + 1 < sizeof kSample;) {
    size_t consumed = 0;
    const uint32_t glyph = file->glyphForUtf8(kSample + at, sizeof kSample - 1 - at, &consumed);
    if (first == 0) first = glyph;
    at += consumed;
  }
  const size_t tail = size < 16 ? size : 16;
  for (size_t at = size - tail; at < size;) {
    size_t consumed = 0;
    (void)file->glyphForUtf8(data + at, size - at, &consumed);
    at += consumed;
  }
  AppContext& context = defaultAppContext();
  RCPtr<fonts::FontProgram> program = file.program();
  try {
    TransientHeapMark mark(context.transientHeap());
    imaging::Path path(context.transientHeap());
    imaging::Matrix residual;
    program->getGlyphOutline(path, residual, first, imaging::Matrix{12, 0, 0, 12, 0, 0});
  } catch (const ErrorRecord& error) {
    passOnThreadCancel(error);
  }
  return 0;
}
