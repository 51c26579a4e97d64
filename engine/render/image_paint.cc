// The paint of an image document: the decoded bitmap is placed by the
// renderer's image matrix, sampled for every covered device pixel, weighted
// by the exact-area coverage of the picture's outline (and by its alpha) and
// composited over the locked surface pixels: each colour channel d becomes
// d + (s - d)·w/255 and the alpha a + (255 - a)·w/255, rounded as the imaging
// core's byte arithmetic does.
#include "render/image_paint.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "base/matrix.h"
#include "foundation/bitmap.h"
#include "foundation/buffer.h"
#include "foundation/predefined_atoms.h"
#include "platform/locked_surface.h"
#include "platform/renderer.h"
#include "raster/canvas.h"
#include "raster/channel_converter.h"
#include "raster/channel_format.h"
#include "raster/color_space.h"
#include "raster/image_sampler.h"
#include "raster/paint_device.h"
#include "raster/path.h"
#include "raster/path_fill_source.h"
#include "raster/pixel_stages.h"
#include "raster/rasterizer.h"
#include "raster/surface.h"
#include "render/image_document.h"
#include "render/image_renderer.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"
#include "runtime/try_frame.h"

namespace image {

namespace {

using quorrin::imaging::Matrix;

// Where the channels of the decoded picture sit.
struct SourceFormat {
  int bytesPerPixel;
  int red;    // offset of red; green and blue follow
  int alpha;  // offset of alpha, or -1
};

bool sourceFormatOf(const uft::Value& format, SourceFormat* out) {
  switch (format.atomIndex()) {
    case uft::atoms::k_RGB: *out = {3, 0, -1}; return true;
    case uft::atoms::k_RGBA: *out = {4, 0, 3}; return true;
    case uft::atoms::k_ARGB: *out = {4, 1, 0}; return true;
    default: return false;
  }
}

// The bitmap's pixels pinned for the paint.
class PinnedPixels {
 public:
  explicit PinnedPixels(const uft::Value& pixels) : m_pixels(pixels) { uft::Buffer::pin(m_pixels); }
  ~PinnedPixels() { uft::Buffer::unpin(m_pixels); }
  PinnedPixels(const PinnedPixels&) = delete;
  PinnedPixels& operator=(const PinnedPixels&) = delete;
  [[nodiscard]] const uint8_t* data() const { return uft::Buffer::data(m_pixels); }

 private:
  uft::Value m_pixels;
};

// Everything one paint draws with.
struct PaintJob {
  const uint8_t* pixels;
  SourceFormat format;
  int32_t width;
  int32_t height;
  Matrix matrix;
  quorrin::IntRect clip;
  uint8_t* surfaceBase;  // the pixel at (clip.x0, clip.y0)
  int surfaceStride;
  int layoutCode;
};

// The samplers of one paint, set up in the transient heap over the clip's
// columns: the picture's pixels point-sampled (colour and alpha), and, for a
// grey surface showing a picture that is not large, the grey plane filtered
// with the size class's filter. The raster core's samplers draw a singular
// matrix as nothing; the paint reports it as a runtime error instead.
quorrin::imaging::ImageSampler& samplerOver(quorrin::TransientHeap& heap, int32_t kind, const PaintJob& job,
                                            const uint8_t* data, int32_t pixelBytes, FilterChoice filter) {
  quorrin::imaging::SamplerParameters parameters;
  parameters.matrix = job.matrix;
  parameters.image = quorrin::imaging::ImageRaster{data, quorrin::IntRect{0, 0, job.width, job.height}, pixelBytes,
                                                   job.width * pixelBytes, pixelBytes};
  parameters.clip = job.clip;
  parameters.bandX0 = job.clip.x0;
  parameters.bandX1 = job.clip.x1;
  return quorrin::imaging::ImageSampler::create(heap, kind, parameters, filter.kind, filter.quality);
}

// The one-byte grey form of the picture's colour, made once.
const uint8_t* convertToGrey(quorrin::TransientHeap& heap, const PaintJob& job) {
  quorrin::imaging::ChannelConverter* converter = quorrin::imaging::createChannelConverter(
      heap, quorrin::imaging::SampleType::kByte, quorrin::imaging::kFamilyRgb, quorrin::imaging::kFamilyGray,
      false);
  const size_t count = static_cast<size_t>(job.width) * static_cast<size_t>(job.height);
  uint8_t* grey = static_cast<uint8_t*>(heap.alloc(count));
  for (int32_t y = 0; y < job.height; ++y) {
    const size_t row = static_cast<size_t>(y) * static_cast<size_t>(job.width);
    converter->convertPixels(grey + row, 1, 1, job.pixels + row * job.format.bytesPerPixel + job.format.red,
                             job.format.bytesPerPixel, 1, job.width);
  }
  return grey;
}

// One channel group of a sampler's row as a pixel stage: the picture's
// colour samples (`count` from `offset`) or its alpha sample; the other
// groups are the unit constant. A fetching stage produces each run's part of
// the row; a stage that shares its row with a fetching one that runs before
// it only reads.
class SampledPlaneStage final : public quorrin::imaging::PixelStage {
 public:
  enum Group { kColour, kAlpha };

