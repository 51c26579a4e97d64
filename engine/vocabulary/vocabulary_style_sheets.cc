#include "vocabulary/vocabulary_style_sheets.h"

#include <array>
#include <utility>

#include "dom/attr_config.h"
#include "foundation/dict.h"
#include "foundation/string.h"
#include "style/style_sheet.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"
#include "vocabulary/shorthand_expansion.h"

namespace xda {
namespace {

// Other spellings of the vocabulary's properties that books write.
constexpr std::array<std::pair<const char*, const char*>, 4> kPropertyAliases = {{
    {"word-wrap", "overflow-wrap"},
    {"hyphens", "kelvane-hyphenate"},
    {"-webkit-hyphens", "kelvane-hyphenate"},
    {"-epub-hyphens", "kelvane-hyphenate"},
}};

// The display keywords the engine lays out. A declaration of another one
// is invalid and dropped, as CSS drops what it cannot use, so that an
// earlier declaration of the rule ("display: none") still holds.
constexpr std::array<const char*, 21> kDisplayKeywords = {
    "inline", "block", "list-item", "run-in", "inline-block", "table", "inline-table",
    "table-row-group", "table-header-group", "table-footer-group", "table-row",
    "table-column-group", "table-column", "table-cell", "table-caption", "kelvane-other-region",
    "none", "annotation-ruby", "annotation-ruby-base", "annotation-ruby-text",
    "annotation-ruby-parenthesis"};

class DisplayParser final : public uft::ValueParser {
 public:
  uft::Value parse(uft::ParseContext* context, const uft::Value& text) const override {
    uft::Value keyword = uft::atomParser->parse(context, text);
    for (const char* known : kDisplayKeywords) {
      if (keyword == uft::String::atomFromCString(known)) return keyword;
    }
    return uft::Value();
  }
  const char* firstChars() const override { return nullptr; }
};

class VocabularyPropertyTable final : public css::PropertyTable {
 public:
  bool lookup(const std::string& name, uft::Value* configuration,
              const uft::ValueParser** parser) const override {
    const uft::Value& configs = propertyConfigs();
    if (configs.isNull()) return false;
    const char* property = name.c_str();
    for (const auto& [alias, own] : kPropertyAliases) {
      if (name == alias) property = own;
    }
    const uft::Value* found = uft::Dict::find(configs, uft::String::atomFromCString(property));
    if (found == nullptr || found->isNull()) return false;
    *configuration = *found;
    static const DisplayParser display;
    *parser = *found == attributeConfig(kDisplayOrdinal) ? &display
                                                         : mdom::AttrConfig::fromValue(*found)->parser;
    return true;
  }
};

// Style text over the vocabulary's table; the declarations of a style
// attribute come back with their shorthands expanded by the shorthand
// service of the document the context stands for (a sheet's rules are
// expanded as the style-sheet service files them).
class VocabularyStyleSheetParser final : public uft::ValueParser {
 public:
  uft::Value parse(uft::ParseContext* context, const uft::Value& text) const override {
    static css::StyleSheetParser parser(vocabularyPropertyTable());
    uft::Value parsed = parser.parse(context, text);
    return uft::Dict::isDict(parsed) ? expandShorthands(ShorthandService::of(context), parsed) : parsed;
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
