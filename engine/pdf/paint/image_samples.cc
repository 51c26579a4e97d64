/*
 * Turns packed image samples into rows of bytes through a chain of pull stages: asking the last
 * stage for a row makes it ask its input, back to a reader over a stream or a memory block.
 * buildSamplePipeline links the stages an image needs. Each stage derives its rect, channels and
 * rowBytes from its input in its constructor, so the chain is built front to back. A returned row
 * may lie in a buffer the stage reuses, so it must be consumed before the next call. Stages refer
 * to their inputs, which must outlive them.
 */
#include "pdf/paint/image_samples.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "pdf/colorspace/derived_color_space.h"
#include "pdf/content/inline_image.h"
#include "runtime/block.h"
#include "raster/arena.h"
#include "raster/color_space.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::pdf::render {

namespace {

// Nothing here runs the destructor of T, which is why the stages hold plain pointers and
// references into the heap rather than owning members.
template <typename T, typename... Args>
T& make(TransientHeap& heap, Args&&... args) {
  return *new (heap.alloc(sizeof(T))) T(std::forward<Args>(args)...);
}

// The extra byte keeps the request above zero when `n` is 0.
uint8_t* zeroedBytes(TransientHeap& heap, size_t n) {
  auto* bytes = static_cast<uint8_t*>(heap.alloc(n + 1));
  std::memset(bytes, 0, n + 1);
  return bytes;
}

// Row bytes of `pixels` pixels of `bits` bits each; runtime code 6 past 32
// bits.
size_t packedBytes(int64_t pixels, int64_t bits) {
  // A negative pixel count is taken as 0. The limit leaves room for the + 7 that rounds up to
  // whole bytes: 10 pixels of 3 bits are 30 bits, and 37 / 8 gives 4 bytes.
  const uint64_t total = imaging::checkedProduct(uint64_t(std::max<int64_t>(pixels, 0)), uint64_t(bits), 0xfffffff8u, 6);
  return static_cast<size_t>((total + 7) / 8);
}

// A reader covers the whole image from (0, 0); buildSamplePipeline compares this rect with the
// request to see whether cropping is needed.
void describeFirst(SampleStage& stage, const ImageInfo& info) {
  stage.rect = IntRect{0, 0, info.width, info.height};
  stage.rowBytes = info.rowBytes();
  stage.channels = info.components;
}

// Blocks and rows need not line up, so each row is gathered into m_row from as many blocks as it
// takes: with 10-byte rows and blocks of 4 and 16 bytes, the first row takes 4 + 6 and the second
// the other 10. The first row the data cannot fill is padded, even when it has no bytes at all;
// the next one raises.
class StreamRowReader final : public SampleStage {
 public:
  StreamRowReader(TransientHeap& heap, const ImageInfo& info, ImageData& data) : m_data(data) {
    describeFirst(*this, info);
    m_row = zeroedBytes(heap, rowBytes);
  }

  const uint8_t* nextRow() override {
    size_t have = 0;
    while (have < rowBytes) {
      // Also true on the first call, when both are 0, so the first block is fetched here.
      if (m_offset == m_blockLength) {
        // The block read out goes before the next is made: a codec's band
        // may be a large share of the memory.
        m_data.block = BlockRef();
        if (!m_ended) m_data.block = m_data.stream->nextBlock();
        m_offset = 0;
        m_blockLength = m_data.block ? m_data.block->length() : 0;
        // An empty block ends the data just as a null one does. m_ended then keeps later calls
        // from asking the stream again.
        if (m_blockLength == 0) {
          m_ended = true;
          break;
        }
      }
      const size_t n = std::min(rowBytes - have, m_blockLength - m_offset);
      std::memcpy(m_row + have, m_data.block->data() + m_offset, n);
      have += n;
      m_offset += n;
    }
    if (have < rowBytes) {
      if (m_short) raiseMalformedData();
      m_short = true;
      // m_row still holds the previous row, so the unfilled tail has to be cleared.
      std::memset(m_row + have, 0, rowBytes - have);
    }
    return m_row;
  }

