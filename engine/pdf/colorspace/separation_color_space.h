#pragma once

#include <cstdint>

#include "pdf/colorspace/derived_color_space.h"
#include "runtime/counted.h"
#include "pdf/functions/function_object.h"

namespace quorrin::pdf::store {
class ArrayReader;
}

namespace quorrin::pdf::render {

struct ColorSpaceBuild;

// The most colorants a DeviceN space may name (ISO 32000-1 C.2 allows 32).
inline constexpr uint32_t kMaxColorants = 32;

// A Separation (one colorant) or DeviceN (n colorants) colour space: its
// tints become colours of the alternate space through the tint transform.
// The colorant "All" alone needs no transform: its tint is painted on every
// component of the destination.
//
// Converters run the tints through the transform, then the alternate's
// converter to the destination; for "All" they put the tint on every
// destination component of a subtractive destination, its complement on
// those of an additive one. A converter refers to this space's transform: it
// must not outlive the space.
class SeparationColorSpace final : public DerivedColorSpace {
 public:
  // `transform` is empty exactly when `all` is set; otherwise it has
  // `colorants` inputs and as many outputs as the alternate has components.
  SeparationColorSpace(int32_t colorants, const RCPtr<imaging::ColorSpace>& alternate,
                       const RCPtr<Function>& transform, bool all);

  [[nodiscard]] const imaging::ColorSpace& alternate() const { return *m_alternate; }
  [[nodiscard]] Function* transform() const { return m_transform.get(); }
  [[nodiscard]] bool all() const { return m_all; }

 private:
  [[nodiscard]] imaging::ChannelConverter* createConverter(TransientHeap& heap,
                                                           const imaging::ColorSpace& destination,
                                                           bool decodeGamma,
                                                           imaging::SampleType type) const override;

  RCPtr<imaging::ColorSpace> m_alternate;
  RCPtr<Function> m_transform;
  bool m_all;
};

// The colour space of a [/Separation name alternate tintTransform] or
// [/DeviceN [names] alternate tintTransform] array. The alternate is built
// with only the sixteen-bit bit of `flags`; the transform is "Identity" or a
// function whose input count equals the colorants and whose output count
// equals the alternate's components; at most kMaxColorants colorants.
// Raises runtime code 2 otherwise, and
// passes on the errors of the alternate and of the function.
[[nodiscard]] RCPtr<SeparationColorSpace> createSeparationSpace(const ColorSpaceBuild& build,
                                                                const store::ArrayReader* array,
                                                                uint32_t flags);

}  // namespace quorrin::pdf::render
