#pragma once

#include <cstdint>
#include <string_view>

#include "pdf/colorspace/color_space_ref.h"

namespace quorrin {
class AppContext;
}

namespace quorrin::pdf::store {
class ArrayReader;
class Dictionary;
class Object;
}  // namespace quorrin::pdf::store

namespace quorrin::pdf::render {

// Creation flags, passed down while a colour space is built.
enum ColorSpaceFlags : uint32_t {
  kInlineImageNames = 1,   // the inline-image abbreviations G, RGB, CMYK and I are accepted
  kSpecialFamilies = 2,    // Separation and DeviceN may be created
  kSixteenBitSamples = 4,  // image data of 16 bits per component
  kResolvingDefault = 8,   // building a DefaultGray/RGB/CMYK replacement
};

// Parses the colour space named `name` into `result`: a family name, or with
// `array` the array whose element 0 is that name, or the name of an entry of
// `resources`' "ColorSpace" dictionary. A kind in `disallowedKinds` (a mask
// of ColorSpaceKind bits) is refused. DefaultGray, DefaultRGB and
// DefaultCMYK of the resources replace the device families when their
// component count fits. Embedded ICC profiles are not interpreted: an
// ICCBased space becomes its "Alternate", or the device space of its "N".
// Raises runtime code 2 for unknown names, refused kinds and malformed
// arrays, and passes on the errors of functions and streams it reads.
void parseColorSpace(ColorSpaceRef& result, AppContext& context, std::string_view name,
                     const store::Dictionary* resources, const store::ArrayReader* array,
                     uint32_t flags, int32_t disallowedKinds);

// A colour space given as an object: a name, or an array whose element 0 is
// a name; abbreviations and Separation/DeviceN accepted. Raises runtime code
// 2 for any other object and as parseColorSpace does.
void colorSpaceFromObject(ColorSpaceRef& result, AppContext& context, const store::Object& object,
                          const store::Dictionary* resources);

}  // namespace quorrin::pdf::render
