#include "pdf/colorspace/separation_color_space.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "pdf/colorspace/color_space_internal.h"
#include "pdf/colorspace/color_space_parser.h"
#include "pdf/store/object.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::pdf::render {

using imaging::ChannelConverter;
using imaging::SampleType;
using store::ArrayReader;
using store::ObjectType;

namespace {

// The "All" colorant: the tint on every destination component, or its
// complement (1 - tint) when the destination is additive.
class AllColorantConverter final : public ChannelConverter {
 public:
  AllColorantConverter(SampleType type, int32_t components, bool decodeGamma, bool complement)
      : ChannelConverter(type, components, decodeGamma), m_complement(complement) {}

  void convertPixel(uint8_t* dst, int32_t dstStep, const uint8_t* src, int32_t) override {
    for (int32_t k = 0; k < m_components; ++k) {
      if (m_type == SampleType::kByte) {
        dst[k * dstStep] = m_complement ? static_cast<uint8_t>(~src[0]) : src[0];
      } else {
        float tint;
        std::memcpy(&tint, src, sizeof tint);
        float value = !(tint > 0) ? 0 : tint > 1 ? 1 : tint;
        if (m_complement) value = 1 - value;
        std::memcpy(dst + k * dstStep, &value, sizeof value);
      }
    }
    if (m_decodeGamma) decodeGammaPixel(dst, dstStep, dst, dstStep);
  }

 private:
  bool m_complement;
};

// The tints through the tint transform into colours of the alternate space,
// then the alternate's converter; a run of pixels goes to the alternate's
// converter in batches, so that its own run conversion serves them. A
// transform's result depends on its inputs alone, so results are kept: for
// a single byte tint all 256 as they are met, otherwise those of the tints
// converted last (a run of one colour evaluates the transform once). A tint
// whose evaluation raises is never kept, and raises again each time.
class TintTransformConverter final : public ChannelConverter {
 public:
  TintTransformConverter(TransientHeap& heap, Function& transform, ChannelConverter& next)
      : ChannelConverter(next.sampleType(), next.components(), next.decodeGamma()),
        m_transform(transform),
        m_next(next),
        m_sampleBytes(next.sampleType() == SampleType::kByte ? 1 : sizeof(float)),
        m_tintBytes(transform.inputs() * m_sampleBytes),
        m_colourBytes(transform.outputs() * m_sampleBytes),
        m_lastTints(static_cast<uint8_t*>(heap.alloc(m_tintBytes))),
        m_lastColour(static_cast<uint8_t*>(heap.alloc(m_colourBytes))),
        m_batch(static_cast<uint8_t*>(heap.alloc(kBatchPixels * m_colourBytes))) {
    if (m_sampleBytes == sizeof(float)) {
      m_rowTints = static_cast<float*>(heap.alloc(kBatchPixels * m_tintBytes));
      m_rowColours = static_cast<float*>(heap.alloc(kBatchPixels * m_colourBytes));
    }
    if (m_sampleBytes == 1 && transform.inputs() == 1) {
      m_byteColours = static_cast<uint8_t*>(heap.alloc(256 * m_colourBytes));
      m_byteKnown = static_cast<bool*>(heap.alloc(256 * sizeof(bool)));
      std::fill(m_byteKnown, m_byteKnown + 256, false);
    }
  }

  void convertPixel(uint8_t* dst, int32_t dstStep, const uint8_t* src, int32_t srcStep) override {
    m_next.convertPixel(dst, dstStep, alternateColour(src, srcStep), static_cast<int32_t>(m_sampleBytes));
  }

  void convertPixels(uint8_t* dst, int32_t dstPixelStep, int32_t dstStep, const uint8_t* src, int32_t srcPixelStep,
                     int32_t srcStep, int32_t count) override {
    forBatches(src, srcPixelStep, srcStep, count, [&](int32_t done, int32_t batch) {
      m_next.convertPixels(dst + ptrdiff_t{done} * dstPixelStep, dstPixelStep, dstStep, m_batch,
                           static_cast<int32_t>(m_colourBytes), static_cast<int32_t>(m_sampleBytes), batch);
    });
  }

  // The alternate colours of a row go to the alternate's own row form.
  void convertFloatRowToBytes(uint8_t* dst, const float* src, int32_t srcPixelStep, int32_t count) override {
    const auto floatBytes = static_cast<int32_t>(sizeof(float));
    forBatches(reinterpret_cast<const uint8_t*>(src), srcPixelStep * floatBytes, floatBytes, count,
               [&](int32_t done, int32_t batch) {
                 m_next.convertFloatRowToBytes(dst + ptrdiff_t{done} * m_components,
                                               reinterpret_cast<const float*>(m_batch),
                                               static_cast<int32_t>(m_transform.outputs()), batch);
               });
  }

