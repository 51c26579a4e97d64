#pragma once

#include <cstdint>

#include "base/matrix.h"
#include "raster/pixel_stage.h"
#include "raster/rb_tree.h"

namespace quorrin {
class TransientHeap;
}

namespace quorrin::imaging {

// A rendered glyph: an 8-bit coverage bitmap whose box is given relative to
// the glyph origin (right and bottom exclusive), rows `stride` bytes apart.
// The node links it into its strike's glyph tree.
struct GlyphImage {
  RBTreeNode node;
  int32_t glyphId;
  int32_t phase;  // phase x + phase y × 256
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
  int32_t stride;
  const uint8_t* pixels;
};

// A font at one size and transform, as the font engine provides it: the
// sub-pixel phase counts and its glyph images. With cacheGlyphs, rendered
// glyphs stay in the strike's glyph tree (keyed by glyph id and phase).
class GlyphStrike {
 public:
  GlyphStrike(uint32_t phasesX, uint32_t phasesY, bool cacheGlyphs);
  virtual ~GlyphStrike() = default;

  // Renders a glyph at a phase; `clip` (relative to the glyph origin) limits
  // the work when not null. The image lives as long as the strike (cached) or
  // until the heap mark open at the call is restored.
  virtual GlyphImage* renderGlyph(TransientHeap& heap, int32_t glyphId, int32_t phaseX, int32_t phaseY,
                                  const IntRect* clip) = 0;

  [[nodiscard]] uint32_t phasesX() const { return m_phasesX; }
  [[nodiscard]] uint32_t phasesY() const { return m_phasesY; }
  [[nodiscard]] bool cacheGlyphs() const { return m_cacheGlyphs; }
  // The cached image of a glyph at a phase, rendering it on first use.
  GlyphImage* cachedGlyph(TransientHeap& heap, int32_t glyphId, int32_t phaseX, int32_t phaseY);

 private:
  uint32_t m_phasesX;
  uint32_t m_phasesY;
  bool m_cacheGlyphs;
  RBTree m_glyphs;
};

// A glyph of a run: its origin in text space and its id.
struct GlyphPosition {
  float x;
  float y;
  int32_t glyphId;
};

// The coverage of a run of glyphs placed at device positions (with sub-pixel
// phase) as a pixel stage: kind 0 no glyph (ZERO shape), kind 1 the glyph
// coverage in the shape group. Glyphs outside the clip are not placed;
// overlapping glyphs unite their coverage.
class GlyphRunSource final : public PixelStage {
 public:
  GlyphRunSource(TransientHeap& heap, const IntRect& clip, GlyphStrike& strike, const Matrix& textMatrix,
                 const GlyphPosition* glyphs, int32_t count);

  void setRow(int32_t y) override;
  void nextRow() override { setRow(m_row + 1); }
  int32_t run(int32_t x, int32_t xLimit) override;

  struct Placed {
    IntRect box;
    const GlyphImage* image;
  };
  [[nodiscard]] int32_t placedCount() const { return m_placedCount; }
  // After setRow(y) of a row inside the bounds: the united coverage of the
  // row, one byte for each column from bounds.x0 to bounds.x1.
  [[nodiscard]] const uint8_t* rowCoverage() const { return m_rowBytes; }
  [[nodiscard]] const Placed& placed(int32_t i) const { return m_placed[i]; }

 private:
  Placed* m_placed = nullptr;
  int32_t m_placedCount = 0;
  int32_t m_row = 0;
  bool m_rowActive = false;
  uint8_t* m_rowBytes = nullptr;
  RowCursor m_zero;
  RowCursor m_coverage;
  CursorTriple m_triples[2];
};

}  // namespace quorrin::imaging
