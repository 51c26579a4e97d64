// Presentational attributes of tables against the style properties they
// stand for: an author's style wins, the attribute beats the built-in style.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../dom/korvel_test_util.h"
#include "definitions_test_util.h"
#include "dom/attr_config.h"
#include "expansion/derived_value_rules.h"
#include "foundation/dict.h"
#include "foundation/string.h"
#include "foundation/value_parsers.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_forwarder.h"
#include "vocabulary/known_name_table.h"

namespace xda {
namespace {

// Hands the border-spacing rule a pair of inputs, one spacing and one cellspacing, and checks
// which of them comes back. The two constants are configuration ordinals: they choose the parser
// for a sample text and are the keys under which ValueAccessor answers the rule. The expected
// results are the same Values that went in, so the cases test precedence and not what the parsers
// make of a text.
constexpr int32_t kBorderSpacing = 29;
constexpr int32_t kCellspacing = 258;

// Answers configurations by ordinal with given Values.
class ValueAccessor final : public AttributeForwarder::Accessor {
 public:
  explicit ValueAccessor(std::map<int32_t, uft::Value> values) : m_values(std::move(values)) {}
  uft::Value get(const uft::Value& config) override {
    // A configuration outside the map reads as null, so a rule that asks for some further input
    // sees it as unset.
    auto found = m_values.find(mdom::AttrConfig::fromValue(config)->ordinal);
    return found != m_values.end() ? found->second : uft::Value();
  }

 private:
  std::map<int32_t, uft::Value> m_values;
};

uft::Value parsed(int32_t ordinal, const char* text) {
  return mdom::AttrConfig::fromValue(attributeConfig(ordinal))
      ->parser->parse(nullptr, uft::String::fromCString(text));
}

TEST(PresentationalAttributesTest, CellspacingRanksBetweenAuthorAndBuiltInSpacing) {
  test::KnownDocument table = test::parseKnown("<table xmlns='http://www.w3.org/1999/xhtml'/>");
  mdom::Node element = mdom::elementAt(table.root, {0});
  // The built-in style below is looked up under kXhtmlTable, so the parsed element has to carry
  // that same name id.
  ASSERT_EQ(static_cast<NameId>(element.traversal()->nodeType(element)), nameIdOf(kXhtmlTable));
  ForwardingContext context{element.traversal(), &element};
  // Read from the table's own record, so the test follows a change of the built-in spacing.
  const uft::Value builtIn = *uft::Dict::find(knownNameRecordAt(kXhtmlTable).defaultStyle,
                                              attributeConfig(kBorderSpacing));
  const uft::Value author = parsed(kBorderSpacing, "1px");
  const uft::Value cellspacing = parsed(kCellspacing, "7");
  // The first two cases both set spacing and attribute and differ just in the spacing's value: the
  // built-in one yields to "7", while "1px" wins over it.
  const struct {
    const char* what;
    uft::Value spacing;
    uft::Value attribute;
    uft::Value expected;
  } kCases[] = {
      {"the attribute beats the built-in spacing", builtIn, cellspacing, cellspacing},
      {"an author's spacing beats the attribute", author, cellspacing, author},
      {"the built-in spacing without an attribute", builtIn, uft::Value(), builtIn},
      {"the attribute alone", uft::Value(), cellspacing, cellspacing},
  };
  AttributeForwarder* rule =
      AttributeForwarderRef::forwarderOf(derivedValueRule(DerivedRule::kBorderSpacing));
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ValueAccessor inputs({{kBorderSpacing, c.spacing}, {kCellspacing, c.attribute}});
    EXPECT_EQ(rule->computeValue(inputs, &context, nullptr), c.expected);
  }
}

}  // namespace
}  // namespace xda
