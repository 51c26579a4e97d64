// Reads every object of arbitrary bytes opened as a PDF as a shading
// dictionary, with object 1 as the resources when it is a dictionary, and
// paints each shading built over a small device rectangle, as the "sh"
// operator and as a shading pattern, under a matrix that maps the page's 200
// units onto 48 pixels.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "../pdf/pdf_fuzz_support.h"
#include "pdf/shading/shading_source.h"
#include "raster/color_space.h"
#include "runtime/transient_heap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorrin;
  using namespace quorrin::pdf;
  fuzz::withStore(data, size, false, [](store::Store& store) {
    store.openFileStructure();
    AppContext& context = store.context();
    RCPtr<imaging::ColorSpace> rgb = imaging::getDeviceColorSpace(context, imaging::kFamilyRgb);
    std::optional<store::Dictionary> resources;
    constexpr int32_t kSize = 48;
    std::vector<uint8_t> colour(kSize * 3);
    std::vector<uint8_t> shape(kSize);
    int32_t end = store.highestObjectNumber() + 1;
    if (end > 64 || end < 0) end = 64;
    for (int32_t n = 1; n < end; ++n) {
      for (bool forSh : {true, false}) {
        TransientHeap& heap = context.transientHeap();
        TransientHeapMark mark(heap);
        try {
          store::Object object = store.resolveReference({n, 0});
          if (!object.is(store::ObjectType::kDictionary)) break;
          if (n == 1 && !resources) resources.emplace(object);
          const render::ShadingTarget target{IntRect{0, 0, kSize, kSize},
                                             imaging::Matrix{0.24f, 0, 0, -0.24f, 0, kSize}, rgb.get(), forSh};
          std::unique_ptr<render::ShadingSource> source = render::makeShadingSource(
              context, store::Dictionary(object), resources ? &*resources : nullptr, target);
          for (int32_t y = 0; source && y < kSize; ++y) source->row(y, 0, kSize, colour.data(), shape.data());
        } catch (const ErrorRecord&) {
        }
      }
    }
  });
  return 0;
}
