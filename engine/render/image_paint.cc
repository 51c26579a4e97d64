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

// Maps device pixel centres back into the picture. The filter scale is the
// smaller singular value of the matrix when both are below 1, else their mean.
class Sampler {
 public:
  Sampler(const Matrix& matrix, int32_t width, int32_t height) : m_width(width), m_height(height) {
    if (!quorrin::imaging::invertMatrix(m_inverse, matrix)) quorrin::raiseRuntimeError(quorrin::kMalformedData);
    float major = 0, minor = 0;
    quorrin::imaging::matrixScaleFactors(matrix, major, minor);
    m_scale = (major < 1 && minor < 1) ? std::min(major, minor) : (major + minor) / 2;
  }

  // The picture coordinates of the centre of device pixel (x, y).
  void map(int32_t x, int32_t y, double* u, double* v) const {
    const double cx = x + 0.5, cy = y + 0.5;
    *u = m_inverse.a * cx + m_inverse.c * cy + m_inverse.e;
    *v = m_inverse.b * cx + m_inverse.d * cy + m_inverse.f;
  }
  // The picture pixel under device pixel (x, y), clamped to the picture.
  [[nodiscard]] size_t pixelAt(int32_t x, int32_t y) const {
    double u, v;
    map(x, y, &u, &v);
    const int32_t sx = clampTo(u, m_width), sy = clampTo(v, m_height);
    return static_cast<size_t>(sy) * static_cast<size_t>(m_width) + static_cast<size_t>(sx);
  }
  // A one-byte plane filtered at device pixel (x, y): kind 3 weighs the
  // picture pixels with a tent whose radius grows as the picture shrinks;
  // other kinds take one pixel.
  [[nodiscard]] uint8_t filtered(const uint8_t* plane, int kind, int32_t x, int32_t y) const {
    if (kind != 3) return plane[pixelAt(x, y)];
    double u, v;
    map(x, y, &u, &v);
    const double radius = m_scale < 1 ? 1 / m_scale : 1;
    const int32_t sx0 = clampTo(u - radius, m_width), sx1 = clampTo(u + radius, m_width);
    const int32_t sy0 = clampTo(v - radius, m_height), sy1 = clampTo(v + radius, m_height);
    double sum = 0, weights = 0;
    for (int32_t sy = sy0; sy <= sy1; ++sy) {
      const double wy = std::max(0.0, 1 - std::fabs(sy + 0.5 - v) / radius);
      if (wy == 0) continue;
      for (int32_t sx = sx0; sx <= sx1; ++sx) {
        const double w = wy * std::max(0.0, 1 - std::fabs(sx + 0.5 - u) / radius);
        sum += w * plane[static_cast<size_t>(sy) * static_cast<size_t>(m_width) + static_cast<size_t>(sx)];
        weights += w;
      }
    }
    return weights > 0 ? static_cast<uint8_t>(std::lround(sum / weights)) : plane[pixelAt(x, y)];
  }

 private:
  static int32_t clampTo(double value, int32_t size) {
    if (!(value >= 0)) return 0;  // also NaN
    return value >= size ? size - 1 : static_cast<int32_t>(value);
  }

  Matrix m_inverse;
  int32_t m_width;
  int32_t m_height;
  float m_scale = 1;
};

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
  const Sampler sampler(job.matrix, job.width, job.height);

  // A grey surface takes a grey copy of the picture made once and resampled
  // with the size class's filter; a large picture is converted pixel by pixel.
  const bool grey = layout.colourFamily == imaging::kFamilyGray;
  const uint8_t* greyPlane = grey && sizeClass != ImageSizeClass::kLarge ? convertToGrey(heap, job) : nullptr;
  imaging::ChannelConverter* toGrey =
      grey ? imaging::createChannelConverter(heap, imaging::SampleType::kByte, imaging::kFamilyRgb,
                                             imaging::kFamilyGray, false)
           : nullptr;
  const int filterKind = colourFilterFor(sizeClass).kind;

  // The picture's outline, scan-converted over the painted rectangle.
  const imaging::Path outline = imaging::Path::rectangle(heap, 0, 0, float(job.width), float(job.height));
  const imaging::RasterBounds bounds{job.clip.x0, job.clip.y0, job.clip.x1, job.clip.y1, job.clip.x0, job.clip.x1};
  imaging::Rasterizer coverage(heap, outline, bounds, job.matrix, false);
  if (coverage.isEmpty()) return;
  // Rows from the rasteriser's bounds; columns from its runs across the
  // whole clip: empty runs are passed over, full runs need no coverage byte.
  const quorrin::IntRect box = coverage.bounds();
  auto drawPixel = [&](int32_t x, int32_t y, uint8_t cover, uint8_t* out) {
    const size_t index = sampler.pixelAt(x, y);
    const uint8_t* source = job.pixels + index * static_cast<size_t>(job.format.bytesPerPixel);
    const uint8_t weight =
        job.format.alpha < 0 ? cover
                             : static_cast<uint8_t>(imaging::bytemath::div255(uint32_t{cover} * source[job.format.alpha]));
    if (weight == 0) return;
    if (grey) {
      uint8_t value;
      if (greyPlane) {
        value = sampler.filtered(greyPlane, filterKind, x, y);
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
    uint8_t* row = job.surfaceBase + static_cast<ptrdiff_t>(y - job.clip.y0) * job.surfaceStride;
    int32_t x = job.clip.x0;  // the runs start at the clip's first column
    for (const imaging::CoverageRun& run : coverage.runs()) {
      const int32_t end = std::min(run.end, job.clip.x1);
      if (run.kind != imaging::kCoverageEmpty) {
        for (; x < end; ++x) {
          const uint8_t cover = run.kind == imaging::kCoverageFull
                                    ? 255
                                    : imaging::Rasterizer::coverageByte(coverage.coverage(x));
          if (cover != 0) drawPixel(x, y, cover, row + static_cast<ptrdiff_t>(x - job.clip.x0) * layout.bytesPerPixel);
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
