/*
 * Walks a pen through user space, decoding one glyph at a time and recording its positions in a
 * GlyphRun. layoutTextArray hands its strings to layoutString and applies the numbers between them
 * to the same tm. That matrix is changed in place, so elements must be taken in order.
 */
#include "pdf/paint/text_layout.h"

#include "pdf/content/graphics_state.h"
#include "pdf/content/program_records.h"
#include "pdf/fonts/font.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::render {

namespace {

constexpr int32_t kNumberElement = 3;
constexpr int32_t kStringElement = 5;

}  // namespace

imaging::Matrix textRenderingMatrix(const content::GState& state, const float* tm) {
  imaging::Matrix trm;
  // Size 12 and horizontal scaling 0.5 under an identity tm give a = 6 and d = 12.
  imaging::concatMatrix(trm,
                        imaging::Matrix{state.fontSize * state.horizontalScaling, 0, 0, state.fontSize, 0,
                                        state.textRise},
                        imaging::Matrix{tm[0], tm[1], tm[2], tm[3], tm[4], tm[5]});
  return trm;
}

void layoutString(GlyphRun& run, const text::GlyphDecoder& decoder, const content::GState& state, float* tm,
                  const uint8_t* bytes, size_t length) {
  const imaging::Matrix trm = textRenderingMatrix(state, tm);
  // Later strings of an array differ only in translation, which glyphToDevice drops.
  if (run.stringStarts.empty()) run.renderingMatrix = trm;
  const bool vertical = decoder.isVertical();
  run.vertical = vertical;
  run.stringStarts.push_back(static_cast<int32_t>(run.glyphs.size()));
  // The spacings run along the writing direction of the text matrix;
  // horizontal scaling applies to horizontal writing only.
  const float ux = vertical ? tm[2] : tm[0];
  const float uy = vertical ? tm[3] : tm[1];
  const float scale = vertical ? 1.0f : state.horizontalScaling;
  // Spacing goes through tm, not trm, so the font size does not multiply it.
  const float charX = state.charSpacing * scale * ux;
  const float charY = state.charSpacing * scale * uy;
  const float wordX = state.wordSpacing * scale * ux;
  const float wordY = state.wordSpacing * scale * uy;
  float x = trm.e;
  float y = trm.f;
  const uint8_t* cursor = bytes;
  const uint8_t* end = bytes + length;
  while (cursor < end) {
    const uint8_t* before = cursor;
    text::GlyphInfo info;
    decoder.decodeNext(cursor, end, info);
    // A decoder that consumes nothing would loop here forever; the rest of the string is dropped
    // instead.
    if (cursor == before) break;
    GlyphRecord record{};
    record.glyph = info.glyph;
    record.penX = x;
    record.penY = y;
    if (vertical) {
      // The glyph's origin lies the font size times its position vector
      // away, across the line unscaled by the horizontal scaling.
      record.startX = x - (info.originX * state.fontSize * tm[0] + info.originY * trm.c);
      record.startY = y - (info.originX * state.fontSize * tm[1] + info.originY * trm.d);
      x += info.verticalAdvance * trm.c;
      y += info.verticalAdvance * trm.d;
    } else {
      record.startX = x;
      record.startY = y;
      x += info.advance * trm.a;
      y += info.advance * trm.b;
    }
    record.endX = x;
    record.endY = y;
    x += charX;
    y += charY;
    if (info.space) {
      x += wordX;
      y += wordY;
    } else {
      run.hasNonSpace = true;
    }
    record.nextX = x;
    record.nextY = y;
    run.glyphs.push_back(record);
  }
  // trm.e and trm.f include the text rise, so subtracting them leaves the advance alone and the
  // rise never builds up in tm.
  tm[4] += x - trm.e;
  tm[5] += y - trm.f;
}

void layoutTextArray(GlyphRun& run, const text::GlyphDecoder& decoder, const content::GState& state, float* tm,
                     const content::TextArrayElement* elements, uint32_t count) {
  // Computed once for the array: strings and numbers change only tm[4] and tm[5], and just the
  // linear part is used below.
  const imaging::Matrix trm = textRenderingMatrix(state, tm);
  const bool vertical = decoder.isVertical();
  for (uint32_t i = 0; i < count; ++i) {
    const content::TextArrayElement& element = elements[i];
    if (element.type == kStringElement) {
      layoutString(run, decoder, state, tm, element.bytes, element.length);
    } else if (element.type == kNumberElement) {
      // At size 12, unscaled, with an identity tm, 250 gives h = 0.25 and moves tm[4] back by 3;
      // -250 moves it on by 3.
      const float h = element.number / 1000.0f;
      tm[4] -= h * (vertical ? trm.c : trm.a);
      tm[5] -= h * (vertical ? trm.d : trm.b);
    } else {
      raiseMalformedData();
    }
  }
}

}  // namespace quorrin::pdf::render
