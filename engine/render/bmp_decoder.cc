// The BMP push decoder: Windows and OS/2 bitmaps of 1, 4, 8, 16, 24 and 32
// bits per pixel, uncompressed, with bit-field masks or run-length encoded
// (RLE8, RLE4), decoded into an "ARGB" bitmap (at a reduced size when the
// image is too large for a bitmap). A state machine over the input:
// each state names the file offset up to which it needs bytes, and runs once
// they have arrived.
#include <algorithm>
#include <array>
#include <memory>
#include <cstdlib>
#include <vector>

#include "foundation/bitmap.h"
#include "foundation/predefined_atoms.h"
#include "render/image_decoder_internal.h"

namespace image {

namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kOs2HeaderBytes = 12;
// The largest information header of the format (version 5).
constexpr uint32_t kMaxHeaderBytes = 124;
// A colour table longer than 256 entries is read and its surplus dropped; a
// count beyond this is no bitmap.
constexpr uint32_t kMaxColorsUsed = 1u << 16;

enum State {
  kStart,
  kFileHeader,
  kHeaderSize,
  kInfoHeader,
  kColorTable,
  kMasks,
  kSkipToPixels,
  kRows,
  kRunLength,
};

enum class RowKind { k1, k4, k8, k24, k32, k16Masks, k32Masks };

enum RunState { kRunCount, kRunDelta, kRunAbsolute, kRunEnd };

struct Mask {
  uint32_t bits = 0;
  uint32_t shift = 0;
  uint32_t maximum = 1;

  void set(uint32_t value) {
    bits = value;
    shift = 0;
    maximum = 1;
    if (value == 0) return;
    while (((value >> shift) & 1) == 0) ++shift;
    maximum = value >> shift;
  }
  // The channel scaled to 0..255 (in 64 bits: a 32-bit maximum times 255
  // does not fit 32).
  uint8_t scale(uint32_t pixel) const {
    const uint64_t part = (pixel & bits) >> shift;
    return static_cast<uint8_t>((part * 255 + maximum / 2) / maximum);
  }
};

class BmpDecoder final : public PushDecoder {
 public:
  BmpDecoder() : PushDecoder(uft::atoms::k_ARGB) {}

 private:
  void step() override;
  void readFileHeader();
  void readInfoHeader();
  void readColorTable();
  void readMasks();
  void dispatchPixels();
  void readRow();
  void runLengthStep();
  void emitLine();
  // The bitmap row the next file row goes to (rows remaining > 0).
  uint8_t* nextRow();
  void goTo(State state, uint64_t end) {
    m_state = state;
    needUntil(end);
  }
  // After the headers: the colour table, the masks, the gap before the pixels
  // or the pixels, whichever comes first.
  void afterHeaders();
  [[nodiscard]] uint64_t headerEnd() const { return kFileHeaderBytes + uint64_t{m_headerSize}; }

  State m_state = kStart;

  uint32_t m_pixelOffset = 0;
  uint32_t m_headerSize = 0;
  int32_t m_width = 0;
  int32_t m_height = 0;
  uint16_t m_bitCount = 0;
  uint32_t m_compression = 0;
  uint32_t m_colorsUsed = 0;
  Mask m_red, m_green, m_blue, m_alpha;
  uint32_t m_fileStride = 0;
  bool m_masksRead = false;
  bool m_tableRead = false;

  std::array<uint8_t, 256 * 4> m_table{};  // alpha, red, green, blue
  RowKind m_rowKind = RowKind::k24;

  RunState m_runState = kRunCount;
  bool m_rle4 = false;
  uint32_t m_absoluteCount = 0;
  std::vector<uint8_t> m_line;
  int32_t m_column = 0;

