#include "vocabulary/vocabulary_style_sheets.h"

#include "dom/attr_config.h"
#include "foundation/dict.h"
#include "foundation/string.h"
#include "style/style_sheet.h"
#include "vocabulary/attribute_configs.h"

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

}  // namespace

const css::PropertyTable* vocabularyPropertyTable() {
  static const VocabularyPropertyTable table;
  return &table;
}

uft::ValueParser* vocabularyStyleSheetParser() {
  static css::StyleSheetParser parser(vocabularyPropertyTable());
  return &parser;
}

}  // namespace xda