 private:
  static constexpr int32_t kBatchPixels = 64;

  // Puts the alternate colours of up to kBatchPixels pixels at a time into
  // m_batch, then calls convert(first pixel, pixels) to pass them on.
  template <typename Convert>
  void forBatches(const uint8_t* src, int32_t srcPixelStep, int32_t srcStep, int32_t count, const Convert& convert) {
    for (int32_t done = 0; done < count; done += kBatchPixels) {
      const int32_t batch = std::min(kBatchPixels, count - done);
      const uint8_t* first = src + ptrdiff_t{done} * srcPixelStep;
      if (m_rowTints != nullptr) {
        transformFloatBatch(first, srcPixelStep, srcStep, batch);
      } else {
        for (int32_t i = 0; i < batch; ++i) {
          std::memcpy(m_batch + size_t(i) * m_colourBytes,
                      alternateColour(first + ptrdiff_t{i} * srcPixelStep, srcStep), m_colourBytes);
        }
      }
      convert(done, batch);
    }
  }

  // The alternate colours of `count` (at most kBatchPixels) pixels of float
  // tints into m_batch. Each tint that differs from the pixel's before goes
  // to the transform, all of them as one row, which a calculator function
  // runs far faster than point by point; a run of one tint is evaluated once.
  void transformFloatBatch(const uint8_t* src, int32_t srcPixelStep, int32_t srcStep, int32_t count) {
    const size_t inputs = m_tintBytes / sizeof(float);
    const size_t outputs = m_colourBytes / sizeof(float);
    // pointOf[i]: the row point of pixel i's colour, -1 for m_lastColour.
    static_assert(kBatchPixels <= 128, "row points are counted in int8_t");
    std::array<int8_t, kBatchPixels> pointOf;
    int32_t points = 0;
    const float* previous = m_lastKnown ? reinterpret_cast<const float*>(m_lastTints) : nullptr;
    for (int32_t i = 0; i < count; ++i) {
      float* tints = m_rowTints + size_t(points) * inputs;
      const uint8_t* pixel = src + ptrdiff_t{i} * srcPixelStep;
      for (size_t k = 0; k < inputs; ++k) std::memcpy(&tints[k], pixel + ptrdiff_t(k) * srcStep, sizeof(float));
      if (previous != nullptr && std::memcmp(tints, previous, m_tintBytes) == 0) {
        pointOf[size_t(i)] = i == 0 ? -1 : pointOf[size_t(i) - 1];
        continue;
      }
      pointOf[size_t(i)] = static_cast<int8_t>(points++);
      previous = tints;
    }
    m_lastKnown = false;
    evaluateFunctionRow(m_transform, m_rowColours, outputs, m_rowTints, inputs, size_t(points));
    for (int32_t i = 0; i < count; ++i) {
      const int32_t point = pointOf[size_t(i)];
      const void* colour = point < 0 ? static_cast<const void*>(m_lastColour) : m_rowColours + size_t(point) * outputs;
      std::memcpy(m_batch + size_t(i) * m_colourBytes, colour, m_colourBytes);
    }
    if (points > 0) {
      const int32_t last = pointOf[size_t(count) - 1];
      std::memcpy(m_lastTints, m_rowTints + size_t(last) * inputs, m_tintBytes);
      std::memcpy(m_lastColour, m_rowColours + size_t(last) * outputs, m_colourBytes);
    }
    m_lastKnown = true;
  }
  // The alternate colour of the tints at src (samples srcStep bytes apart),
  // one sample every m_sampleBytes bytes.
  const uint8_t* alternateColour(const uint8_t* src, int32_t srcStep) {
    if (m_byteColours != nullptr) {
      uint8_t* colour = m_byteColours + size_t{src[0]} * m_colourBytes;
      if (!m_byteKnown[src[0]]) {
        evaluate(colour, src);
        m_byteKnown[src[0]] = true;
      }
      return colour;
    }
    alignas(float) uint8_t tints[kMaxColorants * sizeof(float)];
    for (size_t k = 0; k * m_sampleBytes < m_tintBytes; ++k) {
      std::memcpy(tints + k * m_sampleBytes, src + ptrdiff_t(k) * srcStep, m_sampleBytes);
    }
    if (m_lastKnown && std::memcmp(tints, m_lastTints, m_tintBytes) == 0) return m_lastColour;
    m_lastKnown = false;
    evaluate(m_lastColour, tints);
    std::memcpy(m_lastTints, tints, m_tintBytes);
    m_lastKnown = true;
    return m_lastColour;
  }
  // The transform of the tints at `tints` (one sample every m_sampleBytes).
  void evaluate(uint8_t* colour, const uint8_t* tints) {
    if (m_sampleBytes == 1) {
      evaluateFunction(m_transform, colour, 1, tints, 1);
    } else {
      evaluateFunction(m_transform, reinterpret_cast<float*>(colour), sizeof(float),
                       reinterpret_cast<const float*>(tints), sizeof(float));
    }
  }

