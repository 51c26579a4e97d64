// Opens arbitrary bytes as an encrypted PDF: builds the security handler with
// the password "user" (the seeds' user password), then resolves every object
// and reads its stream data through the decryptors.
#include <cstddef>
#include <cstdint>

#include "pdf_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorrin::pdf;
  fuzz::withStore(data, size, false, [](store::Store& store) {
    store.openFileStructure();
    if (!store.openSecurityHandler("Standard", "user")) return;
    fuzz::readObjects(store, 1, 1024);
  });
  return 0;
}
