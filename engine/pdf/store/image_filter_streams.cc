// The JBIG2Decode and JPXDecode filters: whole-image codecs behind the filter
// chain. JBIG2 delivers the page bitmap as one block; JPX delivers one tile
// row of 8-bit samples per block, at the resolution the image code asks for.
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "codecs/jbig2/jbig2_decoder.h"
#include "codecs/jbig2/jbig2_memory.h"
#include "codecs/jpeg2000/jp2k_image.h"
#include "pdf/store/decode_stream.h"
#include "pdf/store/image_decoder_info.h"
#include "pdf/store/store.h"
#include "runtime/error_record.h"
#include "runtime/jp2k_memory.h"

namespace quorrin::pdf::filters {

WholeStreamBuffer::~WholeStreamBuffer() { freeBlock(m_context, m_buffer); }

void WholeStreamBuffer::append(const uint8_t* bytes, size_t length) {
  if (length > m_capacity - m_used) {
    size_t needed = m_used + length;
    if (needed < m_used || needed > std::numeric_limits<size_t>::max() / 3) raiseRuntimeError(kSizeOverflow);
    size_t capacity = needed * 3 / 2;
    auto* buffer = static_cast<uint8_t*>(allocOrRaise(m_context, capacity));
    if (m_used != 0) std::memcpy(buffer, m_buffer, m_used);
    freeBlock(m_context, m_buffer);
    m_buffer = buffer;
    m_capacity = capacity;
  }
  std::memcpy(m_buffer + m_used, bytes, length);
  m_used += length;
}

void WholeStreamBuffer::readAll(BlockStream& stream) {
  while (BlockRef block = stream.nextBlock()) {
    if (block->length() == 0) break;
    append(block->data(), block->length());
  }
}

namespace {

// ---------------------------------------------------------------------------
// JBIG2: the page is decoded at the first block, with the JBIG2Globals
// stream's segments; the block holds the page's rows, one bit per pixel.
class JBIG2FilterStream final : public BlockStream {
 public:
  explicit JBIG2FilterStream(AppContext& context) : BlockStream(context), m_globals(context), m_page(context) {}

  WholeStreamBuffer& globals() { return m_globals; }
  WholeStreamBuffer& page() { return m_page; }

  BlockRef nextBlock() override {
    if (m_done) return BlockRef();
    m_done = true;
    if (m_page.size() > std::numeric_limits<uint32_t>::max() || m_globals.size() > std::numeric_limits<uint32_t>::max()) {
      raiseRuntimeError(kSizeOverflow);
    }
    uint8_t* bitmap = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int result;
    {
      jbig2::JBIG2AllocationScope scope(context());
      jbig2::JBIG2Segment** segments = nullptr;
      uint32_t count = 0;
      result = jbig2::JBIG2DecodeStream(m_globals.data(), static_cast<uint32_t>(m_globals.size()), m_page.data(),
                                        static_cast<uint32_t>(m_page.size()), 0, &segments, &count, &bitmap,
                                        &width, &height);
      jbig2::JBIG2FreeSegments(segments, count);
    }
    if (result != 0 || bitmap == nullptr) return BlockRef();
    BitmapHolder holder{context(), bitmap};
    uint64_t rowBytes = (uint64_t{static_cast<uint32_t>(width)} + 7) / 8;
    uint64_t size = rowBytes * static_cast<uint32_t>(height);
    if (width < 0 || height < 0 || size > std::numeric_limits<uint32_t>::max()) raiseRuntimeError(kSizeOverflow);
    if (size == 0) return BlockRef();
    BlockRef block = newCounted<BufferBlock>(context(), context(), static_cast<size_t>(size));
    auto* buffer = static_cast<BufferBlock*>(block.get());
    std::memcpy(buffer->buffer(), bitmap, static_cast<size_t>(size));
    buffer->setLength(static_cast<size_t>(size));
    return block;
  }
  void rewind() override { m_done = false; }
  [[nodiscard]] bool atEnd() const override { return m_done; }
  [[nodiscard]] size_t footprint() const override { return sizeof(*this) + m_globals.capacity() + m_page.capacity(); }

