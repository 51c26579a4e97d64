// Decoding and drawing picture files through the image document, against
// libjpeg and libpng decoding the same files in this process into a plain
// nearest-pixel scaler; rendering an open page again against its first render; and the
// canvas's compositing program against a plain loop doing the same
// arithmetic. Pictures are made once, deterministically. Bitmaps are limited
// to 10 MiB of pixels, so a 4000 x 3000 picture (36 MB as RGB) is decoded at
// half size (the JPEG by its DCT scaling).
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>
#ifdef BOOKENGINE_HAVE_GIFLIB
#include <gif_lib.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../tests/platform/memory_document_client.h"
#include "../tests/reflow/document_client.h"
#include "base/matrix.h"
#include "foundation/reference.h"
#include "picture_files.h"
#include "platform/memory_stream.h"
#include "platform/renderer.h"
#include "raster/canvas.h"
#include "raster/color_space.h"
#include "raster/path.h"
#include "raster/pixel_stages.h"
#include "raster/rasterizer.h"
#include "raster/span_operations.h"
#include "render/image_decoder.h"
#include "render/image_document.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"

namespace {

using benchpictures::encodeJpeg;
using benchpictures::encodePng;

constexpr int kOutWidth = 1200;
constexpr int kOutHeight = 1600;

using reflow_test::PixelSurface;

// An image document over the file in memory and its renderer.
class OpenPicture {
 public:
  OpenPicture(const std::vector<uint8_t>& file, const char* type)
      : m_client(file.data(), file.size(), type),
        m_document(&m_client, dp::String(type), quorrin::defaultAppContext()) {
    m_document.setURL(dp::String("memory:picture"));
    m_renderer = m_document.createRenderer(nullptr);
  }
  ~OpenPicture() { m_renderer->release(); }
  OpenPicture(const OpenPicture&) = delete;
  OpenPicture& operator=(const OpenPicture&) = delete;

  // Paints the whole picture scaled to the surface's size.
  void paint(PixelSurface& surface, int width, int height) {
    dpdoc::Rectangle natural{};
    m_renderer->getNaturalSize(&natural, 0);
    m_renderer->setNavigationMatrix(
        dpdoc::Matrix{width / std::max(natural.x1, 1.0), 0, 0, height / std::max(natural.y1, 1.0), 0, 0});
    m_renderer->paint(0, 0, width, height, &surface);
  }
  [[nodiscard]] bool loaded() const { return m_client.lastState == 2; }

 private:
  dptest::MemoryDocumentClient m_client;
  image::ImageDocument m_document;
  dpdoc::Renderer* m_renderer = nullptr;
};

// The first render: the file opened as a document (read, decoded, at a
// reduced size when it is larger than a bitmap) and painted scaled to
// width x height, anew in every iteration.
void firstRender(benchmark::State& state, const std::vector<uint8_t>& file, const char* type, int width,
                 int height) {
  PixelSurface surface(width, height);
  bool loaded = false;
  for (auto _ : state) {
    OpenPicture picture(file, type);
    picture.paint(surface, width, height);
    loaded = picture.loaded();
    benchmark::DoNotOptimize(surface.pixels().data());
  }
  state.counters["loaded"] = loaded ? 1 : 0;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

// The same page rendered again: one document painted 100 times per
// iteration, alternately at width x height and at half that. The picture is
// decoded once, before the loop; each paint resamples it.
void renderAgain(benchmark::State& state, const std::vector<uint8_t>& file, const char* type, int width,
                 int height) {
  OpenPicture picture(file, type);
  PixelSurface surface(width, height);
  picture.paint(surface, width, height);
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      const int divisor = i % 2 == 0 ? 1 : 2;
      picture.paint(surface, width / divisor, height / divisor);
    }
    benchmark::DoNotOptimize(surface.pixels().data());
  }
  state.counters["loaded"] = picture.loaded() ? 1 : 0;
  state.SetItemsProcessed(int64_t(state.iterations()) * 100);
}

