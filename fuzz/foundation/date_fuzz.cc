// Date parsing and printing: the input is read as a date text, and its first
// eight bytes as a millisecond count; every printed form and the components
// of both are made (any count, up to the int64 limits).
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/date.h"
#include "foundation/string.h"

namespace {

void printAll(int64_t millis) {
  (void)uft::Date::toW3CDTFString(millis);
  (void)uft::Date::toRFC1123String(millis);
  (void)uft::Date::toShortDateString(millis);
  int32_t fields[9];
  uft::Date::toComponents(millis, &fields[0], &fields[1], &fields[2], &fields[3], &fields[4],
                          &fields[5], &fields[6], &fields[7], &fields[8]);
  (void)uft::Date::fromComponents(fields[0], fields[1], fields[2], fields[3], fields[4],
                                  fields[5], fields[6]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  printAll(uft::Date::parseW3CDTF(uft::String::fromBytes(text.data(), text.size())));
  if (size >= 8) {
    int64_t millis;
    std::memcpy(&millis, data, sizeof millis);
    printAll(millis);
    int32_t parts[7];
    std::memcpy(parts, data, size >= sizeof parts ? sizeof parts : 8);
    (void)uft::Date::fromComponents(parts[0], parts[1], 1, 0, 0, 0, 0);
  }
  return 0;
}
