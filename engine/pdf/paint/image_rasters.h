#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "base/rect.h"
#include "pdf/store/object_reads.h"

namespace quorrin::pdf::render {

// What chose the raster of an image's samples: the image stream (its
// object), the fields of its description that choose the pipeline, the
// image pixels taken, the averaging, the decoded size and the device.
struct ImageRasterKey {
  uintptr_t object = 0;
  int64_t generation = 0;
  uint32_t role = 0;
  IntRect rect{0, 0, 0, 0};
  int32_t shift = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t device = 0;
  friend bool operator==(const ImageRasterKey& a, const ImageRasterKey& b) {
    return a.object == b.object && a.generation == b.generation && a.role == b.role && a.rect.x0 == b.rect.x0 &&
           a.rect.y0 == b.rect.y0 && a.rect.x1 == b.rect.x1 && a.rect.y1 == b.rect.y1 && a.shift == b.shift &&
           a.width == b.width && a.height == b.height && a.device == b.device;
  }
};

// The rows an image's sample pipeline delivered (cropped, unpacked,
// converted and averaged): `rect` in reduced image pixels, `rowBytes`
// apart, `channels` samples a pixel.
struct ImageRaster {
  std::vector<uint8_t> pixels;
  IntRect rect{0, 0, 0, 0};
  size_t rowBytes = 0;
  int32_t channels = 0;
};

// The rasters of the images a document's pages drew, so that an image drawn
// again at the same size (a scan's image shared by its pages, a page
// painted again) is not decoded and reduced again. Up to kBudgetBytes of
// rasters are kept, the least recently used going first; a raster is made
// again once an object its image read was edited. One per document, on its
// core thread.
class ImageRasters {
 public:
  static constexpr size_t kBudgetBytes = size_t{32} << 20;

  // The raster kept under `key`, or null; valid until the next keep.
  [[nodiscard]] const ImageRaster* find(const ImageRasterKey& key);
  // Keeps `raster` under `key`, made from the objects `reads` noted; one
  // larger than the budget is not kept (the caller need not copy it).
  void keep(const ImageRasterKey& key, const store::ObjectReads& reads, ImageRaster raster);

 private:
  struct Entry {
    ImageRasterKey key;
    store::ObjectReads reads;
    ImageRaster raster;
  };
  std::list<Entry> m_entries;  // most recently used first
  size_t m_bytes = 0;
};

}  // namespace quorrin::pdf::render
