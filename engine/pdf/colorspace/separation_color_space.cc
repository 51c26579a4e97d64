#include "pdf/colorspace/separation_color_space.h"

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

// The tints through the tint transform into a scratch colour of the
// alternate space, then the alternate's converter.
class TintTransformConverter final : public ChannelConverter {
 public:
  TintTransformConverter(TransientHeap& heap, Function& transform, ChannelConverter& next)
      : ChannelConverter(next.sampleType(), next.components(), next.decodeGamma()),
        m_transform(transform), m_next(next),
        m_sampleBytes(next.sampleType() == SampleType::kByte ? 1 : sizeof(float)),
        m_scratch(static_cast<uint8_t*>(heap.alloc(size_t{transform.outputs()} * m_sampleBytes))) {}

  void convertPixel(uint8_t* dst, int32_t dstStep, const uint8_t* src, int32_t srcStep) override {
    if (m_type == SampleType::kByte) {
      evaluateFunction(m_transform, m_scratch, 1, src, static_cast<size_t>(srcStep));
    } else {
      evaluateFunction(m_transform, reinterpret_cast<float*>(m_scratch), sizeof(float),
                       reinterpret_cast<const float*>(src), static_cast<size_t>(srcStep));
    }
    m_next.convertPixel(dst, dstStep, m_scratch, static_cast<int32_t>(m_sampleBytes));
  }

 private:
  Function& m_transform;
  ChannelConverter& m_next;
  size_t m_sampleBytes;
  uint8_t* m_scratch;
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