// The peers' scaler: RGB rows to RGBA at width x height by nearest pixel
// (the engine's page images are sampled by nearest pixel too).
void scaleNearest(const std::vector<uint8_t>& rgb, int width, int height, std::vector<uint8_t>& out,
                  int outWidth, int outHeight) {
  for (int y = 0; y < outHeight; ++y) {
    const uint8_t* row = &rgb[size_t(int64_t(y) * height / outHeight) * width * 3];
    uint8_t* o = &out[size_t(y) * outWidth * 4];
    for (int x = 0; x < outWidth; ++x, o += 4) {
      const uint8_t* p = row + size_t(int64_t(x) * width / outWidth) * 3;
      o[0] = p[0], o[1] = p[1], o[2] = p[2], o[3] = 255;
    }
  }
}

// libjpeg's decode at 1/denominator of the size (its DCT scaling, as djpeg
// -scale does), to RGB rows.
std::vector<uint8_t> decodeWithLibjpeg(const std::vector<uint8_t>& file, int denominator, int& width,
                                       int& height) {
  jpeg_decompress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  info.scale_num = 1;
  info.scale_denom = static_cast<unsigned>(denominator);
  jpeg_start_decompress(&info);
  width = int(info.output_width), height = int(info.output_height);
  std::vector<uint8_t> rgb(size_t(width) * height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = &rgb[size_t(info.output_scanline) * width * 3];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return rgb;
}

// libpng's decode (its simplified reader) to RGB rows.
std::vector<uint8_t> decodeWithLibpng(const std::vector<uint8_t>& file, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  png_image_begin_read_from_memory(&image, file.data(), file.size());
  image.format = PNG_FORMAT_RGB;
  width = int(image.width), height = int(image.height);
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr);
  return rgb;
}

// A peer's page: the file decoded by `decode` and scaled to outWidth x
// outHeight, anew in every iteration.
template <typename Decode>
void peerRender(benchmark::State& state, const std::vector<uint8_t>& file, Decode decode, int outWidth,
                int outHeight) {
  std::vector<uint8_t> scaled(size_t(outWidth) * outHeight * 4);
  for (auto _ : state) {
    int width = 0, height = 0;
    const std::vector<uint8_t> rgb = decode(file, width, height);
    scaleNearest(rgb, width, height, scaled, outWidth, outHeight);
    benchmark::DoNotOptimize(scaled.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

// Pictures by argument: 0, 4000 x 3000 (a 12-megapixel photo, decoded at
// half size); 1, 1860 x 1860 (the largest square that fits a bitmap); 2,
// 650 x 470.
struct Picture {
  int width, height;
};
constexpr Picture kPictures[] = {{4000, 3000}, {1860, 1860}, {650, 470}};

const std::vector<uint8_t>& jpegFile(int64_t index) {
  static const std::vector<uint8_t> files[] = {encodeJpeg(kPictures[0].width, kPictures[0].height),
                                               encodeJpeg(kPictures[1].width, kPictures[1].height),
                                               encodeJpeg(kPictures[2].width, kPictures[2].height)};
  return files[index];
}
const std::vector<uint8_t>& pngFile(int64_t index) {
  static const std::vector<uint8_t> files[] = {encodePng(kPictures[0].width, kPictures[0].height),
                                               encodePng(kPictures[1].width, kPictures[1].height),
                                               encodePng(kPictures[2].width, kPictures[2].height)};
  return files[index];
}

// Drawn into 1200 x 1600 (or, for the 4000 x 3000 JPEG against libjpeg at
// 1/4 of the size, 600 x 800): the engine first, then the same work by the
// peer.
void BM_EngineJpeg(benchmark::State& state) {
  firstRender(state, jpegFile(state.range(0)), "image/jpeg", kOutWidth, kOutHeight);
}
void BM_EnginePng(benchmark::State& state) {
  firstRender(state, pngFile(state.range(0)), "image/png", kOutWidth, kOutHeight);
}
// The peers decode the 4000 x 3000 JPEG at half size, as the engine does.
void BM_LibjpegAndScale(benchmark::State& state) {
  const int denominator = state.range(0) == 0 ? 2 : 1;
  peerRender(
      state, jpegFile(state.range(0)),
      [denominator](const std::vector<uint8_t>& file, int& w, int& h) { return decodeWithLibjpeg(file, denominator, w, h); },
      kOutWidth, kOutHeight);
}
void BM_LibpngAndScale(benchmark::State& state) {
  peerRender(state, pngFile(state.range(0)), decodeWithLibpng, kOutWidth, kOutHeight);
}
void BM_EngineJpegAt600x800(benchmark::State& state) {
  firstRender(state, jpegFile(state.range(0)), "image/jpeg", 600, 800);
}
void BM_LibjpegQuarterAt600x800(benchmark::State& state) {
  peerRender(
      state, jpegFile(state.range(0)),
      [](const std::vector<uint8_t>& file, int& w, int& h) { return decodeWithLibjpeg(file, 4, w, h); }, 600, 800);
}
// The first render of a page against rendering it again 100 times.
void BM_FirstRenderJpeg(benchmark::State& state) {
  firstRender(state, jpegFile(state.range(0)), "image/jpeg", kOutWidth / 2, kOutHeight / 2);
}
void BM_Render100TimesJpeg(benchmark::State& state) {
  renderAgain(state, jpegFile(state.range(0)), "image/jpeg", kOutWidth / 2, kOutHeight / 2);
}

BENCHMARK(BM_EngineJpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegAndScale)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnginePng)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngAndScale)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineJpegAt600x800)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegQuarterAt600x800)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstRenderJpeg)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render100TimesJpeg)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond);

