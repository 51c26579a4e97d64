// Font bytes: stream detection, font open, every table reader and a few
// glyphs of each renderer kind, plain and synthetic bold.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "fontscaler/font.h"
#include "fontscaler/font_instance.h"
#include "fontscaler/font_stream.h"
#include "render_glyphs.h"

using namespace mtext::cts;

namespace {

// Opens the input as a font file of one or more faces and puts up to two of them through metric,
// mapping, kerning, name and layout-script queries before rendering; the query results are
// discarded. Each face is rendered again from a bold clone, which is closed before its source
// font, and the stream goes last because the fonts were opened on it.
void exerciseFont(Font* font) {
  int32_t status = 0;
  for (uint32_t code : {0x20u, 0x41u, 0xE9u, 0x3042u, 0x4E00u, 0x1F600u, 0xFFFFu}) {
    uint32_t glyph = font->glyphForChar(&status, code);
    font->horizontalAdvance(&status, glyph);
    font->leftSideBearing(&status, glyph);
    font->verticalAdvance(&status, glyph);
    font->topSideBearing(&status, glyph);
    font->verticalOrigin(&status, glyph);
    font->pixelAdvance(&status, glyph, 12);
    font->glyphForVariation(&status, code, 0xFE00);
    // Only the low byte is passed: 0x3042 becomes 0x42.
    font->symbolCharacter(&status, code & 0xFF);
    int32_t value = 0, cross = 0;
    font->kerning(&status, glyph, glyph + 1, &value, &cross);
    // The calls above share one status, so a failure is cleared here before the next code point.
    status = 0;
  }
  uint16_t name[256];
  for (uint32_t id = 0; id < 8; ++id) font->nameString(&status, id, name, 256);
  font->toolQuirk();
  font->hasLayoutScript(&status, 1, makeTag('l', 'a', 't', 'n'));
  font->hasLayoutScript(&status, 0, makeTag('D', 'F', 'L', 'T'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ClientMemory* memory = mallocClientMemory();
  int32_t status = 0;
  uint32_t faces = 0;
  FontStream* stream = FontStream::create(memory, &status, data, size, 0, &faces);
  if (stream == nullptr) return 0;
  for (uint32_t face = 0; face < faces && face < 2; ++face) {
    status = 0;
    Font* font = Font::open(memory, &status, stream, face);
    // A face that fails to open does not keep the next one from being tried.
    if (font == nullptr) continue;
    exerciseFont(font);
    renderSomeGlyphs(font);
    // The same glyphs emboldened (a synthetic-bold copy).
    Font* bold = Font::cloneStyled(&status, font, true, false);
    if (bold != nullptr) renderSomeGlyphs(bold);
    Font::close(bold);
    Font::close(font);
  }
  stream->destroy();
  return 0;
}
