/*
 * Reverses the row prediction applied to data before compression, as a stream placed on top of
 * another block stream. The wrapping function checks the parameters and builds the stream, whose
 * decoding then follows one of two paths: PNG rows are undone in runs against the row above, TIFF
 * rows by running sums per colour component. The position in the row, the sums and the row buffers
 * are members, so a row may be split at any point between input blocks or calls.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pdf/store/decode_stream.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::filters {

namespace {

// Picks the neighbour closest to left + up - upperLeft, with ties going to left, then up. For 10,
// 20 and 15 the estimate is 15, so upperLeft is returned.
int paeth(int left, int up, int upperLeft) {
  int p = left + up - upperLeft;
  int pa = std::abs(p - left);
  int pb = std::abs(p - up);
  int pc = std::abs(p - upperLeft);
  if (pa <= pb && pa <= pc) return left;
  if (pb <= pc) return up;
  return upperLeft;
}

// Undoes a TIFF (2) or PNG (10-15) predictor, one byte at a time.
class PredictorDecodeStream final : public DecodeStream {
 public:
  PredictorDecodeStream(BlockStream& upstream, int predictor, int columns, int bits, int colors)
      : DecodeStream(upstream), m_png(predictor >= 10), m_bits(bits), m_colors(colors) {
    uint64_t rowBits = uint64_t{static_cast<uint32_t>(colors)} * static_cast<uint32_t>(bits) *
                       static_cast<uint32_t>(columns);
    // The largest size let through, 0xfffffff8, still fits 32 bits once the 7 for rounding up is
    // added.
    if (rowBits >= 0xfffffff9u) raiseRuntimeError(kSizeOverflow);
    m_rowLength = static_cast<size_t>((rowBits + 7) / 8);
    // Rounded up, so pixels smaller than a byte use the byte before as their left neighbour: 3
    // colours of 4 bits give 2, 1 colour of 1 bit gives 1.
    m_bytesPerPixel = static_cast<size_t>((colors * bits + 7) / 8);
    m_previous = static_cast<uint8_t*>(allocOrRaise(context(), m_rowLength));
    m_current = static_cast<uint8_t*>(allocOrRaise(context(), m_rowLength));
    std::memset(m_previous, 0, m_rowLength);
    resetState();
  }
  ~PredictorDecodeStream() override {
    freeBlock(context(), m_previous);
    freeBlock(context(), m_current);
  }

 protected:
  size_t decode(uint8_t* out, size_t capacity) override {
    if (m_png) return decodePng(out, capacity);
    size_t written = 0;
    while (written < capacity) {
      // A 16-bit sample is written as two bytes at once.
      if (m_highByte >= 0 && capacity - written < 2) break;
      if (inputLeft() == 0 && !fetchInput()) break;
      uint8_t byte = *m_input++;
      // Only TIFF prediction is limited this way; PNG filters work on bytes whatever the sample
      // size.
      if (m_bits < 8) raiseRuntimeError(kUnsupported);
      if (m_bits == 8) {
        out[written++] = tiffByte(byte);
      } else if (m_highByte < 0) {
        // Held in a member because the low byte may come with the next input block or call.
        m_highByte = byte;
      } else {
        // Two bytes make a sample: with 3 colours, position 9 is in sample 4, which is component
        // 1.
        size_t component = (static_cast<size_t>(m_position) / 2) % static_cast<size_t>(m_colors);
        auto sum = static_cast<uint16_t>(m_sums[component] + ((m_highByte << 8) | byte));
        m_sums[component] = sum;
        m_highByte = -1;
        out[written++] = static_cast<uint8_t>(sum >> 8);
        out[written++] = static_cast<uint8_t>(sum & 0xff);
      }
      if (static_cast<size_t>(++m_position) == m_rowLength) endRow();
    }
    return written;
  }
  // The row above the first one counts as zeros. `m_current` needs no clearing, as its bytes are
  // written before they are read.
  void resetState() override {
    std::memset(m_previous, 0, m_rowLength);
    m_position = m_png ? -1 : 0;
    std::memset(m_sums, 0, sizeof m_sums);
    m_highByte = -1;
  }
  [[nodiscard]] size_t ownCost() const override { return 192 + 2 * (32 + m_rowLength); }

 private:
  // PNG rows: after each row's type byte, as many bytes of the row as the
  // input block and the output hold are undone in one run.
  size_t decodePng(uint8_t* out, size_t capacity) {
    size_t written = 0;
    while (written < capacity) {
      if (inputLeft() == 0 && !fetchInput()) break;
      if (m_position < 0) {
        uint8_t type = *m_input++;
        // Each row names its own filter here; the predictor number, 10 to 15, plays no part in the
        // choice.
        if (type > 4) raiseMalformedData();
        m_type = type;
        m_position = 0;
        continue;
      }
      const size_t start = static_cast<size_t>(m_position);
      // The run stops at whichever ends first. With 100 input bytes, 30 left in the row and room
      // for 50, it takes 30.
      const size_t count = std::min({inputLeft(), m_rowLength - start, capacity - written});
      undoPngRun(m_input, start, start + count);
      // The row is undone in `m_current` and then copied, since later bytes and the next row read
      // it again.
      std::memcpy(out + written, m_current + start, count);
      m_input += count;
      written += count;
      m_position += static_cast<int64_t>(count);
      if (static_cast<size_t>(m_position) == m_rowLength) endRow();
    }
    return written;
  }

  // Row bytes [start, end) of the current row from their filtered values at
  // `in`. The first pixel has no left neighbour; past it the loops run
  // without that test.
  void undoPngRun(const uint8_t* in, size_t start, size_t end) {
    uint8_t* row = m_current;
    const uint8_t* up = m_previous;
    const size_t bpp = m_bytesPerPixel;
    size_t i = start;
    // With 3 bytes per pixel and a run from 1 to 8, bytes 1 and 2 go through here and 3 to 7
    // through the loops below. A run that starts past the first pixel skips this loop.
    for (; i < end && i < bpp; ++i) row[i] = pngByte(in[i - start], i);
    switch (m_type) {
      case 0: std::memcpy(row + i, in + (i - start), end - i); return;
      case 1: for (; i < end; ++i) row[i] = static_cast<uint8_t>(in[i - start] + row[i - bpp]); return;
      case 2: for (; i < end; ++i) row[i] = static_cast<uint8_t>(in[i - start] + up[i]); return;
      case 3:
        // The sum is an int, so 200 and 100 average to 150 without wrapping.
        for (; i < end; ++i) row[i] = static_cast<uint8_t>(in[i - start] + ((row[i - bpp] + up[i]) >> 1));
        return;
      // Type 4, as larger types were refused when the type byte was read.
      default:
        for (; i < end; ++i) {
          row[i] = static_cast<uint8_t>(in[i - start] + paeth(row[i - bpp], up[i], up[i - bpp]));
        }
        return;
    }
  }

  // Neighbours left of the row count as 0.
  uint8_t pngByte(uint8_t x, size_t i) const {
    int left = i >= m_bytesPerPixel ? m_current[i - m_bytesPerPixel] : 0;
    int up = m_previous[i];
    int upperLeft = i >= m_bytesPerPixel ? m_previous[i - m_bytesPerPixel] : 0;
    switch (m_type) {
      case 1: return static_cast<uint8_t>(x + left);
      case 2: return static_cast<uint8_t>(x + up);
      case 3: return static_cast<uint8_t>(x + (left + up) / 2);
      case 4: return static_cast<uint8_t>(x + paeth(left, up, upperLeft));
      default: return x;
    }
  }
  // With 8-bit samples a pixel has one byte per colour, so the remainder is the component. With 3
  // colours, 10 20 30 1 2 3 becomes 10 20 30 11 22 33.
  uint8_t tiffByte(uint8_t x) {
    size_t component = static_cast<size_t>(m_position) % m_bytesPerPixel;
    m_sums[component] = static_cast<uint16_t>((m_sums[component] + x) & 0xff);
    return static_cast<uint8_t>(m_sums[component]);
  }
  void endRow() {
    if (m_png) {
      // The finished row becomes the row above without a copy; the old one is overwritten next.
      std::swap(m_previous, m_current);
      m_position = -1;
    } else {
      m_position = 0;
      std::memset(m_sums, 0, sizeof m_sums);
    }
  }

  bool m_png;
  int m_bits;
  int m_colors;
  size_t m_rowLength = 0;
  size_t m_bytesPerPixel = 0;
  uint8_t* m_previous = nullptr;
  uint8_t* m_current = nullptr;
  // The index of the next row byte; in PNG mode -1 means a type byte comes first.
  int64_t m_position = -1;
  uint8_t m_type = 0;
  // One sum per component; the limit of 4 colours checked before construction keeps the index in
  // range.
  uint16_t m_sums[4] = {0, 0, 0, 0};
  // An int, so that -1 for no byte held differs from the byte values 0 to 255.
  int m_highByte = -1;
};

int32_t integerParameter(const store::Dictionary& parameters, std::string_view key,
                         int32_t fallback) {
  store::Object value = parameters.get(key);
  if (value.isNull()) return fallback;
  if (!value.is(store::ObjectType::kInteger)) raiseMalformedData();
  return value.integerValue();
}

}  // namespace

void wrapWithPredictor(RCPtr<BlockStream>& chain, const store::Object& parameters,
                       bool abbreviations) {
  store::Dictionary dictionary(parameters);
  int32_t predictor = integerParameter(dictionary, "Predictor", 1);
  // Without prediction the chain stays as it is and the other parameters are not checked.
  if (predictor == 1) return;
  int32_t columns = integerParameter(dictionary, "Columns", 1);
  store::Object bitsValue =
      dictionary.getByKeyIndex(store::AbbreviatedName::kBitsPerComponent, abbreviations);
  int32_t bits = 8;
  if (!bitsValue.isNull()) {
    if (!bitsValue.is(store::ObjectType::kInteger)) raiseMalformedData();
    bits = bitsValue.integerValue();
  }
  int32_t colors = integerParameter(dictionary, "Colors", 1);
  if (predictor != 2 && (predictor < 10 || predictor > 15)) raiseMalformedData();
  // The constructor relies on these checks: positive factors give a row of at least one byte.
  if (columns <= 0 || colors < 1 || colors > 4 ||
      !(bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16)) {
    raiseMalformedData();
  }
  AppContext& context = chain->context();
  chain = RCPtr<BlockStream>::adopt(
      context, constructInBlock<PredictorDecodeStream>(context, *chain, predictor, columns, bits, colors));
}

}  // namespace quorrin::pdf::filters
