#pragma once

#include <cstdint>

#include "base/matrix.h"
#include "raster/pixel_stage.h"

namespace quorrin {
class AppContext;
}

namespace quorrin::imaging {

class ColorSpace;
class ImageSampler;

// A pattern cell: its bounding box in cell space, the steps between copies,
// the pattern matrix (cell space to device) and whether the cell paints a
// mask only.
struct PatternDescription {
  FloatRect cell;
  float xStep;
  float yStep;
  Matrix matrix;
  bool uncoloured;
};

// Paints a pattern's cell: supplied by the caller (the renderer draws the
// pattern element's content).
class CellPainter {
 public:
  virtual ~CellPainter() = default;
  [[nodiscard]] virtual const PatternDescription& description() const = 0;
  // Paints one copy of the cell into `target` (alpha and premultiplied
  // colour planes over the target's rectangle) under `cellMatrix`. False
  // when painting failed.
  virtual bool paintCell(const PlaneTriple& target, const Matrix& cellMatrix) = 0;
};

// The pixel stage of a pattern fill: the cached tile sampled under the
// tile-to-device matrix, the target raster painted directly, or nothing.
class PatternStage final : public PixelStage {
 public:
  PatternStage();

  void setRow(int32_t y) override;
  void nextRow() override;
  int32_t run(int32_t x, int32_t xLimit) override;
  void attach(RasterPipeline& pipeline) override { attachInput(m_inner, pipeline); }
  void detach() override { detachInput(m_inner); }

  // Paints nothing: every output is the ZERO plane.
  void setEmpty();
  // Takes its runs from `inner` (a sampler stage or a plane source).
  void setInner(PixelStage& inner);
  [[nodiscard]] bool isEmpty() const { return m_inner == nullptr; }

 private:
  PixelStage* m_inner = nullptr;
  RowCursor m_zero{};
  CursorTriple m_empty{nullptr, nullptr, nullptr};
};

// Fills the margins of an enlarged tile raster from the tile's periodic
// copies, so that a filter can read past the tile's edges without wrapping
// each tap. `data` is the raster's pixel (raster.x0, raster.y0); pixels are
// `pixelBytes` interleaved samples, rows `rowStride` bytes apart. Columns
// outside the tile (over the tile's rows) come first: a column at x takes
// the position p = x + P·ceil((tile.x0 - x) / P) inside the tile and blends
// columns floor(p) and floor(p) + 1 by the fraction in 1/255 steps (the
// period's first column follows the tile's last one); then rows outside the
// tile take the same from the widened rows. Every sample is processed.
void wrapTileMargins(uint8_t* data, int32_t pixelBytes, int32_t rowStride, const IntRect& tile,
                     const IntRect& raster, FloatPoint period);

// Fills an area with copies of a cell repeated at the pattern's steps:
// cached (the cell painted once into a tile raster at about twice its device
// resolution, sampled through a tiled filtered sampler) or direct (every copy
// that touches the target painted into a raster over the target). Built in
// the context's transient heap.
class TilingPattern {
 public:
  // At most this many cell copies are painted for one fill; a pattern that
  // needs more fails (a hostile file cannot make the painter run unbounded).
  static constexpr int64_t kMaxCopies = 1 << 18;

  TilingPattern(AppContext& context, PatternStage& stage, CellPainter& painter, const IntRect& target,
                const ColorSpace& space, bool direct);

  [[nodiscard]] bool degenerate() const { return m_degenerate; }
  [[nodiscard]] bool failed() const { return m_failed; }
  [[nodiscard]] bool cached() const { return m_cached; }
  [[nodiscard]] int32_t tileWidth() const { return m_tileW; }
  [[nodiscard]] int32_t tileHeight() const { return m_tileH; }

 private:
  void chooseStrategy(bool direct);
  // The copies to paint (m_copies: i0, j0, i1, j1); false when the pattern
  // needs more than kMaxCopies or its matrix cannot be inverted.
  bool copyRange();
  void prepareTileRaster();
  // Narrows the columns [from, to) of copy row j to those that meet the
  // target (direct strategy, rotated or skewed patterns).
  void rowColumns(int64_t j, int64_t& from, int64_t& to) const;
  bool paintTiles();
  void setupStagePlanes();

  AppContext* m_context;
  PatternStage* m_stage;
  CellPainter* m_painter;
  PatternDescription m_pattern;
  IntRect m_target;
  int32_t m_colours;     // colour samples n (0 for a mask)
  int32_t m_pixelBytes;  // n + 1, or 1 for a mask
  float m_xStep = 1, m_yStep = 1;
  bool m_degenerate = false;
  bool m_failed = false;
  bool m_cached = false;
  int32_t m_tileW = 0, m_tileH = 0;
  int64_t m_copies[4] = {0, 0, 0, 0};
  Matrix m_tileMatrix;
  Matrix m_tileToDevice;
  IntRect m_rasterRect{0, 0, 0, 0};
  uint8_t* m_raster = nullptr;
  RasterView m_alphaView{};
  RasterView m_colourView{};
};

}  // namespace quorrin::imaging
