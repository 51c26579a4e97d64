#pragma once

#include <cstdint>
#include <memory>

#include "foundation/value.h"
#include "fonts/font_program.h"
#include "fonts/glyph_renderer.h"

// The glyphs of the reflow text engines are painted by the core font
// engine's glyph drawing. For a face the quality engine sets, this program
// stands in the core font engine's place: its scaled fonts render glyph
// bitmaps through the font scaler's glyph renderer, at a few subpixel
// positions at small sizes. Glyph space is the em, y up.
namespace mtext::cts {

class FontCore;
class FontInstance;

class ScalerFontProgram final : public quorrin::fonts::FontProgram {
 public:
  // Holds the core (and with it the scaler font and the font bytes) for as
  // long as the program lives. Raises runtime code 0 when memory runs out.
  ScalerFontProgram(quorrin::AppContext& context, std::shared_ptr<FontCore> core);
  ~ScalerFontProgram() override;

  [[nodiscard]] quorrin::fonts::SubpixelSteps getSubpixelSteps(
      const quorrin::imaging::Matrix& matrix) const override;
  [[nodiscard]] const quorrin::FloatRect& getFontBBox() const override { return m_bbox; }
  [[nodiscard]] uint32_t getGlyphCount() const override { return 100000; }
  [[nodiscard]] const quorrin::imaging::Matrix& getFontMatrix() const override { return m_matrix; }
  [[nodiscard]] int32_t getProgramKind() const override { return quorrin::fonts::kProgramCidCff; }
  [[nodiscard]] const char* const* getGlyphNames() override { return nullptr; }
  [[nodiscard]] const char* const* getBuiltinEncoding() override { return nullptr; }
  [[nodiscard]] const uint16_t* getCodeToGlyphTable(int32_t, bool, const char* const**) override {
    return nullptr;
  }
  [[nodiscard]] quorrin::RCPtr<quorrin::fonts::GlyphRenderer> createScaledFont(
      const quorrin::imaging::Matrix& matrix) override;
  // The scaler's outline of `glyph` under `matrix` (em to device, without
  // translation), appended to `path` in device units with quadratics as
  // cubics and every contour closed; `residual` is the identity. A glyph the
  // renderer cannot draw appends nothing. Raises the heap's errors.
  void getGlyphOutline(quorrin::imaging::Path& path, quorrin::imaging::Matrix& residual, uint32_t glyph,
                       const quorrin::imaging::Matrix& matrix) override;

  // The scaler's glyph renderer; null when it could not be made (glyphs
  // then render empty).
  [[nodiscard]] FontInstance* glyphRenderer() const { return m_glyphRenderer; }

 private:
  std::shared_ptr<FontCore> m_core;
  FontInstance* m_glyphRenderer = nullptr;
  quorrin::FloatRect m_bbox{0, 0, 0, 0};  // the font header's box in ems
  quorrin::imaging::Matrix m_matrix;      // identity: glyph space is the em
};

// The scaled font of a ScalerFontProgram at one transform (glyph space to
// device pixels, y down when d is negative).
class ScalerScaledFont final : public quorrin::fonts::GlyphRenderer {
 public:
  ScalerScaledFont(ScalerFontProgram& program, const quorrin::imaging::Matrix& matrix);

 protected:
  // Renders at the transform plus the subpixel offset of `variant` (low 8
  // bits: horizontal steps, the rest vertical). A glyph the renderer cannot
  // draw gives an empty record. Raises runtime code 2 when the bitmap's
  // size overflows, code 0 when memory runs out.
  quorrin::fonts::GlyphBitmap* render(quorrin::TransientHeap& heap,
                                      quorrin::fonts::FontProgram& program, uint32_t selector,
                                      uint32_t variant, const quorrin::IntRect* clip) override;

 private:
  int32_t m_fixed[6];  // the transform in 16.16
};

// The program that paints the glyphs of a font data record (FontDict),
// made on first request and kept with the record; null when the record
// holds no font the scaler reads.
[[nodiscard]] quorrin::RCPtr<quorrin::fonts::FontProgram> renderingProgram(const uft::Value& fontDict);

}  // namespace mtext::cts
