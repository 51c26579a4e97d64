#pragma once

#include <cstdint>
#include <vector>

#include "pdf/colorspace/derived_color_space.h"
#include "runtime/counted.h"

namespace quorrin::pdf::store {
class Dictionary;
}

namespace quorrin::pdf::render {

// An Indexed colour space: one component, an index into a palette of
// hival + 1 colours of the base space. Its converters look a sample up in a
// table of the palette already converted to the destination space.
//
// A byte sample v gives palette entry min(v, hival); a float sample v gives
// entry min(floor(v), hival), negative values and NaN entry 0.
class IndexedColorSpace final : public DerivedColorSpace {
 public:
  // `palette` holds at least (hival + 1) x base components bytes; the caller
  // checked that, and hival in 0..255.
  IndexedColorSpace(const RCPtr<imaging::ColorSpace>& base, int32_t hival, const uint8_t* palette);

  [[nodiscard]] const imaging::ColorSpace& base() const { return *m_base; }
  [[nodiscard]] int32_t hival() const { return m_hival; }
  [[nodiscard]] const std::vector<uint8_t>& palette() const { return m_palette; }

 private:
  [[nodiscard]] imaging::ChannelConverter* createConverter(TransientHeap& heap,
                                                           const imaging::ColorSpace& destination,
                                                           bool decodeGamma,
                                                           imaging::SampleType type) const override;

  RCPtr<imaging::ColorSpace> m_base;
  int32_t m_hival;
  std::vector<uint8_t> m_palette;
};

// The Indexed space over `base` whose palette is the first (hival + 1) x
// base components bytes of `stream`'s data. Raises runtime code 2 for hival
// outside 0..255 and for data that is too short.
[[nodiscard]] RCPtr<IndexedColorSpace> readIndexedLookupStream(AppContext& context,
                                                               const RCPtr<imaging::ColorSpace>& base,
                                                               int32_t hival,
                                                               const store::Dictionary& stream);

}  // namespace quorrin::pdf::render
