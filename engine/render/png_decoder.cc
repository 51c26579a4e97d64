// The PNG push decoder: libpng's progressive reader fills an "RGB" or "RGBA"
// bitmap row by row, merging interlace passes as they arrive. Palette images
// are expanded here rather than by libpng. The bitmap is published after
// every piece of data that completed a row. An image too large for a bitmap
// keeps every step-th row and column (reduceToFit).
//
// libpng reports errors through our error routine, which jumps back to the
// frame that set the jump target (processGuarded, startGuarded). The
// callbacks that libpng calls in between hold no C++ object with a
// destructor when they raise a libpng error.
//
// How libpng treats a damaged stream can depend on where the pieces it is
// given end. The decoder therefore hands libpng fixed blocks of the file
// (the last, shorter one at the end of the stream), so that the image is the
// same whatever pieces the caller fed.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <png.h>

#include "foundation/bitmap.h"
#include "foundation/predefined_atoms.h"
#include "render/image_decoder_internal.h"

namespace image {

namespace {

// The message of a bitmap that cannot be made (too large).
constexpr char kAllocationMessage[] = "Could not allocate data\n";
// The size of the blocks handed to libpng.
constexpr size_t kBlockBytes = 1024;

// True when the pass of an interlaced image writes the column, as libpng's
// combination of interlaced rows does: everything in the even passes, in
// passes 1, 3 and 5 columns 4-7 of 8, 2-3 of 4 and the odd columns. Pass 0
// of an image that is not interlaced writes every column.
bool passWritesColumn(int pass, uint32_t x) {
  return !((pass == 1 && (x & 7) < 4) || (pass == 3 && (x & 3) < 2) || (pass == 5 && (x & 1) == 0));
}

class PngDecoder final : public ImageDecoder {
 public:
  PngDecoder() = default;
  ~PngDecoder() override { destroyReader(); }
  PngDecoder(const PngDecoder&) = delete;
  PngDecoder& operator=(const PngDecoder&) = delete;

  void start(const uft::Value&, const uint8_t*, size_t) override;
  bool feed(const uft::Value& output, const uint8_t* bytes, size_t length) override;

 private:
  static void onError(png_structp png, png_const_charp message);
  static void onWarning(png_structp, png_const_charp) {}
  static void onHeader(png_structp png, png_infop info);
  static void onRow(png_structp png, png_bytep row, png_uint_32 rowNumber, int pass);
  static void onEnd(png_structp png, png_infop info);
  static PngDecoder* self(png_structp png) { return static_cast<PngDecoder*>(png_get_progressive_ptr(png)); }

  void destroyReader();
  bool startGuarded();
  // Hands libpng the held bytes and then the new ones in blocks of
  // kBlockBytes, whatever the pieces (the end of the stream, length 0, hands
  // on the last part block); holds back the part of a block and never
  // copies the rest. False when libpng failed.
  bool processBlocks(const uint8_t* bytes, size_t length);
  bool processGuarded(const uint8_t* bytes, size_t length);
  // The image header: transforms and the bitmap; false when the bitmap is
  // refused. Catches every exception (it runs inside libpng).
  bool setUpImage();
  void expandPaletteRow(const uint8_t* row, uint8_t* out, int pass);
  // Copies the kept columns that the pass writes (a reduced image).
  void copyReducedRow(const uint8_t* row, uint8_t* out, int pass) const;
  // The pass as passWritesColumn counts it.
  [[nodiscard]] int interlacePass(int pass) const {
    return png_get_interlace_type(m_png, m_pngInfo) == PNG_INTERLACE_ADAM7 ? pass : 0;
  }

