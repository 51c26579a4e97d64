// Zip archives from arbitrary bytes: opening and reading every entry never
// reads outside the input, and every entry read either fails with an error
// string or gives exactly its declared size. Small limits keep each run fast.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "epub/zip_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zip::Limits limits;
  limits.maxEntrySize = 4u << 20;
  limits.maxTotalSize = 16u << 20;
  std::string error;
  std::vector<std::string> warnings;
  auto archive = zip::Archive::open(dp::Data(data, size), &error, &warnings, limits);
  if (archive == nullptr) {
    if (error.empty()) abort();
    return 0;
  }
  for (size_t i = 0; i < archive->entryCount(); ++i) {
    const zip::Entry& entry = archive->entry(i);
    if (!zip::isSafeEntryName(entry.name)) abort();
    dp::Data bytes = archive->read(entry, &error);
    if (bytes.isNull() ? error.empty() : bytes.length() != entry.size) abort();
    if (archive->find(entry.name) == nullptr) abort();
  }
  return 0;
}
