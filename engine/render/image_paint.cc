// The paint of an image document: the decoded bitmap is placed by the
// renderer's image matrix, sampled for every covered device pixel, weighted
// by the exact-area coverage of the picture's outline (and by its alpha) and
// composited over the locked surface pixels: each colour channel d becomes
// d + (s - d)·w/255 and the alpha a + (255 - a)·w/255, rounded as the imaging
// core's byte arithmetic does.
#include "render/image_paint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/bitmap.h"
#include "foundation/buffer.h"
#include "foundation/predefined_atoms.h"
#include "platform/renderer.h"
#include "raster/channel_converter.h"
#include "raster/channel_format.h"
#include "raster/image_sampler.h"
#include "raster/matrix.h"
#include "raster/path.h"
#include "raster/rasterizer.h"
#include "raster/span_operations.h"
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

// The surface's pixels locked for the paint.
class LockedSurface {
 public:
  LockedSurface(dpdoc::Surface* surface, int x0, int y0, int x1, int y1) : m_surface(surface) {
    m_base = surface->lockPixels(x0, y0, x1 - x0, y1 - y0, &m_stride);
  }
  ~LockedSurface() {
    if (m_base) m_surface->unlockPixels(reinterpret_cast<uintptr_t>(m_base), 0);
  }
  LockedSurface(const LockedSurface&) = delete;
  LockedSurface& operator=(const LockedSurface&) = delete;
  [[nodiscard]] uint8_t* base() const { return m_base; }
  [[nodiscard]] int stride() const { return m_stride; }

 private:
  dpdoc::Surface* m_surface;
  uint8_t* m_base = nullptr;
  int m_stride = 0;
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

void drawImage(const PaintJob& job, quorrin::TransientHeap& heap) {
  namespace imaging = quorrin::imaging;
  const imaging::ChannelFormat layout = imaging::parseChannelFormat(job.layoutCode);
  const ImageSizeClass sizeClass = classifyImageSize(job.width, job.height);
  Matrix inverse;
  if (!imaging::invertMatrix(inverse, job.matrix)) quorrin::raiseRuntimeError(quorrin::kMalformedData);
  imaging::ImageSampler& sampler =
      samplerOver(heap, imaging::ImageSampler::kNearest, job, job.pixels, job.format.bytesPerPixel, kAlphaFilter);

  // A grey surface takes a grey copy of the picture made once and filtered
  // with the size class's filter; a large picture is converted pixel by pixel.
  const bool grey = layout.colourFamily == imaging::kFamilyGray;
  imaging::ImageSampler* greySampler =
      grey && sizeClass != ImageSizeClass::kLarge
          ? &samplerOver(heap, imaging::ImageSampler::kFiltered, job, convertToGrey(heap, job), 1,
                         colourFilterFor(sizeClass))
          : nullptr;
  imaging::ChannelConverter* toGrey =
      grey ? imaging::createChannelConverter(heap, imaging::SampleType::kByte, imaging::kFamilyRgb,
                                             imaging::kFamilyGray, false)
           : nullptr;

  // The picture's outline, scan-converted over the painted rectangle.
  const imaging::Path outline = imaging::Path::rectangle(heap, 0, 0, float(job.width), float(job.height));
  const imaging::RasterBounds bounds{job.clip.x0, job.clip.y0, job.clip.x1, job.clip.y1, job.clip.x0, job.clip.x1};
  imaging::Rasterizer coverage(heap, outline, bounds, job.matrix, false);
  if (coverage.isEmpty()) return;
  // Rows from the rasteriser's bounds; columns from its runs across the
  // whole clip: empty runs are passed over, full runs need no coverage byte.
  const quorrin::IntRect box = coverage.bounds();
  // The sampled rows hold the clip's columns from its first one.
  const uint8_t* sampled = sampler.outputRaster().data;
  const uint8_t* greySampled = greySampler ? greySampler->outputRaster().data : nullptr;
  auto drawPixel = [&](int32_t x, uint8_t cover, uint8_t* out) {
    const size_t column = static_cast<size_t>(x - job.clip.x0);
    const uint8_t* source = sampled + column * static_cast<size_t>(job.format.bytesPerPixel);
    const uint8_t weight =
        job.format.alpha < 0 ? cover
                             : static_cast<uint8_t>(imaging::bytemath::div255(uint32_t{cover} * source[job.format.alpha]));
    if (weight == 0) return;
    if (grey) {
      uint8_t value;
      if (greySampled) {
        value = greySampled[column];
      } else {
        toGrey->convertPixel(&value, 1, source + job.format.red, 1);
      }
      out[layout.firstColour] = imaging::bytemath::lerp(out[layout.firstColour], value, weight);
    } else {
      for (int c = 0; c < 3; ++c) {
        uint8_t& channel = out[layout.firstColour + c * layout.colourStep];
        channel = imaging::bytemath::lerp(channel, source[job.format.red + c], weight);
      }
    }
    if (layout.hasAlpha) out[layout.alphaIndex] = imaging::bytemath::lerp(out[layout.alphaIndex], 255, weight);
  };
  for (int32_t y = std::max(box.y0, job.clip.y0); y < std::min(box.y1, job.clip.y1); ++y) {
    coverage.scanRow(y);
    sampler.fetchRow(y, job.clip.x0, job.clip.x1);
    if (greySampler) greySampler->fetchRow(y, job.clip.x0, job.clip.x1);
    uint8_t* row = job.surfaceBase + static_cast<ptrdiff_t>(y - job.clip.y0) * job.surfaceStride;
    int32_t x = job.clip.x0;  // the runs start at the clip's first column
    for (const imaging::CoverageRun& run : coverage.runs()) {
      const int32_t end = std::min(run.end, job.clip.x1);
      if (run.kind != imaging::kCoverageEmpty) {
        for (; x < end; ++x) {
          const uint8_t cover = run.kind == imaging::kCoverageFull
                                    ? 255
                                    : imaging::Rasterizer::coverageByte(coverage.coverage(x));
          if (cover != 0) drawPixel(x, cover, row + static_cast<ptrdiff_t>(x - job.clip.x0) * layout.bytesPerPixel);
        }
      }
      x = end;
      if (x >= job.clip.x1) break;
    }
  }
}

Matrix toMatrix(const FloatMatrix& m) { return Matrix{m[0], m[1], m[2], m[3], m[4], m[5]}; }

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
  // The returns that stop before drawing (a format that is not drawn, the
  // host asking to stop) leave the decoded picture in the document.
  bool releaseAfter = document->isDeferred();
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
      releaseAfter = false;
    } else if (x1 > x0 && y1 > y0) {
      const PinnedPixels pixels(bitmap->pixels);
      const LockedSurface locked(surface, x0, y0, x1, y1);
      if (locked.base()) {
        const PaintJob job{pixels.data(), format, bitmap->width(), bitmap->height(),
                           toMatrix(renderer.imageMatrix()), quorrin::IntRect{x0, y0, x1, y1}, locked.base(),
                           locked.stride(), surface->getPixelLayout()};
        quorrin::AppContext& context = quorrin::defaultAppContext();
        quorrin::withTryFrame(
            context,
            [&] {
              quorrin::TransientHeapMark mark(context.transientHeap());
              // The host may stop a long paint between its preparation and
              // the drawing.
              if (client && !client->canContinueProcessing(1)) {
                releaseAfter = false;
                return;
              }
              drawImage(job, context.transientHeap());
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
  if (releaseAfter) document->releaseDecodedImage();
}

}  // namespace image
