#pragma once

#include <cstdint>

#include "raster/color_space.h"

namespace quorrin::pdf::render {

// Family codes of the colour spaces built here on top of the raster families
// (gray 0, RGB 1, CMYK 2, Lab 6).
inline constexpr int32_t kFamilyIndexed = 100;
inline constexpr int32_t kFamilySeparation = 101;

// The colour spaces made here (Indexed, Separation/DeviceN): each is equal
// only to itself and builds its byte and float converters in one place.
class DerivedColorSpace : public imaging::ColorSpace {
 public:
  using imaging::ColorSpace::ColorSpace;

  [[nodiscard]] bool sameColorSpace(const imaging::ColorSpace& other) const final {
    return &other == this;
  }
  [[nodiscard]] imaging::ChannelConverter* create8BitConverter(TransientHeap& heap,
                                                               const imaging::ColorSpace& destination,
                                                               bool decodeGamma) const final {
    return createConverter(heap, destination, decodeGamma, imaging::SampleType::kByte);
  }
  [[nodiscard]] imaging::ChannelConverter* createFloatConverter(TransientHeap& heap,
                                                                const imaging::ColorSpace& destination,
                                                                bool decodeGamma) const final {
    return createConverter(heap, destination, decodeGamma, imaging::SampleType::kFloat);
  }

 protected:
  // The converter of samples of `type` to `destination`, in `heap`. Raises
  // runtime code 5 when the destination cannot be reached.
  [[nodiscard]] virtual imaging::ChannelConverter* createConverter(TransientHeap& heap,
                                                                   const imaging::ColorSpace& destination,
                                                                   bool decodeGamma,
                                                                   imaging::SampleType type) const = 0;
};

}  // namespace quorrin::pdf::render