 private:
  ImageData& m_data;
  size_t m_offset = 0;
  size_t m_blockLength = 0;
  bool m_ended = false;
  bool m_short = false;
  uint8_t* m_row;
};

// Full rows are returned as pointers into `samples` without a copy, so that memory must stay valid
// while the pipeline is read. With 25 bytes and 10-byte rows, rows 0 and 1 point into the samples,
// row 2 is 5 bytes and 5 zeros, and row 3 raises.
class MemoryRowReader final : public SampleStage {
 public:
  MemoryRowReader(TransientHeap& heap, const ImageInfo& info, const uint8_t* samples, size_t length)
      : m_samples(samples), m_length(length) {
    describeFirst(*this, info);
    m_padded = zeroedBytes(heap, rowBytes);
  }

  const uint8_t* nextRow() override {
    const size_t at = m_offset;
    m_offset += rowBytes;
    if (at + rowBytes <= m_length) return m_samples + at;
    if (m_short) raiseMalformedData();
    m_short = true;
    std::memset(m_padded, 0, rowBytes);
    // Past the end nothing is left to copy and the row stays zero; the test also keeps m_length -
    // at from wrapping.
    if (at < m_length) std::memcpy(m_padded, m_samples + at, m_length - at);
    return m_padded;
  }

 private:
  const uint8_t* m_samples;
  size_t m_length;
  size_t m_offset = 0;
  bool m_short = false;
  uint8_t* m_padded;
};

// Skips the rows above the request and starts each row at its first pixel
// (the request's x0 falls on a byte).
class CropStage final : public SampleStage {
 public:
  CropStage(SampleStage& input, const IntRect& crop, int32_t bitsPerPixel) : m_input(input) {
    rect = crop;
    channels = input.channels;
    rowBytes = packedBytes(int64_t{crop.x1} - crop.x0, bitsPerPixel);
    // At 1 bit a pixel, an x0 of 16 skips 2 bytes. The division drops a remainder, so an x0 inside
    // a byte would shift the picture.
    m_skip = static_cast<size_t>(int64_t{crop.x0} * bitsPerPixel / 8);
    m_pending = crop.y0 - input.rect.y0;
  }

  const uint8_t* nextRow() override {
    // Runs on the first call only, as m_pending then stays 0. The rows must be pulled and dropped
    // because an input can only be read forward.
    for (; m_pending > 0; --m_pending) (void)m_input.nextRow();
    return m_input.nextRow() + m_skip;
  }

 private:
  SampleStage& m_input;
  size_t m_skip;
  int32_t m_pending;
};

// Reads sample i of a packed row of `bits` bits per sample (16-bit samples
// big-endian).
uint32_t packedSample(const uint8_t* row, int64_t i, int32_t bits) {
  // The first sample sits in the highest bits. For 4 bits and i = 3, bit is 12, so byte 1 is
  // shifted by 0 and its low nibble is kept. Depths of 1, 2 and 4 divide 8, so a sample never
  // straddles two bytes.
  switch (bits) {
    case 8: return row[i];
    case 16: return uint32_t{row[2 * i]} << 8 | row[2 * i + 1];
    default: {
      const int64_t bit = i * bits;
      return (row[bit >> 3] >> (8 - bits - (bit & 7))) & ((1u << bits) - 1);
    }
  }
}

// One sample per pixel, of the image's depth: all ones when a component
// lies outside its [min, max] range (the pixel shows), 0 when every
// component lies inside (the pixel is masked out).
class ColorKeyStage final : public SampleStage {
 public:
  // Keeps a reference to `info`, whose colorKey is read for every row.
  ColorKeyStage(TransientHeap& heap, SampleStage& input, const ImageInfo& info) : m_input(input), m_info(info) {
    rect = input.rect;
    channels = 1;
    rowBytes = packedBytes(int64_t{rect.x1} - rect.x0, info.bitsPerComponent);
    m_row = zeroedBytes(heap, rowBytes);
  }