// --- The decoders alone ---
// A large file decoded by the engine's push decoder (fed whole, then the
// end) against a peer decoding it to rows of the same pixels: for BMP a
// plain reader loop (Pillow's decoders live inside a Python module and
// cannot be linked here), for GIF giflib. 1860 x 1860 pixels, the largest
// square a bitmap holds at full size.
constexpr int kDecodeSide = 1860;

// A bottom-up BMP of the picture: 24-bit, or 8-bit with a 256-grey table.
std::vector<uint8_t> encodeBmp(int side, int bitsPerPixel) {
  const std::vector<uint8_t> rgb = benchpictures::makeRgb(side, side);
  const int pixelBytes = bitsPerPixel / 8;
  const uint32_t rowBytes = (uint32_t(side) * pixelBytes + 3) & ~3u;
  const uint32_t tableBytes = bitsPerPixel == 8 ? 1024 : 0;
  const uint32_t offset = 54 + tableBytes;
  std::vector<uint8_t> file(offset + size_t(rowBytes) * side);
  auto put32 = [&file](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = uint8_t(v >> (8 * i));
  };
  file[0] = 'B', file[1] = 'M';
  put32(2, uint32_t(file.size())), put32(10, offset), put32(14, 40), put32(18, uint32_t(side));
  put32(22, uint32_t(side)), file[26] = 1, file[28] = uint8_t(bitsPerPixel);
  for (uint32_t i = 0; i < tableBytes / 4; ++i) file[54 + i * 4] = file[55 + i * 4] = file[56 + i * 4] = uint8_t(i);
  for (int y = 0; y < side; ++y) {
    uint8_t* row = &file[offset + size_t(side - 1 - y) * rowBytes];
    for (int x = 0; x < side; ++x) {
      const uint8_t* p = &rgb[(size_t(y) * side + x) * 3];
      if (pixelBytes == 1) row[x] = p[1];
      else row[x * 3] = p[2], row[x * 3 + 1] = p[1], row[x * 3 + 2] = p[0];
    }
  }
  return file;
}

