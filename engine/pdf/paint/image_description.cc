/*
 * Turns an image's dictionary, and its codec's description if there is one, into the size, depth,
 * mask kind, colour space and Decode or colour-key values that sampling needs. readImageInfo works
 * in dependent order: stencil masks leave early, and other images settle mask kind, depth and
 * colour space before the arrays are read. Inline images arrive with their description filled in,
 * so resolveImageColorSpace only finds the space and checks that the two agree. Malformed input
 * raises an error, which can leave the output arguments partly filled.
 */
#include "pdf/paint/image_description.h"

#include "pdf/colorspace/color_space_parser.h"
#include "pdf/colorspace/indexed_color_space.h"
#include "pdf/store/image_decoder_info.h"
#include "pdf/store/object.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::pdf::render {

using store::AbbreviatedName;
using store::Array;
using store::Dictionary;
using store::Object;
using store::ObjectType;

namespace {

// The colour the codec decodes to: its device family, as an Indexed space
// over it when the codec carries a palette.
void decoderColorSpace(ColorSpaceRef& space, AppContext& context, const filters::ImageDecoderInfo& decoder) {
  const int32_t family = decoder.colorFamily();
  if (family < 0) raiseMalformedData();
  RCPtr<imaging::ColorSpace> device = imaging::getDeviceColorSpace(context, family);
  int32_t entries = 0;
  int32_t columns = 0;
  const uint8_t* bytes = nullptr;
  if (decoder.palette(entries, columns, bytes)) {
    // The samples are 8-bit indexes: entries past 256 cannot be reached.
    if (columns != device->components() || entries < 1) raiseMalformedData();
    // A palette of 16 entries gives a highest index of 15, and one of 300 is cut to 255.
    space.space = newCounted<IndexedColorSpace>(context, device, std::min(entries, 256) - 1, bytes);
    space.kind = kColorSpaceIndexed;
    space.components = 1;
    return;
  }
  // The component count is read before the move, which leaves `device` empty.
  space.components = device->components();
  space.space = std::move(device);
  space.kind = kColorSpaceWithComponents;
}

// Whether the bits per component are a depth images have.
bool validDepth(int32_t bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16; }

// Needs both the depth and the space to be set. Both entry points call it, so inline images pass
// the same test as image XObjects.
void checkColor(const ImageInfo& info, const ColorSpaceRef& space) {
  if ((space.kind != kColorSpaceWithComponents && space.kind != kColorSpaceIndexed) ||
      !validDepth(info.bitsPerComponent)) {
    raiseMalformedData();
  }
}

}  // namespace

