#pragma once

#include <cstdint>

namespace compositetest {

// x moved towards y by the weight w (0..255), rounded as the imaging core's
// byte arithmetic does: x·255 + (y - x)·w + 128, then (o + (o >> 8)) >> 8.
inline uint8_t moveTowards(int x, int y, int w) {
  const int o = x * 255 + (y - x) * w + 128;
  return uint8_t((o + (o >> 8)) >> 8);
}

}  // namespace compositetest
