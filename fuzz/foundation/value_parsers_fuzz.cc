// Every typed value parser on arbitrary text (a string and a string of the
// text with a prefix resolved through the default context); the results
// print.
#include <cstdint>
#include <string>

#include "foundation/string.h"
#include "foundation/value_parsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uft::Value text = uft::String::fromBytes(reinterpret_cast<const char*>(data), size);
  uft::ValueParser* const parsers[] = {
      uft::atomParser,   uft::lowerCaseAtomParser, uft::atomListParser, uft::stringParser,
      uft::floatParser,  uft::integerParser,       uft::integerValueParser, uft::qnameParser,
      uft::nullParser,   uft::int64Parser,         uft::doubleParser,   uft::nameParser,
      uft::identityParser};
  for (uft::ValueParser* parser : parsers) {
    uft::Value parsed = parser->parse(uft::ValueParser::defaultContext(), text);
    (void)parsed.toString();
    (void)parser->parse(nullptr, text);
  }
  return 0;
}
