// The GIF push decoder: the first image of a GIF87a or GIF89a file, decoded
// with its own variable-length-code (LZW) decompressor and drawn on the
// logical screen, which is the bitmap's size (grown to hold the image when
// the image passes its right or bottom edge). The image sits at its offset;
// pixels it does not cover are transparent, as are pixels of its
// transparent colour. Later images (animation frames) are not drawn. The
// bitmap is "RGB" when the image covers the screen without transparency,
// "ARGB" otherwise; a screen too large for a bitmap is drawn at a reduced
// size.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/bitmap.h"
#include "foundation/predefined_atoms.h"
#include "render/image_decoder_internal.h"

namespace image {

namespace {

constexpr int kMaxCodes = 4096;
constexpr int kNoCode = -1;

enum State {
  kStart,
  kSignature,
  kScreen,
  kGlobalTable,
  kExtension,
  kControlBlock,
  kSubBlockSize,
  kSkipSubBlock,
  kBlock,
  kDescriptor,
  kLocalTable,
  kCodeSize,
  kDataSize,
  kData,
};

// A colour table: entries (red, green, blue); entries a file does not fill
// stay black.
using ColorTable = std::array<uint8_t, 256 * 3>;

class GifDecoder final : public PushDecoder {
 public:
  GifDecoder() : PushDecoder(uft::atoms::k_RGB) {}

 private:
  void step() override;
  // The next state needs `bytes` more bytes.
  void goTo(State state, uint64_t bytes) {
    m_state = state;
    m_stateBytes = static_cast<size_t>(bytes);
    needUntil(m_input.position() + bytes);
  }
  void readScreen();
  void readTable(ColorTable* table);
  void readBlock();
  void readDescriptor();
  void setUpImage();
  void decompress(const uint8_t* data, size_t count);
  bool decodeCode(int code);
  // Writes the string of a known code straight into the row when it fits
  // there, and adds the next table entry; false (nothing consumed) when the
  // row is too short or the table does not give the recorded length.
  bool writeInPlace(int code);
  // Adds the entry m_previous + m_firstChar while the table has room.
  void addCode();
  void putPixel(uint8_t index);
  void emitRow();
  // Draws the image row m_row onto the bitmap's row.
  void drawRow(int32_t bitmapRow);
  void advanceRow();
  [[nodiscard]] uint64_t tableBytes(uint8_t flags) const { return 3u << ((flags & 7) + 1); }

  State m_state = kStart;
  size_t m_stateBytes = 0;
  bool m_imageSeen = false;

  ColorTable m_global{};
  ColorTable m_local{};
  const ColorTable* m_table = &m_global;
  uint8_t m_pendingFlags = 0;  // flags byte whose table is read next

  int32_t m_screenWidth = 0;
  int32_t m_screenHeight = 0;
  int32_t m_left = 0;
  int32_t m_top = 0;
  int32_t m_width = 0;
  int32_t m_height = 0;
  Reduction m_reduction;  // of the bitmap against the screen
  bool m_argb = false;
  bool m_interlaced = false;
  bool m_transparent = false;
  uint8_t m_transparentIndex = 0;

  int m_minCodeSize = 0;
  int m_clearCode = 0;
  int m_nextCode = 0;
  int m_codeSize = 0;
  int m_codeMask = 0;
  int m_previous = 0;
  uint8_t m_firstChar = 0;
  uint32_t m_bitBuffer = 0;
  int m_bitCount = 0;
  std::vector<uint16_t> m_prefix = std::vector<uint16_t>(kMaxCodes);
  std::vector<uint8_t> m_suffix = std::vector<uint8_t>(kMaxCodes);
  std::vector<uint8_t> m_stack = std::vector<uint8_t>(kMaxCodes);
  // The length of each code's string as recorded when it was added (roots
  // 1; 0 for codes never added).
  std::vector<uint16_t> m_length = std::vector<uint16_t>(kMaxCodes);

