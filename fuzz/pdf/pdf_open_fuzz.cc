// Opens arbitrary bytes as a PDF (from a source that takes requests, so that
// linearized files are read through their hint tables) and resolves every
// object the cross-reference data describes, then the pages and their
// requests.
#include <cstddef>
#include <cstdint>

#include "pdf_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorrin::pdf;
  fuzz::withStore(data, size, true, [](store::Store& store) {
    store.openFileStructure();
    fuzz::readObjects(store, 0, 4096);
    int32_t pages = store.pages().pageCount();
    for (int32_t i = 0; i < pages && i < 64; ++i) {
      quorrin::FloatRect rect;
      int32_t rotation;
      store.pages().pageBox(store.pages().pageDictionary(i), rect, rotation);
      store.linearization().requestPage(i);
    }
  });
  return 0;
}
