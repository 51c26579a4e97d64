// The JPEG decoder over arbitrary bytes, fed whole and in random pieces: the
// same result both ways, no sanitizer report, no hang.
#include "decoder_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return imagefuzz::fuzzDecoder("image/jpeg", data, size);
}
