/*
 * Draws glyphs with the font scaler behind the core engine's font program interface.
 * renderingProgram makes one program per font record and hands out references to it. The program
 * owns the scaler's glyph renderer: its scaled fonts borrow that renderer to make bitmaps, while
 * outlines come from the program directly. Matrices go to the scaler as 16.16 fixed point and
 * outline points come back the same way. Buffers the scaler allocates are released here with
 * std::free.
 */
#include "textlayout/scaler_font_program.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fontscaler/font.h"
#include "fontscaler/font_instance.h"
#include "fontscaler/outline_recorder.h"
#include "raster/path.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"
#include "textlayout/font_core.h"
#include "textlayout/font_dict.h"

namespace mtext::cts {
namespace {

using quorrin::IntRect;
using FontBitmap = quorrin::fonts::GlyphBitmap;

// 16.16 fixed point. Values beyond its range (a face scaled past 32767
// pixels) saturate, and NaN gives 0: a style may ask for any size.
int32_t toFixed(float value) {
  const float fixed = value * 65536.0f + 0.5f;
  if (std::isnan(fixed)) return 0;
  // The range is tested before the cast because converting an out-of-range float to int32_t is
  // undefined. The bound is 2^31, since INT32_MAX has no exact float value: 40000 * 65536 =
  // 2621440000 exceeds it and saturates.
  if (fixed >= 2147483648.0f) return INT32_MAX;
  if (fixed <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(fixed);
}

}  // namespace

ScalerFontProgram::ScalerFontProgram(quorrin::AppContext& context, std::shared_ptr<FontCore> core)
    : FontProgram(context), m_core(std::move(core)) {
  const Font* font = m_core->font();
  int32_t status = 0;
  m_glyphRenderer = FontInstance::create(mallocClientMemory(), &status, font, mallocClientMemory(),
                                         FontInstance::kGray, FontInstance::kHinting);
  // A renderer that comes with an error status is destroyed at once, so a non-null m_glyphRenderer
  // means that creation succeeded.
  if (status != 0 && m_glyphRenderer != nullptr) {
    FontInstance::destroy(m_glyphRenderer);
    m_glyphRenderer = nullptr;
  }
  const float em = static_cast<float>(Font::unitsPerEm(font));
  int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  font->boundingBox(&xMin, &yMin, &xMax, &yMax);
  // Font units become ems: with 2048 units per em, an xMax of 1024 is stored as 0.5. Without a
  // positive em the box stays all zero, which avoids the division.
  if (em > 0) m_bbox = {float(xMin) / em, float(yMin) / em, float(xMax) / em, float(yMax) / em};
}

ScalerFontProgram::~ScalerFontProgram() {
  // The destructor body runs before m_core is released, so the renderer goes before the font it
  // was made from.
  if (m_glyphRenderer != nullptr) FontInstance::destroy(m_glyphRenderer);
}

quorrin::fonts::SubpixelSteps ScalerFontProgram::getSubpixelSteps(
    const quorrin::imaging::Matrix& matrix) const {
  return quorrin::fonts::subpixelStepsForMatrix(matrix);
}

quorrin::RCPtr<quorrin::fonts::GlyphRenderer> ScalerFontProgram::createScaledFont(
    const quorrin::imaging::Matrix& matrix) {
  return quorrin::newCounted<ScalerScaledFont>(context(), *this, matrix);
}

void ScalerFontProgram::getGlyphOutline(quorrin::imaging::Path& path, quorrin::imaging::Matrix& residual,
                                        uint32_t glyph, const quorrin::imaging::Matrix& matrix) {
  namespace imaging = quorrin::imaging;
  // Set before the first return, so the caller gets an identity even when nothing is drawn. The
  // scaler applies the whole matrix, which leaves no transform over.
  residual = imaging::Matrix{};
  if (m_glyphRenderer == nullptr) return;
  GlyphOutline outline;
  int32_t status = 0;
  const DeviceTransform transform{toFixed(matrix.a), toFixed(matrix.b), toFixed(matrix.c), toFixed(matrix.d), 0, 0};
  m_glyphRenderer->renderGlyphOutline(&status, glyph, transform, &outline);
  // The words: a kind (1 move, 2 line, 3 quadratic, 4 cubic), then its
  // points in 16.16 pixels.
  const std::unique_ptr<int32_t, decltype(&std::free)> words(outline.buffer, &std::free);
  // Tested only after `words` has taken the buffer, so a buffer delivered along with an error is
  // freed too.
  if (status != 0 || outline.buffer == nullptr) return;
  const auto at = [&](int32_t i) { return float(outline.buffer[i]) / 65536.0f; };
  const int32_t count = outline.wordCount;
  float lastX = 0, lastY = 0;
  bool open = false;
  for (int32_t i = 0; i < count;) {
    const int32_t kind = outline.buffer[i];
    const int32_t points = kind == 4 ? 3 : kind == 3 ? 2 : 1;
    // An unknown kind or a truncated segment ends the reading; what was appended so far stays and
    // is closed below. A cubic at word 0 ends at word 6, so it needs a count of at least 7.
    if (kind < 1 || kind > 4 || i + 2 * points >= count) break;
    if (kind == 1) {
      // The data has no close word: a contour ends where the next move begins, and the last one is
      // closed after the loop.
      if (open) path.append(0, 0, imaging::kClose);
      path.append(at(i + 1), at(i + 2), imaging::kMoveTo);
      open = true;
    } else if (kind == 2) {
      path.append(at(i + 1), at(i + 2), imaging::kLineTo);
    } else if (kind == 3) {
      const float qx = at(i + 1), qy = at(i + 2), ex = at(i + 3), ey = at(i + 4);
      // Raises the quadratic to a cubic, whose control points lie two thirds of the way from each
      // end to the quadratic's control. On one axis, start 0, control 3 and end 6 give 2 and 4.
      path.append((lastX + 2 * qx) / 3, (lastY + 2 * qy) / 3, imaging::kCurve);
      path.append((ex + 2 * qx) / 3, (ey + 2 * qy) / 3, imaging::kCurve);
      path.append(ex, ey, imaging::kCurve);
    } else {
      for (int32_t k = 0; k < 3; ++k) path.append(at(i + 1 + 2 * k), at(i + 2 + 2 * k), imaging::kCurve);
    }
    // The segment's last point is the current point, which the next quadratic needs as its start.
    lastX = at(i + 2 * points - 1);
    lastY = at(i + 2 * points);
    i += 1 + 2 * points;
  }
  if (open) path.append(0, 0, imaging::kClose);
}

ScalerScaledFont::ScalerScaledFont(ScalerFontProgram& program,
                                   const quorrin::imaging::Matrix& matrix)
    : GlyphRenderer(program, matrix),
      m_fixed{toFixed(matrix.a), toFixed(matrix.b), toFixed(matrix.c),
              toFixed(matrix.d), toFixed(matrix.e), toFixed(matrix.f)} {}

quorrin::fonts::GlyphBitmap* ScalerScaledFont::render(quorrin::TransientHeap& heap,
                                      quorrin::fonts::FontProgram& program, uint32_t selector,
                                      uint32_t variant, const IntRect* clip) {
  // The cast is unchecked, so `program` must be a ScalerFontProgram.
  auto& scaler = static_cast<ScalerFontProgram&>(program);
  const quorrin::fonts::SubpixelSteps steps = this->steps();
  DeviceTransform transform{m_fixed[0], m_fixed[1], m_fixed[2], m_fixed[3], m_fixed[4], m_fixed[5]};
  // The variant counts steps within a pixel. With 4 steps each way, variant 0x0102 adds 2/4 pixel
  // (32768) to tx and 1/4 pixel (16384) to ty. The lower bound of 1 prevents division by zero.
  transform.tx += toFixed(float(variant & 0xFF) / float(std::max(steps.x, 1)));
  transform.ty += toFixed(float(variant >> 8) / float(std::max(steps.y, 1)));
  cts::GlyphBitmap drawn;
  int32_t status = 0;
  if (scaler.glyphRenderer() != nullptr) {
    scaler.glyphRenderer()->renderGlyphBitmap(&status, selector, transform, &drawn);
  }
  // A glyph the renderer cannot draw is an empty bitmap at its origin.
  if (status != 0 || scaler.glyphRenderer() == nullptr || drawn.buffer == nullptr) {
    // Only the size is cleared; a buffer that came with an error is still freed at the end.
    drawn.width = drawn.height = 0;
  }
  IntRect box{drawn.left, drawn.top, drawn.left + drawn.width, drawn.top + drawn.height};
  if (box.x1 < box.x0 || box.y1 < box.y0) quorrin::raiseRuntimeError(2);
  if (clip != nullptr) {
    box = IntRect{std::max(box.x0, clip->x0), std::max(box.y0, clip->y0),
                  std::min(box.x1, clip->x1), std::min(box.y1, clip->y1)};
    // A clip that misses the glyph inverts the box: a glyph from 0 to 8 against a clip from 20 to
    // 30 gives x0 20 and x1 8. Collapsing it keeps the unsigned sizes below from wrapping.
    if (box.x1 < box.x0 || box.y1 < box.y0) box = IntRect{box.x0, box.y0, box.x0, box.y0};
  }
  const uint64_t pixels = uint64_t(uint32_t(box.x1 - box.x0)) * uint32_t(box.y1 - box.y0);
  // The record stores its size in 32 bits, header included, so the pixels must leave room for the
  // header.
  if (pixels > 0xffffffffu - sizeof(FontBitmap)) {
    std::free(drawn.buffer);
    quorrin::raiseRuntimeError(2);
  }
  const auto size = static_cast<uint32_t>(sizeof(FontBitmap) + pixels);
  void* block = nullptr;
  // The heap reports failure by throwing, and the scaler's buffer has no owner object, so it is
  // freed here before the error travels on.
  try {
    block = heap.alloc(size);
  } catch (...) {
    std::free(drawn.buffer);
    throw;
  }
  auto* record = static_cast<FontBitmap*>(block);
  *record = FontBitmap{selector, variant, box.x0, box.y0, box.x1, box.y1, size};
  uint8_t* out = record->pixels();
  const size_t width = size_t(box.x1 - box.x0);
  for (int32_t y = box.y0; y < box.y1; ++y, out += width) {
    // Source rows are bytesPerRow apart and start at the unclipped top and left; output rows are
    // packed at the clipped width.
    const uint8_t* row = drawn.buffer + size_t(y - drawn.top) * size_t(drawn.bytesPerRow);
    std::memcpy(out, row + (box.x0 - drawn.left), width);
  }
  std::free(drawn.buffer);
  return record;
}

quorrin::RCPtr<quorrin::fonts::FontProgram> renderingProgram(const uft::Value& fontDict) {
  FontDict* record = FontDict::fromValue(fontDict);
  if (record == nullptr || ensureFontCore(fontDict) == nullptr) {
    return quorrin::RCPtr<quorrin::fonts::FontProgram>();
  }
  quorrin::AppContext& context = quorrin::defaultAppContext();
  // The program is stored only once it is complete, so after a failure the next request tries
  // again.
  if (!record->renderer) {
    // The text engines raise nothing: a program that cannot be made (the
    // runtime out of memory) leaves the face unpainted.
    try {
      quorrin::RCPtr<quorrin::fonts::FontProgram> made =
          quorrin::newCounted<ScalerFontProgram>(context, context, record->core);
      record->renderer = made;
    } catch (const quorrin::ErrorRecord&) {
      return quorrin::RCPtr<quorrin::fonts::FontProgram>();
    }
  }
  return quorrin::RCPtr<quorrin::fonts::FontProgram>::share(context, record->renderer.get());
}

}  // namespace mtext::cts