  png_structp m_png = nullptr;
  png_infop m_pngInfo = nullptr;
  std::jmp_buf m_jump;
  uft::Value m_bitmap;
  std::unique_ptr<PixelWindow> m_window;  // the bitmap's pixels during feed
  size_t m_rowBytes = 0;
  Reduction m_reduction;  // of the bitmap against the file's rows and columns
  int m_colorType = 0;
  int m_bitDepth = 0;
  bool m_rgba = false;
  bool m_rowWritten = false;
  bool m_complete = false;
  bool m_failed = false;
  std::vector<uint8_t> m_held;  // less than a block not yet handed to libpng
  // Why decoding failed, written where no C++ object may live (the error
  // routine jumps over libpng's frames): the first of ours or libpng's.
  char m_cause[160] = {};
};

void PngDecoder::destroyReader() {
  if (m_png) png_destroy_read_struct(&m_png, m_pngInfo ? &m_pngInfo : nullptr, nullptr);
  m_png = nullptr;
  m_pngInfo = nullptr;
}

void PngDecoder::start(const uft::Value&, const uint8_t*, size_t) {
  destroyReader();
  m_bitmap = uft::Value();
  m_window.reset();
  m_rowBytes = 0;
  m_colorType = m_bitDepth = 0;
  m_rgba = m_rowWritten = m_complete = m_failed = false;
  m_cause[0] = 0;
  m_held.clear();
  if (!startGuarded()) m_failed = true;
}

bool PngDecoder::startGuarded() {
  if (setjmp(m_jump)) return false;
  m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, &onError, &onWarning);
  if (!m_png) return false;
  m_pngInfo = png_create_info_struct(m_png);
  if (!m_pngInfo) return false;
  png_set_progressive_read_fn(m_png, this, &onHeader, &onRow, &onEnd);
  return true;
}

void PngDecoder::onError(png_structp png, png_const_charp message) {
  PngDecoder* decoder = static_cast<PngDecoder*>(png_get_error_ptr(png));
  if (decoder->m_cause[0] == 0) std::snprintf(decoder->m_cause, sizeof decoder->m_cause, "PNG data: %s", message);
  decoder->m_failed = true;
  std::longjmp(decoder->m_jump, 1);
}

bool PngDecoder::feed(const uft::Value& output, const uint8_t* bytes, size_t length) {
  if (m_failed || !m_png) return false;
  m_rowWritten = false;
  m_window = std::make_unique<PixelWindow>(m_bitmap);
  const bool ok = processBlocks(bytes, length);
  m_window.reset();
  if (!ok) {
    m_failed = true;
    setFailureCause(m_cause);
    publish(output, uft::Value::fromInt(0));
    return length != 0;
  }
  if (m_rowWritten) publish(output, m_bitmap);
  return length == 0 ? m_complete : m_rowWritten;
}

bool PngDecoder::processBlocks(const uint8_t* bytes, size_t length) {
  const bool end = length == 0;
  if (!m_held.empty()) {
    const size_t topUp = std::min(length, kBlockBytes - m_held.size());
    m_held.insert(m_held.end(), bytes, bytes + topUp);
    if (m_held.size() < kBlockBytes && !end) return true;
    bytes += topUp;
    length -= topUp;
    const bool ok = processGuarded(m_held.data(), m_held.size());
    m_held.clear();
    if (!ok) return false;
  }
  const size_t whole = length / kBlockBytes * kBlockBytes;
  for (size_t at = 0; at < whole; at += kBlockBytes) {
    if (!processGuarded(bytes + at, kBlockBytes)) return false;
  }
  if (whole < length) m_held.assign(bytes + whole, bytes + length);
  return true;
}

bool PngDecoder::processGuarded(const uint8_t* bytes, size_t length) {
  if (setjmp(m_jump)) return false;
  png_process_data(m_png, m_pngInfo, const_cast<uint8_t*>(bytes), length);
  return true;
}

void PngDecoder::onHeader(png_structp png, png_infop) {
  if (!self(png)->setUpImage()) png_error(png, kAllocationMessage);
}

bool PngDecoder::setUpImage() try {
  png_uint_32 width = 0, height = 0;
  int interlace = 0;
  png_get_IHDR(m_png, m_pngInfo, &width, &height, &m_bitDepth, &m_colorType, &interlace, nullptr,
               nullptr);
  const bool grey = m_colorType == PNG_COLOR_TYPE_GRAY || m_colorType == PNG_COLOR_TYPE_GRAY_ALPHA;
  if (grey) {
    png_set_gray_to_rgb(m_png);
    if (m_bitDepth < 8) png_set_expand_gray_1_2_4_to_8(m_png);
  }
  if (m_bitDepth == 16) png_set_strip_16(m_png);
  if (interlace == PNG_INTERLACE_ADAM7) png_set_interlace_handling(m_png);
  const bool hasTransparency = png_get_valid(m_png, m_pngInfo, PNG_INFO_tRNS) != 0;
  switch (m_colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_RGB:
      if (hasTransparency) png_set_tRNS_to_alpha(m_png);
      m_rgba = hasTransparency;
      break;
    case PNG_COLOR_TYPE_PALETTE:
      m_rgba = hasTransparency;
      break;
    default:  // grey with alpha, RGB with alpha
      m_rgba = true;
      break;
  }
  m_reduction = reduceToFit(width, height, m_rgba ? 4 : 3);
  if (m_reduction.step == 0) {
    std::snprintf(m_cause, sizeof m_cause, "%s", tooLargeCause(width, height).c_str());
    return false;
  }
  m_rowBytes = static_cast<size_t>(m_reduction.width) * (m_rgba ? 4 : 3);
  m_bitmap = createClearedBitmap(m_reduction.width, m_reduction.height,
                                 m_rgba ? uft::atoms::k_RGBA : uft::atoms::k_RGB);
  if (!bitmapHasPixels(m_bitmap)) return false;
  m_window = std::make_unique<PixelWindow>(m_bitmap);
  png_read_update_info(m_png, m_pngInfo);
  return true;
} catch (...) {
  return false;
}

void PngDecoder::onRow(png_structp png, png_bytep row, png_uint_32 rowNumber, int pass) {
  PngDecoder* decoder = self(png);
  const Reduction& reduction = decoder->m_reduction;
  if (!decoder->m_window || !reduction.keeps(rowNumber)) return;
  const uint32_t bitmapRow = rowNumber / static_cast<uint32_t>(reduction.step);
  if (bitmapRow >= static_cast<uint32_t>(reduction.height)) return;
  uint8_t* out = decoder->m_window->data() + size_t{bitmapRow} * decoder->m_rowBytes;
  if (decoder->m_colorType == PNG_COLOR_TYPE_PALETTE) {
    if (!row) return;
    decoder->expandPaletteRow(row, out, pass);
  } else if (reduction.step == 1) {
    png_progressive_combine_row(png, out, row);
  } else {
    if (!row) return;
    decoder->copyReducedRow(row, out, pass);
  }
  decoder->m_rowWritten = true;
  uft::BitmapImageStruct::payload(decoder->m_bitmap)->setValidRows(0, static_cast<int32_t>(bitmapRow));
}

void PngDecoder::copyReducedRow(const uint8_t* row, uint8_t* out, int pass) const {
  const size_t bytesPerPixel = m_rgba ? 4 : 3;
  const uint32_t step = static_cast<uint32_t>(m_reduction.step);
  const int shownPass = interlacePass(pass);
  for (uint32_t x = 0; x / step < static_cast<uint32_t>(m_reduction.width); x += step, out += bytesPerPixel) {
    if (passWritesColumn(shownPass, x)) std::memcpy(out, row + x * bytesPerPixel, bytesPerPixel);
  }
}

void PngDecoder::expandPaletteRow(const uint8_t* row, uint8_t* out, int pass) {
  if (m_bitDepth != 1 && m_bitDepth != 2 && m_bitDepth != 4 && m_bitDepth != 8) return;
  png_colorp palette = nullptr;
  int paletteCount = 0;
  png_get_PLTE(m_png, m_pngInfo, &palette, &paletteCount);
  png_bytep alphas = nullptr;
  int alphaCount = 0;
  if (m_rgba) png_get_tRNS(m_png, m_pngInfo, &alphas, &alphaCount, nullptr);
  if (!palette || paletteCount <= 0) return;
  const uint32_t step = static_cast<uint32_t>(m_reduction.step);
  const uint32_t width = static_cast<uint32_t>(m_reduction.width) * step;
  const int shownPass = interlacePass(pass);
  const int bytesPerPixel = m_rgba ? 4 : 3;
  const unsigned perByte = 8u / static_cast<unsigned>(m_bitDepth);
  const unsigned mask = (1u << m_bitDepth) - 1;
  for (uint32_t x = 0; x < width; x += step) {
    if (!passWritesColumn(shownPass, x)) continue;
    const unsigned shift = (perByte - 1 - x % perByte) * static_cast<unsigned>(m_bitDepth);
    int index = static_cast<int>((row[x / perByte] >> shift) & mask);
    if (index >= paletteCount) index = paletteCount - 1;
    uint8_t* pixel = out + size_t{x / step} * static_cast<size_t>(bytesPerPixel);
    pixel[0] = palette[index].red;
    pixel[1] = palette[index].green;
    pixel[2] = palette[index].blue;
    if (m_rgba) pixel[3] = index < alphaCount ? alphas[index] : 255;
  }
}

void PngDecoder::onEnd(png_structp png, png_infop) { self(png)->m_complete = true; }

}  // namespace

std::unique_ptr<ImageDecoder> newPngDecoder() { return std::make_unique<PngDecoder>(); }

}  // namespace image
