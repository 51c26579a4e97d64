#pragma once

#include <cstddef>
#include <cstdint>

#include "base/matrix.h"
#include "pdf/colorspace/color_space_ref.h"
#include "pdf/paint/image_rasters.h"
#include "raster/paint_compositor.h"

namespace quorrin {
class AppContext;
}

namespace quorrin::pdf::store {
class Dictionary;
class Object;
}  // namespace quorrin::pdf::store

namespace quorrin::pdf::render {

struct ImageInfo;
class PaintSource;

// How an image is painted: onto `area`, its unit square mapped to the
// device by `matrix`, converted to the `device` space (the target's), with
// the constant alpha `alpha` (and the area's soft mask). Image masks paint
// the fill: `fillSource` when it is a pattern or shading, else the colour
// `fill` in target components; both null when the fill paints nothing.
struct ImagePaint {
  AppContext* context;
  imaging::PaintArea area;
  const imaging::ColorSpace* device;
  imaging::Matrix matrix;
  float alpha;
  const uint8_t* fill;
  PaintSource* fillSource;
  // The document's image rasters (null: every image is decoded anew).
  ImageRasters* rasters = nullptr;
};

// How far an image whose larger scale factor (device pixels per image
// pixel) is `scale` is reduced before sampling: averaged in 2^k x 2^k
// blocks, k answered; none above 1/2, 32 x 32 below 1/32, else by the
// largest power of two not above 1 / scale.
[[nodiscard]] int32_t averagingShift(float scale);

// Paints the image XObject `image` (a stream) with its mask: a stencil mask
// (Mask stream), colour-key ranges (Mask array) or a soft mask (SMask, or
// the opacity its codec carries); an image mask paints the fill colour
// through its samples. Raises runtime code 2 for malformed images and
// masks, code 5 for what cannot be decoded or converted, and the errors of
// the data.
void paintImageXObject(const ImagePaint& paint, const store::Dictionary& image, const store::Dictionary* resources);

// Paints an inline image: `info` as the content parser read it, `colorSpace`
// its ColorSpace operand (resolved under `resources`), its decoded
// `samples` (`length` bytes; a last row they end in is padded with zeros,
// a second short row is malformed). Raises as paintImageXObject.
void paintInlineImage(const ImagePaint& paint, const ImageInfo& info, const store::Object& colorSpace,
                      const store::Dictionary* resources, const uint8_t* samples, size_t length);

}  // namespace quorrin::pdf::render