  const uint8_t* nextRow() override {
    const uint8_t* in = m_input.nextRow();
    std::memset(m_row, 0, rowBytes);
    const int32_t bits = m_info.bitsPerComponent;
    const int32_t n = m_info.components;
    for (int64_t x = 0, width = int64_t{rect.x1} - rect.x0; x < width; ++x) {
      bool shows = false;
      // Stops at the first component outside its range. With ranges 10..20, 30..40 and 50..60, the
      // pixel (15, 45, 55) shows because of 45, while (10, 40, 60) is masked out, both ends
      // counting as inside. The samples are compared raw, before any Decode.
      for (int32_t c = 0; c < n && !shows; ++c) {
        const auto v = static_cast<int64_t>(packedSample(in, x * n + c, bits));
        shows = v < m_info.colorKey[2 * c] || v > m_info.colorKey[2 * c + 1];
      }
      if (!shows) continue;
      if (bits == 16) {
        m_row[2 * x] = m_row[2 * x + 1] = 255;
      } else {
        const int64_t bit = x * bits;
        // The row was cleared above, so only showing pixels need writing. For 2 bits and x = 1
        // this is 3 << 4, the second pair of bits from the left.
        m_row[bit >> 3] |= static_cast<uint8_t>(((1u << bits) - 1) << (8 - bits - (bit & 7)));
      }
    }
    return m_row;
  }

 private:
  SampleStage& m_input;
  const ImageInfo& m_info;
  uint8_t* m_row;
};

// Samples of 1, 2, 4 or 16 bits as bytes: through a table of the 2^bits
// values (nibble by nibble for the small depths), the high byte of 16-bit
// samples (its complement when the Decode inverts).
class UnpackStage final : public SampleStage {
 public:
  enum Table { kNormal, kInverted, kIndexed };

  // Not for 8-bit samples: 4 / bits would be 0 and `values` holds only 16 entries.
  // buildSamplePipeline leaves the stage out for them.
  UnpackStage(TransientHeap& heap, SampleStage& input, int32_t bits, Table table) : m_input(input), m_bits(bits) {
    rect = input.rect;
    channels = input.channels;
    m_count = (int64_t{rect.x1} - rect.x0) * channels;
    rowBytes = size_t{imaging::checkedProduct(uint64_t(m_count), 1, 0xffffffffu, 6)};
    // nextRow writes whole nibbles, which can run up to 3 samples past m_count; the spare bytes
    // take them.
    m_row = zeroedBytes(heap, rowBytes + 8);
    m_inverted = table == kInverted;
    if (bits == 16) return;
    const uint32_t top = (1u << bits) - 1;
    uint8_t values[16];
    for (uint32_t v = 0; v <= top; ++v) {
      // Spreads the values evenly over 0 .. 255, so 2-bit samples become 0, 85, 170 and 255.
      // Palette indexes keep their value, since scaling would make them name other entries.
      const uint32_t level = table == kIndexed ? v : v * 255 / top;
      values[v] = static_cast<uint8_t>(table == kInverted ? 255 - level : level);
    }
    // Each nibble gives 4, 2 or 1 samples.
    const int32_t perNibble = 4 / bits;
    for (uint32_t nibble = 0; nibble < 16; ++nibble) {
      for (int32_t k = 0; k < perNibble; ++k) {
        // Takes samples from the high end: at 2 bits a sample, nibble 6 (binary 0110) gives 1,
        // then 2.
        m_nibbles[nibble][k] = values[(nibble >> (4 - bits * (k + 1))) & top];
      }
    }
  }

  const uint8_t* nextRow() override {
    const uint8_t* in = m_input.nextRow();
    if (m_bits == 16) {
      const uint8_t flip = m_inverted ? 255 : 0;
      // The high byte comes first in each pair, and the exclusive or with 255 equals 255 minus the
      // value.
      for (int64_t i = 0; i < m_count; ++i) m_row[i] = in[2 * i] ^ flip;
      return m_row;
    }
    const int32_t perNibble = 4 / m_bits;
    uint8_t* out = m_row;
    // Rounds up to whole nibbles: 5 samples of 1 bit read 2 nibbles and write 8 bytes, of which
    // rowBytes covers 5.
    for (int64_t i = 0, nibbles = (m_count + perNibble - 1) / perNibble; i < nibbles; ++i) {
      const uint8_t byte = in[i >> 1];
      std::memcpy(out, m_nibbles[(i & 1) == 0 ? byte >> 4 : byte & 15], static_cast<size_t>(perNibble));
      out += perNibble;
    }
    return m_row;
  }

