#include "expansion/source_value_parser.h"

#include <gtest/gtest.h>

#include "dom/xpath/expression_builders.h"
#include "expansion_test_util.h"

namespace xda {
namespace {

// Style-property texts of the source read back through the source DOM:
// braces make an expression only on styling rules and page masters.
TEST(SourceValueParserTest, BracesMakeExpressionsOnRulesAndPageMastersOnly) {
  struct Case {
    const char* element;
    const char* text;
    bool expression;
  };
  const Case cases[] = {
      {"fo:region-body", "{1 + 1}", true},
      {"fo:region-before", "{name()}", true},
      {"kvq:styling-rule", "{1}", true},
      {"kvq:styling-rule", "1", false},
      {"p", "{1 + 1}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.element) + " " + c.text);
    test::Expanded doc(std::string("<html xmlns='http://www.w3.org/1999/xhtml'"
                                   " xmlns:fo='http://www.w3.org/1999/XSL/Format'"
                                   " xmlns:kvq='http://ns.trelvik.com/2006/kvq'><") +
                       c.element + " font-size='" + c.text + "'/></html>");
    mdom::Node element = test::at(doc.source.root, {0, 0});
    uft::Value value = test::attribute(element, test::config(test::kFontSize));
    EXPECT_EQ(xpath::CurlyBracketExpression::fromValue(value) != nullptr, c.expression);
  }
}

}  // namespace
}  // namespace xda
