// Opens arbitrary bytes as an encrypted PDF: builds the security handler with
// the password "user" (the seeds' user password), then resolves every object
// and reads its stream data through the decryptors.
#include <cstddef>
#include <cstdint>

#include "pdf/store/store.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"

namespace {

using namespace quorrin;
using namespace quorrin::pdf;

void readEverything(store::Store& store) {
  store.openFileStructure();
  if (!store.openSecurityHandler("Standard", "user")) return;
  int32_t limit = store.highestObjectNumber() + 1;
  if (limit > 1024 || limit < 0) limit = 1024;
  for (int32_t n = 1; n < limit; ++n) {
    try {
      store::XRefEntry entry = store.findEntry(n);
      store::Object value = store.resolveReference({n, entry.kind == store::XRefEntry::kInUse ? entry.generation : 0});
      if (value.is(store::ObjectType::kDictionary) && store::Dictionary(value).isStream()) {
        RCPtr<BlockStream> data = store.openStreamData(store::Dictionary(value), false);
        for (int blocks = 0; blocks < 64 && data->nextBlock(); ++blocks) {
        }
      }
    } catch (const ErrorRecord&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static AppContext& context = defaultAppContext();
  try {
    RCPtr<BlockSource> source = RCPtr<BlockSource>::adopt(
        context, constructInBlock<MemoryBlockSource>(context, context, data, size));
    store::FileSource file(static_cast<int64_t>(size), false);
    store::Store store(*source, file);
    readEverything(store);
  } catch (const ErrorRecord&) {
  }
  return 0;
}
