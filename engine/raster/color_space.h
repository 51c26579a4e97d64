#pragma once

#include <cstdint>

#include "raster/channel_converter.h"
#include "runtime/counted.h"

namespace quorrin {
class AppContext;
class TransientHeap;
}

namespace quorrin::imaging {

// The colour space of a raster, surface or paint source. Counted: held through
// RCPtr, destroyed with its last reference. Other colour spaces (the PDF
// renderer's) implement the same interface.
class ColorSpace : public CountedObject {
 public:
  ColorSpace(int32_t family, int32_t components) : m_family(family), m_components(components) {}

  // Same family and component count.
  [[nodiscard]] virtual bool sameColorSpace(const ColorSpace& other) const = 0;
  [[nodiscard]] virtual bool isCmyk() const { return false; }
  // Two integer queries that colour spaces with parameters (the PDF renderer's)
  // answer themselves; the base and the device spaces answer 0.
  [[nodiscard]] virtual int32_t integerQuery() const { return 0; }
  [[nodiscard]] virtual int32_t secondIntegerQuery() const { return 0; }
  // The word locating this space's parameter block: the extension plus the
  // offset of the block in the space (52 here, 56 for device spaces).
  [[nodiscard]] virtual intptr_t parameterBlock() const { return intptr_t{m_extension} + 52; }
  // An 8-bit converter from this space to `destination` in `heap`; raises
  // runtime code 5 for a pair without a conversion.
  [[nodiscard]] virtual ChannelConverter* create8BitConverter(TransientHeap& heap,
                                                              const ColorSpace& destination,
                                                              bool decodeGamma) const = 0;
  // The float converter for the same pairs.
  [[nodiscard]] virtual ChannelConverter* createFloatConverter(TransientHeap& heap,
                                                               const ColorSpace& destination,
                                                               bool decodeGamma) const = 0;

  [[nodiscard]] int32_t family() const { return m_family; }
  [[nodiscard]] int32_t components() const { return m_components; }
  [[nodiscard]] int32_t extension() const { return m_extension; }

 protected:
  // Added to the parameter block's offset; 0 for device spaces.
  int32_t m_extension = 0;

 private:
  int32_t m_family;
  int32_t m_components;
};

// Gray, RGB, CMYK and CIE L*a*b* (with an optional a*/b* range); any other
// family code makes a space with 0 components that converts to nothing.
class DeviceColorSpace final : public ColorSpace {
 public:
  explicit DeviceColorSpace(int32_t family, const LabRange& range = kDefaultLabRange)
      : ColorSpace(family, familyComponents(family)), m_range(validLabRange(range)) {}

  [[nodiscard]] bool sameColorSpace(const ColorSpace& other) const override {
    return other.family() == family() && other.components() == components();
  }
  [[nodiscard]] bool isCmyk() const override { return family() == kFamilyCmyk; }
  [[nodiscard]] intptr_t parameterBlock() const override { return intptr_t{m_extension} + 56; }
  [[nodiscard]] ChannelConverter* create8BitConverter(TransientHeap& heap, const ColorSpace& destination,
                                                      bool decodeGamma) const override;
  [[nodiscard]] ChannelConverter* createFloatConverter(TransientHeap& heap, const ColorSpace& destination,
                                                       bool decodeGamma) const override;
  [[nodiscard]] const LabRange& labRange() const { return m_range; }

 private:
  LabRange m_range;
};

// A reference to the device space of `family`. Gray (0), RGB (1) and CMYK (2)
// are made once per context and cached there; every other family gives a new
// space each call. Raises runtime code 0 when memory runs out.
[[nodiscard]] RCPtr<ColorSpace> getDeviceColorSpace(AppContext& context, int32_t family);

}  // namespace quorrin::imaging