  SampledPlaneStage(quorrin::imaging::ImageSampler& sampler, Group group, int32_t offset, int32_t count,
                    bool fetches)
      : m_sampler(&sampler), m_fetches(fetches) {
    namespace imaging = quorrin::imaging;
    const imaging::RasterView& row = sampler.outputRaster();
    const imaging::PixelLayout layout{count == 1 ? -1 : count, offset, 1, row.layout.pixelStep, 0, 1};
    m_plane = imaging::RowCursor{row.data, imaging::RasterView{row.data, row.rect, layout}};
    m_full = imaging::RowCursor{imaging::fullSample(), *imaging::fullPlane()};
    m_triple = group == kColour ? imaging::CursorTriple{&m_full, &m_full, &m_plane}
                                : imaging::CursorTriple{&m_full, &m_plane, nullptr};
    outputCount = 1;
    outputs = &m_triple;
    if (!fetches) flags = kNoRowNotifications;
  }

  void setRow(int32_t y) override { m_y = y; }
  void nextRow() override { ++m_y; }
  int32_t run(int32_t x, int32_t xLimit) override {
    if (m_fetches) m_sampler->fetchRow(m_y, x, xLimit);
    currentOutput = 0;
    return xLimit;
  }

 private:
  quorrin::imaging::ImageSampler* m_sampler;
  bool m_fetches;
  int32_t m_y = 0;
  quorrin::imaging::RowCursor m_plane{};
  quorrin::imaging::RowCursor m_full{};
  quorrin::imaging::CursorTriple m_triple{nullptr, nullptr, nullptr};
};

template <typename T, typename... Args>
T* make(quorrin::TransientHeap& heap, Args&&... args) {
  return new (heap.alloc(sizeof(T))) T(std::forward<Args>(args)...);
}

// The colour source of the paint, in the surface's colour family: the
// picture's colour point-sampled; on a grey surface the grey copy filtered
// with the size class's filter, or for a large picture the sampled colour
// converted pixel by pixel.
quorrin::imaging::PixelStage& colourSource(quorrin::AppContext& context, const PaintJob& job, bool grey,
                                           quorrin::imaging::ImageSampler& sampler) {
  namespace imaging = quorrin::imaging;
  quorrin::TransientHeap& heap = context.transientHeap();
  const ImageSizeClass sizeClass = classifyImageSize(job.width, job.height);
  if (grey && sizeClass != ImageSizeClass::kLarge) {
    imaging::ImageSampler& filtered = samplerOver(heap, imaging::ImageSampler::kFiltered, job,
                                                  convertToGrey(heap, job), 1, colourFilterFor(sizeClass));
    return *make<SampledPlaneStage>(heap, filtered, SampledPlaneStage::kColour, 0, 1, true);
  }
  imaging::PixelStage& colour =
      *make<SampledPlaneStage>(heap, sampler, SampledPlaneStage::kColour, job.format.red, 3, true);
  if (!grey) return colour;
  const quorrin::RCPtr<imaging::ColorSpace> rgb = imaging::getDeviceColorSpace(context, imaging::kFamilyRgb);
  const quorrin::RCPtr<imaging::ColorSpace> gray = imaging::getDeviceColorSpace(context, imaging::kFamilyGray);
  return imaging::insertColorConversion(heap, colour, job.clip, *rgb, *gray);
}

void drawImage(const PaintJob& job, quorrin::AppContext& context) {
  namespace imaging = quorrin::imaging;
  quorrin::TransientHeap& heap = context.transientHeap();
  const imaging::RasterBounds bounds{job.clip.x0, job.clip.y0, job.clip.x1, job.clip.y1, job.clip.x0, job.clip.x1};
  imaging::Surface surface(context, job.layoutCode, job.surfaceBase, job.surfaceStride, bounds, true, false);
  Matrix inverse;
  if (!imaging::invertMatrix(inverse, job.matrix)) quorrin::raiseRuntimeError(quorrin::kMalformedData);
  imaging::ImageSampler& sampler =
      samplerOver(heap, imaging::ImageSampler::kNearest, job, job.pixels, job.format.bytesPerPixel, kAlphaFilter);
  const bool grey = surface.colourFamily() == imaging::kFamilyGray;
  imaging::PixelStage& colour = colourSource(context, job, grey, sampler);
  // The alpha is read from the point-sampled row, which the colour source
  // fetches unless it samples a grey copy of its own.
  const bool ownRow = grey && classifyImageSize(job.width, job.height) != ImageSizeClass::kLarge;
  imaging::PixelStage* alpha =
      job.format.alpha < 0
          ? nullptr
          : make<SampledPlaneStage>(heap, sampler, SampledPlaneStage::kAlpha, job.format.alpha, 1, ownRow);

  // The surface's pixels are the canvas's as they are.
  const quorrin::RCPtr<imaging::ColorSpace> space =
      imaging::getDeviceColorSpace(context, grey ? imaging::kFamilyGray : imaging::kFamilyRgb);
  imaging::PlanesSourceMaker client(context, surface.planes());
  imaging::Canvas canvas(context, bounds, surface.planes(), *space, imaging::surfaceLayout(surface), client, false);
  imaging::PaintDevice device(context, canvas);
  // A picture whose edges fall on pixel boundaries covers its pixels whole:
  // they are composited at full coverage, with no scan conversion.
  const float width = float(job.width);
  const float height = float(job.height);
  quorrin::IntRect covered{};
  if (imaging::wholePixelRectangle(job.matrix, width, height, job.clip, covered)) {
    imaging::RasterPlanesStage& full =
        *make<imaging::RasterPlanesStage>(heap, imaging::PlaneTriple{nullptr, nullptr, imaging::fullPlane()});
    device.paintSources(covered, full, alpha, colour);
    return;
  }
  // Otherwise the picture's outline is scan-converted over the painted
  // rectangle: only the rows and columns its outline reaches are composited.
  const imaging::Path outline = imaging::Path::rectangle(heap, 0, 0, width, height);
  imaging::PathFillSource& coverage = *make<imaging::PathFillSource>(heap, heap, bounds, outline, job.matrix, false);
  if (coverage.rasterizer().isEmpty()) return;
  device.paintSources(coverage.rasterizer().bounds(), coverage, alpha, colour);
}

}  // namespace

ImageSizeClass classifyImageSize(int32_t width, int32_t height) {
  if (width > 1800 || height > 2400) return ImageSizeClass::kLarge;
  if (width > 199 || height > 199) return ImageSizeClass::kMedium;
  return ImageSizeClass::kSmall;
}

FilterChoice colourFilterFor(ImageSizeClass sizeClass) {
  return sizeClass == ImageSizeClass::kMedium ? FilterChoice{3, 3} : FilterChoice{0, 2};
}

void paintImage(ImageRenderer& renderer, int x0, int y0, int x1, int y1, dpdoc::Surface* surface) {
  ImageDocument* document = renderer.document();
  try {
    document->loadDeferredBytes();
    const uft::Value image = document->decodedImage();
    const uft::BitmapImageStruct* bitmap = image.isNull() ? nullptr : uft::BitmapImageStruct::payload(image);
    SourceFormat format{};
    dpdoc::DocumentClient* client = document->client();
    if (!bitmap || bitmap->pixels.isNull()) {
      renderer.setNaturalSize(0, 0);
    } else if (renderer.naturalWidth() < 0) {
      renderer.setNaturalSize(bitmap->width(), bitmap->height());
    }
    if (!bitmap || bitmap->pixels.isNull() || !surface) {
      // nothing to draw
    } else if (!sourceFormatOf(bitmap->format, &format) || (client && !client->canContinueProcessing(1))) {
      // a format that is not drawn, or the host asks to stop
    } else if (x1 > x0 && y1 > y0) {
      const PinnedPixels pixels(bitmap->pixels);
      const dpdoc::LockedSurface locked(surface, x0, y0, x1, y1);
      if (locked.base()) {
        const PaintJob job{pixels.data(),
                           format,
                           bitmap->width(),
                           bitmap->height(),
                           renderer.imageMatrix(),
                           quorrin::IntRect{x0, y0, x1, y1},
                           locked.base(),
                           locked.stride(),
                           surface->getPixelLayout()};
        quorrin::AppContext& context = document->context();
        quorrin::withTryFrame(
            context,
            [&] {
              quorrin::TransientHeapMark mark(context.transientHeap());
              // The host may stop a long paint between its preparation and
              // the drawing.
              if (client && !client->canContinueProcessing(1)) return;
              drawImage(job, context);
            },
            [&](const quorrin::ErrorRecord& error) { document->reportCoreError(error); });
      }
    }
  } catch (const quorrin::ErrorRecord& error) {
    document->reportCoreError(error);
  } catch (...) {
    // Not an error of the imaging (out of memory): an unrecognised category.
    document->reportCoreError(quorrin::ErrorRecord{"", 0, 0, nullptr});
  }
}

}  // namespace image