  std::vector<uint8_t> m_row;
  int32_t m_rowFill = 0;
  int32_t m_y = 0;
  int m_pass = 0;
  int32_t m_rowsRemaining = 0;

};

void GifDecoder::step() {
  switch (m_state) {
    case kStart:
      goTo(kSignature, 6);
      break;
    case kSignature: {
      const uint8_t* p = m_input.take(6);
      if (std::memcmp(p, "GIF89a", 6) != 0 && std::memcmp(p, "GIF87a", 6) != 0) return fail("not a GIF 87a or 89a file");
      goTo(kScreen, 7);
      break;
    }
    case kScreen:
      readScreen();
      break;
    case kGlobalTable:
      readTable(&m_global);
      m_table = &m_global;
      goTo(kBlock, 1);
      break;
    case kExtension: {
      const uint8_t* p = m_input.take(2);
      if (p[1] == 0) goTo(kBlock, 1);
      else goTo(p[0] == 0xF9 ? kControlBlock : kSkipSubBlock, p[1]);
      break;
    }
    case kControlBlock: {
      // The flags, the delay (ignored) and the transparent index; a block of
      // another length keeps what it has.
      const size_t size = m_stateBytes;
      const uint8_t* p = m_input.take(size);
      if (size >= 4) {
        m_transparent = (p[0] & 1) != 0;
        m_transparentIndex = p[3];
      }
      goTo(kSubBlockSize, 1);
      break;
    }
    case kSubBlockSize: {
      const uint8_t size = *m_input.take(1);
      if (size == 0) goTo(kBlock, 1);
      else goTo(kSkipSubBlock, size);
      break;
    }
    case kSkipSubBlock:
      m_input.skipTo(m_input.position() + m_stateBytes);
      goTo(kSubBlockSize, 1);
      break;
    case kBlock:
      readBlock();
      break;
    case kDescriptor:
      readDescriptor();
      break;
    case kLocalTable:
      readTable(&m_local);
      m_table = &m_local;
      goTo(kCodeSize, 1);
      break;
    case kCodeSize:
      m_minCodeSize = *m_input.take(1);
      setUpImage();
      break;
    case kDataSize: {
      const uint8_t size = *m_input.take(1);
      if (size == 0) {
        finish();
      } else if (m_rowsRemaining <= 0) {
        fail("GIF data past the image's last row");
      } else {
        goTo(kData, size);
      }
      break;
    }
    case kData: {
      const size_t size = m_stateBytes;
      decompress(m_input.take(size), size);
      if (m_state == kData) goTo(kDataSize, 1);
      break;
    }
  }
}

void GifDecoder::readScreen() {
  const uint8_t* p = m_input.take(7);
  m_screenWidth = readLE16(p);
  m_screenHeight = readLE16(p + 2);
  if (p[4] & 0x80) {
    m_pendingFlags = p[4];
    goTo(kGlobalTable, tableBytes(p[4]));
  } else {
    goTo(kBlock, 1);
  }
}

void GifDecoder::readTable(ColorTable* table) {
  const size_t bytes = static_cast<size_t>(tableBytes(m_pendingFlags));
  std::memcpy(table->data(), m_input.take(bytes), bytes);
}

void GifDecoder::readBlock() {
  const uint8_t introducer = *m_input.take(1);
  if (introducer == 0x2C) {
    if (m_imageSeen) {
      finish();
      return;
    }
    m_imageSeen = true;
    goTo(kDescriptor, 9);
  } else if (introducer == 0x3B) {
    finish();
  } else if (introducer == 0x21) {
    goTo(kExtension, 2);
  } else {
    fail("GIF block of an unknown kind");
  }
}

void GifDecoder::readDescriptor() {
  const uint8_t* p = m_input.take(9);
  m_left = readLE16(p);
  m_top = readLE16(p + 2);
  m_width = readLE16(p + 4);
  m_height = readLE16(p + 6);
  m_interlaced = (p[8] & 0x40) != 0;
  if (p[8] & 0x80) {
    m_pendingFlags = p[8];
    goTo(kLocalTable, tableBytes(p[8]));
  } else {
    goTo(kCodeSize, 1);
  }
}

void GifDecoder::setUpImage() {
  // An image without pixels has nothing to decode into.
  // Codes grow to 12 bits at most, so the minimum code size (one bit less
  // than the first codes) is at most 11: larger ones name codes past the tables.
  if (m_width == 0 || m_height == 0) return fail("GIF image without pixels");
  if (m_minCodeSize > 11) return fail("GIF code size past 11 bits");
  m_screenWidth = std::max(m_screenWidth, m_left + m_width);
  m_screenHeight = std::max(m_screenHeight, m_top + m_height);
  m_argb = m_transparent || m_left != 0 || m_top != 0 || m_width < m_screenWidth || m_height < m_screenHeight;
  m_reduction = reduceToFit(m_screenWidth, m_screenHeight, m_argb ? 4 : 3);
  if (m_reduction.step == 0) return failTooLarge(m_screenWidth, m_screenHeight);
  m_rowsRemaining = m_height;
  m_y = 0;
  m_pass = 0;
  // A cleared "ARGB" bitmap is transparent where the image does not reach.
  setBitmap(createClearedBitmap(m_reduction.width, m_reduction.height,
                                m_argb ? uft::atoms::k_ARGB : uft::atoms::k_RGB));
  m_clearCode = 1 << m_minCodeSize;
  m_nextCode = m_clearCode + 2;
  m_codeSize = m_minCodeSize + 1;
  m_codeMask = (1 << m_codeSize) - 1;
  m_previous = 0;
  for (int i = 0; i < m_clearCode; ++i) {
    m_prefix[static_cast<size_t>(i)] = 0;
    m_suffix[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    m_length[static_cast<size_t>(i)] = 1;
  }
  m_row.assign(static_cast<size_t>(m_width), 0);
  m_rowFill = 0;
  goTo(kDataSize, 1);
}

void GifDecoder::decompress(const uint8_t* data, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    m_bitBuffer |= uint32_t{data[i]} << m_bitCount;
    m_bitCount += 8;
    while (m_bitCount >= m_codeSize) {
      const int code = static_cast<int>(m_bitBuffer & static_cast<uint32_t>(m_codeMask));
      m_bitBuffer >>= m_codeSize;
      m_bitCount -= m_codeSize;
      if (code == m_clearCode + 1) {
        // The end code: the rest of this sub-block is not image data, and
        // neither are the bits left of its last byte (kept, they piled up
        // over sub-blocks that each hold one end code).
        m_bitBuffer = 0;
        m_bitCount = 0;
        goTo(kDataSize, 1);
        return;
      }
      if (!decodeCode(code)) return fail("GIF data damaged (a code past the table)");
    }
  }
}

bool GifDecoder::decodeCode(int code) {
  if (code == m_clearCode) {
    m_codeSize = m_minCodeSize + 1;
    m_codeMask = (1 << m_codeSize) - 1;
    m_nextCode = m_clearCode + 2;
    m_previous = kNoCode;
    return true;
  }
  if (m_previous == kNoCode) {
    putPixel(m_suffix[static_cast<size_t>(code)]);
    m_previous = code;
    m_firstChar = static_cast<uint8_t>(code);
    return true;
  }
  if (code < m_nextCode && writeInPlace(code)) return true;
  size_t depth = 0;
  int walk = code;
  if (code >= m_nextCode) {
    m_stack[depth++] = m_firstChar;
    walk = m_previous;
  }
  while (walk > m_clearCode) {
    if (depth == m_stack.size()) return false;
    const int prefix = m_prefix[static_cast<size_t>(walk)];
    if (prefix == walk) return false;
    m_stack[depth++] = m_suffix[static_cast<size_t>(walk)];
    walk = prefix;
  }
  if (depth == m_stack.size()) return false;
  m_firstChar = m_suffix[static_cast<size_t>(walk)];
  m_stack[depth++] = m_firstChar;
  addCode();
  m_previous = code;
  while (depth > 0) putPixel(m_stack[--depth]);
  return true;
}

bool GifDecoder::writeInPlace(int code) {
  const int32_t length = m_length[static_cast<size_t>(code)];
  if (length < 1 || m_rowFill + length > m_width) return false;
  // The string, last character first, from its end in the row backwards;
  // the walk must end at a root exactly at the row position it started at
  // (a damaged table that does not is left to the stack).
  uint8_t* out = m_row.data() + m_rowFill + length - 1;
  int walk = code;
  for (int32_t n = 1; n < length; ++n, --out) {
    const int prefix = m_prefix[static_cast<size_t>(walk)];
    if (walk <= m_clearCode || prefix == walk) return false;
    *out = m_suffix[static_cast<size_t>(walk)];
    walk = prefix;
  }
  if (walk > m_clearCode) return false;
  m_firstChar = m_suffix[static_cast<size_t>(walk)];
  *out = m_firstChar;
  addCode();
  m_previous = code;
  m_rowFill += length;
  if (m_rowFill == m_width) {
    emitRow();
    m_rowFill = 0;
  }
  return true;
}

void GifDecoder::addCode() {
  if (m_nextCode >= kMaxCodes) return;
  const auto next = static_cast<size_t>(m_nextCode);
  m_prefix[next] = static_cast<uint16_t>(m_previous);
  m_suffix[next] = m_firstChar;
  // Kept below the row limit's type; a wrong length only turns the fast
  // path down (writeInPlace checks the walk against it).
  m_length[next] = static_cast<uint16_t>(std::min<int>(m_length[static_cast<size_t>(m_previous)] + 1, 0xFFFF));
  ++m_nextCode;
  if ((m_nextCode & m_codeMask) == 0 && m_nextCode != kMaxCodes) {
    ++m_codeSize;
    m_codeMask = m_codeMask * 2 + 1;
  }
}

void GifDecoder::putPixel(uint8_t index) {
  m_row[static_cast<size_t>(m_rowFill++)] = index;
  if (m_rowFill == m_width) {
    emitRow();
    m_rowFill = 0;
  }
}

void GifDecoder::emitRow() {
  const int32_t screenRow = m_top + m_y;
  if (m_reduction.keeps(screenRow)) drawRow(screenRow / m_reduction.step);
  if (m_rowsRemaining > 0) --m_rowsRemaining;
  if (m_rowsRemaining == 0) return;  // later pixels overwrite this last row
  uft::BitmapImageStruct::payload(bitmap())->setValidRows(0, m_y);
  advanceRow();
}

void GifDecoder::drawRow(int32_t bitmapRow) {
  const size_t bytesPerPixel = m_argb ? 4 : 3;
  const int32_t step = m_reduction.step;
  uint8_t* const row = pixels() + static_cast<size_t>(bitmapRow) * static_cast<size_t>(m_reduction.width) * bytesPerPixel;
  // The first screen column at or after the image's left edge that is kept.
  const int32_t first = (m_left + step - 1) / step * step;
  const int32_t end = m_left + m_width;
  const uint8_t* index = m_row.data() + (first - m_left);
  uint8_t* out = row + static_cast<size_t>(first / step) * bytesPerPixel;
  const uint8_t* table = m_table->data();
  // One loop per pixel form, so that none decides per pixel.
  if (!m_argb) {
    for (int32_t column = first; column < end; column += step, index += step, out += 3) {
      const uint8_t* rgb = table + *index * 3u;
      out[0] = rgb[0], out[1] = rgb[1], out[2] = rgb[2];
    }
    return;
  }
  const int transparent = m_transparent ? m_transparentIndex : -1;
  for (int32_t column = first; column < end; column += step, index += step, out += 4) {
    if (*index == transparent) {
      out[0] = 0, out[1] = 255, out[2] = 255, out[3] = 255;
      continue;
    }
    const uint8_t* rgb = table + *index * 3u;
    out[0] = 255, out[1] = rgb[0], out[2] = rgb[1], out[3] = rgb[2];
  }
}

void GifDecoder::advanceRow() {
  if (!m_interlaced) {
    if (m_y < m_height - 1) ++m_y;
    return;
  }
  static constexpr int kStep[4] = {8, 8, 4, 2};
  static constexpr int kFirstRow[4] = {0, 4, 2, 1};
  m_y += kStep[m_pass];
  while (m_y >= m_height && m_pass < 3) {
    ++m_pass;
    m_y = kFirstRow[m_pass];
  }
  if (m_y >= m_height) m_y = m_height - 1;
}

}  // namespace

std::unique_ptr<ImageDecoder> newGifDecoder() { return std::make_unique<GifDecoder>(); }

}  // namespace image
