// What the PDF file fuzz targets share: a store over the fuzzer's bytes, and
// a walk that resolves objects and reads their stream data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../../tests/pdf/store/memory_source.h"
#include "pdf/store/store.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::fuzz {

// Resolves objects first .. min(highest object number, limit - 1) and reads
// up to 64 blocks of every stream; a failing object does not end the walk.
inline void readObjects(store::Store& store, int32_t first, int32_t limit) {
  int32_t end = store.highestObjectNumber() + 1;
  if (end > limit || end < 0) end = limit;
  for (int32_t n = first; n < end; ++n) {
    try {
      store::XRefEntry entry = store.crossReferences().findEntry(n);
      store::Object value =
          store.resolveReference({n, entry.kind == store::XRefEntry::kInUse ? entry.generation : 0});
      if (value.is(store::ObjectType::kDictionary) && store::Dictionary(value).isStream()) {
        RCPtr<BlockStream> data = store.openStreamData(store::Dictionary(value), false);
        for (int blocks = 0; blocks < 64 && data->nextBlock(); ++blocks) {
        }
      }
    } catch (const ErrorRecord&) {
    }
  }
}

// Files past this size add scanning time, not new paths: the seeds are a
// few kilobytes at most.
constexpr size_t kMaxFileSize = 16384;

// Runs `body(store)` over a store of the bytes; `takesRequests` makes the
// file source one that takes byte-range requests. Raised errors end the run;
// inputs longer than kMaxFileSize are skipped.
template <typename Body>
void withStore(const uint8_t* data, size_t size, bool takesRequests, Body body) {
  static AppContext& context = defaultAppContext();
  if (size > kMaxFileSize) return;
  try {
    RCPtr<BlockSource> source = store::testing::memorySource(context, data, size);
    store::FileSource file(static_cast<int64_t>(size), takesRequests);
    store::Store store(*source, file);
    body(store);
  } catch (const ErrorRecord&) {
  }
}

}  // namespace quorrin::pdf::fuzz
