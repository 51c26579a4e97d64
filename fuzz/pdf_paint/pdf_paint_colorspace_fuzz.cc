// Reads every object of arbitrary bytes opened as a PDF as a colour space,
// with object 1 as the resources when it is a dictionary, and converts a few
// samples of each space built to RGB and gray, as bytes and as floats.
#include <cstddef>
#include <cstdint>

#include "../pdf/pdf_fuzz_support.h"
#include "pdf/colorspace/color_space_parser.h"
#include "pdf/colorspace/separation_color_space.h"
#include "raster/channel_converter.h"
#include "runtime/transient_heap.h"

namespace {

using namespace quorrin;
using namespace quorrin::pdf;

void convertSamples(const imaging::ColorSpace& space, const imaging::ColorSpace& destination,
                    TransientHeap& heap) {
  // The caller passes the same heap for each object and destination, so the mark is scoped to one
  // call.
  TransientHeapMark mark(heap);
  float floats[render::kMaxColorants]{};
  uint8_t bytes[render::kMaxColorants]{};
  // Four floats hold either result: three RGB values or one gray, as bytes or as floats.
  float out[4];
  for (int sample : {0, 1, 128, 255}) {
    // Stretches the samples over -1 to 2, so the float path also gets values outside 0 to 1: 0
    // gives -1, 128 about 0.51 and 255 gives 2.
    for (float& f : floats) f = static_cast<float>(sample) / 255.0f * 3.0f - 1.0f;
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(sample);
    // Only sample 1 passes true here; the other three pass false.
    space.create8BitConverter(heap, destination, sample == 1)
        ->convertPixel(reinterpret_cast<uint8_t*>(out), 1, bytes, 1);
    space.createFloatConverter(heap, destination, false)
        ->convertPixel(reinterpret_cast<uint8_t*>(out), 4, reinterpret_cast<uint8_t*>(floats), 4);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::withStore(data, size, false, [](store::Store& store) {
    store.openFileStructure();
    AppContext& context = store.context();
    TransientHeap heap(context, 4096, 1024);
    RCPtr<imaging::ColorSpace> rgb = imaging::getDeviceColorSpace(context, imaging::kFamilyRgb);
    RCPtr<imaging::ColorSpace> gray = imaging::getDeviceColorSpace(context, imaging::kFamilyGray);
    std::optional<store::Dictionary> resources;
    int32_t end = store.highestObjectNumber() + 1;
    // The end is exclusive: a highest number of 10 reads objects 1 to 10, and one of 500 stops
    // after 63.
    if (end > 64 || end < 0) end = 64;
    for (int32_t n = 1; n < end; ++n) {
      // Caught per object, so an ErrorRecord from one leaves the rest to be read.
      try {
        store::Object object = store.resolveReference({n, 0});
        // Set before the parse below, so object 1 is read with itself as resources, and later
        // objects keep them even if that parse throws.
        if (n == 1 && object.is(store::ObjectType::kDictionary)) resources.emplace(object);
        render::ColorSpaceRef result;
        render::colorSpaceFromObject(result, context, object, resources ? &*resources : nullptr);
        if (!result.space) continue;
        convertSamples(*result.space, *rgb, heap);
        convertSamples(*result.space, *gray, heap);
      } catch (const ErrorRecord&) {
      }
    }
  });
  return 0;
}
