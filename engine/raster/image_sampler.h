#pragma once

#include <cstdint>

#include "base/matrix.h"
#include "raster/pixel_stage.h"
#include "raster/resample_filter.h"

namespace quorrin {
class AppContext;
class TransientHeap;
}

namespace quorrin::imaging {

// A source image in memory: the address of its first pixel (rect.x0, rect.y0),
// its pixel rectangle, and the bytes between pixels and rows and of a pixel.
struct ImageRaster {
  const uint8_t* data;
  IntRect rect;
  int32_t pixelStep;
  int32_t rowStride;
  int32_t pixelBytes;
};

// What a sampler is set up from.
struct SamplerParameters {
  Matrix matrix;                          // image pixel space to device space
  const IntRect* deviceRect = nullptr;    // null: the image's bounds under the matrix
  ImageRaster image{};
  IntRect clip{0, 0, 0, 0};               // the clip rectangle
  int32_t bandX0 = 0;                     // the band's horizontal extent
  int32_t bandX1 = 0;
  const FloatPoint* tileSteps = nullptr;  // null: not tiled
  // Edge mode. With clampInside set, or noBorder non-zero, source positions
  // stay within the image. Otherwise the raster holds one border pixel on
  // every side (at -1 and at the width and height), and positions outside
  // the image take the nearest border pixel.
  bool clampInside = true;
  int32_t noBorder = 0;
};

// A cursor over source pixels: its position and the start of its row.
struct SourceCursor {
  const uint8_t* position;
  const uint8_t* rowStart;
};

// Draws a raster image into device space under an affine matrix: each device
// pixel centre is mapped back into the image through the inverse matrix, and
// one row of image pixels per device row is produced into the sampler's row
// buffer, by nearest-neighbour lookup or through a separable polyphase
// filter. Positions outside the image take the nearest edge pixel, or wrap
// into the tile period when tiled. Lives in the transient heap.
class ImageSampler {
 public:
  enum Kind : int32_t { kNearest = 0, kFiltered = 1 };

  // Sets a sampler up in `heap` and takes its buffers there. Filtered
  // samplers choose their filter for `filterKind` and `preset` at the
  // matrix's scale measure. Raises runtime code 2 for a singular matrix or a
  // buffer size that does not fit 32 bits.
  [[nodiscard]] static ImageSampler& create(TransientHeap& heap, int32_t kind, const SamplerParameters& p,
                                            int32_t filterKind = 3, int32_t preset = 0);

  // Produces device row y for x in [x0, x1) (within the band) into the row
  // buffer; an empty row produces nothing. What the buffer already holds of
  // the same image pixels is not produced again: the image's pixels stay
  // as they are while the sampler lives.
  void fetchRow(int32_t y, int32_t x0, int32_t x1);
  // The row buffer, which its readers do not write: image pixels of the
  // band's columns, row stride 0.
  [[nodiscard]] const RasterView& outputRaster() const { return m_output; }

  [[nodiscard]] float scaleMeasure() const { return m_scaleMeasure; }
  [[nodiscard]] const IntRect& deviceRect() const { return m_deviceRect; }
  [[nodiscard]] const IntRect& drawRect() const { return m_drawRect; }
  [[nodiscard]] int32_t rowWidth() const { return m_rowWidth; }
  [[nodiscard]] const ResampleFilter& filter() const { return m_filter; }
  [[nodiscard]] int32_t currentRow() const { return m_currentRow; }
  [[nodiscard]] const ImageRaster& image() const { return m_image; }
  // True when positions may reach the raster's border pixels.
  [[nodiscard]] bool usesBorder() const { return m_border; }
  // True when the matrix was singular: the sampler draws nothing.
  [[nodiscard]] bool empty() const { return m_empty; }

