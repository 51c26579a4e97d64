#pragma once

#include <cstdint>

#include "raster/raster_view.h"
#include "raster/two_input_stage.h"

namespace quorrin::imaging {

class MaskLayer;

// The planes a paint composites onto, as views: `colour` (one or three
// samples a pixel), `alpha` (data null: the raster is opaque; else its
// colours are premultiplied by it) and `ownAlpha` (data null: none; a
// non-isolated group's alpha of what it painted itself, without the
// backdrop it started from). In a knockout group `initialColour` and
// `initialAlpha` (same layouts; an initial alpha with null data: opaque)
// hold the group's initial backdrop and `knockout` is set.
struct PaintPlanes {
  RasterView colour{};
  RasterView alpha{};
  RasterView ownAlpha{};
  RasterView initialColour{};
  RasterView initialAlpha{};
  bool knockout = false;
};

// One row of a paint: `count` pixels from column x of row y, pixel i with
// the shape coverage[i] and the clip coverage clip[i] (clip null: none),
// the colour at colour + i x colourStep (step 0: one colour for all; 3:
// three samples, of which gray planes take the first; 1: one sample, on
// colour planes a gray one standing for three equal ones; not
// premultiplied), and the constant alpha `alpha` (0..1).
struct PaintRow {
  int32_t y;
  int32_t x;
  int32_t count;
  const uint8_t* coverage;
  const uint8_t* clip;
  const uint8_t* colour;
  int32_t colourStep;
  float alpha;
};

// Composites paints (fills, glyphs, images, a group as one paint of a
// knockout group) row by row onto planes: each pixel's shape is its
// coverage times the clip's, its weight the shape times the soft mask
// (`mask`, or none) and the constant alpha, and the rule is chosen by the
// planes and the blend kernel (of chooseBlendKernel; null: Normal):
// - Normal: each colour sample d becomes d + (s - d) x weight and the alpha
//   the union with the weight, in single precision (the constant alpha
//   finer than a byte), a full weight taking the colour as it is;
// - blended: the source, at its weight quantised to a byte, blended with
//   the backdrop by the kernel and composited over it premultiplied;
// - knockout: the source (blended at full weight with the initial backdrop
//   first, under a blend mode) over the initial backdrop by its weight,
//   replacing what the planes hold in proportion to its shape.
// A non-isolated group's own alpha takes each paint's byte weight by union,
// or in a knockout group replaces what it held by the paint's shape. A
// pixel without shape is left as it is. The compositor holds the views by
// value and the mask by pointer; it owns neither's pixels.
class PaintRowCompositor {
 public:
  PaintRowCompositor(const PaintPlanes& planes, const MaskLayer* mask, SpanKernel blend)
      : m_planes(planes), m_mask(mask), m_blend(blend) {}

  // The weights of the row's pixels into `out` (room for row.count):
  // coverage times the clip, the soft mask and the alpha quantised to a
  // byte. Reads nothing of the planes.
  void weigh(const PaintRow& row, uint8_t* out) const;

  // Composites the row; its pixels must lie inside the planes.
  void composite(const PaintRow& row) const;

 private:
  void compositeSpan(const PaintRow& row) const;
  void blendOverInitial(const PaintRow& row, uint8_t* out) const;
  void accumulateOwnAlpha(const PaintRow& row, const uint8_t* shapes, const uint8_t* weights) const;

  PaintPlanes m_planes;
  const MaskLayer* m_mask;
  SpanKernel m_blend;
};

}  // namespace quorrin::imaging