void readImageInfo(ImageInfo& info, ColorSpaceRef& space, AppContext& context, const Dictionary& image,
                   const Dictionary* resources, TransientHeap& heap, filters::ImageDecoderInfo* decoder,
                   int32_t colorKeyComponents) {
  const Object width = image.getByKeyIndex(AbbreviatedName::kWidth, true);
  const Object height = image.getByKeyIndex(AbbreviatedName::kHeight, true);
  if (!width.is(ObjectType::kInteger) || !height.is(ObjectType::kInteger)) raiseMalformedData();
  // Clearing first keeps values from an earlier image out of fields that this dictionary does not
  // set.
  info = ImageInfo{};
  info.width = width.integerValue();
  info.height = height.integerValue();
  // Only negative sizes are malformed. Zero passes here, and the painter then finds nothing to
  // draw.
  if (info.width < 0 || info.height < 0) raiseMalformedData();
  const Object mask = image.getByKeyIndex(AbbreviatedName::kImageMask, true);
  if (!mask.isNull()) {
    if (!mask.is(ObjectType::kBoolean)) raiseMalformedData();
    info.imageMask = mask.booleanValue();
  }
  info.interpolate = interpolates(image);
  space = ColorSpaceRef{};
  if (info.imageMask) {
    // A stencil has one bit and one component whatever the dictionary says. It returns with an
    // empty colour space, as it is painted in the fill colour.
    info.bitsPerComponent = 1;
    info.components = 1;
    readDecodeArray(info, image.getByKeyIndex(AbbreviatedName::kDecode, true), heap);
    return;
  }
  const Object colorMask = image.get("Mask");
  // The order sets which mask wins: opacity in the codec's data, then "SMask", then "Mask". An
  // image with both an "SMask" and a "Mask" array gets kind 3, and the array is ignored.
  if (decoder != nullptr && decoder->usesSMaskInData() && image.getIntegerOrDefault("SMaskInData", 0) != 0) {
    info.maskKind = 3;
  } else if (!image.get("SMask").isNull()) {
    info.maskKind = 3;
  } else if (!colorMask.isNull()) {
    // An array holds colour-key ranges (kind 2); any other "Mask" value is taken as a separate
    // mask image (kind 1).
    info.maskKind = colorMask.is(ObjectType::kArray) ? 2 : 1;
  }
  if (decoder != nullptr && decoder->definesBitDepth()) {
    // When the codec defines the depth the dictionary's entry is not read, so it may be absent;
    // otherwise a missing or non-integer entry raises.
    info.bitsPerComponent = decoder->bitDepth();
  } else {
    const Object bits = image.getByKeyIndex(AbbreviatedName::kBitsPerComponent, true);
    if (!bits.is(ObjectType::kInteger)) raiseMalformedData();
    info.bitsPerComponent = bits.integerValue();
  }
  const Object named = image.getByKeyIndex(AbbreviatedName::kColorSpace, true);
  if (named.isNull()) {
    if (decoder == nullptr) raiseMalformedData();
    decoderColorSpace(space, context, *decoder);
    // This flag becomes part of the key under which the painter keeps rasters, so samples in the
    // codec's own colour are not mixed up with others from the same stream.
    info.decoderColor = true;
  } else {
    colorSpaceFromObject(space, context, named, resources);
    // A codec's samples are indexes of this space as they are coded.
    if (decoder != nullptr && space.kind == kColorSpaceIndexed) decoder->selectIndexSamples();
  }
  checkColor(info, space);
  info.components = space.components;
  info.indexed = space.kind == kColorSpaceIndexed;
  info.colorSpaceKind = space.kind;
  if (colorKeyComponents > 0) {
    // A stronger mask may have outranked the colour key, and then there are no ranges to read.
    if (info.maskKind != 2) return;
    const Array ranges(colorMask);
    const auto n = static_cast<uint32_t>(2 * colorKeyComponents);
    // Each component needs a low and a high value: an RGB image must list exactly 6 numbers, an
    // Indexed one 2.
    if (ranges.count() != n) raiseMalformedData();
    info.colorKey = static_cast<int32_t*>(heap.alloc(n * sizeof(int32_t)));
    for (uint32_t i = 0; i < n; ++i) {
      const Object value = ranges.get(i);
      if (!value.is(ObjectType::kInteger)) raiseMalformedData();
      info.colorKey[i] = value.integerValue();
    }
    return;
  }
  // Decode is read last, when `info` already holds the depth, the component count and the indexed
  // flag.
  readDecodeArray(info, image.getByKeyIndex(AbbreviatedName::kDecode, true), heap);
}

void resolveImageColorSpace(const ImageInfo& info, ColorSpaceRef& space, AppContext& context,
                            const Object& colorSpace, const Dictionary* resources) {
  space = ColorSpaceRef{};
  // A stencil has no colour space of its own, so `space` stays empty.
  if (info.imageMask) return;
  colorSpaceFromObject(space, context, colorSpace, resources);
  checkColor(info, space);
  // The samples are unpacked by the component count in `info`. A description with 1 component and
  // a space with 3 would misread each row, so a mismatch raises.
  if (space.components != info.components) raiseMalformedData();
}

}  // namespace quorrin::pdf::render
