#pragma once

#include <cstdint>

#include "raster/color_space.h"
#include "runtime/counted.h"

namespace quorrin::pdf::render {

// Kinds of a parsed colour space. kUnresolved marks a descriptor not filled
// yet; the parser uses kResourceName internally for a name that is no family.
enum ColorSpaceKind : int32_t {
  kColorSpaceWithComponents = 1,  // device, calibrated, Lab, ICC-based, Separation, DeviceN
  kColorSpacePattern = 2,
  kColorSpaceIndexed = 4,
  kColorSpaceSpecial = 8,         // Separation or DeviceN, while parsing
  kColorSpaceUnresolved = 16,
};

// A colour space as the parser hands it out. The graphics state keeps the
// name an operator gave in a `content::ColorSpaceRecord` and resolves it into
// one of these on first use.
//
// `space` is the colour-space object: a raster device space (gray, RGB, CMYK
// or Lab, which calibrated and ICC-based spaces map onto), an
// IndexedColorSpace or a SeparationColorSpace; for a Pattern it is the
// underlying space, or empty. A default-constructed descriptor is on no
// clean-up chain, so it can live inside longer-lived objects.
struct ColorSpaceRef {
  int32_t kind = kColorSpaceUnresolved;
  RCPtr<imaging::ColorSpace> space;
  // The object's count; 1 for Indexed; a Pattern's underlying count or 0.
  int32_t components = 0;
  // A Separation whose colorant is "None", a DeviceN whose colorants are all
  // "None" (also none at all), or an Indexed or Pattern space over one.
  bool none = false;
  // A Pattern with an underlying space.
  bool underlying = false;
};

}  // namespace quorrin::pdf::render
