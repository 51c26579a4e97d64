/*
 * Ties fonts to the content state and turns laid-out glyphs into outlines in device space. The two
 * select functions store what the FontCache returns in state.font.ref, and currentFont casts that
 * back unchecked, so nothing but a text::Font may be put there. For outlines, glyphToDevice
 * supplies a matrix without translation and appendGlyphOutlines places each glyph by its own
 * origin.
 */
#include "pdf/paint/text_fonts.h"

#include "pdf/content/content_source.h"
#include "pdf/content/graphics_state.h"
#include "pdf/content/parsed_ext_gstate.h"
#include "pdf/content/resource_lookup.h"
#include "pdf/fonts/font.h"
#include "pdf/fonts/font_cache.h"
#include "pdf/paint/text_layout.h"
#include "pdf/store/store.h"
#include "raster/path.h"

namespace quorrin::pdf::render {

const store::OptionalObject<store::Dictionary>& stateResources(const content::GState& state) {
  // The result is returned by reference, so the empty value has to outlive the call.
  static const store::OptionalObject<store::Dictionary> none;
  return state.resources != nullptr ? state.resources->resources() : none;
}

const text::Font* currentFont(const content::GState& state) {
  return static_cast<const text::Font*>(state.font.ref.get());
}

void selectFont(content::GState& state, text::FontCache& fonts, float size, std::string_view name) {
  const store::OptionalObject<store::Object> entry = content::findFont(state.resources, name);
  if (!entry) return;
  state.font.ref = fonts.get(store::Dictionary(*entry));
  state.fontSize = size;
}

void selectExtGStateFont(content::GState& state, text::FontCache& fonts, const content::ParsedExtGState& record) {
  if (state.resources == nullptr) return;
  store::Store* store = state.resources->contentObject().store();
  if (store == nullptr) return;
  // The reference is resolved in the store that holds the state's content. This function leaves
  // state.fontSize as it was, unlike selectFont.
  state.font.ref = fonts.get(store::Dictionary(store->resolveReference(record.fontRef)));
}

imaging::Matrix linearPart(const imaging::Matrix& m) { return imaging::Matrix{m.a, m.b, m.c, m.d, 0, 0}; }

imaging::Matrix glyphToDevice(const GlyphRun& run, const imaging::Matrix& device) {
  imaging::Matrix m;
  imaging::concatMatrix(m, linearPart(run.renderingMatrix), linearPart(device));
  return m;
}

void appendGlyphOutlines(TransientHeap& heap, const GlyphRun& run, const text::Font& font,
                         const imaging::Matrix& glyphMatrix, const imaging::Matrix& device, imaging::Path& path,
                         float scale) {
  fonts::FontProgram& program = *font.program();
  // Outlines are asked in the program's units, under its font matrix.
  imaging::Matrix programMatrix;
  imaging::concatMatrix(programMatrix, program.getFontMatrix(),
                        imaging::Matrix{glyphMatrix.a * scale, glyphMatrix.b * scale, glyphMatrix.c * scale,
                                        glyphMatrix.d * scale, 0, 0});
  // The outlines stay in the heap with `path` (a mark here would free the
  // chunks `path` grows by).
  for (const GlyphRecord& g : run.glyphs) {
    imaging::Path outline(heap);
    imaging::Matrix residual;
    program.getGlyphOutline(outline, residual, g.glyph, programMatrix);
    // The outline was asked scale times too large, so the remaining matrix shrinks it: at scale 4,
    // a point 40 pixels from the origin ends up 10 away.
    residual = imaging::Matrix{residual.a / scale, residual.b / scale, residual.c / scale, residual.d / scale, 0, 0};
    const imaging::FloatPoint origin = imaging::transformPoint(device, imaging::FloatPoint{g.startX, g.startY});
    // The origin goes in after the division, since it is already in device pixels and must not
    // shrink with the outline.
    residual.e = origin.x;
    residual.f = origin.y;
    outline.forEach([&](const imaging::PathPoint& p) {
      const imaging::FloatPoint q = imaging::transformPoint(residual, imaging::FloatPoint{p.x, p.y});
      path.append(q.x, q.y, p.kind);
    });
  }
}

}  // namespace quorrin::pdf::render