// The peer's BMP loop for the files encodeBmp writes: rows flipped to top
// down, BGR or table entries to RGB.
void decodeBmpPlainly(const std::vector<uint8_t>& file, std::vector<uint8_t>& rgb) {
  auto get32 = [&file](size_t at) {
    return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 | uint32_t(file[at + 3]) << 24;
  };
  const int width = int(get32(18)), height = int(get32(22)), bits = file[28];
  const uint8_t* pixels = &file[get32(10)];
  const uint8_t* table = &file[54];
  const size_t rowBytes = (size_t(width) * (bits / 8) + 3) & ~size_t{3};
  rgb.resize(size_t(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = pixels + size_t(height - 1 - y) * rowBytes;
    uint8_t* out = &rgb[size_t(y) * width * 3];
    for (int x = 0; x < width; ++x, out += 3) {
      const uint8_t* bgr = bits == 8 ? table + size_t(in[x]) * 4 : in + x * 3;
      out[0] = bgr[2], out[1] = bgr[1], out[2] = bgr[0];
    }
  }
}

const std::vector<uint8_t>& bmpFile(int64_t bitsPerPixel) {
  static const std::vector<uint8_t> files[] = {encodeBmp(kDecodeSide, 8), encodeBmp(kDecodeSide, 24)};
  return files[bitsPerPixel == 8 ? 0 : 1];
}

void decodeWithEngine(benchmark::State& state, const std::vector<uint8_t>& file) {
  bool complete = false;
  for (auto _ : state) {
    const uft::Value output = uft::Ref::create(uft::Value(), uft::Ref::kMutableRef);
    std::unique_ptr<image::ImageDecoder> decoder = image::createDecoder(uft::Value(), file.data(), file.size());
    decoder->feed(output, file.data(), file.size());
    complete = decoder->feed(output, nullptr, 0);
  }
  state.counters["complete"] = complete ? 1 : 0;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

// Argument: bits per pixel (8, 24).
void BM_EngineDecodeBmp(benchmark::State& state) { decodeWithEngine(state, bmpFile(state.range(0))); }
void BM_PlainBmpLoop(benchmark::State& state) {
  const std::vector<uint8_t>& file = bmpFile(state.range(0));
  std::vector<uint8_t> rgb;
  for (auto _ : state) {
    decodeBmpPlainly(file, rgb);
    benchmark::DoNotOptimize(rgb.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_EngineDecodeBmp)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainBmpLoop)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

#ifdef BOOKENGINE_HAVE_GIFLIB
// A GIF of the picture's green channel quantised to 256 levels with noise,
// written by giflib.
std::vector<uint8_t> encodeGif(int side) {
  const std::vector<uint8_t> rgb = benchpictures::makeRgb(side, side);
  std::vector<uint8_t> file;
  int error = 0;
  GifFileType* gif = EGifOpen(&file, [](GifFileType* g, const GifByteType* data, int n) {
    auto* out = static_cast<std::vector<uint8_t>*>(g->UserData);
    out->insert(out->end(), data, data + n);
    return n;
  }, &error);
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = GifColorType{GifByteType(i), GifByteType(255 - i), GifByteType(i / 2)};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  EGifPutScreenDesc(gif, side, side, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, side, side, false, nullptr);
  std::vector<GifPixelType> line(static_cast<size_t>(side));
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) line[size_t(x)] = rgb[(size_t(y) * side + x) * 3 + 1];
    EGifPutLine(gif, line.data(), side);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return file;
}

const std::vector<uint8_t>& gifFile() {
  static const std::vector<uint8_t> file = encodeGif(kDecodeSide);
  return file;
}

// giflib's decode of the whole file, then its indices through the colour
// table to RGBA (the engine's GIF pages have alpha).
void decodeWithGiflib(const std::vector<uint8_t>& file, std::vector<uint8_t>& rgba) {
  struct Reader {
    const std::vector<uint8_t>* file;
    size_t at;
  } reader{&file, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, [](GifFileType* g, GifByteType* out, int n) {
    auto* r = static_cast<Reader*>(g->UserData);
    const size_t count = std::min(size_t(n), r->file->size() - r->at);
    std::copy_n(r->file->data() + r->at, count, out);
    r->at += count;
    return int(count);
  }, &error);
  if (!gif || DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
    if (gif) DGifCloseFile(gif, &error);
    return;
  }
  const SavedImage& first = gif->SavedImages[0];
  const ColorMapObject* map = first.ImageDesc.ColorMap ? first.ImageDesc.ColorMap : gif->SColorMap;
  const size_t count = size_t(gif->SWidth) * gif->SHeight;
  rgba.resize(count * 4);
  for (size_t i = 0; i < count; ++i) {
    const GifColorType& c = map->Colors[first.RasterBits[i]];
    rgba[i * 4] = c.Red, rgba[i * 4 + 1] = c.Green, rgba[i * 4 + 2] = c.Blue, rgba[i * 4 + 3] = 255;
  }
  DGifCloseFile(gif, &error);
}

void BM_EngineDecodeGif(benchmark::State& state) { decodeWithEngine(state, gifFile()); }
void BM_GiflibDecode(benchmark::State& state) {
  const std::vector<uint8_t>& file = gifFile();
  std::vector<uint8_t> rgba;
  for (auto _ : state) {
    decodeWithGiflib(file, rgba);
    benchmark::DoNotOptimize(rgba.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_EngineDecodeGif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GiflibDecode)->Unit(benchmark::kMillisecond);
#endif


}  // namespace

// A square turned by 30 degrees over the canvas, its coverage bytes computed
// once: runs of 0 and 255 and partly covered edge pixels.
struct CoverageRows {
  CoverageRows() : bytes(size_t(kOutWidth) * kOutHeight) {
    quorrin::TransientHeap& heap = quorrin::defaultAppContext().transientHeap();
    quorrin::TransientHeapMark mark(heap);
    quorrin::imaging::Path path(heap);
    const double turn = 0.5235987755982988, half = 700;
    for (int i = 0; i < 4; ++i) {
      const double a = turn + i * 1.5707963267948966;
      path.append(float(600 + half * std::cos(a)), float(800 + half * std::sin(a)), i == 0 ? 0 : 1);
    }
    path.append(0, 0, quorrin::imaging::kClose);
    quorrin::imaging::Rasterizer rasterizer(heap, path, {0, 0, kOutWidth, kOutHeight, 0, kOutWidth},
                                            quorrin::imaging::Matrix{}, false);
    for (int y = 0; y < kOutHeight; ++y) {
      rasterizer.scanRow(y);
      rasterizer.writeCoverageBytes(0, kOutWidth, &bytes[size_t(y) * kOutWidth]);
    }
  }
  std::vector<uint8_t> bytes;
};

const CoverageRows& coverageRows() {
  static const CoverageRows rows;
  return rows;
}

// The precomputed coverage as a pipeline stage: kinds 0 (zero), 1 (full), 2
// (the row's bytes).
class RowsCoverage final : public quorrin::imaging::PixelStage {
 public:
  explicit RowsCoverage(const std::vector<uint8_t>& bytes) : m_bytes(bytes.data()) {
    namespace imaging = quorrin::imaging;
    m_zero = imaging::RowCursor{imaging::zeroSample(), *imaging::zeroPlane()};
    m_full = imaging::RowCursor{imaging::fullSample(), *imaging::fullPlane()};
    const imaging::RasterView row{const_cast<uint8_t*>(m_bytes), {0, 0, kOutWidth, kOutHeight},
                                  imaging::PixelLayout{-1, 0, 0, 1, kOutWidth, 1}};
    m_row = imaging::RowCursor{row.data, row};
    m_triples[0] = {nullptr, nullptr, &m_zero};
    m_triples[1] = {nullptr, nullptr, &m_full};
    m_triples[2] = {nullptr, nullptr, &m_row};
    outputCount = 3;
    outputs = m_triples;
  }
  void setRow(int32_t y) override { m_current = m_bytes + size_t(std::clamp(y, 0, kOutHeight - 1)) * kOutWidth; }
  void nextRow() override { m_current += kOutWidth; }
  int32_t run(int32_t x, int32_t xLimit) override {
    const int kind = kindOf(m_current[x]);
    int32_t end = x + 1;
    while (end < xLimit && kindOf(m_current[end]) == kind) ++end;
    currentOutput = kind;
    return end;
  }
  void attach(quorrin::imaging::RasterPipeline& pipeline) override {
    PixelStage::attach(pipeline);
    attachCursors(m_triples[2], pipeline);
  }

 private:
  static int kindOf(uint8_t v) { return v == 0 ? 0 : v == 255 ? 1 : 2; }
  const uint8_t* m_bytes;
  const uint8_t* m_current = nullptr;
  quorrin::imaging::RowCursor m_zero{}, m_full{}, m_row{};
  quorrin::imaging::CursorTriple m_triples[3]{};
};

// Argument: the opacity (255 or 128) of a solid colour.
void BM_CanvasPaint(benchmark::State& state) {
  namespace imaging = quorrin::imaging;
  quorrin::AppContext& context = quorrin::defaultAppContext();
  const quorrin::RCPtr<imaging::ColorSpace> rgb = imaging::getDeviceColorSpace(context, imaging::kFamilyRgb);
  std::vector<uint8_t> pixels(size_t(kOutWidth) * kOutHeight * 4, 200);
  imaging::RasterView colour{pixels.data(), {0, 0, kOutWidth, kOutHeight},
                             imaging::PixelLayout{3, 0, 1, 4, kOutWidth * 4, 0}};
  imaging::RasterView alpha{pixels.data(), {0, 0, kOutWidth, kOutHeight},
                            imaging::PixelLayout{-1, 3, 0, 4, kOutWidth * 4, 0}};
  quorrin::imaging::PlanesSourceMaker client(context, {nullptr, &alpha, &colour});
  imaging::PlaneSetRequest layout;
  layout.count = 3, layout.bytesPerPixel = 4, layout.alphaKind = 3;
  quorrin::imaging::Canvas canvas(context, {0, 0, kOutWidth, kOutHeight, 0, kOutWidth}, {nullptr, &alpha, &colour}, *rgb,
                       layout, client, false);
  const uint8_t ink[3] = {20, 140, 230}, none = 0;
  for (auto _ : state) {
    quorrin::TransientHeapMark mark(context.transientHeap());
    RowsCoverage coverage(coverageRows().bytes);
    imaging::SolidColorSource source(ink, 3);
    imaging::SolidColorSource opacity(&none, 1, uint8_t(state.range(0)));
    canvas.paint({0, 0, kOutWidth, kOutHeight}, nullptr, coverage, &opacity, source);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kOutWidth * kOutHeight);
}

// The baseline: the same composite written as one loop over the pixels.
void BM_CanvasPlainLoop(benchmark::State& state) {
  namespace bytemath = quorrin::imaging::bytemath;
  using quorrin::imaging::ByteWeights;
  using quorrin::imaging::towards;
  using quorrin::imaging::unite;
  std::vector<uint8_t> pixels(size_t(kOutWidth) * kOutHeight * 4, 200);
  const std::vector<uint8_t>& cover = coverageRows().bytes;
  const uint8_t ink[3] = {20, 140, 230};
  const auto opacity = uint32_t(state.range(0));
  for (auto _ : state) {
    uint8_t* p = pixels.data();
    for (size_t i = 0; i < cover.size(); ++i, p += 4) {
      const uint32_t w = bytemath::div255(cover[i] * opacity);
      if (w == 0) continue;
      for (int c = 0; c < 3; ++c) p[c] = towards<ByteWeights>(p[c], ink[c], w);
      p[3] = unite<ByteWeights>(p[3], w);
    }
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kOutWidth * kOutHeight);
}

BENCHMARK(BM_CanvasPaint)->Arg(255)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanvasPlainLoop)->Arg(255)->Arg(128)->Unit(benchmark::kMillisecond);
