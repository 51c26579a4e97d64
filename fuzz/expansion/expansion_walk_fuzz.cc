// XML from arbitrary bytes through the expansion processor's three layers,
// with the built-in element definitions in place (typed style attributes and
// properties, templates and content transformers), walked and processed as
// expansion_walk.h does.
#include <cstdint>

#include "expansion_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::processDocument(reinterpret_cast<const char*>(data), size);
  return 0;
}
