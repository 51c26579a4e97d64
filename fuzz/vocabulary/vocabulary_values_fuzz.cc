// The vocabulary's own value parsers on arbitrary attribute text; each
// result is printed to its string form.
#include <cstdint>

#include "foundation/string.h"
#include "foundation/value_parsers.h"
#include "vocabulary/vocabulary_parsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uft::Value text = uft::String::fromBytes(reinterpret_cast<const char*>(data), size);
  uft::ValueParser* const parsers[] = {xda::unicodeRangeParser(), xda::quotedListParser(),
                                       xda::moduleListParser(), xda::styleNameSelectorParser()};
  for (uft::ValueParser* parser : parsers) {
    uft::Value parsed = parser->parse(nullptr, text);
    (void)parsed.toString();
  }
  return 0;
}