 private:
  struct BitmapHolder {
    AppContext& context;
    uint8_t* bitmap;
    ~BitmapHolder() { context.memory().free(bitmap); }
  };

  WholeStreamBuffer m_globals;
  WholeStreamBuffer m_page;
  bool m_done = false;
};

// ---------------------------------------------------------------------------
// JPX: the codestream or JP2 file is read whole, then decoded one tile row
// per block. Decoder errors reach the PDF core as runtime codes.

[[noreturn]] void raiseDecoderCode(int32_t code) { raiseRuntimeError(jp2k::JP2KRuntimeCodeFor(code)); }

class JPXFilterStream final : public BlockStream, public ImageDecoderInfo {
 public:
  explicit JPXFilterStream(AppContext& context) : BlockStream(context), m_data(context) {}

  WholeStreamBuffer& data() { return m_data; }

  void open() {
    m_source = jp2k::JP2KMemorySource{m_data.data(), static_cast<int64_t>(m_data.size()), 0};
    jp2k::JP2KDecodeOptions options;
    options.convertSubsampledColour = true;
    int32_t result;
    try {
      result = m_image.open(&m_source, jp2k::JP2KMemorySourceCallbacks(), &options);
    } catch (const jp2k::JP2KErrorRecord& error) {
      result = error.code;
    }
    if (result != 0) raiseDecoderCode(result);
    if (m_image.hasPalette()) readPalette();
  }

  BlockRef nextBlock() override {
    if (m_done) return BlockRef();
    BlockRef block;
    try {
      block = decodeTileRow(m_nextRow);
    } catch (const jp2k::JP2KErrorRecord& error) {
      raiseDecoderCode(error.code);
    }
    ++m_nextRow;
    if (!block) m_done = true;
    return block;
  }
  void rewind() override {
    m_nextRow = 0;
    m_done = false;
  }
  [[nodiscard]] bool atEnd() const override { return m_done; }
  [[nodiscard]] size_t footprint() const override { return sizeof(*this) + m_data.capacity(); }

  // ImageDecoderInfo: the reduction is a power of two of at most the
  // decomposition levels; it holds until the stream goes.
  int32_t setScale(int32_t factor, int32_t* outWidth, int32_t* outHeight) override {
    int32_t discard = discardFor(factor);
    jp2k::JP2KRect rect = m_image.geometry().imageRectAtResolution(discard);
    if (outWidth != nullptr) *outWidth = rect.width();
    if (outHeight != nullptr) *outHeight = rect.height();
    m_reduction = 1 << discard;
    return m_reduction;
  }
  // A tile is reconstructed at four bytes a sample of each component, then
  // turned into 8-bit samples: colour under the component transform over
  // its own buffers, other components beside them; with more than one tile
  // a row, the band of the tile row is filled meanwhile. (The image code
  // lets the band before go before it asks for the next.)
  [[nodiscard]] uint64_t decodingBytes(int32_t factor) const override {
    const jp2k::JP2KGeometry& geometry = m_image.geometry();
    const int32_t discard = discardFor(factor);
    uint64_t tileArea = 0;
    uint64_t rowHeight = 0;
    for (int32_t row = 0; row < geometry.tilesDown(); ++row) {
      for (int32_t column = 0; column < geometry.tilesAcross(); ++column) {
        const jp2k::JP2KRect rect = geometry.tileRect(column, row).atResolution(discard);
        if (rect.empty()) continue;
        tileArea = std::max(tileArea, uint64_t(uint32_t(rect.width())) * uint32_t(rect.height()));
        rowHeight = std::max<uint64_t>(rowHeight, uint32_t(rect.height()));
      }
    }
    const auto channels = static_cast<uint64_t>(components());
    const auto planes = static_cast<uint64_t>(m_image.numComponents());
    const bool fused = m_image.canUseFastPath() && m_image.multiComponentTransform();
    const uint64_t band = rowHeight * uint32_t(std::max(geometry.imageRectAtResolution(discard).width(), 0)) * channels;
    return tileArea * (4 * planes + (fused ? planes - 3 : channels)) + (geometry.tilesAcross() > 1 ? band : 0);
  }
  // From now on the blocks carry the one non-colour (opacity) channel.
  bool selectOpacityChannel() override {
    m_opacityOnly = true;
    return true;
  }
  // Samples of at most 8 bits stay as coded (the first component's
  // precision is the index's).
  bool selectIndexSamples() override {
    m_sampleMaximum = (1 << std::clamp(m_image.geometry().component(0).depth, 1, 8)) - 1;
    return true;
  }
  [[nodiscard]] bool definesBitDepth() const override { return true; }
  // The palette is not applied: with one, the samples are its indexes.
  [[nodiscard]] bool suppliesIndex() const override { return m_image.hasPalette(); }
  [[nodiscard]] int32_t bitDepth() const override { return 8; }
  [[nodiscard]] int32_t colorFamily() const override;
  bool palette(int32_t& entries, int32_t& columns, const uint8_t*& bytes) const override {
    if (!m_image.hasPalette()) return false;
    entries = m_image.fileFormat().palette.entries;
    columns = m_image.fileFormat().palette.columns;
    bytes = m_palette.data();
    return true;
  }
  [[nodiscard]] bool usesSMaskInData() const override { return true; }
  [[nodiscard]] int32_t components() const override {
    if (m_opacityOnly) return 1;
    if (m_image.hasPalette()) return m_image.numComponents();
    if (m_image.numComponents() == 1) return 1;
    try {
      return std::min(m_image.getNumColorChannels(), m_image.numComponents());
    } catch (const jp2k::JP2KErrorRecord& error) {
      raiseDecoderCode(error.code);
    }
  }

