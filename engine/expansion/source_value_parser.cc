/*
 * Supplies a parser that reads curly-bracket expressions, but only in attributes of a fixed set of
 * element types. For other elements it answers null before looking at the text.
 */
#include "expansion/source_value_parser.h"

#include "dom/xpath/expression_builders.h"
#include "foundation/value_parsers.h"
#include "vocabulary/known_name_table.h"

namespace xda {
namespace {

bool takesExpressions(NameId id) {
  switch (id) {
    case nameIdOf(kKvqStylingRule):
    case nameIdOf(kFoSimplePageMaster):
    case nameIdOf(kFoRegionBody):
    case nameIdOf(kFoRegionBefore):
    case nameIdOf(kFoRegionAfter):
    case nameIdOf(kFoRegionStart):
    case nameIdOf(kFoRegionEnd):
    case nameIdOf(kFoConditionalPageMasterReference):
      return true;
    default:
      return false;
  }
}

class SourceExpressionParser final : public uft::ValueParser {
 public:
  uft::Value parse(uft::ParseContext* context, const uft::Value& text) const override {
    // Without a context the element type is unknown, so the text is declined as well.
    if (context == nullptr || !takesExpressions(static_cast<NameId>(context->elementType()))) {
      return uft::Value();
    }
    return xpath::curlyBracketParser()->parse(context, text);
  }
  const char* firstChars() const override { return nullptr; }
};

}  // namespace

// The object is a function-local static shared by all callers, so nobody may delete it.
uft::ValueParser* sourceExpressionParser() {
  static SourceExpressionParser parser;
  return &parser;
}

}  // namespace xda
