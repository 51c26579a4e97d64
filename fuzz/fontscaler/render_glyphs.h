/*
 * Draws up to four glyphs through one gray renderer: six bitmaps each, three modes by two
 * transforms, then one outline. One bitmap and one outline serve every call, and their buffers are
 * freed once at the end through the allocator the renderer was created with.
 */
#pragma once

// Shared by the font scaler fuzz targets.
#include <cstdint>

#include "fontscaler/font.h"
#include "fontscaler/font_instance.h"

namespace mtext::cts {

// Renders a few glyphs of the font in every mode, hinted and darkened.
inline void renderSomeGlyphs(const Font* font) {
  ClientMemory* memory = mallocClientMemory();
  int32_t status = 0;
  FontInstance* renderer = FontInstance::create(memory, &status, font, memory, FontInstance::kGray, 1);
  if (renderer == nullptr) return;
  GlyphBitmap bitmap;
  GlyphOutline outline;
  // Scales in 16.16: 12 with the vertical axis flipped, then a quarter turn at 30.
  const DeviceTransform transforms[] = {{12 << 16, 0, 0, -(12 << 16), 0x4000, 0x8000},
                                        {0, 30 << 16, -(30 << 16), 0, 0, 0}};
  uint32_t count = renderer->glyphCount();
  for (uint32_t glyph = 0; glyph < count && glyph < 4; ++glyph) {
    for (int32_t mode = 0; mode < 3; ++mode) {
      renderer->setMode(&status, mode);
      renderer->setFlags(&status, mode == 1 ? 3 : 1);
      for (const DeviceTransform& t : transforms) {
        // Also drops an error left by the setters, so each render starts from zero.
        status = 0;
        renderer->renderGlyphBitmap(&status, glyph, t, &bitmap);
      }
    }
    renderer->setCurveForm(&status, int32_t(glyph % 4));
    status = 0;
    renderer->renderGlyphOutline(&status, glyph, transforms[0], &outline);
  }
  memory->free(memory, bitmap.buffer);
  memory->free(memory, outline.buffer);
  FontInstance::destroy(renderer);
}

}  // namespace mtext::cts