 private:
  // Levels to drop for a reduction factor: the smallest n with 2^n >= factor,
  // at most the image's levels.
  int32_t discardFor(int32_t factor) const {
    int32_t n = 0;
    while (n < 30 && (int64_t{1} << n) < factor) ++n;
    return std::min(n, m_image.numLevels());
  }

  // The band of tile row `row` (whole image width at the chosen level), or
  // null after the last row.
  BlockRef decodeTileRow(int32_t row) {
    const jp2k::JP2KGeometry& geometry = m_image.geometry();
    if (row >= geometry.tilesDown()) return BlockRef();
    int32_t discard = discardFor(m_reduction);
    int32_t level = m_image.numLevels() - discard;
    jp2k::JP2KRect image = geometry.imageRectAtResolution(discard);
    BlockRef block;
    uint8_t* band = nullptr;
    size_t stride = 0;
    size_t bandSize = 0;
    int32_t firstX = 0;
    int32_t firstY = 0;
    size_t bytesPerPixel = 0;
    int32_t opacity = -1;
    for (int32_t column = 0; column < geometry.tilesAcross(); ++column) {
      int32_t tile = geometry.tileIndex(column, row);
      jp2k::JP2KImageData samples;
      int32_t result = m_image.decodeRegion(tile, level, 8, m_sampleMaximum, 0, &samples);
      if (result != 0) raiseDecoderCode(result);
      jp2k::JP2KRect rect = geometry.tileRect(column, row).atResolution(discard);
      if (column == 0) {
        firstX = rect.x0;
        firstY = rect.y0;
        if (m_opacityOnly) {
          opacity = opacityComponent();
          bytesPerPixel = 1;
        } else {
          // The colour channels; an opacity channel the decoder adds is
          // left out (it comes in opacity mode).
          bytesPerPixel = static_cast<size_t>(components());
        }
        uint64_t size = uint64_t{bytesPerPixel} * static_cast<uint32_t>(std::max(rect.height(), 0)) *
                        static_cast<uint32_t>(std::max(image.width(), 0));
        if (size > std::numeric_limits<uint32_t>::max()) raiseRuntimeError(kSizeOverflow);
        bandSize = static_cast<size_t>(size);
        if (bandSize == 0) return BlockRef();
        stride = bytesPerPixel * static_cast<size_t>(image.width());
        block = newCounted<BufferBlock>(context(), context(), bandSize);
        band = static_cast<BufferBlock*>(block.get())->buffer();
        std::memset(band, 0, bandSize);
        static_cast<BufferBlock*>(block.get())->setLength(bandSize);
      }
      if (m_opacityOnly) {
        jp2k::JP2KImageData* channel = opacity >= 0 ? m_image.tileSamples(opacity) : nullptr;
        if (channel != nullptr) placeTile(*channel, rect, firstX, firstY, 1, 1, band, bandSize, stride, image.width());
        continue;
      }
      const auto sourceChannels = static_cast<size_t>(m_image.regionChannels());
      if (!samples.hasData() || samples.bytesPerSample() != 1 || sourceChannels < bytesPerPixel) {
        continue;  // a tile without samples stays zero
      }
      placeTile(samples, rect, firstX, firstY, sourceChannels, bytesPerPixel, band, bandSize, stride, image.width());
    }
    return block;
  }

