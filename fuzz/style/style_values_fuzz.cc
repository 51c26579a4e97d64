// Every CSS and SVG value parser, and the tokenizer alone, on arbitrary
// text; each result is printed to its string form.
#include <cstdint>

#include "foundation/string.h"
#include "foundation/value_parsers.h"
#include "style/css_length.h"
#include "style/css_tokenizer.h"
#include "style/css_value_parsers.h"
#include "style/svg_value_parsers.h"

// Hands the same text to the tokenizer first and then to each parser in turn, passing every parsed
// value, whatever its kind, on to Length::resolve with a null second argument.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  css::Tokenizer tokens(bytes, bytes + size);
  // At most size + 2 calls, so 3 bytes allow 5: a tokenizer that never reported kEnd would end the
  // loop here instead of hanging it.
  for (size_t count = 0; count <= size + 1; ++count) {
    if (tokens.next().is(css::TokenKind::kEnd)) break;
  }
  uft::Value text = uft::String::fromBytes(bytes, size);
  uft::ValueParser* const parsers[] = {
      css::lengthParser,          css::termListParser(),   css::lengthOrKeywordParser(),
      css::colorOrUrlParser(),    css::paintParser(),      css::urlOrKeywordParser(),
      css::rectOrKeywordParser(), css::dashArrayParser(),  css::mediaListParser(),
      svg::transformListParser(), svg::viewBoxParser(),    svg::polylinePointsParser(),
      svg::polygonPointsParser(), svg::pathDataParser()};
  for (uft::ValueParser* parser : parsers) {
    uft::Value parsed = parser->parse(nullptr, text);
    (void)parsed.toString();
    (void)css::Length::resolve(parsed, nullptr, uft::Value());
  }
  return 0;
}