  int32_t m_rowsRemaining = 0;
  Reduction m_reduction;  // of the bitmap against the file's rows and columns
};

void BmpDecoder::step() {
  switch (m_state) {
    case kStart:
      goTo(kFileHeader, kFileHeaderBytes);
      break;
    case kFileHeader:
      readFileHeader();
      break;
    case kHeaderSize:
      m_headerSize = readLE32(m_input.take(4));
      if (m_headerSize != kOs2HeaderBytes && (m_headerSize < 16 || m_headerSize > kMaxHeaderBytes)) {
        fail("BMP header of an unknown size");
        break;
      }
      goTo(kInfoHeader, headerEnd());
      break;
    case kInfoHeader:
      readInfoHeader();
      break;
    case kColorTable:
      readColorTable();
      break;
    case kMasks:
      readMasks();
      break;
    case kSkipToPixels:
      m_input.skipTo(m_pixelOffset);
      dispatchPixels();
      break;
    case kRows:
      readRow();
      break;
    case kRunLength:
      runLengthStep();
      break;
  }
}

void BmpDecoder::readFileHeader() {
  const uint8_t* header = m_input.take(kFileHeaderBytes);
  m_pixelOffset = readLE32(header + 10);
  goTo(kHeaderSize, kFileHeaderBytes + 4);
}

void BmpDecoder::readInfoHeader() {
  // The fields read here end 40 bytes into the header; masks of a longer
  // header follow them and are read from there.
  const uint8_t* p = m_input.take(std::min<uint32_t>(m_headerSize, 40) - 4);
  if (m_headerSize == kOs2HeaderBytes) {
    m_width = readLE16(p);
    m_height = readLE16(p + 2);
    m_bitCount = readLE16(p + 6);
  } else {
    m_width = static_cast<int32_t>(readLE32(p));
    m_height = static_cast<int32_t>(readLE32(p + 4));
    m_bitCount = readLE16(p + 10);
    if (m_headerSize >= 40) {
      m_compression = readLE32(p + 12);
      m_colorsUsed = readLE32(p + 28);
    }
  }
  // Sizes are checked before anything is computed from them: a height of
  // INT32_MIN has no magnitude, and width x |height| is taken in 64 bits
  // (it fits; times 4 it may not) and compared with a quarter of the limit.
  const bool knownDepth = m_bitCount == 1 || m_bitCount == 4 || m_bitCount == 8 ||
                          m_bitCount == 16 || m_bitCount == 24 || m_bitCount == 32;
  const bool supported = ((m_compression == 0 || m_compression == 3) && knownDepth) ||
                         (m_compression == 1 && m_bitCount == 8) || (m_compression == 2 && m_bitCount == 4);
  if (m_width <= 0 || m_height == 0 || m_height == INT32_MIN || m_colorsUsed > kMaxColorsUsed ||
      !supported) {
    fail(supported ? "BMP header damaged (size or palette)" : "BMP depth or compression not supported");
    return;
  }
  const int32_t rows = std::abs(m_height);
  m_reduction = reduceToFit(m_width, rows, 4);
  if (m_reduction.step == 0) {
    failTooLarge(m_width, rows);
    return;
  }
  m_fileStride = static_cast<uint32_t>(((uint64_t{m_bitCount} * uint64_t(m_width) + 31) / 32) * 4);
  if (m_bitCount <= 8) {
    if (m_colorsUsed == 0) m_colorsUsed = 1u << m_bitCount;
  } else {
    m_colorsUsed = 0;
  }
  if (m_bitCount == 16) {
    m_red.set(0x7C00), m_green.set(0x03E0), m_blue.set(0x001F), m_alpha.set(0);
  } else if (m_bitCount == 32) {
    m_red.set(0x00FF0000), m_green.set(0x0000FF00), m_blue.set(0x000000FF), m_alpha.set(0xFF000000);
  }
  setBitmap(createClearedBitmap(m_reduction.width, m_reduction.height, uft::atoms::k_ARGB));
  m_rowsRemaining = rows;
  afterHeaders();
}

void BmpDecoder::afterHeaders() {
  const uint64_t entryBytes = m_headerSize == kOs2HeaderBytes ? 3 : 4;
  // A table that would run into the pixels is shorter than the depth allows
  // (OS/2 1.x headers carry no count): it ends where the pixels begin.
  if (m_colorsUsed > 0 && m_pixelOffset > headerEnd()) {
    const uint64_t room = (m_pixelOffset - headerEnd()) / entryBytes;
    if (room > 0 && room < m_colorsUsed) m_colorsUsed = static_cast<uint32_t>(room);
  }
  if (m_colorsUsed > 0) {
    goTo(kColorTable, headerEnd() + entryBytes * m_colorsUsed);
  } else if (m_compression == 3 && !m_masksRead && !m_tableRead) {
    goTo(kMasks, m_input.position() + (m_headerSize > 55 ? 16 : 12));
  } else if (m_input.position() < m_pixelOffset) {
    goTo(kSkipToPixels, m_pixelOffset);
  } else {
    dispatchPixels();
  }
}

void BmpDecoder::readColorTable() {
  m_input.skipTo(headerEnd());
  const size_t entryBytes = m_headerSize == kOs2HeaderBytes ? 3 : 4;
  const uint8_t* p = m_input.take(entryBytes * m_colorsUsed);
  const uint32_t stored = m_colorsUsed < 256 ? m_colorsUsed : 256;
  for (uint32_t i = 0; i < stored; ++i, p += entryBytes) {
    m_table[i * 4] = entryBytes == 4 ? p[3] : 0;
    m_table[i * 4 + 1] = p[2];
    m_table[i * 4 + 2] = p[1];
    m_table[i * 4 + 3] = p[0];
  }
  if (stored < 256) {
    const uint8_t* last = &m_table[(stored - 1) * 4];
    const uint8_t grey = (last[1] == 0 && last[2] == 0 && last[3] == 0) ? 0 : 255;
    for (uint32_t i = stored; i < 256; ++i) {
      m_table[i * 4] = 0;
      m_table[i * 4 + 1] = m_table[i * 4 + 2] = m_table[i * 4 + 3] = grey;
    }
  }
  m_colorsUsed = 0;
  m_tableRead = true;  // masks are read only in place of a colour table
  afterHeaders();
}

void BmpDecoder::readMasks() {
  const uint8_t* p = m_input.take(m_headerSize > 55 ? 16 : 12);
  m_red.set(readLE32(p));
  m_green.set(readLE32(p + 4));
  m_blue.set(readLE32(p + 8));
  // A header too short to carry an alpha mask describes an image without
  // alpha: the default alpha mask would read the padding byte as alpha.
  m_alpha.set(m_headerSize > 55 ? readLE32(p + 12) : 0);
  m_masksRead = true;
  afterHeaders();
}

void BmpDecoder::dispatchPixels() {
  if (m_compression == 0 || m_compression == 3) {
    switch (m_bitCount) {
      case 1: m_rowKind = RowKind::k1; break;
      case 4: m_rowKind = RowKind::k4; break;
      case 8: m_rowKind = RowKind::k8; break;
      case 24: m_rowKind = RowKind::k24; break;
      case 16: m_rowKind = RowKind::k16Masks; break;
      case 32: m_rowKind = m_compression == 0 ? RowKind::k32 : RowKind::k32Masks; break;
      default: fail("BMP depth not supported"); return;
    }
    goTo(kRows, m_input.position() + m_fileStride);
    return;
  }
  if ((m_compression == 2 && m_bitCount == 4) || (m_compression == 1 && m_bitCount == 8)) {
    m_rle4 = m_compression == 2;
    m_line.assign(static_cast<size_t>(m_width), 0);
    m_column = 0;
    m_runState = kRunCount;
    goTo(kRunLength, m_input.position() + 2);
    return;
  }
  fail("BMP compression not supported");
}

uint8_t* BmpDecoder::nextRow() {
  const int32_t rows = std::abs(m_height);
  const int32_t row = m_height < 0 ? rows - m_rowsRemaining : m_rowsRemaining - 1;
  --m_rowsRemaining;
  if (!m_reduction.keeps(row)) return nullptr;
  return pixels() + static_cast<size_t>(row / m_reduction.step) * static_cast<size_t>(m_reduction.width) * 4;
}

void BmpDecoder::readRow() {
  const uint8_t* in = m_input.take(m_fileStride);
  uint8_t* out = nextRow();
  for (int32_t x = 0; out && x < m_width; x += m_reduction.step, out += 4) {
    const uint8_t* entry = nullptr;
    switch (m_rowKind) {
      case RowKind::k1: entry = &m_table[((in[x >> 3] >> (7 - (x & 7))) & 1) * 4]; break;
      case RowKind::k4: entry = &m_table[((in[x >> 1] >> ((x & 1) ? 0 : 4)) & 15) * 4]; break;
      case RowKind::k8: entry = &m_table[in[x] * 4]; break;
      case RowKind::k24:
      case RowKind::k32: {
        const uint8_t* p = in + x * (m_rowKind == RowKind::k24 ? 3 : 4);
        out[0] = 255, out[1] = p[2], out[2] = p[1], out[3] = p[0];
        continue;
      }
      case RowKind::k16Masks:
      case RowKind::k32Masks: {
        const uint32_t v = m_rowKind == RowKind::k16Masks ? readLE16(in + x * 2) : readLE32(in + x * 4);
        out[0] = m_alpha.bits == 0 ? 255 : m_alpha.scale(v);
        out[1] = m_red.scale(v), out[2] = m_green.scale(v), out[3] = m_blue.scale(v);
        continue;
      }
    }
    out[0] = 255, out[1] = entry[1], out[2] = entry[2], out[3] = entry[3];
  }
  if (m_rowsRemaining == 0) {
    finish();
    return;
  }
  needUntil(m_input.position() + m_fileStride);
}

void BmpDecoder::emitLine() {
  if (m_rowsRemaining <= 0) return;
  uint8_t* out = nextRow();
  for (int32_t x = 0; out && x < m_width; x += m_reduction.step, out += 4) {
    const uint8_t* entry = &m_table[m_line[static_cast<size_t>(x)] * 4];
    out[0] = 255, out[1] = entry[1], out[2] = entry[2], out[3] = entry[3];
  }
}

void BmpDecoder::runLengthStep() {
  // Pixels go into the line at the column; a run or a delta never goes past
  // the row's end (pixels beyond it are dropped), and only an end of line,
  // a delta down or the end of the bitmap emits the line.
  auto put = [this](uint8_t index) {
    if (m_column < m_width) m_line[static_cast<size_t>(m_column++)] = index;
  };
  switch (m_runState) {
    case kRunCount: {
      const uint8_t* pair = m_input.take(2);
      const uint8_t count = pair[0], second = pair[1];
      if (count > 0) {
        for (int i = 0; i < count; ++i) {
          put(m_rle4 ? ((i & 1) ? (second & 15) : (second >> 4)) : second);
        }
      } else if (second == 0) {
        emitLine();
        m_column = 0;
      } else if (second == 1) {
        while (m_rowsRemaining > 0) emitLine();
        m_runState = kRunEnd;
      } else if (second == 2) {
        m_runState = kRunDelta;
      } else {
        m_absoluteCount = second;
        m_runState = kRunAbsolute;
      }
      break;
    }
    case kRunDelta: {
      const uint8_t* delta = m_input.take(2);
      m_column = std::min(m_width, m_column + delta[0]);
      for (int dy = delta[1]; dy > 0 && m_rowsRemaining > 0; --dy) emitLine();
      m_runState = kRunCount;
      break;
    }
    case kRunAbsolute: {
      const uint32_t n = m_absoluteCount;
      const uint32_t dataBytes = m_rle4 ? (n + 1) / 2 : n;
      const uint8_t* data = m_input.take(dataBytes + (dataBytes & 1));
      for (uint32_t i = 0; i < n; ++i) {
        put(m_rle4 ? ((i & 1) ? (data[i / 2] & 15) : (data[i / 2] >> 4)) : data[i]);
      }
      m_runState = kRunCount;
      break;
    }
    case kRunEnd:
      break;
  }
  if (m_rowsRemaining <= 0) {
    finish();
    return;
  }
  uint64_t need = 2;
  if (m_runState == kRunAbsolute) {
    const uint32_t dataBytes = m_rle4 ? (m_absoluteCount + 1) / 2 : m_absoluteCount;
    need = dataBytes + (dataBytes & 1);
  }
  needUntil(m_input.position() + need);
}

}  // namespace

std::unique_ptr<ImageDecoder> newBmpDecoder() { return std::make_unique<BmpDecoder>(); }

}  // namespace image