  // The palette's values as 8-bit components. At most 1024 entries of
  // columns of at most 8 bits (runtime code 2 otherwise).
  void readPalette() {
    const jp2k::JP2KPalette& p = m_image.fileFormat().palette;
    if (p.entries < 0 || p.entries > 1024 || p.columns <= 0 || p.depth.size() < static_cast<size_t>(p.columns) ||
        p.values.size() < static_cast<size_t>(p.entries) * static_cast<size_t>(p.columns)) {
      raiseMalformedData();
    }
    for (int32_t c = 0; c < p.columns; ++c) {
      if (p.depth[static_cast<size_t>(c)] < 1 || p.depth[static_cast<size_t>(c)] > 8) raiseMalformedData();
    }
    m_palette.resize(static_cast<size_t>(p.entries) * static_cast<size_t>(p.columns));
    for (size_t i = 0; i < m_palette.size(); ++i) {
      const int32_t top = (1 << p.depth[i % static_cast<size_t>(p.columns)]) - 1;
      const int32_t v = std::clamp(p.values[i], 0, top);
      m_palette[i] = static_cast<uint8_t>((v * 255 + top / 2) / top);
    }
  }

  // The component whose channel type is not colour (0), -1 when there is
  // none; more than one is refused with code 2.
  int32_t opacityComponent() const {
    int32_t found = -1;
    for (int32_t c = 0; c < m_image.numComponents(); ++c) {
      if (m_image.getChannelType(c) == 0) continue;
      if (found >= 0) raiseMalformedData();
      found = c;
    }
    return found;
  }

  // Copies the first `bytesPerPixel` of the `sourceChannels` interleaved
  // 8-bit samples of each pixel of a tile to its place in the band, within
  // the band and within the tile's samples.
  static void placeTile(const jp2k::JP2KImageData& samples, const jp2k::JP2KRect& rect, int32_t firstX, int32_t firstY,
                        size_t sourceChannels, size_t bytesPerPixel, uint8_t* band, size_t bandSize, size_t stride,
                        int32_t width) {
    if (!samples.hasData() || samples.bytesPerSample() != 1) return;
    int64_t left = rect.x0 - firstX;
    int64_t top = rect.y0 - firstY;
    int64_t columns = std::min<int64_t>(samples.width(), width - left);
    int64_t rows = std::min<int64_t>(samples.height(), static_cast<int64_t>(bandSize / stride) - top);
    if (left < 0 || top < 0 || columns <= 0 || rows <= 0) return;
    const auto* source = static_cast<const uint8_t*>(samples.samples());
    size_t sourceStride = sourceChannels * static_cast<size_t>(samples.width());
    for (int64_t y = 0; y < rows; ++y) {
      uint8_t* out = band + static_cast<size_t>(top + y) * stride + static_cast<size_t>(left) * bytesPerPixel;
      const uint8_t* in = source + static_cast<size_t>(y) * sourceStride;
      if (sourceChannels == bytesPerPixel) {
        std::memcpy(out, in, static_cast<size_t>(columns) * bytesPerPixel);
        continue;
      }
      for (int64_t x = 0; x < columns; ++x, out += bytesPerPixel, in += sourceChannels) {
        std::memcpy(out, in, bytesPerPixel);
      }
    }
  }

