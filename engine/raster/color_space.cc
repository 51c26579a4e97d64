/*
 * Picks channel converters for device colour spaces by the family codes of source and destination,
 * and hands out the device spaces themselves. Spaces without components are refused before a
 * converter is requested. Cached spaces live in slots of the AppContext, filled on first request.
 */
#include "raster/color_space.h"

#include "runtime/app_context.h"
#include "runtime/error_record.h"

namespace quorrin::imaging {

ChannelConverter* DeviceColorSpace::create8BitConverter(TransientHeap& heap,
                                                        const ColorSpace& destination,
                                                        bool decodeGamma) const {
  if (components() == 0 || destination.components() == 0) raiseRuntimeError(kUnsupported);
  return createChannelConverter(heap, SampleType::kByte, family(), destination.family(), decodeGamma);
}

ChannelConverter* DeviceColorSpace::createFloatConverter(TransientHeap& heap,
                                                         const ColorSpace& destination,
                                                         bool decodeGamma) const {
  if (components() == 0 || destination.components() == 0) raiseRuntimeError(kUnsupported);
  return createChannelConverter(heap, SampleType::kFloat, family(), destination.family(),
                                decodeGamma, m_range);
}

RCPtr<ColorSpace> getDeviceColorSpace(AppContext& context, int32_t family) {
  // Must precede the slot access: a family of -1 cast to size_t would become a huge index.
  if (family < kFamilyGray || family > kFamilyCmyk) {
    return newCounted<DeviceColorSpace>(context, family);
  }
  RCPtr<CountedObject>& slot = context.deviceColorSpace(static_cast<size_t>(family));
  if (!slot) {
    RCPtr<DeviceColorSpace> made = newCounted<DeviceColorSpace>(context, family);
    slot = made;
  }
  return RCPtr<ColorSpace>::share(context, static_cast<ColorSpace*>(slot.get()));
}

}  // namespace quorrin::imaging