 private:
  ImageSampler() = default;
  void init(const SamplerParameters& p);
  // Whether the matrix puts every device pixel on a sample's centre.
  [[nodiscard]] bool onSampleCentres() const;
  void allocate(TransientHeap& heap);
  // The image position of device pixel centre (x + 0.5, y + 0.5), relative to
  // the image's first pixel.
  void sourcePosition(int32_t x, int32_t y, float& sx, float& sy) const;
  // An index limited to 0..n-1 (-1..n with a border): clamped, or wrapped
  // into the tile period first.
  [[nodiscard]] int32_t limit(float coordinate, int32_t index, int32_t n, float period) const;
  void nearestRow(int32_t y, int32_t x0, int32_t x1);
  // nearestRow for pixels of K bytes (0: of the image's pixelBytes).
  template <int32_t K>
  void nearestRowOf(int32_t y, int32_t x0, int32_t x1);
  // The image column of source position sx, limited as limit() does.
  [[nodiscard]] int32_t sourceColumn(float sx) const;
  void filteredRow(int32_t y, int32_t x0, int32_t x1);
  // filteredRow for a matrix without rotation or shear, from the columns'
  // footprints kept for the span and the row sums kept for the source rows.
  void axisFilteredRow(int32_t y, int32_t x0, int32_t x1);
  // The first n columns' footprints weighted along the source row at byte
  // offset rowOffset: one sum per column and sample (pixelBytes a column).
  void weighRow(int64_t rowOffset, int32_t n, int32_t* sums) const;
  // The byte offsets of the taps of a footprint anchored at `anchor` along
  // an axis of n samples `step` bytes apart, each limited as limit() does.
  void edgeTapOffsets(int32_t anchor, int32_t n, float period, int32_t step, int64_t* offsets) const;
  // One output pixel whose footprint leaves the image, tap by tap: xs and ys
  // from edgeTapOffsets, px and py the phases.
  void edgePixel(const int64_t* xs, int32_t px, const int64_t* ys, int32_t py, uint8_t* out) const;
  void runKernels(int32_t count, const SampleRecord* records, uint8_t* out) const;

  int32_t m_kind = kNearest;
  float m_scaleMeasure = 1;
  Matrix m_matrix;
  Matrix m_inverse;  // of the linear part
  ImageRaster m_image{};
  IntRect m_deviceRect{0, 0, 0, 0};
  IntRect m_drawRect{0, 0, 0, 0};
  int32_t m_bandX0 = 0;
  int32_t m_rowWidth = 0;
  bool m_tiled = false;
  bool m_border = false;
  bool m_empty = false;
  bool m_offsetsFit = true;
  FloatPoint m_tileStep{0, 0};
  int32_t m_currentRow = INT32_MIN;
  ResampleFilter m_filter;
  KernelDescription m_kernel{};
  RowKernel m_rowKernel = nullptr;
  SampleRecord* m_records = nullptr;
  // Nearest sampling without shear: the byte offsets of the source columns
  // of the device columns [m_columnsX0, m_columnsX1), from index 0; null
  // when the matrix shears.
  int64_t* m_columns = nullptr;
  int32_t m_columnsX0 = 0;
  int32_t m_columnsX1 = 0;
  // With them: the source row the row buffer holds over those columns
  // (null: none).
  const uint8_t* m_filledFrom = nullptr;
  // Filtered sampling without rotation or shear: the footprint anchor and
  // phase of the device columns [m_columnsX0, m_columnsX1); null otherwise.
  int32_t* m_anchors = nullptr;
  int16_t* m_phases = nullptr;
  // With them: `taps` slots of row sums (weighRow) of m_rowWidth columns,
  // and the source row each slot holds (INT32_MIN: none).
  int32_t* m_rowSums = nullptr;
  int32_t* m_sumRows = nullptr;
  uint8_t* m_row = nullptr;
  RasterView m_output{};
};

// Both words of `cursor` := the address of the sampler's first image pixel
// (nearest sampling of images drawn in place).
void setCursorToImage(SourceCursor& cursor, const ImageSampler& sampler);

// A pixel stage over a sampler: each run fetches its part of the row. The
// output triple reads `colourSamples` samples of each image pixel as colour
// and, with `alpha`, the sample after them as alpha (shape FULL).
class ImageSamplerStage final : public PixelStage {
 public:
  ImageSamplerStage(ImageSampler& sampler, int32_t colourSamples, bool alpha);

  void setRow(int32_t y) override { m_y = y; }
  void nextRow() override { ++m_y; }
  int32_t run(int32_t x, int32_t xLimit) override;

 private:
  ImageSampler* m_sampler;
  int32_t m_y = 0;
  RowCursor m_colour{};
  RowCursor m_alpha{};
  RowCursor m_shape{};
  CursorTriple m_triple{nullptr, nullptr, nullptr};
};

}  // namespace quorrin::imaging