 private:
  SampleStage& m_input;
  int32_t m_bits;
  int64_t m_count;
  bool m_inverted = false;
  uint8_t m_nibbles[16][4] = {};
  uint8_t* m_row;
};

// Maps each 8-bit sample through its component's Decode pair. An indexed
// image's samples are palette indexes 0 .. 2^bits - 1, mapped in those
// units; other samples span 0 .. 255.
class DecodeStage final : public SampleStage {
 public:
  DecodeStage(TransientHeap& heap, SampleStage& input, const ImageInfo& info) : m_input(input) {
    rect = input.rect;
    channels = input.channels;
    rowBytes = input.rowBytes;
    m_components = info.components;
    m_row = zeroedBytes(heap, rowBytes);
    // When all components share one Decode pair, a single table serves them and nextRow avoids a
    // remainder for each byte.
    bool same = true;
    for (int32_t c = 1; c < m_components; ++c) {
      same = same && info.decode[2 * c] == info.decode[0] && info.decode[2 * c + 1] == info.decode[1];
    }
    m_tables = same ? 1 : m_components;
    m_table = static_cast<uint8_t*>(heap.alloc(256 * static_cast<size_t>(m_tables)));
    const double top = info.indexed ? double((1u << std::min(info.bitsPerComponent, 8)) - 1) : 255.0;
    for (int32_t t = 0; t < m_tables; ++t) {
      const double d0 = std::floor(double(info.decode[2 * t]) * top + 0.5);
      const double d1 = std::floor(double(info.decode[2 * t + 1]) * top + 0.5);
      for (int32_t i = 0; i < 256; ++i) {
        // Inputs above `top` map like `top`. For a 4-bit indexed image with the pair 1, 0, d0 is
        // 15 and d1 is 0, so index 3 becomes 12. Equal ends skip the interpolation.
        const double v = d0 == d1 ? d0 : std::floor(d0 + (d1 - d0) * std::min(double(i), top) / top + 0.5);
        // Between the two ends, and a sample whatever the array holds.
        const double kept = std::clamp(v, std::min(d0, d1), std::max(d0, d1));
        // Converting a NaN or an out-of-range double to a byte is undefined, hence the 0 and the
        // clamp. With the pair 0, 2, sample 200 maps to 400 and is kept as 255.
        m_table[256 * t + i] = static_cast<uint8_t>(std::isnan(kept) ? 0 : std::clamp(kept, 0.0, 255.0));
      }
    }
  }

  const uint8_t* nextRow() override {
    const uint8_t* in = m_input.nextRow();
    if (m_tables == 1) {
      for (size_t i = 0; i < rowBytes; ++i) m_row[i] = m_table[in[i]];
    } else {
      // Samples are interleaved, so the remainder of the byte position picks the component's
      // table.
      for (size_t i = 0; i < rowBytes; ++i) m_row[i] = m_table[256 * (i % size_t(m_components)) + in[i]];
    }
    return m_row;
  }

 private:
  SampleStage& m_input;
  int32_t m_components;
  int32_t m_tables;
  uint8_t* m_table;
  uint8_t* m_row;
};

// Converts one row per call with a converter created once in the constructor. The channel count
// changes from the input's to the device's, so 100 pixels going from 3 to 4 components grow from
// 300 to 400 bytes, and the result needs its own buffer.
class ConvertStage final : public SampleStage {
 public:
  ConvertStage(TransientHeap& heap, SampleStage& input, const imaging::ColorSpace& space,
               const imaging::ColorSpace& device)
      : m_input(input), m_converter(space.create8BitConverter(heap, device, false)) {
    rect = input.rect;
    channels = device.components();
    m_inChannels = input.channels;
    rowBytes = size_t{imaging::checkedProduct(uint64_t(int64_t{rect.x1} - rect.x0), uint64_t(channels), 0xffffffffu, 6)};
    m_row = zeroedBytes(heap, rowBytes);
  }

  const uint8_t* nextRow() override {
    const uint8_t* in = m_input.nextRow();
    m_converter->convertPixels(m_row, channels, 1, in, m_inChannels, 1, rect.x1 - rect.x0);
    return m_row;
  }

