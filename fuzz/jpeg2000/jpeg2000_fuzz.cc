// A JPEG 2000 codestream or JP2 file from arbitrary bytes: open (through the
// client wrapper for inputs of odd length), header queries and every tile
// decoded at full and lowest resolution and interleaved, the whole
// codestream in stream order, then again from kept decoding state. Nothing may crash, hang or leak; errors are answers.
#include <cstdint>

#include "codecs/jpeg2000/jp2k_image.h"

namespace {

namespace jp2k = quorrin::jp2k;

// Each input is decoded five times over (every tile at two levels, the
// whole codestream, twice from kept state): images of more samples than this
// are opened but not decoded, and longer inputs are left alone, so that one
// run stays in the milliseconds and the target covers something in the few
// seconds the CI gives it. Coverage of the decoder does not need more than a
// few hundred code-blocks.
constexpr int64_t kMaxSamples = int64_t{1} << 16;
constexpr size_t kMaxInputBytes = size_t{1} << 14;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInputBytes) return 0;
  jp2k::JP2KSetMemFuncs(&jp2k::JP2KPlainMemFuncs());
  jp2k::JP2KMemorySource source{data, static_cast<int64_t>(size), 0};
  jp2k::JP2KImage image;
  const int32_t opened = size % 2 == 1 ? image.openWithCallbacks(&source, jp2k::JP2KMemorySourceCallbacks())
                                       : image.open(&source, jp2k::JP2KMemorySourceCallbacks());
  if (opened != 0) return 0;
  const jp2k::JP2KGeometry& g = image.geometry();
  const int64_t samples = (static_cast<int64_t>(g.width()) - g.xOrigin()) *
                          (static_cast<int64_t>(g.height()) - g.yOrigin()) * g.components();
  if (samples > kMaxSamples || image.numTiles() > 64) return 0;
  try {
    (void)image.getNumColorChannels();
  } catch (const jp2k::JP2KErrorRecord&) {
    return 0;
  }
  for (int32_t t = 0; t < image.numTiles(); ++t) {
    jp2k::JP2KImageData out;
    image.decodeRegion(t, image.numLevels(), 8, 255, 0, &out);
    image.decodeTile(t, 0, 16, 65535, 0);
  }
  image.decodeAll(8, 255, 0);
  // Kept decoding state: a low level first, then full size from the kept
  // packets.
  image.keepReconstructionsOn();
  for (int32_t t = 0; t < image.numTiles(); ++t) {
    jp2k::JP2KImageData low, full;
    image.decodeRegion(t, 0, 8, 255, 0, &low);
    image.decodeRegion(t, image.numLevels(), 8, 255, 0, &full);
  }
  return 0;
}
