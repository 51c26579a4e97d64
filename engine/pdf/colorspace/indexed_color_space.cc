/*
 * Implements Indexed colour spaces, whose samples are positions in a palette of base-space
 * colours. The space keeps its own copy of the palette bytes. Creating a converter runs each
 * palette entry through the base space's converter once and stores the results in a table, so
 * converting a pixel is only a clamped lookup. Palettes held in a stream are first gathered from
 * its blocks and then passed to the same constructor.
 */
#include "pdf/colorspace/indexed_color_space.h"

#include <cmath>
#include <cstring>

#include "runtime/block.h"
#include "pdf/store/object.h"
#include "pdf/store/store.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::pdf::render {

namespace {

using imaging::ChannelConverter;
using imaging::SampleType;

// Looks a sample up in the palette converted to the destination: entry
// index x entryBytes holds the destination components of that index.
class IndexedLookupConverter final : public ChannelConverter {
 public:
  IndexedLookupConverter(SampleType type, int32_t components, bool decodeGamma, int32_t hival,
                         const uint8_t* table)
      : ChannelConverter(type, components, decodeGamma), m_hival(static_cast<uint32_t>(hival)),
        m_table(table) {}

  void convertPixel(uint8_t* dst, int32_t dstStep, const uint8_t* src, int32_t) override {
    if (m_type == SampleType::kByte) {
      // An index beyond the palette takes the last entry: with hival 3, sample 9 reads entry 3.
      const uint8_t* entry = m_table + size_t{std::min<uint32_t>(src[0], m_hival)} * m_components;
      for (int32_t k = 0; k < m_components; ++k) dst[k * dstStep] = entry[k];
      return;
    }
    float value;
    // Samples arrive as raw bytes that need not be aligned for a float, hence the copy.
    std::memcpy(&value, src, sizeof value);
    const uint8_t* entry = m_table + size_t{floatIndex(value)} * m_components * sizeof(float);
    for (int32_t k = 0; k < m_components; ++k) {
      std::memcpy(dst + k * dstStep, entry + k * sizeof(float), sizeof(float));
    }
  }

 private:
  // floor(v) as an index: negative values and NaN give 0, large ones hival.
  [[nodiscard]] uint32_t floatIndex(float v) const {
    // Written as a negation so that NaN, which fails every comparison, also lands on 0. Both
    // limits are tested before the cast, which is undefined for values out of range; 2.7 gives 2.
    if (!(v >= 1.0f)) return 0;
    if (v >= static_cast<float>(m_hival)) return m_hival;
    return static_cast<uint32_t>(std::floor(v));
  }

  uint32_t m_hival;
  const uint8_t* m_table;
};

// The base space's value of palette byte `b` of component `k`: [0, 1] for
// device components; for Lab, L* in [0, 100] and a*, b* across their ranges.
float paletteValue(const imaging::ColorSpace& base, int32_t k, uint8_t b) {
  const float unit = b / 255.0f;
  if (base.family() != imaging::kFamilyLab) return unit;
  const imaging::LabRange& range = static_cast<const imaging::DeviceColorSpace&>(base).labRange();
  switch (k) {
    case 0: return unit * 100;
    // With a range of -100 to 100, byte 0 gives -100, byte 51 gives -100 + 0.2 x 200 = -60 and
    // byte 255 gives 100.
    case 1: return range.aMin + unit * (range.aMax - range.aMin);
    default: return range.bMin + unit * (range.bMax - range.bMin);
  }
}

}  // namespace

// The palette must hold (hival + 1) x base components bytes; nothing is checked here, so the
// callers do it first.
IndexedColorSpace::IndexedColorSpace(const RCPtr<imaging::ColorSpace>& base, int32_t hival,
                                     const uint8_t* palette)
    : DerivedColorSpace(kFamilyIndexed, 1), m_hival(hival) {
  m_base = base;
  m_palette.assign(palette, palette + size_t(hival + 1) * size_t(base->components()));
}

ChannelConverter* IndexedColorSpace::createConverter(TransientHeap& heap,
                                                     const imaging::ColorSpace& destination,
                                                     bool decodeGamma, SampleType type) const {
  const bool bytes = type == SampleType::kByte;
  ChannelConverter* base = bytes ? m_base->create8BitConverter(heap, destination, decodeGamma)
                                 : m_base->createFloatConverter(heap, destination, decodeGamma);
  const size_t b = size_t(m_base->components());
  const size_t sampleBytes = bytes ? 1 : sizeof(float);
  // base->components() is the converter's count, that of the destination, unlike b: float entries
  // for CMYK take 4 x 4 = 16 bytes.
  const size_t entryBytes = size_t(base->components()) * sampleBytes;
  auto* table = static_cast<uint8_t*>(heap.alloc(size_t(m_hival + 1) * entryBytes));
  // The table is allocated before the mark and the scratch entry after it, so restoring the mark
  // releases the scratch and keeps the table for the converter.
  TransientHeapMark mark(heap);
  auto* entry = static_cast<uint8_t*>(heap.alloc(b * sizeof(float)));
  for (int32_t i = 0; i <= m_hival; ++i) {
    const uint8_t* palette = m_palette.data() + size_t(i) * b;
    // The byte converter takes palette bytes as they are; the float converter needs them scaled to
    // the base space's own value ranges first.
    if (!bytes) {
      for (size_t k = 0; k < b; ++k) {
        float value = paletteValue(*m_base, static_cast<int32_t>(k), palette[k]);
        std::memcpy(entry + k * sizeof(float), &value, sizeof value);
      }
      palette = entry;
    }
    base->convertPixel(table + size_t(i) * entryBytes, static_cast<int32_t>(sampleBytes), palette,
                       static_cast<int32_t>(sampleBytes));
  }
  mark.restore();
  return heap.make<IndexedLookupConverter>(type, base->components(), decodeGamma, m_hival, table);
}

RCPtr<IndexedColorSpace> readIndexedLookupStream(AppContext& context,
                                                 const RCPtr<imaging::ColorSpace>& base, int32_t hival,
                                                 const store::Dictionary& stream) {
  // Comes before the size computation, which relies on hival + 1 lying between 1 and 256.
  if (hival < 0 || hival > 255) raiseMalformedData();
  store::Store* owner = stream.store();
  if (owner == nullptr) raiseMalformedData();
  const size_t needed = size_t(hival + 1) * size_t(base->components());
  RCPtr<BlockStream> data = owner->openStreamData(stream, false);
  std::vector<uint8_t> palette;
  palette.reserve(needed);
  while (palette.size() < needed) {
    BlockRef block = data->nextBlock();
    // A stream that ends before the palette is full is refused, not padded.
    if (!block) raiseMalformedData();
    // Only what is still needed is taken: for 768 bytes, two blocks of 512 contribute 512 and 256.
    size_t take = std::min(block->length(), needed - palette.size());
    palette.insert(palette.end(), block->data(), block->data() + take);
  }
  return newCounted<IndexedColorSpace>(context, base, hival, palette.data());
}

}  // namespace quorrin::pdf::render
