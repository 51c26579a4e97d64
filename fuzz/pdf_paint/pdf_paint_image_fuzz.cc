// Paints every image XObject of arbitrary bytes opened as a PDF (each
// stream object whose Subtype is Image) into a small RGB bitmap under
// three matrices (upright, rotated and sheared, shrunk far), with object 1
// as the resources when it is a dictionary, and paints the first page,
// whose content may hold inline images.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "../pdf/pdf_fuzz_support.h"
#include "pdf/paint/image_painter.h"
#include "pdf/paint/page_painter.h"
#include "raster/color_space.h"
#include "runtime/transient_heap.h"

namespace {

using namespace quorrin;
using namespace quorrin::pdf;

constexpr int32_t kSize = 32;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::withStore(data, size, false, [](store::Store& store) {
    store.openFileStructure();
    AppContext& context = store.context();
    std::vector<uint8_t> pixels(kSize * kSize * 3, 255);
    const quorrin::imaging::PageTarget target{pixels.data(), kSize * 3, kSize, kSize, 3, {0, 1, 2}, false};
    const RCPtr<imaging::ColorSpace> rgb = imaging::getDeviceColorSpace(context, imaging::kFamilyRgb);
    const uint8_t fill[3] = {0, 0, 255};
    const imaging::Matrix matrices[] = {{30, 0, 0, -30, 1, 31}, {20, 12, -9, 25, 10, 2}, {0.5f, 0, 0, 0.25f, 3, 3}};
    std::optional<store::Dictionary> resources;
    int32_t end = store.highestObjectNumber() + 1;
    if (end > 64 || end < 0) end = 64;
    for (int32_t n = 1; n < end; ++n) {
      try {
        const store::Object object = store.resolveReference({n, 0});
        if (n == 1 && object.is(store::ObjectType::kDictionary)) resources.emplace(object);
        if (!object.is(store::ObjectType::kDictionary)) continue;
        const store::Dictionary image(object);
        const store::Object subtype = image.get("Subtype");
        if (!image.isStream() || !subtype.is(store::ObjectType::kName) || subtype.nameText() != "Image") continue;
        for (const imaging::Matrix& matrix : matrices) {
          TransientHeapMark mark(context.transientHeap());
          const imaging::PaintArea area{&target, {0, 0, kSize, kSize}, nullptr, nullptr, false};
          const render::ImagePaint paint{&context, area, rgb.get(), matrix, 0.75f, fill, nullptr};
          render::paintImageXObject(paint, image, resources ? &*resources : nullptr);
        }
      } catch (const ErrorRecord&) {
      }
    }
    if (store.pages().pageCount() > 0) {
      render::drawPageContent(store, store.pages().pageDictionary(0), imaging::Matrix{1, 0, 0, -1, 0, kSize}, target);
    }
  });
  return 0;
}
