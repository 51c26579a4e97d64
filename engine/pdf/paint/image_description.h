#pragma once

#include <cstdint>

#include "pdf/colorspace/color_space_ref.h"
#include "pdf/content/inline_image.h"

namespace quorrin::pdf::filters {
class ImageDecoderInfo;
}

namespace quorrin::pdf::render {

// Fills `info` and `space` from the dictionary of an image XObject (keys in
// full or abbreviated). `decoder` is the description of the image's codec
// filter, or null. With `colorKeyComponents` 0 the Decode array is read;
// with n > 0 (the second pass of an image with a colour-key mask) the n
// pairs of "Mask" are read into `colorKey` instead. Arrays live in `heap`.
// Raises runtime code 2 for a malformed entry, a colour space that is not
// one with components or Indexed, and bits per component other than 1, 2,
// 4, 8 and 16; code 5 for a codec colour it cannot give.
void readImageInfo(ImageInfo& info, ColorSpaceRef& space, AppContext& context, const store::Dictionary& image,
                   const store::Dictionary* resources, TransientHeap& heap, filters::ImageDecoderInfo* decoder,
                   int32_t colorKeyComponents);

// The colour space of an inline image whose description the content parser
// built: `colorSpace` is its ColorSpace operand. Raises as readImageInfo.
void resolveImageColorSpace(const ImageInfo& info, ColorSpaceRef& space, AppContext& context,
                            const store::Object& colorSpace, const store::Dictionary* resources);

}  // namespace quorrin::pdf::render
