// The style-sheet reader on arbitrary text: as a sheet, as the declarations
// of a style attribute, through the sheet parser, and as one selector; the
// page rules are applied to a page layout.
#include <cstdint>
#include <string>

#include "foundation/string.h"
#include "style/css_selector.h"
#include "style/css_values.h"
#include "style/style_sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  uft::Value sheet = css::parseStyleSheet(bytes, bytes + size, css::defaultPropertyTable());
  (void)sheet.toString();
  uft::Value layout = css::PageLayout::make();
  css::applyPageRules(sheet, layout);
  uft::Value declarations =
      css::parseStyleDeclarations(bytes, bytes + size, css::defaultPropertyTable());
  uft::Value text = uft::String::fromBytes(bytes, size);
  uft::Value parsed = css::styleSheetParser()->parse(nullptr, text);
  uft::Value target = css::targetExpressionParser()->parse(nullptr, text);
  std::string selector(bytes, size);
  if (selector.find('\0') == std::string::npos) {
    uft::Value compiled = css::compileSelector(selector.c_str());
    (void)compiled.toString();
  }
  return 0;
}