  Function& m_transform;
  ChannelConverter& m_next;
  size_t m_sampleBytes;
  size_t m_tintBytes;
  size_t m_colourBytes;
  uint8_t* m_lastTints;
  uint8_t* m_lastColour;
  bool m_lastKnown = false;
  uint8_t* m_batch;
  float* m_rowTints = nullptr;       // float samples: a batch's distinct tints
  float* m_rowColours = nullptr;     // and their colours
  uint8_t* m_byteColours = nullptr;  // 256 colours of a single byte tint
  bool* m_byteKnown = nullptr;
};

// The alternate space of element 2: a family name or a family array.
RCPtr<imaging::ColorSpace> alternateSpace(const ColorSpaceBuild& build, const ArrayReader& array,
                                          uint32_t flags) {
  const uint32_t alternateFlags = flags & kSixteenBitSamples;
  switch (array.typeAt(2)) {
    case ObjectType::kName: return createFamily(build, array.nameAt(2), nullptr, alternateFlags);
    case ObjectType::kArray: {
      ArrayReader alternate = array.arrayAt(2);
      return createFamily(build, alternate.nameAt(0), &alternate, alternateFlags);
    }
    default: raiseMalformedData();
  }
}

}  // namespace

SeparationColorSpace::SeparationColorSpace(int32_t colorants, const RCPtr<imaging::ColorSpace>& alternate,
                                           const RCPtr<Function>& transform, bool all)
    : DerivedColorSpace(kFamilySeparation, colorants), m_all(all) {
  m_alternate = alternate;
  m_transform = transform;
}

ChannelConverter* SeparationColorSpace::createConverter(TransientHeap& heap,
                                                        const imaging::ColorSpace& destination,
                                                        bool decodeGamma, SampleType type) const {
  if (m_all) {
    return heap.make<AllColorantConverter>(type, destination.components(), decodeGamma,
                                           !destination.isCmyk());
  }
  ChannelConverter* next = type == SampleType::kByte
                               ? m_alternate->create8BitConverter(heap, destination, decodeGamma)
                               : m_alternate->createFloatConverter(heap, destination, decodeGamma);
  return heap.make<TintTransformConverter>(heap, *m_transform, *next);
}

RCPtr<SeparationColorSpace> createSeparationSpace(const ColorSpaceBuild& build, const ArrayReader* array,
                                                  uint32_t flags) {
  if (array == nullptr) raiseMalformedData();
  RCPtr<imaging::ColorSpace> alternate = alternateSpace(build.nested(), *array, flags);

  uint32_t colorants = 1;
  bool all = false;
  if (array->typeAt(1) == ObjectType::kName) {
    all = array->nameAt(1) == "All";
  } else {
    ArrayReader names = array->arrayAt(1);
    colorants = names.count();
    all = colorants == 1 && names.nameAt(0) == "All";
  }
  if (colorants > kMaxColorants) raiseMalformedData();

  RCPtr<Function> transform;
  if (!all) {
    if (array->typeAt(3) == ObjectType::kName) {
      if (array->nameAt(3) != "Identity") raiseMalformedData();
      transform = createIdentityFunction(build.context, colorants);
    } else {
      transform = createFunction(build.context, array->objectAt(3));
    }
    // The transform reads one input per colorant: a function of fewer
    // inputs would leave the colour partly unread, one of more would read
    // past the tints a pixel holds.
    if (transform->inputs() != colorants ||
        transform->outputs() != static_cast<uint32_t>(alternate->components())) {
      raiseMalformedData();
    }
  }
  return newCounted<SeparationColorSpace>(build.context, static_cast<int32_t>(colorants), alternate,
                                          transform, all);
}

}  // namespace quorrin::pdf::render
