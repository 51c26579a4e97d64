/*
 * Computes packed sample sizes, stores samples into packed planes, derives a display range, and
 * dumps sample buffers to files for debugging. Both byte dumps share one template and differ in
 * the function that turns a sample into a byte. The bitmap writer builds its header from the
 * little-endian put functions, the 32-bit one being two calls of the 16-bit one. No state is kept
 * between calls, and failed writes are not reported.
 */
#include "codecs/jpeg2000/jp2k_library_helpers.h"

#include <vector>

namespace quorrin::jp2k {

const char* JP2KNotAvailable() { return "Not Available Yet"; }

int64_t JP2KPackedPlaneSize(int32_t width, int32_t rows, int32_t bits) {
  if (width <= 0 || rows <= 0 || bits <= 0) return 0;
  // Widening before the product keeps large widths from overflowing 32 bits. Width 10 at 1 bit
  // gives 17 / 8 = 2 bytes a row, so 3 rows take 6.
  const int64_t rowBytes = (int64_t{width} * bits + 7) / 8;
  return rowBytes * rows;
}

void JP2KPutPackedSample(uint32_t value, int32_t row, int32_t column, int32_t width, int32_t bits, uint8_t* plane) {
  if (plane == nullptr || row < 0 || column < 0 || width <= 0) return;
  // Counts samples, not bytes, so it serves the 8- and 16-bit cases; sub-byte rows start on a byte
  // boundary and need their own offset.
  const int64_t index = int64_t{row} * width + column;
  switch (bits) {
    case 8:
      plane[index] = static_cast<uint8_t>(value);
      return;
    case 16:
      reinterpret_cast<uint16_t*>(plane)[index] = static_cast<uint16_t>(value);
      return;
    case 1:
    case 2:
    case 4: {
      const int64_t rowBytes = (int64_t{width} * bits + 7) / 8;
      const int64_t bit = int64_t{column} * bits;
      const uint32_t mask = (1u << bits) - 1;
      // At 2 bits, column 5 starts at bit 10: byte 1, shift 8 - 2 - 2 = 4, so value 3 sets 0x30.
      // The mask keeps surplus high bits out of neighbouring samples.
      const int shift = 8 - bits - static_cast<int>(bit % 8);
      plane[int64_t{row} * rowBytes + bit / 8] |= static_cast<uint8_t>((value & mask) << shift);
      return;
    }
    default:
      return;
  }
}

int64_t JP2KDisplayRange(int64_t minimum, int64_t maximum, int32_t bits, int64_t* low, int64_t* high) {
  // The cut-off at 62 keeps the shift clear of the sign bit. With 8 bits, minimum -5 and maximum
  // 300, top is 255, the range -5..300 and the answer 305.
  const int64_t top = bits >= 62 ? INT64_MAX : (int64_t{1} << bits) - 1;
  const int64_t l = minimum < 0 ? minimum : 0;
  const int64_t h = maximum > top ? maximum : top;
  if (low != nullptr) *low = l;
  if (high != nullptr) *high = h;
  return h - l;
}

void JP2KPutLE16(uint32_t value, std::FILE* stream) {
  std::fputc(static_cast<int>(value & 0xff), stream);
  std::fputc(static_cast<int>((value >> 8) & 0xff), stream);
}

void JP2KPutLE32(uint32_t value, std::FILE* stream) {
  JP2KPutLE16(value & 0xffff, stream);
  JP2KPutLE16(value >> 16, stream);
}

namespace {

// Writes `count` samples, each made a byte by `toByte`, to a new file at
// `path`; nothing when the file cannot be created.
template <typename Sample, typename ToByte>
void dumpBytes(const char* path, const Sample* samples, int32_t count, ToByte toByte) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return;
  // A count of zero or below still leaves an empty file at the path.
  std::vector<uint8_t> bytes(static_cast<size_t>(count > 0 ? count : 0));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = toByte(samples[i]);
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

}  // namespace

void JP2KDumpFloatBytes(const char* path, const float* samples, int32_t count) {
  dumpBytes(path, samples, count, [](float v) {
    float rounded = v >= 0 ? v + 0.5f : v - 0.5f;
    return rounded >= 255.0f ? 255 : rounded <= 0.0f ? 0 : static_cast<uint8_t>(static_cast<int32_t>(rounded));
  });
}

void JP2KDumpIntBytes(const char* path, const int32_t* samples, int32_t count) {
  dumpBytes(path, samples, count,
            [](int32_t v) { return v >= 256 ? 255 : v < 0 ? 0 : static_cast<uint8_t>(v); });
}

void JP2KDumpBilevelBMP(const char* path, const uint8_t* rows, int32_t width, int32_t height) {
  if (width < 0 || height < 0) return;
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return;
  const uint32_t rowBytes = (static_cast<uint32_t>(width) + 7) / 8;
  const uint32_t pad = (4 - rowBytes % 4) % 4;
  // The 62 bytes are a 14-byte file header, a 40-byte info header and 8 palette bytes. Width 10
  // and height 3 give 2 row bytes plus 2 of padding, so 3 * 4 + 62 = 74.
  const uint32_t fileSize = static_cast<uint32_t>(height) * (rowBytes + pad) + 62;
  std::fputc('B', file);
  std::fputc('M', file);
  JP2KPutLE32(fileSize, file);
  JP2KPutLE16(0, file);
  JP2KPutLE16(0, file);
  JP2KPutLE32(62, file);
  JP2KPutLE32(40, file);
  JP2KPutLE32(static_cast<uint32_t>(width), file);
  JP2KPutLE32(static_cast<uint32_t>(height), file);
  JP2KPutLE16(1, file);
  JP2KPutLE16(1, file);
  for (uint32_t value : {0u, 0u, 0u, 0u, 2u, 2u}) JP2KPutLE32(value, file);  // compression .. important
  // Each entry is blue, green, red and a reserved byte; entry 0 is white.
  const uint8_t palette[8] = {255, 255, 255, 0, 0, 0, 0, 0};
  std::fwrite(palette, 1, sizeof palette, file);
  const uint8_t zeros[3] = {0, 0, 0};
  // A positive height in the header means bottom-up storage, so the last row goes first.
  for (int32_t y = height - 1; y >= 0; --y) {
    if (rowBytes != 0) std::fwrite(rows + static_cast<size_t>(y) * rowBytes, 1, rowBytes, file);
    if (pad != 0) std::fwrite(zeros, 1, pad, file);
  }
  std::fclose(file);
}

}  // namespace quorrin::jp2k