 private:
  SampleStage& m_input;
  imaging::ChannelConverter* m_converter;
  int32_t m_inChannels;
  uint8_t* m_row;
};

// The reduced extent of [a0, a1) for a shift: a0 >> shift and
// ceil((a1 - a0) / 2^shift) more.
std::pair<int32_t, int32_t> reducedSpan(int32_t a0, int32_t a1, int32_t shift) {
  // Blocks are counted from a0 itself, not from multiples of 2^shift. For [5, 14) and shift 2,
  // first is 1 and the 9 pixels make (9 + 3) >> 2 = 3 blocks, giving [1, 4). The 64-bit sum cannot
  // overflow.
  const int32_t first = a0 >> shift;
  return {first, first + static_cast<int32_t>(((int64_t{a1} - a0) + (int64_t{1} << shift) - 1) >> shift)};
}

// Averages 2^shift x 2^shift blocks of every channel; a last partial block
// repeats its last column and row.
class AverageStage final : public SampleStage {
 public:
  AverageStage(TransientHeap& heap, SampleStage& input, int32_t shift) : m_input(input), m_shift(shift) {
    channels = input.channels;
    auto [x0, x1] = reducedSpan(input.rect.x0, input.rect.x1, shift);
    auto [y0, y1] = reducedSpan(input.rect.y0, input.rect.y1, shift);
    rect = IntRect{x0, y0, x1, y1};
    rowBytes = size_t{imaging::checkedProduct(uint64_t(int64_t{x1} - x0), uint64_t(channels), 0xffffffffu, 6)};
    m_inWidth = input.rect.x1 - input.rect.x0;
    m_rowsLeft = input.rect.y1 - input.rect.y0;
    // Left uncleared, as nextRow zeroes the sums before each output row.
    m_sums = static_cast<uint32_t*>(heap.alloc(imaging::checkedProduct(rowBytes, sizeof(uint32_t), 0xffffffffu, 6)));
    m_row = zeroedBytes(heap, rowBytes);
  }

  const uint8_t* nextRow() override {
    // One output row takes up to 2^shift input rows. Once the input runs out, `in` still points at
    // its last row, which is added again so that every sum has the full number of samples: 10 rows
    // at shift 2 end with rows 8, 9, 9, 9. No row is pulled after the last, so that pointer stays
    // usable.
    std::fill(m_sums, m_sums + rowBytes, 0u);
    const int32_t block = 1 << m_shift;
    const uint8_t* in = nullptr;
    for (int32_t r = 0; r < block; ++r) {
      if (m_rowsLeft > 0) {
        in = m_input.nextRow();
        --m_rowsLeft;
      }
      if (in != nullptr) addRow(in);
    }
    // Each sum holds 2^shift * 2^shift samples, so this shift is the division, rounding down: 1 +
    // 2 + 2 + 2 = 7 gives 1. At 255 a sample, 32-bit sums suffice up to a shift of 12.
    const int32_t total = 2 * m_shift;
    for (size_t i = 0; i < rowBytes; ++i) m_row[i] = static_cast<uint8_t>(m_sums[i] >> total);
    return m_row;
  }

 private:
  void addRow(const uint8_t* in) {
    // The common channel counts get loops with a constant pixel size; the sums are the same on
    // every path.
    switch (channels) {
      case 1:
        return addBlocks<1>(in);
      case 3:
        return addBlocks<3>(in);
      case 4:
        return addBlocks<4>(in);
      default:
        return addBlocks<0>(in);
    }
  }

  // addRow for pixels of N samples (0: of `channels`): the blocks wholly
  // inside the row in a loop without bounds, then the last partial block.
  template <size_t N>
  void addBlocks(const uint8_t* in) {
    const int32_t block = 1 << m_shift;
    const size_t n = N != 0 ? N : static_cast<size_t>(channels);
    const size_t columns = rowBytes / n;
    // Only blocks with all their columns present. An input 10 pixels wide at shift 2 has 3 output
    // columns, of which 2 are whole.
    const size_t whole = std::min(columns, static_cast<size_t>(m_inWidth >> m_shift));
    const uint8_t* pixel = in;
    uint32_t* sum = m_sums;
    for (size_t out = 0; out < whole; ++out, sum += n, pixel += size_t(block) * n) {
      for (size_t c = 0; c < n; ++c) {
        uint32_t total = sum[c];  // in a register: the samples' bytes may alias the sums
        for (int32_t k = 0; k < block; ++k) total += pixel[size_t(k) * n + c];
        sum[c] = total;
      }
    }
    for (size_t out = whole; out < columns; ++out) {
      for (int32_t k = 0; k < block; ++k) {
        // Holds x at the last pixel, so in that 10-pixel row the third block adds pixels 8, 9, 9,
        // 9.
        const int64_t x = std::min<int64_t>(int64_t(out) * block + k, m_inWidth - 1);
        for (size_t c = 0; c < n; ++c) m_sums[out * n + c] += in[size_t(x) * n + c];
      }
    }
  }

