// Opens arbitrary bytes as an encrypted PDF from a source that takes requests:
// builds the security handler with the password "user" (the seeds' user
// password), then resolves every object and reads its stream data through the
// decryptors, then the pages and their requests (a linearized file's through
// its encrypted hint stream).
#include <cstddef>
#include <cstdint>

#include "pdf_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorrin::pdf;
  fuzz::withStore(data, size, true, [](store::Store& store) {
    store.openFileStructure();
    if (!store.encryption().openSecurityHandler("Standard", "user")) return;
    fuzz::readObjects(store, 1, 1024);
    int32_t pages = store.pages().pageCount();
    for (int32_t i = 0; i < pages && i < 64; ++i) {
      (void)store.pages().pageDictionary(i);
      store.linearization().requestPage(i);
    }
  });
  return 0;
}
