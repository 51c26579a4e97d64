#include "pdf/paint/image_painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "pdf/content/inline_image.h"
#include "pdf/fonts/font_cache.h"
#include "pdf/paint/image_description.h"
#include "pdf/paint/image_samples.h"
#include "pdf/shading/paint_source.h"
#include "pdf/store/image_decoder_info.h"
#include "pdf/store/object_reads.h"
#include "pdf/store/store.h"
#include "raster/arena.h"
#include "raster/color_space.h"
#include "raster/compositing_rule.h"
#include "raster/device_pixels.h"
#include "raster/fill_rows.h"
#include "raster/image_sampler.h"
#include "raster/path.h"
#include "raster/rasterizer.h"
#include "runtime/app_context.h"
#include "runtime/decoder_limits.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::pdf::render {

namespace {

// The most bytes an image's sample raster may take; larger requests are
// averaged further until they fit. Half the memory limit, so that the
// raster fits beside the page's other working memory (a 4982 x 4003 RGB
// picture drawn at its size takes 60 MB unreduced).
constexpr uint64_t kMaxRasterBytes = kHardMemoryLimitBytes / 2;
// Images magnified more than this are sampled nearest-neighbour.
constexpr float kFilterLimit = 15;
// An image that does not ask for Interpolate is sampled nearest-neighbour
// already when magnified more than this: each sample shows as a block, as
// other readers show small pictures drawn large.
constexpr float kBlockLimit = 2;

int32_t saturated(double v) {
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (v > 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(v);
}

// The n of the largest power of two 2^n <= v (v >= 1).
int32_t log2Floor(int32_t v) {
  int32_t n = 0;
  while ((2 << n) <= v) ++n;
  return n;
}

// The device pixels the samples an image needs reach beyond the box it is
// drawn in, for an image pixel `major` device pixels across.
int32_t marginFor(float major) { return major < 1 ? 1 : static_cast<int32_t>(std::min(major, 1024.0f)); }

// What the context's allocations besides a decode and its raster take while
// an image is drawn (the pipeline's rows, the codec's structures), and the
// share of the decoder's working bytes kept spare beside its own count.
constexpr uint64_t kDrawingSlackBytes = 1 << 20;
constexpr uint64_t kDecodingSlackShare = 32;

// The reduction to ask of an image's codec: 1/2^min(shift, 3) as the
// drawing scale wants it, and further while the codec's working memory
// beside the raster of the needed samples, reduced as much, would not fit
// in what the context's hard limit leaves. `fullBytes` is that raster at
// full size; the raster never exceeds its cap (it is averaged further).
int32_t decoderFactor(AppContext& context, const filters::ImageDecoderInfo& decoder, int32_t shift,
                      uint64_t fullBytes) {
  const MemoryContext& memory = context.memory();
  const uint64_t hard = memory.limits().hardLimit;
  const uint64_t free = hard > memory.inUse() ? hard - memory.inUse() : 0;
  int32_t factor = 1 << std::min(shift, 3);
  for (;;) {
    const uint64_t decoding = decoder.decodingBytes(factor);
    if (decoding == 0) return factor;
    const int32_t k = std::min(std::max(shift, log2Floor(factor)), 30);
    const uint64_t raster = std::min(fullBytes >> (2 * k), kMaxRasterBytes);
    if (decoding + decoding / kDecodingSlackShare + raster + kDrawingSlackBytes <= free) return factor;
    // Past the codec's smallest size nothing more is saved.
    if (factor >= 32 || decoder.decodingBytes(factor * 2) >= decoding) return factor;
    factor *= 2;
  }
}

// Image pixel space (row 0 on top) to the device.
imaging::Matrix pixelMatrix(int32_t width, int32_t height, const imaging::Matrix& unitToDevice) {
  imaging::Matrix m;
  imaging::concatMatrix(m, imaging::Matrix{1.0f / float(width), 0, 0, -1.0f / float(height), 0, 1}, unitToDevice);
  return m;
}

// Where an image's rows come from.
struct RowData {
  ImageData* stream;
  const uint8_t* samples;
  size_t length;
};

// An image XObject's stream, under which its rasters are kept, and the
// objects painting it read (null for an inline image, never kept).
struct KeptImage {
  text::FontCache::Key object;
  const store::ObjectReads* reads;
};

// The fields of a description that choose an image's sample pipeline
// beside its stream: one stream is drawn as a colour image and as a mask.
uint32_t pipelineRole(const ImageInfo& info, const imaging::ColorSpace* space) {
  return uint32_t(info.maskKind) | uint32_t(info.imageMask) << 3 | uint32_t(info.colorKey != nullptr) << 4 |
         uint32_t(info.indexed) << 5 | uint32_t(info.decoderColor) << 6 | uint32_t(space != nullptr) << 7 |
         uint32_t(info.components & 0xff) << 8 | uint32_t(info.bitsPerComponent & 0xff) << 16;
}

// An image's samples in a raster and the sampler that draws them.
struct Placed {
  imaging::ImageSampler* sampler = nullptr;
  int32_t channels = 0;
};

// The image rectangle (pixels, clamped to the image) that device box
// `box`, widened by `margin`, needs under `m`; false when the matrix has
// no inverse.
bool sourceRect(const imaging::Matrix& m, IntRect box, int32_t margin, int32_t width, int32_t height, IntRect& out) {
  box = IntRect{saturated(double(box.x0) - margin), saturated(double(box.y0) - margin),
                saturated(double(box.x1) + margin), saturated(double(box.y1) + margin)};
  imaging::Matrix linear = m;
  linear.e = 0;
  linear.f = 0;
  imaging::Matrix inverse;
  if (imaging::invertMatrix(inverse, linear) == 0) return false;
  FloatRect image{};
  imaging::transformRect(image,
                         FloatRect{float(double(box.x0) - m.e), float(double(box.y0) - m.f),
                                   float(double(box.x1) - m.e), float(double(box.y1) - m.f)},
                         inverse);
  const IntRect touched = imaging::outwardPixels(image.x0, image.y0, image.x1, image.y1);
  out = IntRect{std::clamp(touched.x0, 0, width), std::clamp(touched.y0, 0, height), std::clamp(touched.x1, 0, width),
                std::clamp(touched.y1, 0, height)};
  return true;
}

// Sets up the samples of one image (its colour, or a mask) for the device
// rectangle `bounds`: how far it is reduced (by its decoder, then by
// averaging), which of its pixels are needed, the rows copied into a
// raster, and the sampler over them. False when nothing is to be drawn.
bool place(Placed& out, const ImagePaint& paint, ImageInfo& info, const imaging::ColorSpace* space,
           filters::ImageDecoderInfo* decoder, const RowData& data, const IntRect& bounds, const KeptImage* kept) {
  if (info.width <= 0 || info.height <= 0) return false;
  TransientHeap& heap = paint.context->transientHeap();
  imaging::Matrix m = pixelMatrix(info.width, info.height, paint.matrix);
  float major = 0;
  float minor = 0;
  imaging::matrixScaleFactors(m, major, minor);
  if (!(major > 0) || !std::isfinite(major)) return false;
  int32_t shift = averagingShift(major);
  const int32_t bitsPerPixel = info.bitsPerComponent * info.components;
  if (bitsPerPixel <= 0) raiseRuntimeError(kLimitExceeded);
  // A gray image on a colour target is sampled as one channel and spread
  // over the target's when composited.
  const imaging::ColorSpace* device = paint.device;
  RCPtr<imaging::ColorSpace> gray;
  if (space != nullptr && space->family() == imaging::kFamilyGray && device->family() != imaging::kFamilyGray) {
    gray = imaging::getDeviceColorSpace(*paint.context, imaging::kFamilyGray);
    device = gray.get();
  }
  const int32_t channels = space != nullptr && info.maskKind != 3 && info.colorKey == nullptr && !info.imageMask
                               ? device->components()
                               : (info.colorKey != nullptr || info.imageMask ? 1 : info.components);
  const uint64_t bytesPerSample = uint64_t(std::max(channels, info.components));
  IntRect rect{};
  // A codec decodes at up to 1/8 of the size as the scale asks, further
  // when memory demands it; palette indexes are not averaged.
  if (decoder != nullptr && !info.indexed) {
    if (!sourceRect(m, bounds, marginFor(major), info.width, info.height, rect)) return false;
    const uint64_t fullBytes =
        uint64_t(std::max(rect.x1 - rect.x0, 0)) * uint64_t(std::max(rect.y1 - rect.y0, 0)) * bytesPerSample;
    const int32_t factor = decoderFactor(*paint.context, *decoder, shift, fullBytes);
    int32_t width = info.width;
    int32_t height = info.height;
    const int32_t taken = factor > 1 ? decoder->setScale(factor, &width, &height) : 1;
    if (taken > 1 && width > 0 && height > 0) {
      shift = std::max(0, shift - log2Floor(taken));
      info.width = width;
      info.height = height;
      m = pixelMatrix(width, height, paint.matrix);
      imaging::matrixScaleFactors(m, major, minor);
    }
  }
  if (!sourceRect(m, bounds, marginFor(major), info.width, info.height, rect)) return false;
  if (rect.x1 <= rect.x0 || rect.y1 <= rect.y0) return false;
  // Working sizes in 64 bits: the reduced raster must fit the cap, or the
  // image is averaged further.
  auto rasterBytes = [&](int32_t s) {
    const uint64_t w = (uint64_t(rect.x1 - rect.x0) + (uint64_t{1} << s) - 1) >> s;
    const uint64_t h = (uint64_t(rect.y1 - rect.y0) + (uint64_t{1} << s) - 1) >> s;
    return w * h * bytesPerSample;
  };
  while (shift < 24 && rasterBytes(shift) > kMaxRasterBytes) ++shift;
  // Rows start on a byte and blocks on a multiple of 2^shift.
  const int32_t b = bitsPerPixel << shift;
  const int32_t unit = std::lcm(b, 8) / bitsPerPixel;
  rect.x0 -= rect.x0 % unit;
  const int32_t block = 1 << shift;
  rect.y0 -= rect.y0 % block;
  if (rect.y1 < info.height && rect.y1 % block != 0) rect.y1 = std::min(info.height, rect.y1 + block - rect.y1 % block);

  ImageRasterKey key;
  ImageRasters* rasters = kept != nullptr ? paint.rasters : nullptr;
  if (rasters != nullptr) {
    key = ImageRasterKey{kept->object.first,
                         kept->object.second,
                         pipelineRole(info, space),
                         rect,
                         shift,
                         info.width,
                         info.height,
                         paint.device->family() << 8 | paint.device->components()};
  }
  const ImageRaster* held = rasters != nullptr ? rasters->find(key) : nullptr;
  IntRect r{};
  size_t rowBytes = 0;
  int32_t rasterChannels = 0;
  uint8_t* raster = nullptr;
  if (held != nullptr) {
    r = held->rect;
    rowBytes = held->rowBytes;
    rasterChannels = held->channels;
    raster = static_cast<uint8_t*>(heap.alloc(held->pixels.size() + 16));
    std::memcpy(raster, held->pixels.data(), held->pixels.size());
  } else {
    SampleStage& first = data.stream != nullptr ? streamRowReader(heap, info, *data.stream)
                                                : memoryRowReader(heap, info, data.samples, data.length);
    SampleStage& last = buildSamplePipeline(heap, info, space, device, first, SampleRequest{rect, shift});
    r = last.rect;
    rowBytes = last.rowBytes;
    rasterChannels = last.channels;
    const uint32_t bytes = imaging::checkedProduct(uint64_t(rowBytes), uint64_t(r.y1 - r.y0), kMaxRasterBytes * 4, 2);
    raster = static_cast<uint8_t*>(heap.alloc(bytes + 16));
    for (int32_t y = r.y0; y < r.y1; ++y) {
      std::memcpy(raster + size_t(y - r.y0) * rowBytes, last.nextRow(), rowBytes);
    }
    // Rows cut short by damaged data are drawn, not kept: the next paint
    // decodes them again and meets the damage itself.
    if (rasters != nullptr && bytes <= ImageRasters::kBudgetBytes && !data.stream->stream->dataDamaged()) {
      rasters->keep(key, *kept->reads,
                    ImageRaster{std::vector<uint8_t>(raster, raster + bytes), r, rowBytes, rasterChannels});
    }
  }
  imaging::Matrix reduced;
  imaging::concatMatrix(reduced, imaging::Matrix{float(block), 0, 0, float(block), 0, 0}, m);
  float rMajor = 0;
  float rMinor = 0;
  imaging::matrixScaleFactors(reduced, rMajor, rMinor);
  const float measure = rMajor < 1 && rMinor < 1 ? rMinor : (rMajor + rMinor) / 2;
  imaging::SamplerParameters p;
  p.matrix = reduced;
  p.image = imaging::ImageRaster{raster, r, rasterChannels, static_cast<int32_t>(rowBytes), rasterChannels};
  p.clip = bounds;
  p.bandX0 = bounds.x0;
  p.bandX1 = bounds.x1;
  const float limit = info.interpolate ? kFilterLimit : kBlockLimit;
  const int32_t kind = measure <= limit ? imaging::ImageSampler::kFiltered : imaging::ImageSampler::kNearest;
  out.sampler = &imaging::ImageSampler::create(heap, kind, p, 3, 0);
  out.channels = rasterChannels;
  return !out.sampler->empty();
}

// The device rectangle of whole pixels an image one sample wide or high
// covers when its axes run along the device's; false otherwise.
bool thinImageRect(const ImagePaint& paint, const ImageInfo& info, IntRect& out) {
  const imaging::Matrix& m = paint.matrix;
  if ((info.width != 1 && info.height != 1) || !((m.b == 0 && m.c == 0) || (m.a == 0 && m.d == 0))) return false;
  FloatRect box{};
  imaging::transformRect(box, FloatRect{0, 0, 1, 1}, m);
  out = IntRect::intersect(imaging::outwardPixels(box.x0, box.y0, box.x1, box.y1), paint.area.clip);
  return true;
}

// The shape an image covers: the anti-aliased unit square under the
// matrix, or a rectangle of whole pixels.
class ImageShape {
 public:
  ImageShape(TransientHeap& heap, const ImagePaint& paint, const ImageInfo& info) {
    // A thin image, or one whose edges fall on pixel boundaries, covers
    // whole pixels: no scan conversion.
    if (thinImageRect(paint, info, m_bounds) ||
        imaging::wholePixelRectangle(paint.matrix, 1, 1, paint.area.clip, m_bounds)) {
      return;
    }
    const imaging::Matrix& m = paint.matrix;
    const bool alongAxes = (m.b == 0 && m.c == 0) || (m.a == 0 && m.d == 0);
    const FloatRect unit{0, 0, 1, 1};
    const imaging::Path square = imaging::Path::rectangle(heap, unit.x0, unit.y0, unit.x1 - unit.x0, unit.y1 - unit.y0);
    m_rows = new (heap.alloc(sizeof(imaging::FillRows)))
        imaging::FillRows(heap, paint.area.clip, square, m, false, alongAxes ? &unit : nullptr);
    m_bounds = m_rows->empty() ? IntRect{0, 0, 0, 0} : m_rows->bounds();
  }

  [[nodiscard]] const IntRect& bounds() const { return m_bounds; }
  [[nodiscard]] bool empty() const { return m_bounds.x1 <= m_bounds.x0 || m_bounds.y1 <= m_bounds.y0; }
  // The coverage of row y over the bounds' columns.
  void row(int32_t y, uint8_t* out) {
    if (m_rows == nullptr) {
      std::memset(out, 255, static_cast<size_t>(m_bounds.x1 - m_bounds.x0));
      return;
    }
    m_rows->row(y, out);
  }

 private:
  imaging::FillRows* m_rows = nullptr;
  IntRect m_bounds{0, 0, 0, 0};
};

// Composites an image over its shape: the colour samples of `colour` (or
// the fill colour when it is null), weighed by the samples of `mask` when
// given. A gray image's samples go to a colour target as they are, each
// standing for three equal ones.
void composite(const ImagePaint& paint, ImageShape& shape, Placed* colour, Placed* mask) {
  TransientHeap& heap = paint.context->transientHeap();
  const IntRect& b = shape.bounds();
  const int32_t n = b.x1 - b.x0;
  auto* coverage = static_cast<uint8_t*>(heap.alloc(static_cast<size_t>(n)));
  const int32_t targetChannels = paint.area.target->gray ? 1 : 3;
  PaintSource* source = colour == nullptr ? paint.fillSource : nullptr;
  auto* rowColours = source != nullptr ? static_cast<uint8_t*>(heap.alloc(3 * static_cast<size_t>(n))) : nullptr;
  auto* shapes = source != nullptr ? static_cast<uint8_t*>(heap.alloc(static_cast<size_t>(n))) : nullptr;
  const imaging::PaintCompositor compositor(paint.area);
  for (int32_t y = b.y0; y < b.y1; ++y) {
    shape.row(y, coverage);
    if (mask != nullptr) {
      mask->sampler->fetchRow(y, b.x0, b.x1);
      imaging::bytemath::multiplyRow(coverage, mask->sampler->outputRaster().data, n, coverage);
    }
    if (colour != nullptr) {
      colour->sampler->fetchRow(y, b.x0, b.x1);
      compositor.compositeRow(y, b.x0, n, coverage, colour->sampler->outputRaster().data, colour->channels,
                              paint.alpha);
    } else if (source != nullptr) {
      source->row(y, b.x0, b.x1, rowColours, shapes);
      imaging::bytemath::multiplyRow(coverage, shapes, n, coverage);
      compositor.compositeRow(y, b.x0, n, coverage, rowColours, targetChannels, paint.alpha);
    } else {
      compositor.compositeRow(y, b.x0, n, coverage, paint.fill, 0, paint.alpha);
    }
  }
}

// An image mask: the fill colour through its samples (opacity after the
// Decode mapping).
void paintStencil(const ImagePaint& paint, ImageInfo& info, const RowData& data, const KeptImage* kept) {
  if (paint.fill == nullptr && paint.fillSource == nullptr) return;
  TransientHeap& heap = paint.context->transientHeap();
  ImageShape shape(heap, paint, info);
  if (shape.empty()) return;
  Placed mask;
  if (!place(mask, paint, info, nullptr, nullptr, data, shape.bounds(), kept)) return;
  composite(paint, shape, nullptr, &mask);
}

// The decoded data of `stream`, with its codec's description.
void openImageData(ImageData& data, const store::Dictionary& stream, filters::ImageDecoderInfo** decoder) {
  if (!stream.isStream() || stream.store() == nullptr) raiseMalformedData();
  *decoder = nullptr;
  data.stream = stream.store()->openStreamData(stream, false, decoder);
}

}  // namespace

int32_t averagingShift(float scale) {
  const int32_t factor = scale > 0.5f ? 1 : scale < 0.03125f ? 32 : std::max(1, static_cast<int32_t>(1 / scale));
  return log2Floor(factor);
}

void paintImageXObject(const ImagePaint& paint, const store::Dictionary& image, const store::Dictionary* resources) {
  AppContext& context = *paint.context;
  TransientHeap& heap = context.transientHeap();
  // What painting the image reads, noted for the rasters kept of it.
  store::ObjectReads reads;
  store::ObjectReadScope readScope(image.store(), reads);
  reads.noteObject(image);
  const KeptImage kept{text::FontCache::keyOf(image), &reads};
  filters::ImageDecoderInfo* decoder = nullptr;
  ImageData data;
  openImageData(data, image, &decoder);
  ImageInfo info;
  ColorSpaceRef space;
  readImageInfo(info, space, context, image, resources, heap, decoder, 0);
  if (info.imageMask) return paintStencil(paint, info, RowData{&data, nullptr, 0}, &kept);
  if (!space.space || space.none) return;
  ImageShape shape(heap, paint, info);
  if (shape.empty()) return;

  // The mask's data and description.
  ImageData maskData;
  filters::ImageDecoderInfo* maskDecoder = nullptr;
  ImageInfo maskInfo;
  ColorSpaceRef maskSpace;
  text::FontCache::Key maskObject = kept.object;
  const int32_t maskKind = info.maskKind;
  if (maskKind == 2) {
    openImageData(maskData, image, &maskDecoder);
    readImageInfo(maskInfo, maskSpace, context, image, resources, heap, maskDecoder, info.components);
  } else if (maskKind == 1 || maskKind == 3) {
    const store::Object entry = image.get(maskKind == 1 ? "Mask" : "SMask");
    if (!entry.isNull()) {
      const store::Dictionary maskStream(entry);
      maskObject = text::FontCache::keyOf(maskStream);
      openImageData(maskData, maskStream, &maskDecoder);
      readImageInfo(maskInfo, maskSpace, context, maskStream, resources, heap, maskDecoder, 0);
    } else {
      // The opacity the image's codec carries.
      openImageData(maskData, image, &maskDecoder);
      if (maskDecoder == nullptr || !maskDecoder->selectOpacityChannel()) raiseMalformedData();
      maskInfo = info;
      maskInfo.components = 1;
      maskInfo.indexed = false;
      maskInfo.decode = nullptr;
      maskInfo.invertedDecode = false;
      maskInfo.decoderColor = false;
    }
    if (maskInfo.components != 1) raiseMalformedData();
    maskInfo.maskKind = maskKind;
    info.maskKind = 0;
  }

  Placed colour;
  if (!place(colour, paint, info, space.space.get(), decoder, RowData{&data, nullptr, 0}, shape.bounds(), &kept)) {
    return;
  }
  if (maskKind == 0) return composite(paint, shape, &colour, nullptr);
  Placed mask;
  const KeptImage keptMask{maskObject, &reads};
  if (!place(mask, paint, maskInfo, nullptr, maskDecoder, RowData{&maskData, nullptr, 0}, shape.bounds(), &keptMask)) {
    return;
  }
  composite(paint, shape, &colour, &mask);
}

void paintInlineImage(const ImagePaint& paint, const ImageInfo& description, const store::Object& colorSpace,
                      const store::Dictionary* resources, const uint8_t* samples, size_t length) {
  ImageInfo info = description;
  const RowData data{nullptr, samples, length};
  if (info.imageMask) return paintStencil(paint, info, data, nullptr);
  ColorSpaceRef space;
  resolveImageColorSpace(info, space, *paint.context, colorSpace, resources);
  if (!space.space || space.none) return;
  ImageShape shape(paint.context->transientHeap(), paint, info);
  if (shape.empty()) return;
  Placed colour;
  if (!place(colour, paint, info, space.space.get(), nullptr, data, shape.bounds(), nullptr)) return;
  composite(paint, shape, &colour, nullptr);
}

}  // namespace quorrin::pdf::render