  WholeStreamBuffer m_data;
  jp2k::JP2KMemorySource m_source{};
  jp2k::JP2KImage m_image;
  int32_t m_reduction = 1;
  int32_t m_nextRow = 0;
  bool m_done = false;
  bool m_opacityOnly = false;
  int32_t m_sampleMaximum = 255;  // the 8-bit samples run over 0..this
  std::vector<uint8_t> m_palette;
};

// The family of a colour-channel count: one gray, three RGB, others CMYK.
int32_t familyOfCount(int32_t count) { return count == 1 ? 0 : count == 3 ? 1 : 2; }

int32_t JPXFilterStream::colorFamily() const {
  const int32_t count = m_image.hasPalette() ? m_image.fileFormat().palette.columns : components();
  int32_t family = familyOfCount(count);
  if (!m_image.isJP2()) return family;
  // The colour box of the smallest precedence, then approximation (0 counts
  // as 5); enumerated spaces other than these are not taken.
  const jp2k::JP2KColourSpec* chosen = nullptr;
  auto rank = [](int32_t v) { return v == 0 ? 5 : v; };
  for (const jp2k::JP2KColourSpec& spec : m_image.fileFormat().colourSpecs) {
    if (spec.method == 1) {
      switch (spec.enumCS) {
        case 0: case 12: case 14: case 15: case 16: case 17: case 19: break;
        default: continue;
      }
    } else if (spec.method != 2 && spec.method != 3) {
      continue;
    }
    if (chosen == nullptr || rank(spec.precedence) < rank(chosen->precedence) ||
        (rank(spec.precedence) == rank(chosen->precedence) &&
         rank(spec.approximation) < rank(chosen->approximation))) {
      chosen = &spec;
    }
  }
  // An ICC profile is not interpreted: the channel count names the space,
  // as for ICC-based colour spaces.
  if (chosen == nullptr || chosen->method != 1) return family;
  switch (chosen->enumCS) {
    case 14: case 19: raiseRuntimeError(kUnsupported);
    case 12: return 2;
    case 16: return 1;
    default: return 0;
  }
}

}  // namespace

void createJBIG2Decode(RCPtr<BlockStream>& chain, const store::Object& parameters, bool /*abbreviations*/,
                       ImageDecoderInfo** /*extra*/) {
  AppContext& context = chain->context();
  RCPtr<BlockStream> filter =
      RCPtr<BlockStream>::adopt(context, constructInBlock<JBIG2FilterStream>(context, context));
  auto* stream = static_cast<JBIG2FilterStream*>(filter.get());
  if (!parameters.isNull()) {
    store::Dictionary dictionary(parameters);  // code 2 when not a dictionary
    store::Object globals = dictionary.get("JBIG2Globals");
    if (!globals.isNull()) {
      store::Dictionary globalStream(globals);
      if (!globalStream.isStream() || globals.store() == nullptr) raiseMalformedData();
      RCPtr<BlockStream> data = globals.store()->openStreamData(globalStream, false);
      stream->globals().readAll(*data);
    }
  }
  stream->page().readAll(*chain);
  chain = filter;
}

void createJPXDecode(RCPtr<BlockStream>& chain, const store::Object& /*parameters*/, bool /*abbreviations*/,
                     ImageDecoderInfo** extra) {
  // The decoder allocates through the runtime's table unless the host
  // installed its own.
  if (jp2k::JP2KGetMemFuncs() == nullptr) jp2k::JP2KSetMemFuncs(&jp2kMemoryFunctions());
  AppContext& context = chain->context();
  RCPtr<BlockStream> filter = RCPtr<BlockStream>::adopt(context, constructInBlock<JPXFilterStream>(context, context));
  auto* stream = static_cast<JPXFilterStream*>(filter.get());
  stream->data().readAll(*chain);
  stream->open();
  if (extra != nullptr) *extra = stream;
  chain = filter;
}

}  // namespace quorrin::pdf::filters
