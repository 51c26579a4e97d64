// Opens arbitrary bytes as a PDF (from a source that takes requests, so that
// linearized files are read through their hint tables) and resolves every
// object the cross-reference data describes, then the pages and their
// requests.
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
  int32_t limit = store.highestObjectNumber() + 1;
  if (limit > 4096 || limit < 0) limit = 4096;
  for (int32_t n = 0; n < limit; ++n) {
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
  int32_t pages = store.pageCount();
  for (int32_t i = 0; i < pages && i < 64; ++i) {
    store::PageRect rect;
    int32_t rotation;
    store.pageBox(store.pageDictionary(i), rect, rotation);
    store.requestPage(i);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static AppContext& context = defaultAppContext();
  try {
    RCPtr<BlockSource> source = RCPtr<BlockSource>::adopt(
        context, constructInBlock<MemoryBlockSource>(context, context, data, size));
    store::FileSource file(static_cast<int64_t>(size), true);
    store::Store store(*source, file);
    readEverything(store);
  } catch (const ErrorRecord&) {
  }
  return 0;
}
