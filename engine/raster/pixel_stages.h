#pragma once

#include <cstdint>

#include "raster/pixel_stage.h"

namespace quorrin {
class TransientHeap;
}

namespace quorrin::imaging {

class ChannelConverter;
class ColorSpace;

// A passive stage over planes that already lie in memory (a buffer, a
// surface, constant planes): one output triple; every run is available at
// once. Moving cursors are registered with the pipeline, not the stage.
class RasterPlanesStage : public PixelStage {
 public:
  explicit RasterPlanesStage(const PlaneTriple& planes);

  void setRow(int32_t) override {}
  void nextRow() override {}
  int32_t run(int32_t, int32_t xLimit) override { return xLimit; }
  void attach(RasterPipeline& pipeline) override { attachCursors(m_triple, pipeline); }

 protected:
  // Points group `g` at `view` (null: absent), its row at the view's first row.
  void setGroup(int g, const RasterView* view);

  RowCursor m_cursors[3]{};
  CursorTriple m_triple{nullptr, nullptr, nullptr};
};

// One colour over everything: full shape, a constant alpha and a constant
// colour of 1 to 4 samples. With alpha 255 the alpha is the FULL plane.
class SolidColorSource final : public RasterPlanesStage {
 public:
  SolidColorSource(const uint8_t* colour, int32_t sampleCount, uint8_t alpha = 255);

 private:
  uint8_t m_colour[4]{};
  uint8_t m_alpha;
  RasterView m_colourView{};
  RasterView m_alphaView{};
};

// Takes its pixels from `inner` inside a rectangle and from `outer` elsewhere.
// Output kinds are the inner source's, then the outer source's shifted by the
// inner kind count.
class RectSwitchStage final : public PixelStage {
 public:
  RectSwitchStage(TransientHeap& heap, PixelStage& outer, PixelStage& inner, const IntRect& rect);

  void setRow(int32_t y) override { m_y = y; }
  void nextRow() override { ++m_y; }
  int32_t run(int32_t x, int32_t xLimit) override;
  void attach(RasterPipeline& pipeline) override;
  void detach() override;

 private:
  PixelStage* m_outer;
  PixelStage* m_inner;
  IntRect m_rect;
  int32_t m_y = 0;
};

// Converts the colour group of its source with an 8-bit channel converter. The
// output kinds follow the source's kinds: the source's shape and alpha with the
// converted colour (a source kind without colour passes through without it).
// A colour that is constant along the row is converted once per run.
class ColorConversionStage final : public PixelStage {
 public:
  // The row buffer holds `maxRun` converted pixels; longer runs are cut.
  ColorConversionStage(TransientHeap& heap, PixelStage& source, ChannelConverter& converter,
                       int32_t maxRun);

  void setRow(int32_t) override {}
  void nextRow() override {}
  int32_t run(int32_t x, int32_t xLimit) override;
  void attach(RasterPipeline& pipeline) override { attachInput(m_source, pipeline); }
  void detach() override { detachInput(m_source); }

 private:
  PixelStage* m_source;
  ChannelConverter* m_converter;
  int32_t m_maxRun;
  RowCursor m_rowCursor{};
  RowCursor m_constantCursor{};
  uint8_t m_constant[4]{};
  uint8_t m_lastInput[4]{};
  bool m_constantValid = false;
};

// `source` unchanged when the two spaces are one object or the source's first
// kind carries no colour; otherwise a ColorConversionStage over it in `heap`,
// converting runs up to the width of `rect`. Raises runtime code 5 for a pair
// of spaces without a conversion.
[[nodiscard]] PixelStage& insertColorConversion(TransientHeap& heap, PixelStage& source,
                                                const IntRect& rect, const ColorSpace& sourceSpace,
                                                const ColorSpace& destinationSpace);

}  // namespace quorrin::imaging
