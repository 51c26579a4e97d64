// Language tags of documents turned into locale records.
#include <cstddef>
#include <cstdint>
#include <string>

#include "text/locale_record.h"

// Traps if parseLocaleTag gives null, then climbs parentLocale until null, asking each record for
// its OpenType tag; c_str() makes an embedded NUL end the tag.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string tag(reinterpret_cast<const char*>(data), size);
  const mtext::cts::LocaleRecord* record = mtext::cts::parseLocaleTag(tag.c_str());
  if (record == nullptr) __builtin_trap();
  for (const mtext::cts::LocaleRecord* parent = record; parent != nullptr;
       parent = mtext::cts::parentLocale(parent)) {
    (void)mtext::cts::localeOpenTypeTag(parent);
  }
  return 0;
}