  SampleStage& m_input;
  int32_t m_shift;
  int32_t m_inWidth;
  int32_t m_rowsLeft;
  uint32_t* m_sums;
  uint8_t* m_row;
};

// Whether the samples of `space` must be converted before they are averaged.
bool convertsFirst(const imaging::ColorSpace& space) { return space.family() >= kFamilyIndexed; }

}  // namespace

// The reader keeps a reference to `data` and replaces its block as it goes, so `data` must outlive
// the pipeline and not be read elsewhere meanwhile.
SampleStage& streamRowReader(TransientHeap& heap, const ImageInfo& info, ImageData& data) {
  return make<StreamRowReader>(heap, heap, info, data);
}

SampleStage& memoryRowReader(TransientHeap& heap, const ImageInfo& info, const uint8_t* samples, size_t length) {
  return make<MemoryRowReader>(heap, heap, info, samples, length);
}

// Returns the last stage, the one the caller pulls rows from. That is `first` itself when nothing
// applies, as for a whole 8-bit image without colour key, Decode, conversion or reduction.
SampleStage& buildSamplePipeline(TransientHeap& heap, const ImageInfo& info, const imaging::ColorSpace* space,
                                 const imaging::ColorSpace* device, SampleStage& first,
                                 const SampleRequest& request) {
  SampleStage* stage = &first;
  const int32_t bitsPerPixel = info.bitsPerComponent * info.components;
  if (request.rect.x0 != first.rect.x0 || request.rect.y0 != first.rect.y0 || request.rect.x1 != first.rect.x1 ||
      request.rect.y1 != first.rect.y1) {
    // Cropping comes first, while the samples are still packed, so that later stages work only on
    // the pixels requested.
    stage = &make<CropStage>(heap, *stage, request.rect, bitsPerPixel);
  }
  const bool colorKey = info.colorKey != nullptr;
  if (colorKey) {
    (void)imaging::checkedProduct(uint64_t(uint32_t(info.width)), uint64_t(uint32_t(info.bitsPerComponent)), 0xffffffffu, 6);
    // From here on the row is a one-channel mask, so Decode and colour conversion are skipped
    // below.
    stage = &make<ColorKeyStage>(heap, heap, *stage, info);
  }
  if (info.bitsPerComponent != 8) {
    // The mask samples are 0 or all ones, which kNormal turns into 0 or 255; an inverting table
    // would swap shown and hidden pixels.
    const UnpackStage::Table table = colorKey       ? UnpackStage::kNormal
                                     : info.indexed ? UnpackStage::kIndexed
                                     : info.invertedDecode ? UnpackStage::kInverted
                                                           : UnpackStage::kNormal;
    stage = &make<UnpackStage>(heap, heap, *stage, info.bitsPerComponent, table);
  }
  // Where the unpack table has already inverted the samples, a Decode here would turn them back.
  // 8-bit samples bypass that table and get their inversion from this stage.
  if (info.decode != nullptr && !colorKey && (info.bitsPerComponent == 8 || !info.invertedDecode)) {
    stage = &make<DecodeStage>(heap, heap, *stage, info);
  }
  // Without a conversion the last stage keeps the image's own channel count, not the device's.
  const bool converts = !colorKey && info.maskKind != 3 && !info.imageMask && space != nullptr && device != nullptr;
  // Averaging palette indexes would give meaningless colours: 2 and 4 average to 3, an unrelated
  // entry. Such spaces are converted at full size.
  const bool early = converts && convertsFirst(*space);
  if (early) stage = &make<ConvertStage>(heap, heap, *stage, *space, *device);
  if (request.shift > 0) stage = &make<AverageStage>(heap, heap, *stage, request.shift);
  // The other spaces are converted after averaging, which leaves fewer pixels to convert: about a
  // sixteenth of them at shift 2.
  if (converts && !early) stage = &make<ConvertStage>(heap, heap, *stage, *space, *device);
  return *stage;
}

}  // namespace quorrin::pdf::render
