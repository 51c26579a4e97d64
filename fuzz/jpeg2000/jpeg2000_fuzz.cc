// A JPEG 2000 codestream or JP2 file from arbitrary bytes: open, header
// queries and every tile decoded at full and lowest resolution and
// interleaved. Nothing may crash, hang or leak; errors are answers.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "codecs/jpeg2000/jp2k_image.h"

namespace {

uintptr_t newHandle(size_t size) {
  auto* record = static_cast<uintptr_t*>(std::calloc(3, sizeof(uintptr_t)));
  if (record == nullptr) return 0;
  record[2] = reinterpret_cast<uintptr_t>(std::malloc(size));
  if (record[2] == 0) {
    std::free(record);
    return 0;
  }
  return reinterpret_cast<uintptr_t>(record);
}
void* lockHandle(uintptr_t h) { return reinterpret_cast<void*>(reinterpret_cast<uintptr_t*>(h)[2]); }
int unlockHandle(uintptr_t) { return 0; }
int freeHandle(uintptr_t h) {
  if (h != 0) {
    std::free(reinterpret_cast<void*>(reinterpret_cast<uintptr_t*>(h)[2]));
    std::free(reinterpret_cast<void*>(h));
  }
  return 0;
}
void* allocate(size_t size) { return size > (64u << 20) ? nullptr : std::malloc(size); }
void release(void* p) { std::free(p); }
void* copy(void* d, const void* s, size_t n) { return std::memcpy(d, s, n); }
void* fill(void* d, int v, size_t n) { return std::memset(d, v, n); }

const JP2KMemFuncs kTable = {newHandle, lockHandle, unlockHandle, freeHandle, allocate, release, copy, fill};

// Images larger than this are opened but not decoded, to keep each run short.
constexpr int64_t kMaxSamples = int64_t{1} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  JP2KSetMemFuncs(&kTable);
  JP2KMemorySource source{data, static_cast<int64_t>(size), 0};
  JP2KImage image;
  if (image.open(&source, JP2KMemorySourceCallbacks()) != 0) return 0;
  const JP2KGeometry& g = image.geometry();
  const int64_t samples = (static_cast<int64_t>(g.width()) - g.xOrigin()) *
                          (static_cast<int64_t>(g.height()) - g.yOrigin()) * g.components();
  if (samples > kMaxSamples || image.numTiles() > 64) return 0;
  try {
    (void)image.getNumColorChannels();
  } catch (const JP2KErrorRecord&) {
    return 0;
  }
  for (int32_t t = 0; t < image.numTiles(); ++t) {
    JP2KImageData out;
    image.decodeRegion(t, image.numLevels(), 8, 255, 0, &out);
    image.decodeTile(t, 0, 16, 65535, 0);
  }
  return 0;
}
