// Opens arbitrary bytes as a PDF and builds the structure role map of its
// catalog, then asks it for the standard types and a few names.
#include <cstddef>
#include <cstdint>

#include "../pdf/pdf_fuzz_support.h"
#include "pdf/text/struct_role_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorrin::pdf;
  fuzz::withStore(data, size, false, [](store::Store& store) {
    store.openFileStructure();
    const text::StructRoleMap roles(store.trailer().getDictionary("Root"));
    for (const char* name : {"P", "Span", "Sect", "A", "B", "Custom"}) (void)roles.standardType(name);
  });
  return 0;
}
