#include "render/image_decoder.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>

#include "foundation/bitmap.h"
#include "foundation/buffer.h"
#include "foundation/predefined_atoms.h"
#include "foundation/reference.h"
#include "foundation/string.h"
#include "render/image_decoder_internal.h"

namespace image {

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

std::unique_ptr<ImageDecoder> decoderForType(const uft::Value& mimeType) {
  struct TypeEntry {
    const char* type;
    std::unique_ptr<ImageDecoder> (*make)();
  };
  static constexpr TypeEntry kTypes[] = {
      {"image/gif", &newGifDecoder},
      {"image/jpeg", &newJpegDecoder},
      {"image/png", &newPngDecoder},
      {"image/bmp", &newBmpDecoder},
  };
  for (const TypeEntry& entry : kTypes) {
    if (uft::String::equalsCString(mimeType, entry.type)) return entry.make();
  }
  return nullptr;  // "text/html" and every other type
}

std::unique_ptr<ImageDecoder> decoderForSignature(const uint8_t* bytes, size_t length) {
  if (hasGifSignature(bytes, length)) return newGifDecoder();
  if (hasJpegSignature(bytes, length)) return newJpegDecoder();
  if (hasPngSignature(bytes, length)) return newPngDecoder();
  if (hasBmpSignature(bytes, length)) return newBmpDecoder();
  return nullptr;
}

}  // namespace

bool hasGifSignature(const uint8_t* bytes, size_t length) {
  return length > 3 && std::memcmp(bytes, "GIF", 3) == 0;
}

bool hasJpegSignature(const uint8_t* bytes, size_t length) {
  if (length <= 11 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF) return false;
  // A JFIF file names itself in its first segment.
  if (bytes[3] == 0xE0) return std::memcmp(bytes + 6, "JFIF", 5) == 0;
  // Otherwise every 0xFF must start a marker (or be a stuffed 0xFF 0x00), and
  // there must be more than three of them.
  int markers = 0;
  for (size_t k = 2; k + 1 < length; ++k) {
    if (bytes[k] != 0xFF) continue;
    if (bytes[k + 1] != 0x00 && bytes[k + 1] < 0xC0) return false;
    ++markers;
  }
  return markers > 3;
}

bool hasPngSignature(const uint8_t* bytes, size_t length) {
  return length > 20 && std::memcmp(bytes, kPngSignature, sizeof kPngSignature) == 0;
}

bool hasBmpSignature(const uint8_t* bytes, size_t length) {
  return length > 1 && bytes[0] == 'B' && bytes[1] == 'M';
}

std::unique_ptr<ImageDecoder> createDecoder(const uft::Value& mimeType, const uint8_t* bytes,
                                            size_t length) {
  const bool typed = mimeType.isString() && uft::String::length(mimeType) != 0;
  std::unique_ptr<ImageDecoder> decoder =
      typed ? decoderForType(mimeType) : decoderForSignature(bytes, length);
  if (decoder) decoder->start(mimeType, bytes, length);
  return decoder;
}

uft::Value createClearedBitmap(int32_t width, int32_t height, uint32_t formatAtom) {
  uft::Value bitmap =
      uft::BitmapImageStruct::create(width, height, uft::predefinedAtom(formatAtom));
  uft::BitmapImageStruct* image = uft::BitmapImageStruct::payload(bitmap);
  if (image->pixels.isNull()) return bitmap;
  const uint32_t size = static_cast<uint32_t>(int64_t{image->stride} * image->height());
  // The buffer is made with room for the pixels; give it their length too, so
  // that copies of the bitmap carry them.
  uft::Buffer::resize(&image->pixels, size);
  PixelWindow window(bitmap);
  if (size != 0) std::memset(window.data(), 0, size);
  return bitmap;
}

Reduction reduceToFit(int64_t width, int64_t height, int bytesPerPixel) {
  Reduction reduction;
  if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return reduction;
  const int64_t limit = uft::BitmapImageStruct::kMaxPixelBytes;
  for (int64_t step = 1;; ++step) {
    const int64_t w = (width - 1) / step + 1, h = (height - 1) / step + 1;
    if (w * h * bytesPerPixel <= limit) {
      reduction.step = static_cast<int32_t>(step);
      reduction.width = static_cast<int32_t>(w);
      reduction.height = static_cast<int32_t>(h);
      return reduction;
    }
  }
}

std::string tooLargeCause(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) return "a picture without pixels";
  return "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels, past the largest side of " + std::to_string(kMaxImageSide);
}

bool bitmapHasPixels(const uft::Value& bitmap) {
  if (!uft::BitmapImageStruct::isBitmap(bitmap)) return false;
  const uft::BitmapImageStruct* image = uft::BitmapImageStruct::payload(bitmap);
  return image->rect.xMax > image->rect.xMin && image->rect.yMax > image->rect.yMin &&
         !image->pixels.isNull();
}

void publish(const uft::Value& output, const uft::Value& value) { uft::MutableRef::set(output, value); }

PixelWindow::PixelWindow(const uft::Value& bitmap) {
  if (!uft::BitmapImageStruct::isBitmap(bitmap)) return;
  m_pixels = uft::BitmapImageStruct::payload(bitmap)->pixels;
  if (m_pixels.isNull()) return;
  uft::Buffer::pin(m_pixels);
  m_data = uft::Buffer::writableData(m_pixels);
}

PixelWindow::~PixelWindow() {
  if (!m_pixels.isNull()) uft::Buffer::unpin(m_pixels);
}

void PushInput::append(const uint8_t* bytes, size_t length) {
  // Drop what was read once it is most of the buffer, so that the buffer
  // holds about what is still to be read.
  if (m_read > 4096 && m_read * 2 > m_bytes.size()) {
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_read));
    m_base += m_read;
    m_read = 0;
  }
  m_bytes.insert(m_bytes.end(), bytes, bytes + length);
}

const uint8_t* PushInput::take(size_t count) {
  // Callers ask only for bytes that have arrived (hasUntil).
  assert(count <= available());
  const uint8_t* at = m_bytes.data() + m_read;
  m_read += std::min(count, available());
  return at;
}

void PushInput::skipTo(uint64_t offset) {
  if (offset <= position()) return;
  m_read += static_cast<size_t>(std::min<uint64_t>(offset - position(), available()));
}

bool PushDecoder::feed(const uft::Value& output, const uint8_t* bytes, size_t length) {
  if (length == 0) {
    if (m_progress != Progress::kDone) return false;
    publish(output, m_bitmap);
    return true;
  }
  if (m_progress == Progress::kFailed) return false;
  if (m_progress == Progress::kRunning) {
    m_input.append(bytes, length);
    m_window = std::make_unique<PixelWindow>(m_bitmap);
    while (m_progress == Progress::kRunning && m_input.hasUntil(m_needUntil)) step();
    m_window.reset();
  }
  if (m_tooLarge) {
    m_tooLarge = false;
    publish(output, uft::Value::fromInt(0));
    return true;
  }
  publish(output, m_bitmap);
  return m_progress != Progress::kFailed;
}

void PushDecoder::setBitmap(uft::Value bitmap) {
  m_bitmap = std::move(bitmap);
  m_window = std::make_unique<PixelWindow>(m_bitmap);
}

}  // namespace image
