#include "vocabulary/vocabulary_style_sheets.h"

#include "dom/attr_config.h"
#include "foundation/dict.h"
#include "foundation/string.h"
#include "style/style_sheet.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/shorthand_expansion.h"

namespace xda {
namespace {

class VocabularyPropertyTable final : public css::PropertyTable {
 public:
  bool lookup(const std::string& name, uft::Value* configuration,
              const uft::ValueParser** parser) const override {
    const uft::Value& configs = propertyConfigs();
    if (configs.isNull()) return false;
    uft::Value key = uft::String::atomFromBytes(name.data(), name.size());
    const uft::Value* found = uft::Dict::find(configs, key);
    if (found == nullptr || found->isNull()) return false;
    *configuration = *found;
    *parser = mdom::AttrConfig::fromValue(*found)->parser;
    return true;
  }
};

// Style text over the vocabulary's table; the declarations of a style
// attribute come back with their shorthands expanded (a sheet's rules are
// expanded as the style-sheet service files them).
class VocabularyStyleSheetParser final : public uft::ValueParser {
 public:
  uft::Value parse(uft::ParseContext* context, const uft::Value& text) const override {
    static css::StyleSheetParser parser(vocabularyPropertyTable());
    uft::Value parsed = parser.parse(context, text);
    return uft::Dict::isDict(parsed) ? expandShorthands(parsed) : parsed;
  }
  const char* firstChars() const override { return nullptr; }
};

}  // namespace

const css::PropertyTable* vocabularyPropertyTable() {
  static const VocabularyPropertyTable table;
  return &table;
}

uft::ValueParser* vocabularyStyleSheetParser() {
  static VocabularyStyleSheetParser parser;
  return &parser;
}

}  // namespace xda
